"""Keys 1 to 6 on a real X server: each effect shows on the screenshots in
its own way (the blue screen, worms, the trembling seam, the blurred seam,
water running over the seam, the last band dragged right); the same key
again restores the picture; Escape ends the program."""

import xsession
from xsession import BLUE, GREEN, QUADRANTS, RED, WHITE, probe_all

PICTURE = (100, 37, 510, 413)


def check_effect_keys(x, win, origin):
    """origin: where the program's 640 x 480 client area lies on the X screen."""
    ox, oy = origin[0] + PICTURE[0], origin[1] + PICTURE[1]
    w, h = PICTURE[2], PICTURE[3]
    seam_x, seam_y = w // 2, h // 2  # where the quadrants meet in the picture

    def at(shot, px, py):
        return shot.pixel(ox + px, oy + py)

    pristine = [(ox + w // 4, oy + h // 4, RED, "top left"), (ox + 3 * w // 4, oy + 3 * h // 4, WHITE, "bottom right")]
    x.wait_for(lambda s: probe_all(s, pristine), "the picture did not appear")

    def press_and_see(key, seen, what, timeout=6):
        x.focus(win)
        x.key(key)
        x.wait_for(lambda s: [] if seen(s) else [what], "after key %s" % key, timeout)
        x.focus(win)
        x.key(key)  # the same key again: everything off, the picture restored
        x.wait_for(lambda s: probe_all(s, pristine), "key %s again did not restore the picture" % key)

    press_and_see("6", lambda s: at(s, 5, 5) == (0, 0, 240) and at(s, w - 5, h - 5) == (0, 0, 240),
                  "no blue screen")
    quadrant = set(c for row in QUADRANTS for c in row)
    press_and_see("4", lambda s: any(at(s, px, py) not in quadrant
                                     for py in range(0, h, 2) for px in range(0, w, 2)),
                  "no worm trail")
    press_and_see("1", lambda s: at(s, seam_x - 2, 100) == GREEN, "the picture does not tremble")
    press_and_see("2", lambda s: at(s, seam_x - 1, 100) not in quadrant, "the seam is not blurred", 8)
    press_and_see("3", lambda s: any(at(s, px, seam_y + 1) in (RED, GREEN) for px in range(0, w, 2)),
                  "no water runs down", 10)
    press_and_see("5", lambda s: at(s, seam_x + 2, 405) == BLUE, "the last band is not dragged right", 8)


def check(x, exe):
    app, win = x.launch(exe)
    check_effect_keys(x, win, ((x.width - 640) // 2, (x.height - 480) // 2))
    x.quit(app, win)

if __name__ == "__main__":
    xsession.main(check)
