"""Without an X display the program says so in one line and ends at once."""

import os
import subprocess
import sys


def main():
    exe = os.path.abspath(sys.argv[1])
    env = dict(os.environ, DISPLAY=":987654")  # no server there
    env.pop("WAYLAND_DISPLAY", None)
    try:
        r = subprocess.run([exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
    except subprocess.TimeoutExpired:
        print("FAIL test_no_display.py: the program kept running without a display", file=sys.stderr)
        sys.exit(1)
    lines = r.stderr.decode(errors="replace").splitlines()
    if r.returncode == 0 or len(lines) != 1 or "display" not in lines[0].lower():
        print("FAIL test_no_display.py: expected a non-zero exit and one line about the display, got %d and %r"
              % (r.returncode, lines), file=sys.stderr)
        sys.exit(1)
    print("PASS test_no_display.py")


if __name__ == "__main__":
    main()
