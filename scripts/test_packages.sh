#!/usr/bin/env bash
# Installs the Debian packages that the tests need and that are missing, through apt-get as
# root or through sudo, and says what it installs. Where it cannot install them (no root, no
# sudo), it prints the command that would, and installs nothing.
#   scripts/test_packages.sh check   what `make check` needs: the build and the plain tests
#   scripts/test_packages.sh test    what `make test` needs besides: clang for the fuzzing
# For `make check`, Ninja and man are used where present: their absence is said, not fatal.
# When another install holds the package manager's lock, it waits for it (up to ten minutes)
# instead of failing.
set -euo pipefail

what=${1:-test}
required=(cmake g++ make pkg-config libgtest-dev libvterm-dev)
optional=(ninja-build groff-base man-db)
case $what in
  check) ;;
  test)
    required+=("${optional[@]}" clang libclang-rt-14-dev)
    optional=()
    ;;
  *)
    echo "usage: scripts/test_packages.sh check|test" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "test_packages.sh: no dpkg and apt-get here; make sure these (Debian's names) are" \
    "installed: ${required[*]} ${optional[*]}" >&2
  exit 0
fi

# The packages of the list that are not installed.
missingOf() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      printf '%s\n' "$package"
  done
}
mapfile -t missingRequired < <(missingOf "${required[@]}")
mapfile -t missingOptional < <(missingOf "${optional[@]}")
missing=("${missingRequired[@]}" "${missingOptional[@]}")
((${#missing[@]})) || exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  # The command to copy: through sudo where it is installed (it asks for the password),
  # else as root.
  if command -v sudo >/dev/null 2>&1; then
    how="run"
    command="sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
  else
    how="as root, run"
    command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  fi
  if ((${#missingRequired[@]})); then
    echo "test_packages.sh: missing packages: ${missing[*]}; this user cannot install them." >&2
    echo "test_packages.sh: to install them, $how:" >&2
    echo "  $command" >&2
    exit 1
  fi
  echo "test_packages.sh: not installed, used where present: ${missing[*]}; to install them, $how:"
  echo "  $command"
  exit 0
fi

echo "test_packages.sh: installing missing packages: ${missing[*]}"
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
