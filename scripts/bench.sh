#!/usr/bin/env bash
# Builds an optimised program and runs the conversion benchmark against it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELPRA_TESTS=OFF >/dev/null
cmake --build build-bench
build-bench/bench/kelpra_bench build-bench/kelpra
