#!/usr/bin/env bash
# The make targets of a fresh clone as a user runs them: make builds the
# program quietly, a second make and make run print nothing of the build,
# make install puts the program, its manual page and its documents under
# DESTDIR and PREFIX, cmake --install does the same, and make uninstall takes
# away what the last install's manifest lists, under the DESTDIR and PREFIX
# it is given, saying so when there is nothing to take.
. "$(dirname "$0")/lib.sh"
tree=$scratch/tree
copy_tree "$tree"

first=$(fresh_make "$tree" 2>&1) || fail "make failed:"$'\n'"$first"
grep -q "directory" <<<"$first" && fail "make printed directory changes:"$'\n'"$first"
[ -x "$tree/build/zolt" ] || fail "make built no build/zolt"
again=$(fresh_make "$tree" 2>&1)
[ -z "$again" ] || fail "make with nothing to do printed:"$'\n'"$again"

# make run is the program alone: here its redirected dialogue and nothing
# else (the year's file is written in the tree).
run=$scratch/run
mkdir "$run"
(cd "$tree" && printf '2024\nf\nyear.txt\n' | env -u MAKEFLAGS -u MAKELEVEL make run >"$run/out" 2>&1) ||
  fail "make run failed: $(cat "$run/out")"
printf 'Year(1899-2031)? 2024\r\n(d)isplay, (p)rinter, (f)ile? f\r\nFilename.ext? year.txt\r\n' >"$run/expected"
cmp -s "$run/out" "$run/expected" || fail "make run printed more than the dialogue:"$'\n'"$(cat -A "$run/out")"

nothing=$(fresh_make "$tree" uninstall 2>&1) || fail "make uninstall before any install failed: $nothing"
[ "$nothing" = "nothing to uninstall: zolt was never installed from this tree (build/install_manifest.txt is missing)" ] ||
  fail "make uninstall before any install printed: $nothing"

# The installed files, as make install and cmake --install give them.
installed_files() { (cd "$1" && find . -type f -o -type l | LC_ALL=C sort); }
want=$(printf '%s\n' ./usr/bin/zolt ./usr/share/doc/zolt/LICENSE ./usr/share/doc/zolt/NEWS \
  ./usr/share/doc/zolt/README.md ./usr/share/man/man1/zolt.1)

root=$scratch/root
fresh_make "$tree" install PREFIX=/usr DESTDIR="$root" >/dev/null
[ "$(installed_files "$root")" = "$want" ] || fail "make install installed:"$'\n'"$(installed_files "$root")"
[ -x "$root/usr/bin/zolt" ] || fail "the installed zolt is not executable"
grep -q '/usr/share/doc/zolt' "$root/usr/share/man/man1/zolt.1" ||
  fail "the installed manual page does not name the documents under PREFIX"
cmp -s "$root/usr/share/doc/zolt/LICENSE" "$tree/LICENSE" || fail "the installed LICENSE differs"
mkdir "$scratch/year"
write_year "$root/usr/bin/zolt" "$scratch/year"

cmake_root=$scratch/cmake-root
DESTDIR=$cmake_root cmake --install "$tree/build" --prefix /usr >/dev/null
[ "$(installed_files "$cmake_root")" = "$want" ] || fail "cmake --install installed:"$'\n'"$(installed_files "$cmake_root")"

other=$(fresh_make "$tree" uninstall PREFIX=/opt DESTDIR="$root" 2>&1)
[ "$other" = "nothing to uninstall in $root/opt: the last install (build/install_manifest.txt) had another PREFIX" ] ||
  fail "make uninstall with another PREFIX printed: $other"
[ "$(installed_files "$root")" = "$want" ] || fail "make uninstall with another PREFIX removed files"

removed=$(fresh_make "$tree" uninstall PREFIX=/usr DESTDIR="$root" 2>&1)
[ "$removed" = "removed zolt from $root/usr" ] || fail "make uninstall printed: $removed"
left=$(installed_files "$root")
[ -z "$left" ] || fail "make uninstall left:"$'\n'"$left"
[ ! -e "$root/usr/share/doc/zolt" ] || fail "make uninstall left share/doc/zolt"
again=$(fresh_make "$tree" uninstall PREFIX=/usr DESTDIR="$root" 2>&1)
[ "$again" = "nothing to uninstall in $root/usr: zolt is not installed there" ] ||
  fail "make uninstall a second time printed: $again"
[ "$(installed_files "$cmake_root")" = "$want" ] || fail "make uninstall took files of another DESTDIR"
fresh_make "$tree" uninstall PREFIX=/usr DESTDIR="$cmake_root" >/dev/null
[ -z "$(installed_files "$cmake_root")" ] || fail "make uninstall left the cmake --install files"

# cmake --install to another prefix than the one configured: the manual
# page names the documents where that install put them.
opt_root=$scratch/opt-root
DESTDIR=$opt_root cmake --install "$tree/build" --prefix /opt/zolt >/dev/null
[ "$(installed_files "$opt_root")" = "${want//.\/usr\//./opt/zolt/}" ] ||
  fail "cmake --install installed:"$'\n'"$(installed_files "$opt_root")"
grep -q '^\.I /opt/zolt/share/doc/zolt$' "$opt_root/opt/zolt/share/man/man1/zolt.1" ||
  fail "the manual page installed under /opt/zolt does not name /opt/zolt/share/doc/zolt"

# The default prefix is /usr/local.
fresh_make "$tree" install DESTDIR="$scratch/default" >/dev/null
[ -x "$scratch/default/usr/local/bin/zolt" ] || fail "make install without PREFIX did not use /usr/local"
echo "make, make run, make install, cmake --install and make uninstall work"
