#!/bin/sh
# The bounds of a table's reading, on the optimised program:
#   1. refused rows: a wide table of 4 good rows and R ragged rows (one cell
#      too many each, default 2,000,000) through `talven analyze --json`:
#      wall time, peak memory (target: under 150 MB) and the JSON's size
#      (target: under 5 MB), the refused rows kept and counted;
#   2. a wide header: a table of C columns (default 160,000: the truth and
#      C - 1 tests) and 4 rows through `talven analyze`: wall time of the
#      whole run, the header check among it (target: under 20 s).
#
# Usage: bench/table_limits.sh [R] [C]
#
# The program timed is the optimised build of `make run` (build-run/talven;
# TALVEN=path times another build).  Each run is timed by /usr/bin/time.
# The script fails when a target is missed or a run does not end as it
# should.
set -eu
rows=${1:-2000000}
cols=${2:-160000}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TALVEN:-$root/build-run/talven}
[ -x "$bin" ] || { echo "build the program first: make build-run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: .ci/setup bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0

awk -v n="$rows" 'BEGIN {
  print "truth,score"; print "0,1"; print "1,2"
  for (i = 0; i < n; i++) print "0,1,extra"
  print "0,3"; print "1,4"
}' > ragged.csv
status=0
/usr/bin/time -f "%e %M" -o ragged.time "$bin" analyze ragged.csv --quiet --json ragged.json 2> ragged.err || status=$?
read -r secs kb < ragged.time
json_bytes=$(wc -c < ragged.json)
kept=$(grep -c '"reason"' ragged.json || true)
total=$(sed -n 's/.*"rows_refused_total": *\([0-9]*\).*/\1/p' ragged.json)
err_lines=$(wc -l < ragged.err)
echo "refused rows: $rows ragged rows ($(wc -c < ragged.csv) bytes): status $status, $secs s, peak $((kb / 1024)) MB," \
  "JSON $json_bytes bytes ($kept reasons kept, $total counted), $err_lines lines on standard error"
[ "$status" -eq 0 ] || { echo "  the analysis did not end ok" >&2; fail=1; }
[ "$kb" -lt $((150 * 1024)) ] || { echo "  peak memory over 150 MB" >&2; fail=1; }
[ "$json_bytes" -lt $((5 * 1024 * 1024)) ] || { echo "  JSON over 5 MB" >&2; fail=1; }
[ "$total" = "$rows" ] || { echo "  $total rows counted, $rows refused" >&2; fail=1; }

# Each cell printed as it comes (a row built as one string would cost the
# generator time in the square of its length).
awk -v c="$cols" 'BEGIN {
  printf "truth"; for (j = 1; j < c; j++) printf ",t%d", j; printf "\n"
  for (r = 0; r < 4; r++) {
    printf "%d", r % 2; for (j = 1; j < c; j++) printf ",%d", r + (j % 3); printf "\n"
  }
}' > wide.csv
status=0
/usr/bin/time -f "%e %M" -o wide.time "$bin" analyze wide.csv --quiet --json wide.json 2> wide.err || status=$?
read -r secs kb < wide.time
echo "wide header: $cols columns ($(wc -c < wide.csv) bytes): status $status, $secs s, peak $((kb / 1024)) MB"
[ "$status" -le 1 ] || { echo "  status $status" >&2; cat wide.err >&2; fail=1; }
awk -v s="$secs" 'BEGIN { exit !(s < 20) }' || { echo "  over 20 s" >&2; fail=1; }
exit $fail
