#!/usr/bin/env bash
# The end of `make test`: the fault suite's figures, then one closing line
# that adds up every step, "test: N passed, N failed, N skipped". Fails when
# any step failed.
#   scripts/test-summary.sh RESULTS
set -uo pipefail
results=$1
if [ -s "$results/faults" ]; then
  echo "The fault suite's figures:"
  # Each figure wrapped to 80 columns, its further lines indented.
  while IFS= read -r figure; do
    printf '%s\n' "$figure" | fold -s -w 76 | sed -e 's/ *$//' -e '2,$s/^/    /'
  done <"$results/faults"
fi
passed=0 failed=0 skipped=0
for count in "$results"/*.count; do
  [ -e "$count" ] || continue
  read -r p f s <"$count"
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
done
[ $((passed + failed + skipped)) -gt 0 ] || failed=1
echo "test: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
