"""A Wayland session whose portal gives no picture is a failed grab: the
program shows message 12, starts once it is closed, and says why on one line
of stderr: no portal at all, or one without a screenshot service. A portal
that stopped answering holds a native start for its silence (5 s) at most,
SDL's start included (it asks the portal for the cursor's settings)."""

import os
import signal
import time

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


def stalled_native(s, exe):
    fake = s.start([s.copy_in(os.path.join(HELPERS, "fake_portal")), "silent"], log="fake.log")
    s._wait("the fake portal", lambda: s.has_name("org.freedesktop.portal.Desktop"), proc=fake)
    os.kill(fake.pid, signal.SIGSTOP)
    s.wl_key("shift")  # the virtual keyboard is there before the program
    started = time.time()
    app = s.start([s.copy_in(exe)], env=dict(s.env, SDL_VIDEODRIVER="wayland"))
    while s.window_rect("Error") is None:
        if app.poll() is not None:
            fail("the program ended (exit code %d):\n%s" % (app.returncode, s.output_of(app)))
        if time.time() > started + 15:
            fail("no error box within 15 s of the start")
        time.sleep(0.05)
    took = time.time() - started
    print("a stalled portal, natively: the error box %.1f s after the start" % took)
    if took > 6.5:
        fail("a stalled portal held the start %.1f s, expected at most its 5 s silence" % took)
    s.wl_key("Return")
    s._wait("the program's window", lambda: s.window_rect("Zenthor") is not None, timeout=5)
    s.wl_key("Return")  # the help dialog
    time.sleep(0.3)
    s.wl_key("Escape")
    s.wait_exit(app)
    out = s.output_of(app)
    if "stopped answering" not in out:
        fail("expected the reason 'stopped answering' on stderr, got %r" % out)


def check(s, exe):
    failed_grab(s, exe, "no desktop portal")
    with WaylandSession(width=1024, height=768, portal=False) as refusing:
        fake = refusing.start([refusing.copy_in(os.path.join(HELPERS, "fake_portal")), "refuse"], log="fake.log")
        refusing._wait("the fake portal", lambda: refusing.has_name("org.freedesktop.portal.Desktop"), proc=fake)
        failed_grab(refusing, exe, "no screenshot service on this desktop")
    with WaylandSession(width=1024, height=768, portal=False, xwayland=False) as stalled:
        stalled_native(stalled, exe)


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768, portal=False)
