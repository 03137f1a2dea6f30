"""A Wayland session whose portal gives no picture is a failed grab: the
program shows message 12, starts once it is closed, and says why on one line
of stderr: no portal at all, or a portal that refuses."""

import os

import wlsession
from checks import wait_geometry
from wlsession import WaylandSession, fail

HELPERS = os.environ.get("ZENTHOR_HELPERS", "")


def failed_grab(s, exe, reason):
    app = s.start([s.copy_in(exe)])
    box = s.wait_window("Error", app)
    s.focus(box)
    s.key("Return")
    win = s.wait_window("Zenthor", app)
    wait_geometry(s, win, windowed=False)
    s.close_help(win)
    s.quit(app, win)
    lines = [l for l in s.output_of(app).splitlines() if l.strip()]
    if len(lines) != 1 or reason not in lines[0]:
        fail("expected one line on stderr saying %r, got %r" % (reason, lines))


def check(s, exe):
    failed_grab(s, exe, "no desktop portal")
    with WaylandSession(width=1024, height=768, portal=False) as refusing:
        fake = refusing.start([refusing.copy_in(os.path.join(HELPERS, "fake_portal")), "refuse"], log="fake.log")
        refusing._wait("the fake portal", lambda: refusing.has_name("org.freedesktop.portal.Desktop"), proc=fake)
        failed_grab(refusing, exe, "refused")


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768, portal=False)
