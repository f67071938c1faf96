#!/usr/bin/env bash
# One step of `make test`: runs a command, shows its output and records how it
# went in RESULTS/NAME.count as "passed failed skipped" for the closing line.
# A command whose last line reads "N passed, N failed[, N skipped]" counts as
# those; any other counts as one check, passed or failed by its exit status.
#   scripts/test-step.sh RESULTS NAME COMMAND...
set -uo pipefail
results=$1 name=$2
shift 2
mkdir -p "$results"
"$@" 2>&1 | tee "$results/$name.out"
status=${PIPESTATUS[0]}
last=$(tail -1 "$results/$name.out")
if [[ $last =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed(,\ ([0-9]+)\ skipped)? ]]; then
  passed=${BASH_REMATCH[1]} failed=${BASH_REMATCH[2]} skipped=${BASH_REMATCH[4]:-0}
  [ "$status" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
elif [ "$status" -eq 0 ]; then
  passed=1 failed=0 skipped=0
else
  echo "$name: FAILED (exit status $status)"
  passed=0 failed=1 skipped=0
fi
echo "$passed $failed $skipped" >"$results/$name.count"
exit 0
