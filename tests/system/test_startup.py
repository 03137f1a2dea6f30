"""Start-up on a real X server: the program opens full-screen (a 640 x 480
screen centred on the 1024 x 768 desktop, black around it), showing the
desktop as it was at start shrunk into the 510 x 413 picture at (100, 37);
Escape ends it with exit code 0."""

import xsession
from checks import BLACK, picture_probes, probe_all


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
