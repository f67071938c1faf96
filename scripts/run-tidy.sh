#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy, where every finding is an error) on every file
# of src and tests with a build's compile commands, and prints only the
# findings and a closing "tidy: ..." line; fails on any finding. The whole
# log stays in BUILD/tidy.log.
#   scripts/run-tidy.sh BUILD JOBS
set -uo pipefail
build=$1 jobs=$2
log=$build/tidy.log

# run-clang-tidy colours its output whether or not it goes to a terminal.
run-clang-tidy -quiet -j "$jobs" -p "$build" "$PWD/(src|tests)/" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$log"
status=${PIPESTATUS[0]}
files=$(grep -c '^clang-tidy' "$log")
findings=$(grep -c -E ': (warning|error): ' "$log")
if [ "$status" -eq 0 ] && [ "$findings" -eq 0 ]; then
  echo "tidy: $files files without a finding"
  exit 0
fi
# Left out: each file's command line and clang-tidy's counts of warnings
# (mostly the system headers', which it does not show).
grep -v -E '^clang-tidy|^[0-9]+ warnings? (generated|treated as errors)\.$|^Error while processing ' "$log"
echo "tidy: failed, $findings finding(s) in $files files (exit status $status)"
exit 1
