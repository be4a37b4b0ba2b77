#!/bin/sh
# Time and peak memory of `talven mrmc` on large reader studies, whose memory
# should grow with the readings given and no faster:
#
#  * crossed: R readers x 5 modalities x 200 cases (100 actually-negative,
#    100 actually-positive), every reader reading every case, rated on a
#    5-point scale (1,000 readers: 1,000,000 readings, about 22 MB), analysed
#    by the empirical area with jackknife covariances;
#  * split-plot: S readers x 2 modalities, each reader with 50 cases of
#    their own (600 readers: 60,000 readings, 1.1 MB), which the program
#    refuses as a design it does not support;
#  * a junk line: a long table's header followed by one line of J MB
#    (200 MB) without a line end, which the program refuses without
#    holding it.
#
# Usage: bench/memory_mrmc.sh [R] [S] [J]
#   R  readers of the crossed study (default 1000)
#   S  readers of the split-plot study (default 600)
#   J  megabytes of the junk line (default 200)
#
# Prints one line a run: what was run, its exit status, the wall and user +
# system seconds and the peak resident memory in MB (from /usr/bin/time).
# The files are made in a fresh folder under $TMPDIR (else /tmp), removed at
# the end.  The program measured is the optimised build of `make run`
# (build-run/talven; TALVEN=path measures another build).
set -eu
readers=${1:-1000}
split=${2:-600}
junk=${3:-200}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TALVEN:-$root/build-run/talven}
[ -x "$bin" ] || { echo "build the program first: make build-run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: .ci/setup bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

measure() {
  label=$1
  shift
  set +e
  /usr/bin/time -f '%e %U %S %M' -o time.txt "$@" > out.txt 2> err.txt
  status=$?
  set -e
  tail -n 1 time.txt | awk -v l="$label" -v s="$status" \
    '{ printf "%s: exit %s, %s s wall, %.2f s user + system, %d MB peak\n", l, s, $1, $2 + $3, $4 / 1024 }'
}

# Each case has an effect of its own that every reading shares; each
# reading adds its own noise.
awk -v readers="$readers" 'BEGIN {
  srand(2008)
  print "reader,modality,case,truth,rating"
  for (k = 1; k <= 200; k++) {
    truth[k] = (k > 100)
    u = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
    effect[k] = u + 1.3 * truth[k]
  }
  for (m = 1; m <= 5; m++)
    for (r = 1; r <= readers; r++)
      for (k = 1; k <= 200; k++) {
        w = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
        c = int(0.8 * effect[k] + 0.6 * w + 0.1 * m + 2.5); if (c < 1) c = 1; if (c > 5) c = 5
        printf "R%d,M%d,%d,%d,%d\n", r, m, k, truth[k], c
      }
}' > crossed.csv
measure "crossed, $readers readers x 5 modalities x 200 cases, empirical" \
  "$bin" mrmc crossed.csv --quiet --json crossed.json
grep -q '"rrrc"' crossed.json || { echo "the crossed analysis gave no results" >&2; cat err.txt >&2; exit 1; }

awk -v readers="$split" 'BEGIN {
  print "reader,modality,case,truth,rating"
  for (r = 1; r <= readers; r++)
    for (m = 1; m <= 2; m++)
      for (k = 1; k <= 50; k++)
        printf "R%d,M%d,R%d-%d,%d,%d\n", r, m, r, k, k % 2, 1 + (k * 7 + r + m) % 5
}' > split.csv
measure "split-plot, $split readers x 2 modalities x 50 cases each" "$bin" mrmc split.csv --quiet --json split.json
grep -q "split-plot" err.txt || { echo "the split-plot study was not refused as such" >&2; cat err.txt >&2; exit 1; }

{
  echo "reader,modality,case,truth,rating"
  head -c $((junk * 1000000)) /dev/zero | tr '\0' 'x'
  echo
} > junk.csv
measure "junk line, $junk MB" "$bin" mrmc junk.csv --quiet
grep -q "junk.csv:2:" err.txt || { echo "the junk line was not refused with its line" >&2; cat err.txt >&2; exit 1; }
