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
# Runs apt-get, again and again while another install holds one of its locks.
aptGet() {
  local deadline=$((SECONDS + 600)) said=0 out
  while true; do
    if out=$(DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1); then
      [ -z "$out" ] || printf '%s\n' "$out"
      return 0
    fi
    if grep -qE 'Could not get lock|Unable to lock|Unable to acquire' <<<"$out" && ((SECONDS < deadline)); then
      ((said)) || echo "test_packages.sh: another install holds the package manager's lock; waiting"
      said=1
      sleep 3
      continue
    fi
    printf '%s\n' "$out" >&2
    return 1
  done
}
if ! { aptGet update -qq && aptGet install -y -qq --no-install-recommends "${missing[@]}"; }; then
  echo "test_packages.sh: apt-get could not install ${missing[*]}" >&2
  exit 1
fi
