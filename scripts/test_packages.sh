#!/usr/bin/env bash
# Installs the Debian packages that the tests need and that are missing, through apt-get as
# root or through sudo, and says what it installs. When another install holds the package
# manager's lock, it waits for it (up to ten minutes) instead of failing.
set -euo pipefail

packages=(cmake ninja-build g++ make pkg-config libgtest-dev libvterm-dev clang libclang-rt-14-dev
  groff-base man-db)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0

echo "test_packages.sh: installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  echo "test_packages.sh: cannot install ${missing[*]}: run as root, or as a user who may use sudo" >&2
  exit 1
fi
wait=(-o DPkg::Lock::Timeout=600)
if ! { "${sudo[@]}" apt-get "${wait[@]}" update -qq &&
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"; }; then
  echo "test_packages.sh: apt-get could not install ${missing[*]}" >&2
  exit 1
fi
