#!/bin/sh
# CPU time (user + system) of the optimised program side by side with the
# optimised program of an older commit, and with pROC when R has it, on two
# paired continuous data sets (bench/paired_file.awk, the data of
# time_session.sh):
#   analyze   talven analyze FILE --quiet --json, N + N cases (default 1,000,000)
#   dialogue  the dialogue with a Full output file, M + M cases (default 100,000)
# The programs run alternately (old, new, old, new, ...), RUNS times each
# (default 5); printed: each run, the medians of user + system time and of
# peak memory, and the ratio of the medians (new / old).  CPU time is the
# measure because the machine may be shared: wall time then counts the
# waits for the processor too.
#
# Usage: bench/compare_cpu.sh [COMMIT] [N] [M] [RUNS]
#   COMMIT  the older program (default b0defc8): its optimised build
#           (Release, as `make run` builds it) in a worktree outside the
#           repository, ${OLD_DIR:-${TMPDIR:-/tmp}/talven-COMMIT}, made on
#           the first run and kept; OLD_TALVEN=path takes a program already
#           built instead.
#   TALVEN=path times another build than build-run/talven.
#
# pROC: when Rscript can load it, bench/proc_time.R times roc, auc and var
# of each test and roc.test (DeLong, paired) on the same data as a table,
# alternately with the program; its CPU time for those calls alone (not R's
# start nor the reading of the table), medians of RUNS, and the ratios
# program / pROC.
set -eu
commit=${1:-b0defc8}
n=${2:-1000000}
m=${3:-100000}
runs=${4:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
new=${TALVEN:-$root/build-run/talven}
[ -x "$new" ] || { echo "build the program first: make build-run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: .ci/setup bench" >&2; exit 1; }

if [ -n "${OLD_TALVEN:-}" ]; then
  old=$OLD_TALVEN
else
  hash=$(git -C "$root" rev-parse --verify --quiet "$commit^{commit}") ||
    { echo "no commit $commit in $root" >&2; exit 2; }
  dir=${OLD_DIR:-${TMPDIR:-/tmp}/talven-$commit}
  old=$dir/build-run/talven
  if [ ! -x "$old" ]; then
    echo "building the program of $commit in $dir (once)"
    [ -d "$dir" ] || git -C "$root" worktree add --detach "$dir" "$hash" >/dev/null
    launcher=
    command -v ccache >/dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    cmake -S "$dir" -B "$dir/build-run" -DCMAKE_BUILD_TYPE=Release -DTALVEN_BOUNDS=OFF \
      -DTALVEN_TESTS=OFF $launcher >/dev/null
    cmake --build "$dir/build-run" -j "$(nproc 2>/dev/null || echo 2)" --target talven >/dev/null
  fi
fi
[ -x "$old" ] || { echo "no program at $old" >&2; exit 1; }

r_has_proc=no
if command -v Rscript >/dev/null && Rscript -e 'suppressMessages(library(pROC))' >/dev/null 2>&1; then
  r_has_proc=yes
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v n="$n" -v roc=big.roc -v csv=big.csv -f "$root/bench/paired_file.awk"
awk -v n="$m" -v roc=paired.roc -v csv=small.csv -f "$root/bench/paired_file.awk"
printf 'y\npaired.roc\nf\nreport\nc\n1\n2\nq\n' > answers.txt

# One timed run: $1 a label, $2 its standard input, then the command; its
# user + system seconds and peak KB appended to $1.txt.
timed() {
  label=$1
  input=$2
  shift 2
  /usr/bin/time -o time.txt -f "%U %S %M" "$@" > out.txt 2> err.txt < "$input" ||
    { echo "$label failed:" >&2; cat err.txt >&2; exit 1; }
  read -r user sys kb < time.txt
  cpu=$(echo "$user $sys" | awk '{ printf "%.2f", $1 + $2 }')
  echo "$cpu $kb" >> "$label.txt"
  echo "  $label: $cpu s user + system, $((kb / 1024)) MB peak"
}

median() {  # column $2 of file $1
  sort -k"$2","$2"n "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

proc() {  # $1 the label, $2 the table
  Rscript "$root/bench/proc_time.R" "$2" > r.txt 2> err.txt || { cat err.txt >&2; exit 1; }
  cpu=$(awk '$1 == "cpu" { print $2 }' r.txt)
  echo "$cpu 0" >> "$1.txt"
  cp r.txt "$1.figures"
  echo "  $1: $cpu s user + system (pROC's calls)"
}

i=1
while [ "$i" -le "$runs" ]; do
  echo "round $i"
  timed analyze-old /dev/null "$old" analyze big.roc --quiet --json old.json
  timed analyze-new /dev/null "$new" analyze big.roc --quiet --json new.json
  rm -f report.txt
  timed dialogue-old answers.txt "$old"
  rm -f report.txt
  timed dialogue-new answers.txt "$new"
  grep -q "Original input of" report.txt || { echo "the dialogue wrote no Full output file" >&2; exit 1; }
  if [ "$r_has_proc" = yes ]; then
    proc proc-big big.csv
    proc proc-small small.csv
  fi
  i=$((i + 1))
done

echo
echo "medians of $runs runs (user + system time; peak memory):"
for w in analyze dialogue; do
  o=$(median "$w-old.txt" 1); nw=$(median "$w-new.txt" 1)
  ok=$(median "$w-old.txt" 2); nk=$(median "$w-new.txt" 2)
  echo "$w: $commit $o s, $((ok / 1024)) MB; this program $nw s, $((nk / 1024)) MB; ratio $(echo "$nw $o" | awk '{ printf "%.2f", $1 / $2 }')"
done
if [ "$r_has_proc" = yes ]; then
  pb=$(median proc-big.txt 1); ps=$(median proc-small.txt 1)
  echo "pROC: $n + $n cases $pb s, $m + $m cases $ps s"
  echo "this program / pROC: analyze $(echo "$(median analyze-new.txt 1) $pb" | awk '{ printf "%.3f", $1 / $2 }'), dialogue $(echo "$(median dialogue-new.txt 1) $ps" | awk '{ printf "%.3f", $1 / $2 }')"
  echo "pROC's figures ($n + $n; areas, DeLong's standard errors, z of the paired test):"
  sed 1d proc-big.figures
else
  echo "pROC: not measured (Rscript with the pROC package is not installed)"
fi
