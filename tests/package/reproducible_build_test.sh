#!/usr/bin/env bash
# Two builds of the same sources in two folders give the same stripped
# program and the same Debian package, hold no path of either folder, and
# report a failure at the same address; the package holds the very program
# that make builds.
. "$(dirname "$0")/lib.sh"
command -v strip >/dev/null || skip "strip is not installed (Debian package binutils)"
with_package=yes
command -v dpkg-deb >/dev/null || with_package=""
first=$scratch/one
second=$scratch/a-longer-folder/two
for tree in "$first" "$second"; do
  copy_tree "$tree"
  out=$(fresh_make "$tree" 2>&1) || fail "make in $tree failed:"$'\n'"$out"
  if [ -n "$with_package" ]; then
    out=$(fresh_make "$tree" deb 2>&1) || fail "make deb in $tree failed:"$'\n'"$out"
  fi
done

for tree in "$first" "$second"; do
  grep -q -a -F "$scratch" "$tree/build/zolt" && fail "$tree/build/zolt holds the path of its folder"
  strip -o "$tree/zolt.stripped" "$tree/build/zolt"
done
cmp "$first/zolt.stripped" "$second/zolt.stripped" || fail "the two stripped programs differ"

# A missing directory fails at the file prompt: the report's address is the
# same whichever folder the program was built in.
report() {
  mkdir -p "$1/run"
  (cd "$1/run" && printf '2024\nf\nnodir\\x.txt\n' | "$1/build/zolt" | tr -d '\r' | tail -1) || true
}
one=$(report "$first")
two=$(report "$second")
[[ $one == "Path not found in module ZOLT     at address "* ]] || fail "unexpected report: $one"
[ "$one" = "$two" ] || fail "the reports differ: '$one' and '$two'"
echo "two folders, one program: $(sha256sum <"$first/zolt.stripped" | cut -c1-16); $one"

[ -n "$with_package" ] || skip "dpkg-deb is not installed (Debian package dpkg): the packages were not compared"
debs=("$first"/build-deb/*.deb "$second"/build-deb/*.deb)
cmp "${debs[0]}" "${debs[1]}" || fail "the two packages differ"
cmp "$first/build/zolt" "$first/build-deb/zolt" || fail "the package's program is not the one make builds"
echo "two folders, one package: $(sha256sum <"${debs[0]}" | cut -c1-16)"
