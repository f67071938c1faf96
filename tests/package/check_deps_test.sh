#!/usr/bin/env bash
# The check each make target runs first: a missing package is named with
# apt-get update first for a user who is not root (an optional one with the
# tests that will skip), and a cmake older than CMakeLists.txt asks for is
# caught with the version needed.
. "$(dirname "$0")/lib.sh"
check=$scratch/tree/scripts/check-deps.sh
mkdir -p "$scratch/tree/scripts"
cp "$source_dir/scripts/check-deps.sh" "$check"
cp "$source_dir/CMakeLists.txt" "$scratch/tree/"
needed=$(sed -n -E 's/^cmake_minimum_required\(VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")

# As a user who is not root: root itself would install the package.
as_user() {
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || skip "setpriv is not installed (Debian package util-linux)"
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/ "$@"
  else
    "$@"
  fi
}
status=0
out=$(as_user "$check" "cmake:cmake zolt-test-no-such-command:zolt-test-package" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "the check passed without a command"
grep -q "missing Debian packages: zolt-test-package" <<<"$out" || fail "no missing package named: $out"
grep -q "sudo apt-get update && sudo apt-get install zolt-test-package" <<<"$out" ||
  fail "the hint is not apt-get update, then apt-get install: $out"

# Packages that only some tests need: the check says those tests will skip,
# and passes.
out=$(as_user "$check" --optional printer "" "/nonexistent/zolt-test-file:zolt-test-package" 2>&1) ||
  fail "the check of optional packages failed: $out"
grep -q "the printer tests will skip without: zolt-test-package (sudo apt-get update && sudo apt-get install zolt-test-package)" <<<"$out" ||
  fail "no skip named for a missing optional package: $out"

# A cmake that is too old, as root and as anyone.
mkdir "$scratch/old"
printf '#!/bin/sh\necho "cmake version 3.18.4"\n' >"$scratch/old/cmake"
chmod +x "$scratch/old/cmake"
status=0
out=$(PATH=$scratch/old:$PATH "$check" "cmake:cmake" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "the check passed with cmake 3.18.4"
grep -q "cmake 3.18.4 is older than $needed" <<<"$out" || fail "no clear message for an old cmake: $out"

# And the cmake here passes.
out=$("$check" "cmake:cmake" 2>&1) || fail "the check fails with this cmake: $out"
echo "the check names missing packages and catches cmake older than $needed"
