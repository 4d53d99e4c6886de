#!/usr/bin/env bash
# The full gate: installs what the tests need and is missing, builds the program and its tests
# twice (plain in build-test, and with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize), fuzzes for about two minutes, then runs every test in both trees.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/cmake_generator.sh
bash scripts/test_packages.sh test

jobs=$(nproc)
status=0
for preset in test sanitize; do
  echo "test.sh: building ($preset) in build-$preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
done
ln -sfn build-test/compile_commands.json compile_commands.json
bash scripts/fuzz.sh 120 || status=1
for preset in test sanitize; do
  echo "test.sh: testing ($preset)"
  ctest --preset "$preset" --parallel "$jobs" || status=1
done
exit $status
