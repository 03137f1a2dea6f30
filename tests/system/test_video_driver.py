"""SDL_VIDEODRIVER in the environment naming a driver that cannot show our
windows on the X display (dummy, offscreen, kmsdrm, or wayland where there is
no Wayland display) does not stop the program: it opens on the X display all
the same and ends as usual."""

import xsession
from checks import fail


def check(x, exe):
    for driver in ("dummy", "offscreen", "kmsdrm", "wayland"):
        app = x.start([exe], log="zenthor-%s.log" % driver, env=dict(x.env, SDL_VIDEODRIVER=driver))
        win = x.wait_window("Zenthor", app)
        x.focus(win)
        x.key("Return")  # the help dialog
        x.focus(win)
        x.key("Escape")
        code = x.wait_exit(app)
        if code != 0:
            fail("SDL_VIDEODRIVER=%s: exit code %d:\n%s" % (driver, code, x.output_of(app)))


if __name__ == "__main__":
    xsession.main(check, picture=False)
