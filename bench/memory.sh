#!/bin/sh
# Peak memory of the real program on inputs whose size is in their lines,
# not their data: the command line's memory should depend on the data only.
#
# Usage: bench/memory.sh [BLANK_LINES] [CASES]
#   BLANK_LINES  blank lines inside the actually-negative cases of a small
#                paired file (default 5000000); each is a line the readers
#                skip with a notice
#   CASES        cases a group of a paired continuous file analysed with a
#                Full report (default 5000000, ten million cases in all), by
#                the command line and by the dialogue
#
# Prints one line a measurement: what was run, its exit status, the wall
# seconds and the peak resident memory in MB (from /usr/bin/time).  The
# input files are made in a fresh folder under $TMPDIR (else /tmp), which
# is removed at the end: the large file takes about 120 MB.  The
# program measured is the optimised build of `make run` (build-run/talven;
# TALVEN=path measures another build).
set -eu
blank=${1:-5000000}
cases=${2:-5000000}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TALVEN:-$root/build-run/talven}
[ -x "$bin" ] || { echo "build the program first: make build-run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: .ci/setup bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A run: its label, then the command (standard input from the file named by
# $stdin, /dev/null when empty).
measure() {
  label=$1
  shift
  set +e
  /usr/bin/time -f '%e %M' -o time.txt "$@" < "${stdin:-/dev/null}" > out.txt 2> err.txt
  status=$?
  set -e
  # The last line: /usr/bin/time puts "Command exited with non-zero
  # status N" before it when the program fails.
  set -- $(tail -n 1 time.txt)
  secs=$1
  kb=$2
  printf '%-46s exit %s  %8.2f s  %8.1f MB\n' "$label" "$status" "$secs" "$(echo "$kb" | awk '{print $1 / 1024}')"
}

# Blank lines inside a group of a small paired file (its cases overlap, so
# that the analysis itself runs and ends well: the figure is the lines').
awk -v n="$blank" 'BEGIN {
  print "Blank lines inside the negative cases"; print "VEN"
  print "\"Test A\" \"Test B\""; print "CLL CLL"
  print "1.0 1.4"; print "1.5 2.5"; print "2.8 2.2"
  for (k = 0; k < n; k++) print ""
  print "1.9 1.2"; print "0.5 1.1"; print "2.3 2.9"; print "*"
  print "2.5 3.0"; print "3.0 2.4"; print "1.2 1.9"; print "2.2 1.4"; print "3.3 2.6"; print "2.7 3.3"; print "*"
}' > blank.roc
measure "command line, $blank blank lines" "$bin" analyze blank.roc --quiet --json result.json

# A large paired continuous file with a Full report, both front ends.
awk -v n="$cases" 'BEGIN {
  srand(4711)
  print "Two paired continuous tests"; print "VEN"
  print "\"Test A\" \"Test B\""; print "CLL CLL"
  for (g = 0; g < 2; g++) {
    for (c = 0; c < n; c++) {
      u = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
      w = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
      printf "%.2f %.2f\n", u + 1.2 * g, 0.5 * u + 0.866 * w + 1.5 * g
    }
    print "*"
  }
}' > cases.roc
measure "command line, $cases cases a group, Full" "$bin" analyze cases.roc --test area --report cli.txt
printf 'y\ncases.roc\nf\ndialogue\nc\n1\n2\na\nq\n' > answers.txt
stdin=answers.txt measure "dialogue, $cases cases a group, Full" "$bin"
# The sizes of the input and of the two reports, for the reader of the figures.
ls -l cases.roc cli.txt dialogue.txt 2>/dev/null | awk '{printf "%-46s %10.1f MB\n", $NF, $5 / 1048576}'
