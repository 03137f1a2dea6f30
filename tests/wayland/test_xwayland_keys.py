"""Through Xwayland, as the program starts on a Wayland desktop: full-screen
on the desktop's picture (through the portal), keys 1 to 6 show their
effects (xdotool, as on X), Escape ends it."""

import wlsession
from checks import check_effect_keys, picture_probes, probe_all, wait_geometry


def check(s, exe):
    app, win = s.launch(exe)
    wait_geometry(s, win, windowed=False)
    origin = ((s.width - 640) // 2, (s.height - 480) // 2)
    s.wait_for(lambda shot: probe_all(shot, picture_probes(s, origin)), "the picture is not the desktop")
    check_effect_keys(s, win, origin)
    s.quit(app, win)


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768)
