#!/bin/sh
# Wall time, user + system time and peak memory of `talven analyze` on a wide
# table and on the same data as an input file: two paired continuous tests,
# N actually-negative and N actually-positive cases (the same values, written
# the same way, in both files), area test, no report.
#
# Usage: bench/time_table.sh [N] [RUNS]
#   N     cases per group (default 1000000)
#   RUNS  runs of each file, alternately (default 3); medians printed last
#
# The program timed is the optimised build of `make run` (build-run/talven;
# TALVEN=path times another build).  Each run is timed by /usr/bin/time.
# The two records must be the same analyses; the script fails if not.
set -eu
n=${1:-1000000}
runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TALVEN:-$root/build-run/talven}
[ -x "$bin" ] || { echo "build the program first: make build-run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: .ci/setup bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v n="$n" -v roc="$work/paired.roc" -v csv="$work/paired.csv" 'BEGIN {
  srand(4711)
  print "Two paired continuous tests" > roc; print "VEN" > roc
  print "\"Test A\" \"Test B\"" > roc; print "CLL CLL" > roc
  print "truth,Test A,Test B" > csv
  for (g = 0; g < 2; g++) {
    for (c = 0; c < n; c++) {
      u = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
      w = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
      a = sprintf("%.4f", u + 1.2 * g); b = sprintf("%.4f", 0.5 * u + 0.866 * w + 1.5 * g)
      print a " " b > roc
      print g "," a "," b > csv
    }
    print "*" > roc
  }
}'
cd "$work"
i=1
while [ "$i" -le "$runs" ]; do
  for form in roc csv; do
    /usr/bin/time -o time.txt -f "%e %U %S %M" "$bin" analyze "paired.$form" --test area --quiet --json "$form.json"
    read -r wall user sys kb < time.txt
    cpu=$(echo "$user $sys" | awk '{ printf "%.2f", $1 + $2 }')
    echo "$form run $i: $wall s wall, $cpu s user + system, $((kb / 1024)) MB peak"
    echo "$wall $cpu $kb" >> "$form.txt"
  done
  i=$((i + 1))
done
# Both files must give the same record, but for the file's name, the title
# (a table's is its file name) and the form read.
for form in roc csv; do
  grep -q '"status": *"ok"' "$form.json" || { echo "the $form analysis did not end with final estimates" >&2; exit 1; }
  sed -e '/^  "input":/d' -e '/^  "title":/d' -e '/^    "form":/d' "$form.json" > "$form.cmp"
done
cmp -s roc.cmp csv.cmp || { echo "the table and the input file gave different analyses" >&2; exit 1; }
for form in roc csv; do
  sort -n "$form.txt" | awk -v f="$form" '{ w[NR] = $1 } END { m = int((NR + 1) / 2); printf "%s: median %s s wall", f, w[m] }'
  sort -k2,2n "$form.txt" | awk '{ c[NR] = $2 } END { m = int((NR + 1) / 2); printf ", %s s user + system", c[m] }'
  sort -k3,3n "$form.txt" | awk '{ k[NR] = $3 } END { m = int((NR + 1) / 2); printf ", %d MB peak\n", k[m] / 1024 }'
done
