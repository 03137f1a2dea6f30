"""Two outputs under sway, one at negative coordinates and scale 2: sway
names no primary, so the screen is the focused output. The program appears
there and its picture is that output's desktop, whole, through Xwayland."""

import time

import wlsession
from test_hidpi_snapshot import picture_probes, start, stop, wait_picture
from wlsession import fail

# The second output's desktop, told apart from the first's by every quadrant.
OTHER = (((0, 255, 255), (255, 0, 255)), ((255, 255, 0), (128, 128, 128)))


def check(s, exe):
    other = s._write("other.png", wlsession.quadrant_png(1600, 1200, OTHER))
    s.swaymsg("create_output")
    s.set_output("HEADLESS-2", "resolution 1600x1200 position -1024 100 bg %s stretch" % other, "2")
    s.wl_key("shift")
    deadline = time.time() + 10
    while s.screenshot("HEADLESS-2").pixel(1200, 900) != OTHER[1][1]:
        if time.time() > deadline:
            fail("the second output's desktop did not appear")
        time.sleep(0.1)
    for output, colours in (("HEADLESS-2", OTHER), ("HEADLESS-1", wlsession.QUADRANTS)):
        s.swaymsg("focus output %s" % output)
        app, win, at = start(s, exe, output, native=False)
        wait_picture(s, output, picture_probes(at, colours), "on the focused output %s" % output)
        stop(s, app, win)


if __name__ == "__main__":
    wlsession.main(check)
