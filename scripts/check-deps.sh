#!/usr/bin/env bash
# Checks that what a make target needs is here. As root it installs the
# missing Debian packages; as anyone else it names them and stops. A cmake
# older than CMakeLists.txt asks for stops it too, with the version needed.
#   scripts/check-deps.sh [--optional WHAT] [--recommends] "COMMAND:PACKAGE ..." ["FILE:PACKAGE ..."]
# The command c++ stands for any C++ compiler ($CXX, c++, g++ or clang++), and
# a file may be a shell pattern. With --optional, packages that cannot be had
# only mean that the tests of WHAT skip: the check says so and passes.
# --recommends installs the packages' recommended ones too.
set -euo pipefail
optional="" recommends=--no-install-recommends
while [ $# -gt 0 ]; do
  case $1 in
    --optional) optional=$2 && shift 2 ;;
    --recommends) recommends="" && shift ;;
    *) break ;;
  esac
done
tools=$1 files=${2:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

have_compiler() {
  local compiler
  for compiler in ${CXX:-} c++ g++ clang++; do
    command -v "$compiler" >/dev/null 2>&1 && return 0
  done
  return 1
}

missing_packages() {
  local pair missing=""
  for pair in $tools; do
    if [ "${pair%%:*}" = c++ ]; then
      have_compiler || missing="$missing ${pair##*:}"
    else
      command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair##*:}"
    fi
  done
  for pair in $files; do
    # shellcheck disable=SC2086 # the pattern is meant to expand
    ls ${pair%%:*} >/dev/null 2>&1 || missing="$missing ${pair##*:}"
  done
  echo "$missing"
}

# Says what is missing and stops, or for optional packages only says so.
give_up() {
  if [ -n "$optional" ]; then
    echo "the $optional tests will skip without:$1 (sudo apt-get update && sudo apt-get install$1)"
    exit 0
  fi
  echo "missing Debian packages:$1" >&2
  echo "install them with: sudo apt-get update && sudo apt-get install$1" >&2
  exit 1
}

missing=$(missing_packages)
if [ -n "$missing" ]; then
  [ "$(id -u)" = 0 ] || give_up "$missing"
  echo "installing${optional:+ for the $optional tests}:$missing"
  # apt-get's own lines only when it fails
  log=$(mktemp)
  # shellcheck disable=SC2086
  if ! { apt-get -o DPkg::Lock::Timeout=600 update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      $recommends $missing; } >"$log" 2>&1; then
    cat "$log" >&2
  fi
  rm -f "$log"
  missing=$(missing_packages)
  [ -z "$missing" ] || give_up "$missing"
fi

[ -z "$optional" ] || exit 0
needed=$(sed -n -E 's/^cmake_minimum_required\(VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")
found=$(cmake --version | sed -n -E '1s/^cmake version ([0-9.]+).*/\1/p')
if [ -n "$needed" ] && [ "$(printf '%s\n%s\n' "$needed" "$found" | sort -V | head -1)" != "$needed" ]; then
  echo "cmake $found is older than $needed, the version zolt's build needs:" >&2
  echo "install cmake $needed or newer (Debian 12 has it; older releases in their backports)" >&2
  exit 1
fi
