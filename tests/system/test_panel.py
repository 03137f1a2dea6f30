"""The effects panel and the help dialog on a real X server: the help dialog
stands over the picture at start and Enter closes it; a left click on the
Worm button lets worms crawl, a right click on the Split button drags the
bands as well while the worms go on."""

import xsession
from checks import BLUE, QUADRANTS, RED, WHITE, probe_all

PICTURE = (100, 37, 510, 413)
WORM_BUTTON = (43, 195)   # centres in the 640 x 480 screen, from the panel's dialog units
SPLIT_BUTTON = (43, 242)


def check(x, exe):
    app = x.start([exe])
    win = x.wait_window("Zenthor", app)
    sx, sy = (x.width - 640) // 2, (x.height - 480) // 2
    ox, oy = sx + PICTURE[0], sy + PICTURE[1]
    w, h = PICTURE[2], PICTURE[3]

    def caption(shot):
        # Left of the caption's text, and past it: the dark blue bar.
        for px in (36, 150):
            r, g, b = shot.pixel(sx + px, sy + 35)
            if not (b >= 100 and r <= 60 and g <= 140):
                return False
        return True

    x.wait_for(lambda s: [] if caption(s) else ["no blue caption of the help dialog"], "at start", 8)
    x.focus(win)
    x.key("Return")
    pristine = [(ox + w // 4, oy + h // 4, RED, "top left"), (ox + 3 * w // 4, oy + 3 * h // 4, WHITE, "bottom right")]
    x.wait_for(lambda s: probe_all(s, pristine) + (["the dialog is still there"] if caption(s) else []),
               "after Enter")

    def click(point, button):
        x.run(["xdotool", "mousemove", "--sync", str(sx + point[0]), str(sy + point[1]), "click", str(button)])

    quadrant = set(c for row in QUADRANTS for c in row)

    def worms(s):
        return any(s.pixel(ox + px, oy + py) not in quadrant for py in range(0, h, 2) for px in range(0, w, 2))

    click(WORM_BUTTON, 1)
    x.wait_for(lambda s: [] if worms(s) else ["no worm trail"], "after a click on Worm", 6)
    click(SPLIT_BUTTON, 3)
    seam_x = w // 2
    x.wait_for(lambda s: [] if s.pixel(ox + seam_x + 2, oy + 405) == BLUE and worms(s)
               else ["the last band is not dragged right, or the worms are gone"],
               "after a right click on Split", 8)

    x.quit(app, win)


if __name__ == "__main__":
    xsession.main(check)
