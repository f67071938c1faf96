#!/usr/bin/env bash
# Makes the Debian package from a built tree configured for /usr:
#   packaging/build-deb.sh BUILD_DIR
# writes BUILD_DIR/zolt_VERSION-1_ARCH.deb and prints its path. The package is
# the program stripped, its manual page and changelogs compressed, the
# copyright file and the control data; its bytes depend only on the sources.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
debian=$source_dir/packaging/debian

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "build-deb: no project version in $build/CMakeCache.txt" >&2; exit 1; }
deb_version=$version-1
arch=$(dpkg --print-architecture)
package=$build/zolt_${deb_version}_${arch}.deb

root=$build/deb-root
rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

doc=$root/usr/share/doc/zolt
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/zolt"
gzip -9n "$root/usr/share/man/man1/zolt.1"
# Debian keeps the licence as the copyright file and the release notes as the
# upstream changelog.
rm "$doc/LICENSE"
cp "$debian/copyright" "$doc/copyright"
mv "$doc/NEWS" "$doc/changelog"
gzip -9n "$doc/changelog"
sed -e "s/@ZOLT_DEB_VERSION@/$deb_version/" -e "s/@PROJECT_VERSION@/$version/" \
  "$debian/changelog.in" >"$doc/changelog.Debian"
gzip -9n "$doc/changelog.Debian"
mkdir -p "$root/usr/share/lintian/overrides"
cp "$debian/lintian-overrides" "$root/usr/share/lintian/overrides/zolt"

# The program holds the C and C++ libraries (it is linked statically), so the
# package names the sources they were built from.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt")
built_using=""
for library in libc.a libstdc++.a; do
  file=$(readlink -f "$("$compiler" -print-file-name=$library)")
  owner=$(dpkg -S "$file" | head -1 | cut -d: -f1)
  entry=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$owner")
  built_using=${built_using:+$built_using, }$entry
done

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/zolt"

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
size=$(du -sk --apparent-size "$root/usr" | cut -f1)
sed -e "s/@ZOLT_DEB_VERSION@/$deb_version/" -e "s/@ZOLT_DEB_ARCH@/$arch/" \
  -e "s/@ZOLT_DEB_SIZE@/$size/" -e "s/@ZOLT_DEB_BUILT_USING@/$built_using/" \
  "$debian/control.in" >"$root/DEBIAN/control"
chmod 0644 "$root/DEBIAN/control"

# The changelog's date stamps every file, so two builds give the same bytes.
SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' "$debian/changelog.in" | head -1)" +%s)
export SOURCE_DATE_EPOCH
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
