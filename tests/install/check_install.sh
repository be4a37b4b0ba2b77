#!/usr/bin/env bash
# The installation of a build folder (cmake --install, as `make install`
# runs it) into a scratch prefix: the program lands in PREFIX/bin and runs
# from there; the documents land in PREFIX/share/doc/talven, laid out as in
# the repository, each equal to its source, with every relative link between
# them leading to an installed file.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/talven" || { echo "no program at $prefix/bin/talven" >&2; exit 1; }
version=$("$prefix/bin/talven" --version)
case $version in
  talven\ *) ;;
  *) echo "the installed program says '$version' to --version" >&2; exit 1 ;;
esac
doc=$prefix/share/doc/talven
for f in README.md bench/README.md docs/*.md docs/*.svg; do
  (cd "$source" && test -f "$f") || continue
  cmp -s "$source/$f" "$doc/$f" || { echo "$f is not installed as $doc/$f" >&2; exit 1; }
done
for f in README.md docs/GUIDE.md docs/REFERENCE.md; do
  test -f "$doc/$f" || { echo "no $f in $doc" >&2; exit 1; }
done
# The links of the installed documents: [text](path) or [text](path#part),
# other than web addresses and links within the same document.
status=0
while IFS= read -r md; do
  dir=$(dirname "$md")
  while IFS= read -r target; do
    case $target in http://* | https://* | mailto:* | '#'*) continue ;; esac
    path=${target%%#*}
    test -e "$dir/$path" || { echo "${md#"$doc"/}: the link to $target leads to no installed file" >&2; status=1; }
  done < <(grep -o '](\([^)]*\))' "$md" | sed 's/^](\(.*\))$/\1/')
done < <(find "$doc" -name '*.md')
test $status -eq 0 || exit 1
# The Python module, when the build has it, imports from the prefix and
# runs an analysis.
if [ -f "$build/python/talven/__init__.py" ]; then
  site=$(echo "$prefix"/lib/python3.*/dist-packages)
  PYTHONPATH=$site /usr/bin/python3 -c '
import sys, talven
r = talven.analyze({"truth": [1, 0, 1, 0, 1, 0], "x": [0.9, 0.2, 0.7, 0.4, 0.3, 0.1]})
assert talven.__file__.startswith(sys.argv[1]), talven.__file__
assert r["analyses"][0]["status"] == "ok", r
' "$site" || { echo "the installed Python module does not import and run from $site" >&2; exit 1; }
fi
# Staged for a package: DESTDIR comes before the prefix.
stage=$prefix/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/talven >/dev/null
test -x "$stage/opt/talven/bin/talven" || { echo "DESTDIR was not honoured" >&2; exit 1; }
test -f "$stage/opt/talven/share/doc/talven/docs/REFERENCE.md" || { echo "DESTDIR: no documents" >&2; exit 1; }
echo "installed: $version, $(find "$doc" -type f | wc -l) documents"
