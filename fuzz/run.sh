#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, all at once; fails on any crash,
# leak, hang or sanitizer report. Usage: fuzz/run.sh SECONDS_PER_TARGET
# (JOBS: parallel compile jobs; ZOLT_WARNINGS_AS_ERRORS=ON: warnings fail the build)
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DZOLT_WARNINGS_AS_ERRORS="${ZOLT_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_target() {
  local name=$1 target=$2
  mkdir -p "$work/$name"
  cp "$root/fuzz/corpus/$name"/* "$work/$name"/ 2>/dev/null || true
  (cd "$work" && "$target" -max_total_time="$seconds" -max_len=512 -timeout=10 \
      -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1)
}

names=()
pids=()
for target in "$build"/*_fuzz; do
  name=$(basename "$target" _fuzz)
  run_target "$name" "$target" &
  names+=("$name")
  pids+=($!)
done

passed=0
failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $name: $runs inputs in ${seconds}s, no failure"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"
    tail -40 "$work/$name.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
