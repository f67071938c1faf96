#!/usr/bin/env bash
# The benchmark's printer row: zolt printing a year on LPT1 through a private
# CUPS scheduler (its own cupsd on a socket in a scratch folder, one raw queue
# to /dev/null as the default destination, so no port device is in the way
# only where the machine has none), beside `cal -y YEAR | lp` to the same
# queue, both timed by hyperfine in the same run. Prints key=value figures;
# printer_failure=... when the scheduler or its commands cannot be had.
#   bench/printer.sh ZOLT YEAR RUNS WORKDIR
set -euo pipefail

zolt=$1 year=$2 runs=$3 work=$4
for command in cupsd lp lpstat lpadmin; do
  if ! PATH=$PATH:/usr/sbin command -v "$command" >/dev/null; then
    echo "printer_failure=no $command here (install cups and cups-client)"
    exit 0
  fi
done
for device in /dev/lp0 /dev/usb/lp0; do
  if [ -e "$device" ]; then
    echo "printer_failure=$device exists, and zolt prints there rather than through the spooler"
    exit 0
  fi
done

spool=$work/spooler
mkdir -p "$spool"/{root,spool,temp,cache,state,log,ssl,bin}
ln -s /usr/lib/cups/daemon "$spool/bin/daemon"
ln -s /usr/lib/cups/backend "$spool/bin/backend"
ln -s /usr/lib/cups/filter "$spool/bin/filter"
cat > "$spool/cupsd.conf" <<EOF
Listen $spool/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory No
<Location />
Order allow,deny
Allow all
</Location>
<Policy default>
<Limit All>
Order deny,allow
Allow all
</Limit>
</Policy>
EOF
{
  echo "ServerRoot $spool/root"
  echo "RequestRoot $spool/spool"
  echo "TempDir $spool/temp"
  echo "CacheDir $spool/cache"
  echo "StateDir $spool/state"
  echo "ServerBin $spool/bin"
  echo "ServerKeychain $spool/ssl"
  echo "AccessLog $spool/log/access_log"
  echo "ErrorLog $spool/log/error_log"
  echo "PageLog $spool/log/page_log"
  echo "Printcap $spool/printcap"
  echo "FileDevice Yes"
} > "$spool/cups-files.conf"

PATH=$PATH:/usr/sbin setsid cupsd -f -c "$spool/cupsd.conf" -s "$spool/cups-files.conf" \
  > "$spool/cupsd.out" 2>&1 &
cupsd=$!
trap 'kill "$cupsd" 2>/dev/null || true; wait "$cupsd" 2>/dev/null || true' EXIT
export CUPS_SERVER=$spool/cups.sock
for _ in $(seq 400); do
  [ "$(LC_ALL=C lpstat -r 2>/dev/null)" = "scheduler is running" ] && break
  sleep 0.05
done
if ! lpadmin -p office -v file:/dev/null -m raw -E 2>/dev/null || ! lpadmin -d office; then
  echo "printer_failure=the private scheduler did not start: $(tr '\n' ' ' < "$spool/log/error_log" 2>/dev/null)"
  exit 0
fi

cd "$work"
printf '%s\np\n1\n' "$year" > printer_answers
# One checked run of each first: the rest measures only runs that print.
if ! setsid -w "$zolt" < printer_answers > printer.out 2>&1 || grep -q ' in module ZOLT ' printer.out; then
  echo "printer_failure=zolt did not print: $(tr '\r\n' '  ' < printer.out)"
  exit 0
fi
setsid -w sh -c "cal -y $year | lp" > /dev/null
setsid -w hyperfine --style none --warmup 10 --runs "$runs" --export-json printer.json \
  "'$zolt' < printer_answers > /dev/null" "cal -y $year | lp > /dev/null" > /dev/null 2> printer.err ||
  { echo "printer_failure=hyperfine: $(tr '\n' ' ' < printer.err)"; exit 0; }
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("zolt_printer_wall_ms=%.3f" % (r[0]["median"] * 1000))
print("cal_printer_wall_ms=%.3f" % (r[1]["median"] * 1000))' printer.json
