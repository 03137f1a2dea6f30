"""Through Xwayland, as on every Wayland desktop: the snapshot is the desktop
the compositor shows (through the desktop portal), its background and both
a native Wayland window and an X window on it, each where it stands, shrunk
into the picture."""

import os

import wlsession
from checks import picture_probes, probe_all, wait_geometry, PICTURE
from wlsession import fail

HELPERS = os.environ.get("ZENTHOR_HELPERS", "")
YELLOW, MAGENTA = (255, 255, 0), (255, 0, 255)
# Kept clear of the probes of the desktop's quadrants (and of their corners).
WINDOWS = (("zenthor-test-wayland", "wayland", YELLOW, (100, 60, 200, 100)),
           ("zenthor-test-x11", "x11", MAGENTA, (700, 600, 200, 100)))


def check(s, exe):
    helper = s.copy_in(os.path.join(HELPERS, "colour_window"))
    for title, driver, colour, (x, y, w, h) in WINDOWS:
        s.start([helper, title, "%02X%02X%02X" % colour, str(w), str(h)], log=title + ".log",
                env=dict(s.env, SDL_VIDEODRIVER=driver))
        s._wait(title, lambda: '"%s"' % title in s.swaymsg("-t", "get_tree"))
        s.swaymsg('[title="^%s$"] floating enable, resize set %d %d, move position %d %d' % (title, w, h, x, y))
    centres = [(x + w // 2, y + h // 2, colour, title) for title, _, colour, (x, y, w, h) in WINDOWS]
    s.wait_for(lambda shot: probe_all(shot, centres), "the two windows did not show on the desktop")

    app, win = s.launch(exe)
    wait_geometry(s, win, windowed=False)
    k = min(s.width // 640, s.height // 480)
    origin = ((s.width - 640 * k) // 2, (s.height - 480 * k) // 2)
    if k != 1:
        fail("the session is meant for a full-screen scale of 1, not %d" % k)
    # The windows' centres, shrunk as the desktop is.
    sx, sy = PICTURE[2] / s.width, PICTURE[3] / s.height
    probes = picture_probes(s, origin) + [
        (origin[0] + PICTURE[0] + int(cx * sx), origin[1] + PICTURE[1] + int(cy * sy), colour, "the window " + t)
        for cx, cy, colour, t in centres]
    s.wait_for(lambda shot: probe_all(shot, probes), "the picture is not the desktop")
    s.quit(app, win)


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768)
