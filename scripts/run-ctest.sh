#!/usr/bin/env bash
# Runs CTest in a build directory and prints a short report that fits an
# 80-column terminal: every failed test with its whole output, every skipped
# test with its reason, and a closing "ctest: N passed, N failed, N skipped"
# line. The fault suite's "faults:" lines go to RESULTS/faults for the end of
# `make test`; CTest's full log stays in BUILD/ctest.log.
#   scripts/run-ctest.sh BUILD RESULTS JOBS [CTEST OPTIONS...]
set -uo pipefail
build=$1 results=$2 jobs=$3
shift 3
log=$build/ctest.log
mkdir -p "$results"

ctest --test-dir "$build" -V -j "$jobs" "$@" >"$log" 2>&1
status=$?

# "  3/786 Test #747: Name ....   Passed    0.27 sec" -> number, name, outcome
sed -n -E 's/^ *[0-9]+\/[0-9]+ Test +#([0-9]+): (.*[^. ]) \.+ *(.*[^ ]) +[0-9.]+ sec$/\1\t\2\t\3/p' "$log" \
  >"$results/ctest.outcomes"

passed=0 failed=0 skipped=0
while IFS=$'\t' read -r number name outcome; do
  case $outcome in
    Passed) passed=$((passed + 1)) ;;
    *Skipped* | *"Not Run (Disabled)"*)
      skipped=$((skipped + 1))
      printf 'skipped %s\n' "$name"
      # a script's "skipped: why", or GoogleTest's "file:line: Skipped" and
      # the message under it
      awk -v prefix="$number: " 'index($0, prefix) == 1 {
          line = substr($0, length(prefix) + 1)
          if (under_skipped) print "  " line
          under_skipped = line ~ /: Skipped$/
          if (under_skipped || line ~ /^skipped: /) print "  " line
        }' "$log"
      ;;
    *)
      failed=$((failed + 1))
      printf 'FAILED %s (%s)\n' "$name" "$outcome"
      sed -n -E "s/^$number: ?//p" "$log"
      ;;
  esac
done <"$results/ctest.outcomes"

# in the order of the tests, whatever order they ran in
grep -E '^[0-9]+: faults: ' "$log" | sort -n -s -t: -k1,1 | sed -E 's/^[0-9]+: //' >"$results/faults"

# CTest failing without a failed test (no tests found, a bad build directory)
if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
  tail -20 "$log"
  failed=1
fi
if [ $((passed + failed + skipped)) -eq 0 ]; then
  echo "ctest ran no test"
  failed=1
fi
echo "ctest: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
