#!/bin/sh
# Installs the build into a directory of its own and checks what lands there; then renders
# the manual page and fails on any warning.
set -eu
build=$1
page=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kelpra-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/kelpra" || { echo "no $prefix/bin/kelpra"; exit 1; }
test -f "$prefix/share/man/man1/kelpra.1" || { echo "no $prefix/share/man/man1/kelpra.1"; exit 1; }
if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "the manual page renders with warnings:"
    echo "$warnings"
    exit 1
  fi
  MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q 'KELPRA   at address' ||
    { echo "the manual page lost the report's blanks"; exit 1; }
else
  echo "man not found: the manual page was not rendered"
fi
