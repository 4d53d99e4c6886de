#!/usr/bin/env bash
# The quick loop: builds the plain test tree (build-test) and runs its tests, all but the
# slow ones of the full gate (label "gate"). With nothing changed it takes seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/cmake_generator.sh
if [ ! -f build-test/CMakeCache.txt ]; then
  bash scripts/test_packages.sh check
  cmake --preset test >/dev/null
fi
cmake --build --preset test --parallel
ln -sfn build-test/compile_commands.json compile_commands.json
ctest --preset test --parallel "$(nproc)" --label-exclude gate
