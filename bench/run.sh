#!/usr/bin/env bash
# The benchmark: zolt writing a year to a file beside Debian's `cal -y`, the
# same year to a FIFO, a year printed through a private CUPS scheduler beside
# `cal -y | lp` (bench/printer.sh), and zolt on a pseudo-terminal (bytes and writes per
# page, key echo latency, CPU while waiting). Prints one table.
# Usage: bench/run.sh [path/to/zolt]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zolt=$(realpath "${1:-build/zolt}")
year=2024
runs=${BENCH_RUNS:-200}

# --- tools: command -> Debian package; as root the check installs them
"$here/../scripts/check-deps.sh" \
  "cal:ncal hyperfine:hyperfine /usr/bin/time:time strace:strace valgrind:valgrind python3:python3"
case "$(readlink -f "$(command -v cal)")" in
  */ncal) ;;
  *) echo "cal here is not Debian's ncal; install the ncal package"; exit 1 ;;
esac
[ -x "$zolt" ] || { echo "no zolt at $zolt (make bench builds it)"; exit 1; }

# --- a scratch directory; zolt writes YEAR.TXT into its current directory
work=$(mktemp -d "${TMPDIR:-/tmp}/zoltbenchXXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%s\nf\nYEAR.TXT\n' "$year" > answers
figures=$work/figures
put() { echo "$1=$2" >> "$figures"; }
# The file figures are taken with no controlling terminal, as in CI. With one,
# zolt takes the terminal over in every run (raw mode, a cursor position query,
# the answers echoed on it), which would time the terminal, not the program.
detached() { setsid -w "$@"; }

# One checked run first: the rest measures only a run that works.
if ! detached "$zolt" < answers > dialogue.out 2>&1 || [ ! -s YEAR.TXT ]; then
  echo "zolt did not write a year to a file; its output:"; cat dialogue.out; exit 1
fi
size=$(stat -c %s YEAR.TXT)
put zolt_file_bytes "$size"
put zolt_file_expected_writes $(( (size + 511) / 512 ))
cal -y "$year" > cal.txt
put cal_file_bytes "$(stat -c %s cal.txt)"

echo "measuring: wall time ($runs runs each)..." >&2
detached hyperfine --style none --warmup 10 --runs "$runs" --prepare 'rm -f YEAR.TXT cal.txt' \
  --export-json wall.json \
  "'$zolt' < answers > /dev/null" "cal -y $year > cal.txt" >/dev/null 2>hyperfine.err ||
  { cat hyperfine.err; exit 1; }
read -r zolt_ms cal_ms < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(*("%.3f" % (x["median"] * 1000) for x in r))' wall.json)
put zolt_wall_ms "$zolt_ms"
put cal_wall_ms "$cal_ms"

echo "measuring: instructions (callgrind)..." >&2
# Each in the environment of this run and in a bare one (env -i with a PATH),
# where cal skips its locale work and the C library's start-up has fewer
# variables to look at.
bare=(env -i PATH=/usr/bin:/bin)
callgrind() {  # NAME INPUT same|bare COMMAND...
  local name=$1 input=$2 environment=$3; shift 3
  local prefix=()
  [ "$environment" = bare ] && prefix=("${bare[@]}")
  rm -f YEAR.TXT
  detached "${prefix[@]}" valgrind --tool=callgrind --callgrind-out-file="$name.cg" "$@" \
    < "$input" > "$name.out" 2> "$name.cg.log" || { cat "$name.cg.log"; exit 1; }
}
callgrind zolt answers same "$zolt"
callgrind cal /dev/null same cal -y "$year"
callgrind zolt_bare answers bare "$zolt"
callgrind cal_bare /dev/null bare cal -y "$year"
total_ir() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }
put zolt_instructions "$(total_ir zolt.cg)"
put cal_instructions "$(total_ir cal.cg)"
put zolt_bare_instructions "$(total_ir zolt_bare.cg)"
put cal_bare_instructions "$(total_ir cal_bare.cg)"
# The same run once more, cut into its steps: a new part of the profile
# begins at the year's number, at the year tables, at each month page and
# at the normal end.
mkdir phases
callgrind phases/zolt answers same --dump-before='*input_integer*' --dump-before='*build_year_tables*' \
  --dump-before='*render_month*' --dump-before='*end_program*' "$zolt"
python3 "$here/measure.py" phases phases >> "$figures"

echo "measuring: peak memory, system calls..." >&2
max_rss() {  # INPUT COMMAND...: median of 5 runs, kilobytes
  local input=$1; shift
  for _ in 1 2 3 4 5; do
    rm -f YEAR.TXT
    detached /usr/bin/time -v -o rss.txt "$@" < "$input" > /dev/null
    awk -F: '/Maximum resident/ { print $2 + 0 }' rss.txt
  done | sort -n | sed -n 3p
}
put zolt_max_rss_kb "$(max_rss answers "$zolt")"
put cal_max_rss_kb "$(max_rss /dev/null cal -y "$year")"

rm -f YEAR.TXT
detached strace -f -c -o zolt.count "$zolt" < answers > /dev/null
detached strace -f -c -o cal.count cal -y "$year" > cal.txt
total_calls() { awk '$NF == "total" { print $4 }' "$1"; }
put zolt_syscalls "$(total_calls zolt.count)"
put cal_syscalls "$(total_calls cal.count)"

# write(2) to the year file: one per 512-byte block, every block full but the last.
rm -f YEAR.TXT
detached strace -f -y -qq -e trace=write -e signal=none -o zolt.writes "$zolt" < answers > /dev/null
grep -F "/YEAR.TXT>" zolt.writes | sed 's/.*= //' > zolt.blocks || true
put zolt_file_writes "$(wc -l < zolt.blocks)"
put zolt_file_blocks_ok "$(awk -v n="$(wc -l < zolt.blocks)" \
  'NR < n && $1 != 512 { bad = 1 } NR == n && ($1 < 1 || $1 > 512) { bad = 1 } END { print bad ? 0 : 1 }' zolt.blocks)"
detached strace -f -y -qq -e trace=write -e signal=none -o cal.writes cal -y "$year" > cal.txt
put cal_file_writes "$(grep -cF "/cal.txt>" cal.writes || true)"

# write(2) to a FIFO, whose reader takes each write's bytes by its end: a
# stream gets no whole-file blocks, so this counts the writes of the pages.
mkfifo YEAR.FIF
printf '%s\nf\nYEAR.FIF\n' "$year" > fifo_answers
# The reader gives up after a while, should zolt never open the FIFO.
timeout 60 cat YEAR.FIF > fifo.out &
reader=$!
detached strace -f -y -qq -e trace=write -e signal=none -o zolt.fifo "$zolt" < fifo_answers > /dev/null
wait "$reader" || true
put zolt_fifo_writes "$(grep -cF "/YEAR.FIF>" zolt.fifo || true)"
put zolt_fifo_bytes "$(stat -c %s fifo.out)"

echo "measuring: a year printed through a private CUPS scheduler ($runs runs each)..." >&2
"$here/printer.sh" "$zolt" "$year" "$runs" "$work" >> "$figures"

echo "measuring: the display on a pseudo-terminal (about 10 s)..." >&2
python3 "$here/measure.py" terminal "$zolt" "$work" "$(command -v strace)" >> "$figures"

echo
echo "zolt $year, $(nproc) CPUs, $(uname -sr)"
python3 "$here/measure.py" table "$figures"
echo
echo "instructions by object, zolt:  $(python3 "$here/measure.py" objects zolt.cg)"
echo "instructions by object, cal:   $(python3 "$here/measure.py" objects cal.cg)"
echo "zolt needs: $(readelf -d "$zolt" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
echo "cal needs:  $(readelf -d "$(readlink -f "$(command -v cal)")" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
grep -E '^[a-z_]+_failure=' "$figures" | sed 's/^/failure: /' || true
