"""The compositor going away under the program ends it within a second, with
one line on stderr and a non-zero exit: through Xwayland (which goes with
the compositor) and in a native Wayland window."""

import os
import signal
import subprocess
import time

import wlsession
from checks import wait_geometry
from wlsession import WaylandSession, fail


def kill_compositor_under(s, app, state):
    time.sleep(0.3)  # a few frames
    if app.poll() is not None:
        fail("%s: the program ended before the compositor did:\n%s" % (state, s.output_of(app)))
    os.kill(s.compositor.pid, signal.SIGKILL)  # sway alone: Xwayland goes as its client
    try:
        code = app.wait(1.0)
    except subprocess.TimeoutExpired:
        fail("%s: the program still runs a second after the compositor died" % state)
    lines = [l for l in s.output_of(app).splitlines() if l.strip()]
    if code == 0 or len(lines) != 1 or "lost" not in lines[0]:
        fail("%s: expected a non-zero exit and one line about the lost display, got %d and %r"
             % (state, code, lines))


def check(s, exe):
    app, win = s.launch(exe)
    wait_geometry(s, win, windowed=False)
    kill_compositor_under(s, app, "through Xwayland")
    with WaylandSession(width=1024, height=768, xwayland=False) as native:
        app = native.start([native.copy_in(exe)])
        deadline = time.time() + 15
        while native.window_rect("Zenthor") is None and time.time() < deadline and app.poll() is None:
            time.sleep(0.1)
        kill_compositor_under(native, app, "native")


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768)
