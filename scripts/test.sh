#!/usr/bin/env bash
# Installs what the tests need and is missing, builds the program and its tests twice (plain,
# and with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in both, then
# fuzzes for about two minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ make pkg-config libgtest-dev libvterm-dev clang libclang-rt-14-dev
  groff-base man-db)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "test.sh: installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo=(sudo)
  else
    echo "test.sh: cannot install ${missing[*]}: run as root, or as a user who may use sudo" >&2
    exit 1
  fi
  if ! { "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; }; then
    echo "test.sh: apt-get could not install ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc)
status=0
for variant in plain sanitize; do
  sanitize=$([ "$variant" = sanitize ] && echo ON || echo OFF)
  echo "test.sh: building ($variant) in build-test-$variant"
  cmake -S . -B "build-test-$variant" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELPRA_SANITIZE="$sanitize" >/dev/null
  cmake --build "build-test-$variant" -j "$jobs"
done
bash scripts/fuzz.sh 120 || status=1
for variant in plain sanitize; do
  echo "test.sh: testing ($variant)"
  (cd "build-test-$variant" && ctest --output-on-failure -j "$jobs") || status=1
done
exit $status
