#!/usr/bin/env bash
# Builds the program as `make` does, in the same tree (build), with the benchmark beside it,
# and runs the conversion benchmark against it, then the measure of its memory on a small and
# a huge screen.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/cmake_generator.sh
[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset bench --parallel
build/bench/kelpra_bench build/kelpra build/bench/copy_floor \
  build/bench/measured_run
build/bench/screen_memory build/kelpra
