#!/usr/bin/env bash
# A source release from the committed sources: zolt-VERSION.tar.gz in the
# top folder, every file under zolt-VERSION/, and MANIFEST listing them (a
# release's tree has no git; the package tests copy it by that list).
# Prints the archive's name.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n -E 's/^project\(zolt VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
name=zolt-$version
git rev-parse --verify -q HEAD >/dev/null || { echo "dist: no commit to make a release of" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "dist: uncommitted changes are left out; $name.tar.gz holds commit $(git rev-parse --short HEAD)" >&2
fi
list=$(mktemp -d)
trap 'rm -rf "$list"' EXIT
{ git -c core.quotePath=false ls-tree -r --name-only HEAD && echo MANIFEST; } | LC_ALL=C sort >"$list/MANIFEST"
git archive --format=tar.gz --prefix="$name/" --add-file="$list/MANIFEST" -o "$name.tar.gz" HEAD
echo "$name.tar.gz"
