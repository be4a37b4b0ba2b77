#!/bin/sh
# Wall time of the real program on a whole scripted session: two paired
# continuous data sets with N actually-negative and N actually-positive cases
# each (default 100000), area test, concise screen and output file.
# Usage: bench/time_session.sh [N]   (after `make bench`: uses the optimised
# build-bench/talven, without the array bound checks of the test build; falls
# back to build/talven)
set -eu
n=${1:-100000}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build-bench/talven
[ -x "$bin" ] || bin=$root/build/talven
[ -x "$bin" ] || { echo "build the program first: make bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v n="$n" 'BEGIN {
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
  print "area"
}' > "$work/paired.roc"
printf 'y\npaired.roc\nc\nreport\nc\n1\n2\nq\n' > "$work/answers.txt"
cd "$work"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 1 --prepare 'rm -f report.txt' "$bin < answers.txt > screen.txt"
else
  for i in 1 2 3 4 5; do
    rm -f report.txt
    /usr/bin/time -f "run $i: %e s wall, %U s user, %S s system" "$bin" < answers.txt > screen.txt
  done
fi
grep -q "Correlation of Area(1) and Area(2)" report.txt || { echo "the report is incomplete" >&2; exit 1; }
