"""Two monitors side by side (RandR monitors on one Xvfb screen), the primary
on the right: the snapshot is the primary's pixels alone, full-screen covers
exactly the primary (with a window manager and without one), the window is
centred on it; a primary that moves is a display change the program follows."""

import os
import subprocess
import time

import xsession
from checks import QUADRANTS, fail, picture_probes, probe_all
from xsession import XSession

W, H = 1024, 768  # each monitor
GREY = (128, 128, 128)


def desktop(x):
    """Grey on the left monitor, the four quadrants on the right one, whichever is primary."""
    rows = []
    for half, count in ((QUADRANTS[0], H // 2), (QUADRANTS[1], H - H // 2)):
        rows.append((bytes(GREY) * W + bytes(half[0]) * (W // 2) + bytes(half[1]) * (W - W // 2)) * count)
    path = os.path.join(x.tmp, "monitors.ppm")
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (2 * W, H) + b"".join(rows))
    subprocess.run(["display", "-window", "root", path], env=x.env, timeout=15,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_rect(x, win, want, what, timeout=5):
    deadline = time.time() + timeout
    while True:
        g = x.geometry(win)
        if want(g):
            return g
        if time.time() > deadline:
            fail("%s: the window stands at %dx%d+%d+%d" % (what, g[2], g[3], g[0], g[1]))
        time.sleep(0.1)


def on_primary(g):
    return g == (W, 0, W, H)


def centred(g):
    return abs(g[0] + g[2] // 2 - (W + W // 2)) <= 8 and abs(g[1] + g[3] // 2 - H // 2) <= 20 and g[2] < W


def session(x):
    x.set_monitor("LEFT", 0, 0, W, H, False)
    x.set_monitor("RIGHT", W, 0, W, H, True)
    desktop(x)
    x.wait_for(lambda shot: probe_all(shot, [(W // 2, H // 2, GREY, "left monitor"),
                                             (W + W // 4, H // 4, QUADRANTS[0][0], "right monitor")]),
               "the desktop picture did not appear")


def check(x, exe):
    session(x)
    app, win = x.launch(exe)
    wait_rect(x, win, on_primary, "full-screen on the primary")
    origin = (W + (W - 640) // 2, (H - 480) // 2)
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, origin)), "the picture is not the primary's pixels")

    x.key("alt+Return")
    win = x.wait_window("Zenthor", app)
    g = wait_rect(x, win, centred, "windowed, centred on the primary")
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (g[0], g[1]))), "the windowed picture")

    x.focus(win)
    x.key("alt+Return")
    win = x.wait_window("Zenthor", app)
    wait_rect(x, win, on_primary, "full-screen again")

    # The left monitor made the primary: the program follows it there.
    x.set_monitor("RIGHT", W, 0, W, H, False)
    x.set_monitor("LEFT", 0, 0, W, H, True)
    win = x.wait_window("Zenthor", app)
    wait_rect(x, win, lambda g: g == (0, 0, W, H), "full-screen after the primary moved left")
    x.quit(app, win)

    # Without a window manager the program covers the primary itself.
    with XSession(width=2 * W, height=H, picture=False, window_manager=False) as bare:
        session(bare)
        app = bare.start([exe])
        win = bare.wait_window("Zenthor", app)
        wait_rect(bare, win, on_primary, "full-screen on a bare server")
        bare.key("Return")
        bare.quit(app, win)


if __name__ == "__main__":
    xsession.main(check, width=2 * W, height=H, picture=False)
