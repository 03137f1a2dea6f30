"""The compositor going away under the program (and Xwayland with it) ends
the program within a second, with one line on stderr and a non-zero exit."""

import os
import signal
import subprocess
import time

import wlsession
from checks import wait_geometry
from wlsession import fail


def check(s, exe):
    app, win = s.launch(exe)
    wait_geometry(s, win, windowed=False)
    time.sleep(0.3)  # a few frames
    os.kill(s.compositor.pid, signal.SIGKILL)  # sway alone: Xwayland goes as its client
    try:
        code = app.wait(1.0)
    except subprocess.TimeoutExpired:
        fail("the program still runs a second after the compositor died")
    lines = [l for l in s.output_of(app).splitlines() if l.strip()]
    if code == 0 or len(lines) != 1 or "lost" not in lines[0]:
        fail("expected a non-zero exit and one line about the lost display, got %d and %r" % (code, lines))


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768)
