#!/usr/bin/env bash
# The manual page renders without a warning, has the sections a reader looks
# for, and names the version CMakeLists.txt gives.
. "$(dirname "$0")/lib.sh"
command -v groff >/dev/null || skip "groff is not installed (Debian package groff-base)"
page=$binary_dir/zolt.1

export LC_ALL=C.UTF-8
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns about zolt.1:"$'\n'"$warnings"

text=$(groff -man -Tutf8 -rLL=80n "$page" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES COPYRIGHT; do
  grep -q "^$section\$" <<<"$text" || fail "zolt.1 has no $section section"
done
grep -q "zolt $version" <<<"$text" || fail "zolt.1 does not name version $version"
flowing=$(tr -s ' \n' '  ' <<<"$text")
grep -q "MIT licence" <<<"$flowing" || fail "zolt.1 does not name the licence"
grep -q "@" "$page" && fail "zolt.1 holds a placeholder the build did not fill in"
wide=$(while IFS= read -r line; do [ "${#line}" -le 80 ] || echo "$line"; done <<<"$text")
[ -z "$wide" ] || fail "zolt.1 renders lines wider than 80 columns:"$'\n'"$wide"
echo "zolt.1 renders without warnings"
