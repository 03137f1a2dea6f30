"""The desktop changes size under the full-screen picture (the user's display
settings through RandR). Minimised by the window manager on 1920 x 1200, at
scale 2, and activated again a moment later on 800 x 600 and on 1024 x 768,
twice over: the picture is at scale 1, centred between black bars, each time
(the window's own layout in a full-screen window has no bars). A desktop too
small for 640 x 480 (600 x 400) takes the full-screen display away: the
window is minimised, and activated again on a desktop that holds 640 x 480
again it shows the whole picture. Alt+Enter there brings the window, placed
at start on the large desktop, wholly onto the small one."""

import time

import xsession
from checks import BLACK, PICTURE, QUADRANTS, fail, probe_all, wait_geometry


def scaled_probes(size, k):
    """Probes well inside each quadrant of the picture, full-screen at scale k
    on a desktop of size, and in the middle of the black bars around it."""
    ox, oy = (size[0] - 640 * k) // 2, (size[1] - 480 * k) // 2
    probes = []
    if ox > 0:
        probes += [(ox // 2, size[1] // 2, BLACK, "left bar"), (size[0] - 1 - ox // 2, size[1] // 2, BLACK, "right bar")]
    if oy > 0:
        probes += [(size[0] // 2, oy // 2, BLACK, "top bar"), (size[0] // 2, size[1] - 1 - oy // 2, BLACK, "bottom bar")]
    for row, fy in enumerate((0.25, 0.75)):
        for col, fx in enumerate((0.25, 0.75)):
            px = ox + (PICTURE[0] + int(PICTURE[2] * fx)) * k
            py = oy + (PICTURE[1] + int(PICTURE[3] * fy)) * k
            probes.append((px, py, QUADRANTS[row][col], "quadrant %d%d at scale %d" % (row, col, k)))
    return probes


def map_state(x, win):
    for line in x.run(["xwininfo", "-id", str(win)]).splitlines():
        if "Map State:" in line:
            return line.split(":", 1)[1].strip()
    return "?"


def wait_map_state(x, win, want):
    x.wait_for(lambda _: [] if map_state(x, win) == want else ["map state %s" % map_state(x, win)],
               "the window's map state stays other than %s" % want)


def activate(x, win):
    x.run(["xdotool", "windowactivate", "--sync", str(win)], check=False)
    wait_map_state(x, win, "IsViewable")


def check(x, exe):
    app, win = x.launch(exe)
    x.wait_for(lambda shot: probe_all(shot, scaled_probes((1920, 1200), 2)), "full-screen at scale 2")

    # A person who changes the display settings while the program is
    # minimised comes back to it a moment later, and finds it full-screen.
    for size in ((800, 600), (1024, 768)) * 2:
        x.run(["xdotool", "windowminimize", "--sync", str(win)], check=False)
        wait_map_state(x, win, "IsUnMapped")
        x.set_desktop_size(*size)
        time.sleep(1)
        activate(x, win)
        x.wait_for(lambda shot: probe_all(shot, scaled_probes(size, 1)),
                   "activated on %d x %d after the window manager's minimise" % size)

    x.set_desktop_size(600, 400)
    wait_map_state(x, win, "IsUnMapped")
    x.set_desktop_size(800, 600)
    activate(x, win)
    x.wait_for(lambda shot: probe_all(shot, scaled_probes((800, 600), 1)),
               "activated on 800 x 600 after 600 x 400 took the full-screen display", timeout=8)
    if app.poll() is not None:
        fail("the program ended")

    x.key("alt+Return")
    cx, cy, w, h = wait_geometry(x, win, windowed=True)
    if cx < 0 or cy < 0 or cx + w > 800 or cy + h > 600:
        fail("windowed after the desktop shrank to 800 x 600, the client area stands at %dx%d+%d+%d" % (w, h, cx, cy))
    x.quit(app, win)


if __name__ == "__main__":
    xsession.main(check, width=1920, height=1200)
