#!/usr/bin/env bash
# The installation of a build folder (cmake --install, as `make install`
# runs it) into a scratch prefix: the program lands in PREFIX/bin and runs
# from there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/talven" || { echo "no program at $prefix/bin/talven" >&2; exit 1; }
version=$("$prefix/bin/talven" --version)
case $version in
  talven\ *) ;;
  *) echo "the installed program says '$version' to --version" >&2; exit 1 ;;
esac
# Staged for a package: DESTDIR comes before the prefix.
stage=$prefix/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/talven >/dev/null
test -x "$stage/opt/talven/bin/talven" || { echo "DESTDIR was not honoured" >&2; exit 1; }
echo "installed: $version"
