#!/bin/sh
# Wall time, user + system time and peak memory of `talven mrmc` on a reader
# study read from a file: R readers x 2 modalities (10 readings by default)
# on 57 actually-negative and 57 actually-positive cases rated on a 5-point
# scale.  The binormal run fits 10 x (114 + 1) = 1,150 curves (each reading
# once, and once with each case left out, for the jackknife); the empirical
# run computes the same study's trapezoidal areas.
#
# Usage: bench/time_mrmc.sh [R] [THREADS] [RUNS]
#   R        readers (default 5)
#   THREADS  threads of the binormal fits (default 1: one core)
#   RUNS     runs of each figure of merit, alternately (default 5); medians
#            printed last
#
# The program timed is the optimised build of `make run` (build-run/talven;
# TALVEN=path times another build), pinned to one core with taskset when
# THREADS is 1.  Each run is timed by /usr/bin/time.
set -eu
readers=${1:-5}
threads=${2:-1}
runs=${3:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TALVEN:-$root/build-run/talven}
[ -x "$bin" ] || { echo "build the program first: make build-run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: .ci/setup bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each case has an effect of its own that every reading shares (so that the
# readings are correlated, as in a real study); each reading adds its own
# noise; the second modality is slightly better.
awk -v readers="$readers" 'BEGIN {
  srand(2007)
  print "reader,modality,case,truth,rating"
  for (k = 1; k <= 114; k++) {
    truth[k] = (k > 57)
    u = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
    effect[k] = u + 1.3 * truth[k]
  }
  for (m = 1; m <= 2; m++)
    for (r = 1; r <= readers; r++)
      for (k = 1; k <= 114; k++) {
        w = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
        v = 0.8 * effect[k] + 0.6 * w + 0.15 * (m - 1)
        c = int(v + 2.5); if (c < 1) c = 1; if (c > 5) c = 5
        printf "R%d,M%d,%d,%d,%d\n", r, m, k, truth[k], c
      }
}' > "$work/study.csv"
pin=""
[ "$threads" = 1 ] && command -v taskset >/dev/null && pin="taskset -c 0"
cd "$work"
i=1
while [ "$i" -le "$runs" ]; do
  for fom in binormal empirical; do
    /usr/bin/time -o time.txt -f "%e %U %S %M" $pin "$bin" mrmc study.csv --fom "$fom" --threads "$threads" \
      --quiet --json "$fom.json"
    read -r wall user sys kb < time.txt
    cpu=$(echo "$user $sys" | awk '{ printf "%.2f", $1 + $2 }')
    echo "$fom run $i: $wall s wall, $cpu s user + system, $((kb / 1024)) MB peak"
    echo "$wall $cpu $kb" >> "$fom.txt"
  done
  i=$((i + 1))
done
for fom in binormal empirical; do
  # The analysis ended with a figure for every reading.
  n=$(grep -c '"fom": [0-9]' "$fom.json" || true)
  [ "$n" -eq $((2 * readers)) ] || { echo "the $fom analysis gave $n figures, not $((2 * readers))" >&2; exit 1; }
  sort -n "$fom.txt" | awk -v f="$fom" '{ w[NR] = $1 } END { m = int((NR + 1) / 2); printf "%s: median %s s wall", f, w[m] }'
  sort -k2,2n "$fom.txt" | awk '{ c[NR] = $2 } END { m = int((NR + 1) / 2); printf ", %s s user + system", c[m] }'
  sort -k3,3n "$fom.txt" | awk '{ k[NR] = $3 } END { m = int((NR + 1) / 2); printf ", %d MB peak\n", k[m] / 1024 }'
done
