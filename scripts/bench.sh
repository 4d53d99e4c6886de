#!/usr/bin/env bash
# Builds the program as `make` does and runs the conversion benchmark against it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
  cmake -S . -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELPRA_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel --target kelpra kelpra_bench copy_floor measured_run
"$build/bench/kelpra_bench" "$build/kelpra" "$build/bench/copy_floor" "$build/bench/measured_run"
