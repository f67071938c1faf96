#!/usr/bin/env python3
"""The bench's helper: the terminal measurements and the table.

  measure.py terminal ZOLT WORKDIR [STRACE]  zolt on a pseudo-terminal: key=value lines
  measure.py objects CALLGRIND_FILE          where the instructions went, by shared object
  measure.py phases DIRECTORY                instructions per step of a run profiled in parts
  measure.py table FIGURES                   the table from the key=value figures

Standard library only.
"""

import calendar
import datetime
import fcntl
import math
import os
import re
import select
import signal
import statistics
import struct
import sys
import termios
import time

COLUMNS, ROWS = 80, 25
YEAR = 2024
PAGE_KEY = b" "
DIGIT, BACKSPACE = b"1", b"\x7f"  # what a terminal's Backspace key sends
ECHO_KEYS = 500
IDLE_SECONDS = 2.0
DEADLINE = 20.0  # seconds any one expected output may take before the run is given up
FIFO_WRITES_GOAL = 70  # a year to a FIFO: about one write per 512 bytes of each page


# ---------------------------------------------------------------- the page's own size

MONTH_NAMES = ["January", "Feburary", "March", "April", "May", "June", "July",
               "August", "September", "October", "November", "December"]


def display_page_characters():
    """Characters of each display page as text: the form feed that clears the
    screen before it, its lines with one line end each, and "More:"."""
    sizes = []
    column = datetime.date(YEAR, 1, 1).isoweekday() % 7 + 1  # 1 = Sunday
    for m in range(12):
        days = calendar.monthrange(YEAR, m + 1)[1]
        title = len(MONTH_NAMES[m]) + len(f" {YEAR}")
        indent = round((80 - title) / 2 - 5)  # halves to even, as the program rounds
        weeks = math.ceil((column - 1 + days) / 7)
        lines = [0, indent + title, 0, 68] + [71] * (weeks * 3 + 1)
        sizes.append(1 + sum(n + 1 for n in lines) + len("More:"))
        column = (column - 1 + days) % 7 + 1
    return sizes


# ---------------------------------------------------------------- a program on a pty

class Pty:
    """A program on a fresh 80 x 25 pseudo-terminal; we hold the master end."""

    def __init__(self, argv, cwd):
        pid, fd = os.forkpty()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(cwd)
                os.environ["TERM"] = "xterm"
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.seen = bytearray()  # output since the last mark()
        self.total = 0
        self.status = None

    def _read(self, timeout):
        """One read from the master; False on timeout or when the slave is gone."""
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # EIO: every slave descriptor is closed
            data = b""
        if not data:
            self._reap(block=True)
            return False
        # A terminal answers the cursor position report; a fresh one is at 1;1.
        if b"\x1b[6n" in data:
            os.write(self.fd, b"\x1b[1;1R")
        self.seen += data
        self.total += len(data)
        return True

    def _reap(self, block):
        if self.status is None:
            pid, status = os.waitpid(self.pid, 0 if block else os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)

    def mark(self):
        self.seen = bytearray()

    def wait_for(self, needle, quiet=0.05):
        """Read until needle has come since mark() and the output has been quiet."""
        deadline = time.monotonic() + DEADLINE
        while needle not in self.seen:
            if time.monotonic() > deadline or self.status is not None:
                raise RuntimeError(f"no {needle!r} from {self.pid}; got {bytes(self.seen[-200:])!r}")
            self._read(deadline - time.monotonic())
        self.settle(quiet)

    def settle(self, quiet=0.05):
        while self._read(quiet):
            pass

    def send(self, data):
        os.write(self.fd, data)

    def finish(self):
        """Drain until the program has ended; kill it (by its id) if it will not."""
        deadline = time.monotonic() + DEADLINE
        while self.status is None and time.monotonic() < deadline:
            self._read(0.1)
            self._reap(block=False)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            self._reap(block=True)
        os.close(self.fd)
        return self.status


def cpu_and_wakeups(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    switches = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return ticks * 1000 / os.sysconf("SC_CLK_TCK"), switches


def idle_cost(pty):
    """CPU milliseconds and wake-ups while the program waits IDLE_SECONDS."""
    cpu0, woke0 = cpu_and_wakeups(pty.pid)
    time.sleep(IDLE_SECONDS)
    cpu1, woke1 = cpu_and_wakeups(pty.pid)
    return cpu1 - cpu0, woke1 - woke0


def echo_latencies(pty):
    """Microseconds from each key written to the master to the first byte of its echo."""
    samples = []
    for i in range(ECHO_KEYS):
        key = DIGIT if i % 2 == 0 else BACKSPACE
        pty.mark()
        start = time.perf_counter_ns()
        pty.send(key)
        if not pty._read(DEADLINE):
            raise RuntimeError(f"no echo for key {i} ({key!r})")
        samples.append((time.perf_counter_ns() - start) / 1000)
        pty.settle(0.003)
    return samples


def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


def to_year_prompt(pty):
    pty.wait_for(b"Year(1899-2031)? ")


def to_first_page(pty):
    pty.mark()
    pty.send(f"{YEAR}\r".encode())
    pty.wait_for(b"(d)isplay, (p)rinter, (f)ile? ")
    pty.send(b"d")
    pty.settle()


def interactive_run(zolt, workdir):
    """Idle CPU at the year prompt, echo latency, idle CPU at "More:"."""
    pty = Pty([zolt], workdir)
    figures = {}
    try:
        to_year_prompt(pty)
        figures["idle_prompt_cpu_ms"], figures["idle_prompt_wakeups"] = idle_cost(pty)
        samples = echo_latencies(pty)
        figures["echo_keys"] = len(samples)
        figures["echo_median_us"] = round(statistics.median(samples), 1)
        figures["echo_p99_us"] = round(percentile(samples, 99), 1)
        to_first_page(pty)
        for page in range(12):
            pty.mark()
            pty.send(b"\r" if page == 0 else PAGE_KEY)
            pty.wait_for(b"More:")
            if page == 0:
                figures["idle_more_cpu_ms"], figures["idle_more_wakeups"] = idle_cost(pty)
        pty.send(PAGE_KEY)
    finally:
        figures["interactive_status"] = pty.finish()
    return figures


# strace -y lines: 'PID write(1</dev/pts/3>, "..."..., 1923) = 1923'
SYSCALL = re.compile(r'^\d+\s+(read|write)\((\d+)<([^>]*)>,.*\)\s+=\s+(-?\d+)')


def traced_run(zolt, workdir, strace):
    """write(2) calls and bytes to the terminal per page, under strace."""
    log = os.path.join(workdir, "display.strace")
    pty = Pty([strace, "-f", "-y", "-qq", "-e", "trace=read,write", "-e", "signal=none",
               "-o", log, zolt], workdir)
    try:
        to_year_prompt(pty)
        to_first_page(pty)
        for page in range(12):
            pty.send(b"\r" if page == 0 else PAGE_KEY)
            pty.mark()
            pty.wait_for(b"More:")
        pty.send(PAGE_KEY)
    finally:
        status = pty.finish()

    # Segments of terminal writes, cut at every key read from the terminal. The
    # last 13 reads are the Enter after "d" and the 12 page keys.
    segments = [[]]
    with open(log, errors="replace") as f:
        for line in f:
            m = SYSCALL.match(line)
            if not m or not (m[3].startswith("/dev/pts/") or m[3] == "/dev/tty"):
                continue
            if m[1] == "read" and int(m[4]) > 0:
                segments.append([])
            elif m[1] == "write":
                segments[-1].append(int(m[4]))
    pages = segments[-13:-1]
    if len(pages) != 12:
        raise RuntimeError(f"expected 12 pages in {log}, found {len(pages)}")
    return {
        "traced_status": status,
        "page_writes": ",".join(str(len(p)) for p in pages),
        "page_bytes": ",".join(str(sum(p)) for p in pages),
        "tail_writes": len(segments[-1]),
        "page_chars": ",".join(map(str, display_page_characters())),
        "traced_master_bytes": pty.total,
        "traced_write_bytes": sum(sum(s) for s in segments),
    }


def terminal(zolt, workdir, strace="strace"):
    figures = {}
    for name, run in (("interactive", lambda: interactive_run(zolt, workdir)),
                      ("traced", lambda: traced_run(zolt, workdir, strace))):
        try:
            figures.update(run())
        except (RuntimeError, OSError) as failure:
            figures[f"{name}_failure"] = str(failure).replace("\n", " ")
    for key, value in figures.items():
        print(f"{key}={value}")


# ---------------------------------------------------------------- callgrind by object

def objects(path):
    """Self cost (Ir) of each shared object in a callgrind output file."""
    names, cost, current, skip_next = {}, {}, "?", False
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith(("ob=", "cob=")):  # "ob=(3) /lib/libc.so.6", later "ob=(3)"
                m = re.match(r"c?ob=(?:\((\d+)\))?\s*(.*)", line.rstrip("\n"))
                ident, name = m[1], m[2]
                if ident and name:
                    names[ident] = name
                if line.startswith("ob="):
                    current = names.get(ident, name) if ident else name
            elif line.startswith("calls="):
                skip_next = True  # the next cost line is the call's inclusive cost
            elif line[:1].isdigit() or line[:1] in "+-*":
                if skip_next:
                    skip_next = False
                    continue
                parts = line.split()
                if len(parts) >= 2:
                    cost[current] = cost.get(current, 0) + int(parts[1])
    total = sum(cost.values()) or 1
    ranked = sorted(cost.items(), key=lambda kv: -kv[1])
    print(", ".join(f"{os.path.basename(name)} {100 * n / total:.0f}% ({n:,})"
                    for name, n in ranked if n * 100 >= total))


# ---------------------------------------------------------------- callgrind by step

PHASES = ("start-up", "dialogue", "tables", "pages", "exit")


def phases(directory):
    """Instructions per step from a callgrind run cut with --dump-before: a
    part ends where the next step begins (the year's number, the year tables,
    each month page, the normal end), the last one at the program's end."""
    def number(name):
        suffix = name.rsplit(".", 1)[-1]
        return int(suffix) if suffix.isdigit() else math.inf  # the last part has no number
    parts = sorted((n for n in os.listdir(directory) if re.fullmatch(r"zolt\.cg(\.\d+)?", n)), key=number)
    cost = dict.fromkeys(PHASES, 0)
    pages_begun = False
    for name in parts:
        trigger, total = "", 0
        with open(os.path.join(directory, name), errors="replace") as f:
            for line in f:
                if line.startswith("desc: Trigger:"):
                    trigger = line
                elif line.startswith(("summary:", "totals:")):
                    total = int(line.split()[1])
                    break
        if "input_integer" in trigger:
            phase = "start-up"
        elif "build_year_tables" in trigger:
            phase = "dialogue"
        elif "render_month" in trigger:
            phase = "pages" if pages_begun else "tables"  # the tables end where the first page begins
            pages_begun = True
        elif "end_program" in trigger:
            phase = "pages"
        else:
            phase = "exit"
        cost[phase] += total
    print("zolt_phases=" + ",".join(f"{p}:{cost[p]}" for p in PHASES))


# ---------------------------------------------------------------- the table

def table(path):
    f = {}
    with open(path) as lines:
        for line in lines:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                f[key] = value

    def num(key):
        try:
            return float(f[key])
        except (KeyError, ValueError):
            return None

    def nums(key):
        return [int(x) for x in f.get(key, "").split(",") if x]

    rows = []

    def row(figure, zolt, comparison, verdict):
        rows.append((figure, zolt, comparison, verdict))

    def met(ok):
        return "n/a" if ok is None else ("met" if ok else "MISSED")

    def against_cal(figure, key, unit, digits, goal, ratio=1.0):
        """goal: the figure is to be below `ratio` times cal's."""
        z, c = num(f"zolt_{key}"), num(f"cal_{key}")
        if z is None or not c:  # not measured, or a cal figure of 0 no ratio can be taken of
            row(figure, "n/a", "n/a", "n/a")
            return
        comparison = f"cal -y {c:,.{digits}f}{unit} (zolt {z / c:.2f}x" + (f", goal <= {ratio:.2f}x)" if ratio != 1 else ")")
        row(figure, f"{z:,.{digits}f}{unit}", comparison, met(z <= ratio * c if ratio != 1 else z < c) if goal else "info")

    # A year into a file, redirected input.
    against_cal("file: median wall time", "wall_ms", " ms", 2, goal=True)
    against_cal("file: instructions (callgrind)", "instructions", "", 0, goal=True, ratio=0.14)
    against_cal("file: instructions, bare environment", "bare_instructions", "", 0, goal=True, ratio=0.15)
    against_cal("file: peak memory (max RSS)", "max_rss_kb", " KiB", 0, goal=False)
    against_cal("file: system calls, all kinds", "syscalls", "", 0, goal=False)
    size, writes, expected = num("zolt_file_bytes"), num("zolt_file_writes"), num("zolt_file_expected_writes")
    if writes is not None and expected is not None:
        blocks = f.get("zolt_file_blocks_ok") == "1"
        row("file: write(2) to the file",
            f"{writes:.0f}, " + ("512 B each but the last" if blocks else "NOT whole 512-byte blocks"),
            f"goal {expected:.0f} = ceil({size:.0f} B / 512); cal -y {f.get('cal_file_writes')}"
            f" for {f.get('cal_file_bytes')} B", met(writes == expected and blocks))
    fifo_writes, fifo_bytes = num("zolt_fifo_writes"), num("zolt_fifo_bytes")
    if fifo_writes is not None and fifo_bytes is not None:
        whole = fifo_bytes == size
        row("FIFO: write(2) to the FIFO", f"{fifo_writes:.0f}" + ("" if whole else f", ONLY {fifo_bytes:.0f} B read"),
            f"goal <= {FIFO_WRITES_GOAL} for the year's {fifo_bytes:.0f} B", met(fifo_writes <= FIFO_WRITES_GOAL and whole))

    # A year printed through a private scheduler's queue, beside `cal -y | lp`.
    zp, cp = num("zolt_printer_wall_ms"), num("cal_printer_wall_ms")
    if zp is not None and cp is not None:
        row("printer (spooler): median wall time", f"{zp:,.2f} ms",
            f"cal -y {YEAR} | lp {cp:,.2f} ms (zolt {zp / cp:.2f}x, goal <= 1.20x)", met(zp <= 1.2 * cp))
    else:
        row("printer (spooler): median wall time", "n/a", f.get("printer_failure", "no figures")[:60], "n/a")

    # The display on a pseudo-terminal.
    pw, pb, pc = nums("page_writes"), nums("page_bytes"), nums("page_chars")
    if pw and pb and pc:
        ratios = [b / c for b, c in zip(pb, pc)]
        worst = max(range(12), key=lambda i: ratios[i])
        # Page 1 also carries the echo of the Enter that chose the display.
        row("display: write(2) per page", f"max {max(pw[1:])} (pages 2-12), {pw[0]} (page 1)",
            "goal <= 1: one flush, at More:", met(max(pw[1:]) <= 1))
        row("display: bytes per page", f"max {ratios[worst]:.2f}x (month {worst + 1}: {pb[worst]} B)",
            f"goal <= 1.50x the page's {pc[worst]} ch", met(max(ratios) <= 1.5))
    else:
        row("display: per page", "n/a", f.get("traced_failure", "no figures")[:60], "n/a")

    em, ep = num("echo_median_us"), num("echo_p99_us")
    if em is not None:
        row(f"key echo latency, median of {f.get('echo_keys')}", f"{em / 1000:.3f} ms", "goal < 1 ms", met(em < 1000))
        row("key echo latency, 99th percentile", f"{ep / 1000:.3f} ms", "", "info")
    else:
        row("key echo latency", "n/a", f.get("interactive_failure", "no figures")[:60], "n/a")
    for where, key in (("at the year prompt", "idle_prompt"), ('at "More:"', "idle_more")):
        cpu, woke = num(f"{key}_cpu_ms"), num(f"{key}_wakeups")
        if cpu is None:
            row(f"CPU in 2 s waiting {where}", "n/a", "", "n/a")
        else:
            row(f"CPU in 2 s waiting {where}", f"{cpu:.0f} ms, {woke:.0f} wake-ups",
                "goal ~0 (one 10 ms tick at most)", met(cpu <= 10 and woke <= 2))

    widths = [max(len(r[i]) for r in rows + [("figure", "zolt", "comparison", "verdict")])
              for i in range(4)]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format("figure", "zolt", "comparison", "verdict"))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line.format(*r))
    steps = dict(item.split(":") for item in f.get("zolt_phases", "").split(",") if ":" in item)
    if steps:
        total = sum(int(v) for v in steps.values())
        print("\nzolt's instructions by step (file, same environment): " +
              ", ".join(f"{name} {int(steps[name]):,}" for name in PHASES if name in steps) + f"; total {total:,}")
    if pb and pc:
        print(f"\ndisplay, all 12 pages: {sum(pb):,} B written for {sum(pc):,} ch"
              f" ({sum(pb) / sum(pc):.2f}x); {f.get('tail_writes')} write(2) after the last key;"
              f" the master end read {int(f['traced_master_bytes']):,} B of {int(f['traced_write_bytes']):,} B"
              " written to the terminal")


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "terminal":
        terminal(*args)
    elif command == "objects":
        objects(*args)
    elif command == "phases":
        phases(*args)
    elif command == "table":
        table(*args)
    else:
        sys.exit(__doc__)
