#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while, starting from the
# seeds in tests/fuzz/seeds and, for the detokeniser, a small set of the real programs of
# ../shared/corpus (the twenty smallest).
# Usage: scripts/fuzz.sh [seconds for all four, default 120]
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-120}
build=build-fuzz

. scripts/cmake_generator.sh
[ -f "$build/CMakeCache.txt" ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel

corpus=../shared/corpus/basic
realSeeds="$build/seeds/detokenise"
rm -rf "$realSeeds" && mkdir -p "$realSeeds"
if [ -d "$corpus" ]; then
  mapfile -t smallest < <(ls -S -r "$corpus"/*.vz)
  cp -t "$realSeeds" "${smallest[@]:0:20}"
fi
status=0
for target in detokenise reply keys editor; do
  # The detokeniser makes a system call per byte: it gets more of the time.
  case $target in
    detokenise) seconds=$((total * 3 / 8)) ;;
    *) seconds=$((total * 5 / 24)) ;;
  esac
  mkdir -p "$build/corpus/$target" "$build/artifacts"
  inputs=("$build/corpus/$target" "tests/fuzz/seeds/$target")
  [ "$target" = detokenise ] && inputs+=("$realSeeds")
  echo "fuzz.sh: $target for $seconds s"
  if ! "$build/tests/fuzz/fuzz_$target" "${inputs[@]}" -max_total_time="$seconds" -max_len=8192 \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$build/fuzz-$target.log" 2>&1; then
    echo "fuzz.sh: $target failed; the input is in $build/artifacts/ (after the fix, keep it in" \
      "tests/fuzz/regressions/$target/). The end of its log:" >&2
    tail -n 40 "$build/fuzz-$target.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$build/fuzz-$target.log" | sed "s/^/fuzz.sh: $target /"
  fi
done
exit $status
