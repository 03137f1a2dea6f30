"""On KDE Plasma's KWin (headless, its own portal and Xwayland), through
Xwayland and natively: the program starts full-screen over the snapshot of
the real desktop, Return closes the help dialog the first time, key 4 and a
click on the Worm button show worms, Alt+Enter, F5 and Escape do what they
do on X, and no screenshot file stays in the home. Without ~/Pictures,
where KDE's portal saves, the grab fails with a message that says so. At
output scale 2 the snapshot is still the whole desktop."""

import os
import shutil
import time

import desktops
import wlsession
from wlsession import fail


def no_pictures(s, exe):
    """KDE's portal, which saves into ~/Pictures, refuses without it: the
    grab fails (message 12, then the program starts), and the line on
    stderr names that folder, not a refusal by the person."""
    shutil.rmtree(s.pictures)
    try:
        app = desktops.start(s, exe, False, "no-pictures")
        box = None
        deadline = time.time() + 20
        while not box:
            if app.poll() is not None or time.time() > deadline:
                fail("no message box about the failed grab:\n%s" % s.output_of(app)[-800:])
            box = desktops.error_box(s)
            time.sleep(0.1)
        s.key("Return")
        s.wait_for(lambda shot: [] if s.help_shown(shot) else ["no help dialog"], "after the message", timeout=10)
        s.key("Return")
        s.key("Escape")
        if s.wait_exit(app) != 0:
            fail("exit code %d without ~/Pictures" % app.returncode)
        lines = [l for l in s.output_of(app).splitlines() if l.strip()]
        if len(lines) != 1 or "Pictures" not in lines[0] or "refused" in lines[0]:
            fail("without ~/Pictures, expected one line on stderr naming that folder, got %r" % lines)
    finally:
        if not os.path.isdir(s.pictures):
            os.mkdir(s.pictures)
            s._own(s.pictures)


def check(s, exe):
    desktops.run_cases(s, exe, desktops.cases() + [("no ~/Pictures", no_pictures),
                                                   desktops.at_scale(desktops.KdeSession, 2)])


if __name__ == "__main__":
    wlsession.xsession.main(check, session_class=desktops.KdeSession, seconds=270)
