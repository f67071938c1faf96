#!/usr/bin/env bash
# make dist on a clone: zolt-VERSION.tar.gz holds the committed files under
# zolt-VERSION/ and a MANIFEST of them, nothing the working tree holds
# besides (a year make run wrote, a change not committed, a build folder);
# the release unpacked in a fresh folder builds the same Debian package as
# the clone.
. "$(dirname "$0")/lib.sh"
for tool in git dpkg-deb; do
  command -v $tool >/dev/null || skip "$tool is not installed (Debian packages git, dpkg)"
done
tree=$scratch/tree
copy_tree "$tree"
git_here() { git -C "$tree" -c user.name=zolt -c user.email=zolt@example.org -c commit.gpgsign=false "$@"; }
git_here init -q
git_here add -A
git_here commit -q -m "the sources under test"
committed=$(git_here ls-files | LC_ALL=C sort)

out=$(fresh_make "$tree" deb 2>&1) || fail "make deb in the clone failed:"$'\n'"$out"
printf 'not committed\n' >>"$tree/README.md"
printf 'a year\n' >"$tree/YEAR.TXT"
out=$(fresh_make "$tree" dist 2>&1) || fail "make dist failed:"$'\n'"$out"
name=zolt-$version
[ "$(tail -1 <<<"$out")" = "$name.tar.gz" ] || fail "make dist did not name $name.tar.gz:"$'\n'"$out"
grep -q "uncommitted changes are left out" <<<"$out" || fail "make dist did not say the change is left out:"$'\n'"$out"
archive=$tree/$name.tar.gz

listed=$(tar -tzf "$archive" | grep -v '/$' | LC_ALL=C sort)
want=$(printf '%s\n' $committed MANIFEST | sed "s|^|$name/|" | LC_ALL=C sort)
[ "$listed" = "$want" ] || fail "the release holds other files than the committed ones:"$'\n'"$(diff <(echo "$want") <(echo "$listed"))"

release=$scratch/fresh
mkdir "$release"
tar -xzf "$archive" -C "$release"
cmp -s "$release/$name/README.md" <(git_here show HEAD:README.md) || fail "the release's README.md is not the committed one"
[ "$(cat "$release/$name/MANIFEST")" = "$(printf '%s\n' $committed MANIFEST | LC_ALL=C sort)" ] ||
  fail "MANIFEST does not list the release's files"
out=$(fresh_make "$release/$name" deb 2>&1) || fail "make deb in the release failed:"$'\n'"$out"
debs=("$tree"/build-deb/*.deb "$release/$name"/build-deb/*.deb)
cmp "${debs[0]}" "${debs[1]}" || fail "the release builds another package than its clone"
echo "$name.tar.gz: $(wc -l <<<"$listed") files; the same package: $(sha256sum <"${debs[0]}" | cut -c1-16)"
