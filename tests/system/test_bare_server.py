"""Full-screen on an X server without a window manager (a kiosk, a bare
Xvfb): the program still covers the whole screen, picture centred and black
around it, and takes the keyboard itself; Alt+Enter gives a window and back;
F5 has nobody to minimise the window, which goes on showing the program's
frames; Escape ends it."""

import xsession
from checks import BLACK, fail, picture_probes, probe_all, wait_geometry


def check(x, exe):
    app = x.start([exe])
    win = x.wait_window("Zenthor", app)
    wait_geometry(x, win, windowed=False)
    focus = x.run(["xdotool", "getwindowfocus"]).strip()
    if focus != str(win):
        fail("the keyboard is with window %s, not with the program's %s" % (focus, win))
    x.key("Return")  # the help dialog that opens at start

    sx, sy = (x.width - 640) // 2, (x.height - 480) // 2
    probes = picture_probes(x, (sx, sy)) + [
        (5, 5, BLACK, "bar, top left"),
        (x.width - 6, x.height - 6, BLACK, "bar, bottom right"),
    ]
    x.wait_for(lambda shot: probe_all(shot, probes), "the full-screen picture on a bare X server")

    x.key("alt+Return")
    wait_geometry(x, win, windowed=True)
    x.key("alt+Return")
    wait_geometry(x, win, windowed=False)
    x.wait_for(lambda shot: probe_all(shot, probes), "full-screen again")

    blue = [(sx + 100 + 5, sy + 37 + 5, (0, 0, 240), "BlueDeath, top left"),
            (sx + 100 + 505, sy + 37 + 408, (0, 0, 240), "BlueDeath, bottom right")]
    x.key("6")
    x.wait_for(lambda shot: probe_all(shot, blue), "BlueDeath")
    x.key("F5")
    x.key("6")  # BlueDeath off: the picture comes back only if frames are shown
    x.wait_for(lambda shot: probe_all(shot, probes), "the picture after F5 without a window manager")

    x.key("Escape")
    code = x.wait_exit(app)
    if code != 0:
        fail("exit code %d, expected 0:\n%s" % (code, x.output_of(app)))


if __name__ == "__main__":
    xsession.main(check, window_manager=False)
