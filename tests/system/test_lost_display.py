"""The X server going away ends the program within a second, with one line
on stderr and a non-zero exit, whatever it was showing: full-screen, a
window, or the help dialog; and while it starts (none of Xlib's own lines
then either)."""

import signal
import subprocess
import time

import xsession
from checks import fail, wait_geometry
from xsession import XSession


def kill_server_under(x, app, state, after=0.3):
    server = x.procs[0]
    time.sleep(after)  # a few frames, or a moment of the start
    if app.poll() is not None:
        fail("%s: the program ended before the server did" % state)
    server.send_signal(signal.SIGKILL)
    try:
        code = app.wait(1.0)
    except subprocess.TimeoutExpired:
        fail("%s: the program still runs a second after the X server died" % state)
    lines = [l for l in x.output_of(app).splitlines() if l.strip()]
    if code == 0 or len(lines) != 1 or "display" not in lines[0]:
        fail("%s: expected a non-zero exit and one line about the display, got %d and %r" % (state, code, lines))


def check(first, exe):
    def full_screen(x):
        app, win = x.launch(exe)
        wait_geometry(x, win, windowed=False)
        return app

    def windowed(x):
        app, win = x.launch(exe)
        x.key("alt+Return")
        wait_geometry(x, x.wait_window("Zenthor", app), windowed=True)
        return app

    def help_open(x):
        app = x.start([exe])
        x.wait_window("Zenthor", app)
        return app

    states = (("full-screen", full_screen), ("windowed", windowed), ("help dialog open", help_open))
    for i, (name, reach) in enumerate(states):
        x = first if i == 0 else XSession(picture=False).__enter__()
        try:
            kill_server_under(x, reach(x), name)
        finally:
            if x is not first:
                x.close()
    # The first tenth of a second: the connections are being made.
    for after in (0.0, 0.01, 0.02, 0.04, 0.06, 0.08, 0.1, 0.13):
        with XSession(picture=False) as x:
            kill_server_under(x, x.start([exe]), "%.0f ms into the start" % (after * 1000), after)


if __name__ == "__main__":
    xsession.main(check, picture=False)
