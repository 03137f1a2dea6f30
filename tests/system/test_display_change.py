"""The desktop shrinks under the window (the user's display settings: 1600 x
1200 to 640 x 480): the window comes back onto the new desktop, its top left
corner first, with the whole picture on the screen, and the program goes on."""

import time

import xsession
from checks import fail, picture_probes, probe_all, wait_geometry


def check(x, exe):
    app, win = x.launch(exe)
    wait_geometry(x, win, windowed=False)
    x.key("alt+Return")
    cx, cy, _, _ = wait_geometry(x, win, windowed=True)
    if cx + 646 <= 640 and cy + 505 <= 480:
        fail("the window at (%d, %d) would stand on a 640 x 480 desktop already" % (cx, cy))

    x.set_desktop_size(640, 480)
    deadline = time.time() + 5
    while True:
        cx, cy, w, h = x.geometry(win)
        if 0 <= cx <= 30 and 0 <= cy <= 30:
            break
        if time.time() > deadline:
            fail("the window's client area stays at %dx%d+%d+%d, off the 640 x 480 desktop" % (w, h, cx, cy))
        time.sleep(0.1)
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (cx, cy))), "the picture on the shrunk desktop")
    x.quit(app, win)

if __name__ == "__main__":
    xsession.main(check, width=1600, height=1200)
