"""Keys 1 to 6 on a real X server: each effect shows on the screenshots in
its own way (the blue screen, worms, the trembling seam, the blurred seam,
water running over the seam, the last band dragged right); the same key
again restores the picture; Escape ends the program."""

import xsession
from checks import check_effect_keys


def check(x, exe):
    app, win = x.launch(exe)
    check_effect_keys(x, win, ((x.width - 640) // 2, (x.height - 480) // 2))
    x.quit(app, win)

if __name__ == "__main__":
    xsession.main(check)
