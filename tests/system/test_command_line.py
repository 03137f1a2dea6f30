"""--help (or -h) and --version are answered without a display; any other argument
is ignored, so the program goes on to look for its display as always."""

import os
import re
import subprocess
import sys


def run(exe, *args):
    env = dict(os.environ, DISPLAY=":987654")  # no server there: opening it would fail
    env.pop("WAYLAND_DISPLAY", None)
    r = subprocess.run([exe] + list(args), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=20)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def version():
    """The dotted version that res/version.h sets."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "version.h")) as f:
        return re.search(r"^#define ZENTHOR_VERSION (\d+), (\d+), (\d+), (\d+)$", f.read(), re.M).expand(r"\1.\2.\3.\4")


def main():
    exe = os.path.abspath(sys.argv[1])
    problems = []
    for option in ("--help", "-h"):
        code, out, err = run(exe, option)
        if code != 0 or not out.startswith("Usage: zenthor") or "Escape" not in out or err:
            problems.append("%s: exit %d, stdout %r, stderr %r" % (option, code, out[:80], err))
    code, out, err = run(exe, "--version")
    if (code, out.splitlines()[:1], err) != (0, ["Zenthor " + version()], "") or "MIT licence" not in out:
        problems.append("--version: exit %d, stdout %r, stderr %r" % (code, out, err))
    code, out, err = run(exe, "--fullscreen", "extra")
    if code == 0 or out or "display" not in err.lower():
        problems.append("other arguments: expected the usual failure without a display, got exit %d, %r, %r"
                        % (code, out, err))
    r = subprocess.run("%s --help >/dev/full" % exe, shell=True, stderr=subprocess.PIPE, timeout=20)
    if r.returncode == 0 or b"cannot write" not in r.stderr:
        problems.append("--help on a full disk: exit %d, %r" % (r.returncode, r.stderr))
    if problems:
        print("FAIL test_command_line.py:\n  " + "\n  ".join(problems), file=sys.stderr)
        sys.exit(1)
    print("PASS test_command_line.py")


if __name__ == "__main__":
    main()
