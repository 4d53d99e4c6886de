#!/bin/sh
# The README's first command on a machine without Ninja: a copy of the sources, `make run`
# with a PATH that holds every program but ninja, converting a small program image.
set -eu
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelpra-front-door-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/src" "$work/bin"
(cd "$source" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$source" && xargs -0 cp --parents -t "$work/src")
# Every program on the PATH but ninja.
old_ifs=$IFS
IFS=:
for directory in $PATH; do
  for program in "$directory"/*; do
    name=${program##*/}
    case $name in ninja | ninja-build) continue ;; esac
    [ -x "$program" ] && [ ! -e "$work/bin/$name" ] && ln -s "$program" "$work/bin/$name"
  done
done
IFS=$old_ifs
if PATH="$work/bin" command -v ninja >/dev/null 2>&1; then
  echo "ninja is still on the PATH"
  exit 1
fi

# 10 PRINT "HI", and the replies that convert it.
printf '\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\360\000\000\351\172\012\000\262\040\042HI\042\000\000\000' \
  >"$work/GAME.VZ"
printf '%s\r\n%s\r\n' "$work/GAME.VZ" "$work/GAME.BAS" >"$work/replies"
# A fresh machine has no generator chosen in its environment.
unset CMAKE_GENERATOR
if ! PATH="$work/bin" make -C "$work/src" run <"$work/replies" >"$work/make.log" 2>&1; then
  echo "make run failed:"
  cat "$work/make.log"
  exit 1
fi
grep -q 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' "$work/src/build/CMakeCache.txt" ||
  { echo "not built with CMake's Makefile generator"; exit 1; }
printf '0  %s\n10 PRINT  "HI"\r\n0 ' \
  "'Graphics characters are represented by ~ and inverse text is converted to normal" \
  >"$work/expected"
cmp "$work/expected" "$work/GAME.BAS" || { echo "the conversion differs"; exit 1; }
