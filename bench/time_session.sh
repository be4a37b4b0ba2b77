#!/bin/sh
# Wall time and peak memory of the real program on a whole scripted session:
# two paired continuous data sets with N actually-negative and N
# actually-positive cases each, area test, concise screen.
#
# Usage: bench/time_session.sh [N] [full|concise|none] [RUNS]
#   N       cases per group (default 100000)
#   full    a Full output file (the input echo and the whole report)
#   concise a Concise output file (the default)
#   none    no output file
#   RUNS    runs to time (default 5); the median is printed last
#
# The program timed is the optimised build of `make run` (build-run/talven;
# TALVEN=path times another build).  Each run is timed by /usr/bin/time:
# wall seconds and the peak resident memory.
set -eu
n=${1:-100000}
detail=${2:-concise}
runs=${3:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TALVEN:-$root/build-run/talven}
[ -x "$bin" ] || { echo "build the program first: make build-run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: .ci/setup bench" >&2; exit 1; }
case $detail in
  full) out='f\nreport\n' ;;
  concise) out='c\nreport\n' ;;
  none) out='n\n' ;;
  *) echo "the output file is full, concise or none" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v n="$n" -v roc="$work/paired.roc" -f "$root/bench/paired_file.awk"
printf "y\npaired.roc\n${out}c\n1\n2\nq\n" > "$work/answers.txt"
cd "$work"
i=1
while [ "$i" -le "$runs" ]; do
  rm -f report.txt
  /usr/bin/time -o time.txt -f "%e %M" "$bin" < answers.txt > screen.txt
  read -r wall kb < time.txt
  echo "run $i: $wall s wall, $((kb / 1024)) MB peak"
  echo "$wall $kb" >> all.txt
  i=$((i + 1))
done
grep -q "Correlation of Area(1) and Area(2)" screen.txt || { echo "the session did not finish its report" >&2; exit 1; }
if [ "$detail" = full ]; then
  grep -q "Original input of" report.txt || { echo "the output file holds no input echo" >&2; exit 1; }
fi
sort -n all.txt | awk '{ w[NR] = $1 } END { m = int((NR + 1) / 2); printf "median of %d runs: %s s wall\n", NR, w[m] }'
sort -k2,2n all.txt | awk '{ k[NR] = $2 } END { m = int((NR + 1) / 2); printf "median peak memory: %d MB\n", k[m] / 1024 }'
