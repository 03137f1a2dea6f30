"""Start-up on a real X server: the program opens full-screen (a 640 x 480
screen centred on the 1024 x 768 desktop, black around it), showing the
desktop as it was at start shrunk into the 510 x 413 picture at (100, 37);
Escape ends it with exit code 0."""

import xsession
from xsession import BLACK, QUADRANTS, probe_all

PICTURE = (100, 37, 510, 413)  # left, top, width, height in the 640 x 480 screen


def picture_probes(x, origin):
    """Probes well inside each quadrant of the shrunk desktop, and near the picture's corners."""
    ox, oy = origin[0] + PICTURE[0], origin[1] + PICTURE[1]
    w, h = PICTURE[2], PICTURE[3]
    probes = []
    for row, (fy, near) in enumerate(((0.25, 3), (0.75, h - 4))):
        for col, (fx, edge) in enumerate(((0.25, 3), (0.75, w - 4))):
            colour = QUADRANTS[row][col]
            name = "%s %s quadrant" % (("top", "bottom")[row], ("left", "right")[col])
            probes.append((ox + int(w * fx), oy + int(h * fy), colour, name))
            probes.append((ox + edge, oy + near, colour, name + ", corner"))
    return probes


def check(x, exe):
    app, win = x.launch(exe)

    sx, sy = (x.width - 640) // 2, (x.height - 480) // 2  # whole-number scale 1 on this desktop
    probes = picture_probes(x, (sx, sy)) + [
        (5, 5, BLACK, "bar, top left"),
        (x.width - 6, x.height - 6, BLACK, "bar, bottom right"),
        (sx - 1, sy + 240, BLACK, "bar just left of the screen"),
        (sx + 640, sy + 240, BLACK, "bar just right of the screen"),
    ]
    x.wait_for(lambda shot: probe_all(shot, probes), "the full-screen picture is not what the desktop showed")

    x.quit(app, win)

if __name__ == "__main__":
    xsession.main(check)
