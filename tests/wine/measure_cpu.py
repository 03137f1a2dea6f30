"""CPU cost of Worm running, for the Linux build and for zenthor.exe under
Wine, one after the other in the same run, each in a fresh X session as the
Wine tests set it up (Xvfb 1024 x 768 x 24 with a 640 x 480 mode): the
program's own processes, the X server, and Wine's other processes
(wineserver, the desktop process), in % of one core over 10 s.

    ZENTHOR_WINEPREFIX=build/tests/wine-prefix \\
        python3 tests/wine/measure_cpu.py build/zenthor build/win/zenthor.exe
"""

import os
import sys
import time

import winesession

TICK = os.sysconf("SC_CLK_TCK")
SECONDS = 10


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime
    except (OSError, IndexError, ValueError):
        return 0


def wine_processes(prefix, exclude):
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in exclude:
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if ("WINEPREFIX=%s" % prefix).encode() in env:
            pids.append(int(name))
    return pids


def measure(exe, wine):
    with winesession.WineSession() as x:
        if wine:  # the help dialog is a window of its own there
            app = x.start_exe(exe)
            x.focus(x.wait_window("Zenthor ", app, timeout=20))
            x.key("Return")
            win = x.wait_window("Zenthor", app)
        else:
            app, win = x.launch(exe)
        time.sleep(1)
        x.focus(win)
        x.key("4")
        time.sleep(2)
        server = x.procs[0].pid
        others = wine_processes(x.prefix, {app.pid}) if wine else []
        groups = {"program": [app.pid], "X server": [server], "Wine's other processes": others}
        before = {k: sum(cpu_ticks(p) for p in v) for k, v in groups.items()}
        start = time.time()
        time.sleep(SECONDS)
        wall = time.time() - start
        after = {k: sum(cpu_ticks(p) for p in v) for k, v in groups.items()}
        x.quit(app, win)
        return {k: 100.0 * (after[k] - before[k]) / TICK / wall for k in groups if groups[k]}


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    linux, exe = map(os.path.abspath, sys.argv[1:])
    for name, path, wine in (("Linux build", linux, False), ("zenthor.exe under Wine", exe, True)):
        figures = measure(path, wine)
        total = figures["program"] + figures["X server"]
        detail = ", ".join("%s %.1f %%" % kv for kv in figures.items())
        print("%-24s program + X server %5.1f %% of a core (%s)" % (name, total, detail))


if __name__ == "__main__":
    main()
