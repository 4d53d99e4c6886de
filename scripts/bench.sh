#!/usr/bin/env bash
# Builds the program as `make` does and runs the conversion benchmark against it, then the
# measure of its memory on a small and a huge screen.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/cmake_generator.sh
[ -f build-bench/CMakeCache.txt ] || cmake --preset bench >/dev/null
cmake --build --preset bench --parallel
build-bench/bench/kelpra_bench build-bench/kelpra build-bench/bench/copy_floor \
  build-bench/bench/measured_run
build-bench/bench/screen_memory build-bench/kelpra
