#!/usr/bin/env bash
# make deb on a fresh clone: the package has the Debian layout (the program
# stripped, the manual page and changelogs compressed, the copyright file),
# the version CMakeLists.txt gives, passes lintian without an error, and the
# program unpacked from it writes a year.
. "$(dirname "$0")/lib.sh"
for tool in dpkg-deb dpkg strip readelf; do
  command -v $tool >/dev/null || skip "$tool is not installed (Debian packages dpkg, binutils)"
done
tree=$scratch/tree
copy_tree "$tree"
built=$(fresh_make "$tree" deb 2>&1) || fail "make deb failed:"$'\n'"$built"
name=build-deb/zolt_${version}-1_$(dpkg --print-architecture).deb
[ "$(tail -1 <<<"$built")" = "$name" ] || fail "make deb did not name $name:"$'\n'"$built"
package=$tree/$name

[ "$(dpkg-deb -f "$package" Package)" = zolt ] || fail "the package is not called zolt"
[ "$(dpkg-deb -f "$package" Version)" = "$version-1" ] || fail "the package's version is not $version-1"
# printing through a queue needs lp and lpstat
[ "$(dpkg-deb -f "$package" Suggests)" = cups-client ] || fail "the package does not suggest cups-client"
contents=$(dpkg-deb -c "$package")
echo "$contents"
for file in ./usr/bin/zolt ./usr/share/man/man1/zolt.1.gz ./usr/share/doc/zolt/copyright \
  ./usr/share/doc/zolt/changelog.Debian.gz ./usr/share/doc/zolt/changelog.gz; do
  grep -q " $file\$" <<<"$contents" || fail "the package has no $file"
done
grep -v ' root/root ' <<<"$contents" && fail "the package has files not owned by root"

root=$scratch/root
dpkg -x "$package" "$root"
readelf -S "$root/usr/bin/zolt" | grep -q '\.symtab' && fail "the packaged zolt is not stripped"
grep -q "MIT" "$root/usr/share/doc/zolt/copyright" || fail "the copyright file does not name the MIT licence"
zcat "$root/usr/share/doc/zolt/changelog.Debian.gz" | head -1 | grep -q "^zolt ($version-1)" ||
  fail "changelog.Debian.gz does not start with version $version-1"
zcat "$root/usr/share/man/man1/zolt.1.gz" | grep -q "zolt $version" || fail "the packaged manual page lacks the version"
mkdir "$scratch/year"
write_year "$root/usr/bin/zolt" "$scratch/year"

if ! command -v lintian >/dev/null; then
  skip "lintian is not installed (Debian package lintian): the package was built, listed and run but not checked"
fi
# lintian warns when it runs as root: as root, run it as nobody.
as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$scratch")
fi
report=$("${as_user[@]}" lintian --fail-on error --display-level '>=warning' "$package" 2>&1) ||
  fail "lintian found errors:"$'\n'"$report"
echo "lintian: ${report:-no errors or warnings}"
