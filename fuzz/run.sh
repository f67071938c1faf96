#!/usr/bin/env bash
# Runs every fuzz target for a bounded time each; fails on any crash, leak or
# sanitizer report. Usage: fuzz/run.sh SECONDS_PER_TARGET
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for target in "$build"/*_fuzz; do
  name=$(basename "$target" _fuzz)
  corpus=$work/$name
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  if (cd "$work" && "$target" -max_total_time="$seconds" -max_len=512 -timeout=10 \
        -print_final_stats=1 "$corpus" >"$work/$name.log" 2>&1); then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $name: $runs runs, no failure"
  else
    echo "fuzz $name: FAILED"; tail -40 "$work/$name.log"; failed=1
  fi
done
exit $failed
