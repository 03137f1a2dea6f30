"""SDL_VIDEODRIVER in the environment does not keep the program from its X
display: another driver (dummy), or wayland where there is no Wayland
display, still gives the X window, which starts and ends as usual."""

import xsession
from checks import wait_geometry


def check(x, exe):
    for driver in ("dummy", "wayland"):
        env = dict(x.env, SDL_VIDEODRIVER=driver)
        app = x.start([exe], env=env, log="zenthor-%s.log" % driver)
        win = x.wait_window("Zenthor", app)
        wait_geometry(x, win, windowed=False)
        x.focus(win)
        x.key("Return")
        x.quit(app, win)


if __name__ == "__main__":
    xsession.main(check, picture=False)
