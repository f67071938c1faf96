#!/usr/bin/env bash
# Two builds of the same sources in two folders give the same stripped
# program, hold no path of either folder, and report a failure at the same
# address.
. "$(dirname "$0")/lib.sh"
command -v strip >/dev/null || skip "strip is not installed (Debian package binutils)"
first=$scratch/one
second=$scratch/a-longer-folder/two
for tree in "$first" "$second"; do
  copy_tree "$tree"
  out=$(fresh_make "$tree" 2>&1) || fail "make in $tree failed:"$'\n'"$out"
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
