"""Alt+Enter takes the program from full-screen to a decorated window with a
client area of about 640 x 480 (the program keeps the window rectangle it
computed for its start-up style, so the thicker frame of the overlapped style
takes a few pixels), the picture at (100, 37) of it and the desktop untouched
around it; Alt+Enter again brings full-screen back."""

import xsession
from checks import BLACK, fail, picture_probes, probe_all, wait_geometry


def check(x, exe):
    app, win = x.launch(exe)
    wait_geometry(x, win, windowed=False)

    x.key("alt+Return")
    win = x.wait_window("Zenthor", app)
    cx, cy, _, _ = wait_geometry(x, win, windowed=True)
    if cx <= 0 or cy <= 0 or cx + 640 >= x.width or cy + 480 >= x.height:
        fail("the window's client area (%d, %d) is not on the desktop with room for its frame" % (cx, cy))
    # Well outside the window the desktop's own picture shows.
    outside = [(5, 5), (x.width - 6, 5), (5, x.height - 6), (x.width - 6, x.height - 6)]
    probes = picture_probes(x, (cx, cy)) + [(px, py, x.desktop_colour(px, py), "desktop") for px, py in outside]
    x.wait_for(lambda shot: probe_all(shot, probes), "windowed display after Alt+Enter")

    x.focus(win)
    x.key("alt+Return")
    win = x.wait_window("Zenthor", app)
    wait_geometry(x, win, windowed=False)
    sx, sy = (x.width - 640) // 2, (x.height - 480) // 2
    probes = picture_probes(x, (sx, sy)) + [(5, 5, BLACK, "bar")]
    x.wait_for(lambda shot: probe_all(shot, probes), "full-screen display after the second Alt+Enter")

    x.quit(app, win)

if __name__ == "__main__":
    xsession.main(check)
