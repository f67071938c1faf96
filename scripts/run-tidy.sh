#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy, where every finding is an error) on every C++
# file of src, tests, fuzz and bench: src, tests and bench with the strict
# build's compile commands, fuzz with the fuzz build's. Prints only the
# findings and a closing "tidy: ..." line; fails on any finding, and on a
# C++ file that neither build compiles (clang-tidy could not see it). The
# whole log stays in BUILD/tidy.log.
#   scripts/run-tidy.sh BUILD FUZZ_BUILD JOBS
set -uo pipefail
build=$1 fuzz_build=$2 jobs=$3
log=$build/tidy.log

# The files a build's compile commands hold.
compiled_files() { grep -o '"file": "[^"]*"' "$1/compile_commands.json" | sed 's/^"file": "//; s/"$//'; }

untidied=$(comm -23 <(find "$PWD/src" "$PWD/tests" "$PWD/fuzz" "$PWD/bench" -name '*.cpp' | LC_ALL=C sort -u) \
  <({ compiled_files "$build"; compiled_files "$fuzz_build"; } | LC_ALL=C sort -u))

# run-clang-tidy colours its output whether or not it goes to a terminal.
{
  run-clang-tidy -quiet -j "$jobs" -p "$build" "$PWD/(src|tests|bench)/" 2>&1
  strict_status=$?
  run-clang-tidy -quiet -j "$jobs" -p "$fuzz_build" "$PWD/fuzz/" 2>&1
  fuzz_status=$?
  exit $((strict_status | fuzz_status))
} | sed 's/\x1b\[[0-9;]*m//g' >"$log"
status=${PIPESTATUS[0]}
files=$(grep -c '^clang-tidy' "$log")
findings=$(grep -c -E ': (warning|error): ' "$log")
if [ "$status" -eq 0 ] && [ "$findings" -eq 0 ] && [ -z "$untidied" ]; then
  echo "tidy: $files files without a finding"
  exit 0
fi
# Left out: each file's command line and clang-tidy's counts of warnings
# (mostly the system headers', which it does not show).
grep -v -E '^clang-tidy|^[0-9]+ warnings? (generated|treated as errors)\.$|^Error while processing ' "$log"
if [ -n "$untidied" ]; then
  echo "not tidied: in neither build's compile commands:"
  sed "s|^$PWD/|  |" <<<"$untidied"
fi
echo "tidy: failed, $findings finding(s) in $files files (exit status $status)"
exit 1
