"""Without a display the program says so in one line and ends at once: no X
server where DISPLAY points (a garbage DISPLAY shown escaped, not sent to the
terminal), a Wayland display without XDG_RUNTIME_DIR (our line alone, not
libwayland's before it)."""

import os
import subprocess
import sys

CASES = [
    # what, variables set (None: removed), words of the line
    ("no server", {"DISPLAY": ":987654", "WAYLAND_DISPLAY": None}, ["display", ":987654"]),
    ("control bytes in DISPLAY", {"DISPLAY": "\x1b]0;x\x07:1", "WAYLAND_DISPLAY": None},
     ["display", "\\x1b]0;x\\x07:1"]),
    ("Wayland without XDG_RUNTIME_DIR", {"DISPLAY": None, "WAYLAND_DISPLAY": "wayland-0", "XDG_RUNTIME_DIR": None},
     ["wayland", "xdg_runtime_dir"]),
]


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = []
    for what, variables, words in CASES:
        env = dict(os.environ)
        for name, value in variables.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        try:
            r = subprocess.run([exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=20)
        except subprocess.TimeoutExpired:
            failures.append("%s: the program kept running" % what)
            continue
        err = r.stderr.decode(errors="replace")
        lines = err.splitlines()
        if (r.returncode == 0 or len(lines) != 1 or not lines[0].startswith("zenthor: ")
                or not all(w in lines[0].lower() for w in words)
                or any(ord(c) < 0x20 or ord(c) == 0x7f for c in err[:-1])):
            failures.append("%s: expected a non-zero exit and one line of ours naming %s without control bytes, "
                            "got %d and %r" % (what, " and ".join(words), r.returncode, lines))
    for f in failures:
        print("FAIL test_no_display.py: " + f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("PASS test_no_display.py")


if __name__ == "__main__":
    main()
