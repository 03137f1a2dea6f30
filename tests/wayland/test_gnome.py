"""On GNOME Shell (headless, its own portal and Xwayland), through Xwayland
and natively: the program starts full-screen over the snapshot of the real
desktop, Return closes the help dialog the first time, key 4 and a click on
the Worm button show worms, Alt+Enter, F5 and Escape do what they do on X,
and no screenshot file stays in the home. Without the screenshot
permission the portal asks the person, and the program waits for the
answer, not for a deadline. At output scale 2 the snapshot is still the
whole desktop."""

import time

import desktops
import wlsession
from checks import probe_all
from wlsession import fail


def asks_the_person(s, exe):
    """No permission yet: the shell asks, the program waits past its 5 s for
    the person's answer, and starts on the desktop once it is Allow."""
    s.set_permission(False)
    try:
        app = desktops.start(s, exe, False, "asked")
        w, h = s.width, s.height
        s.wait_for(lambda shot: [] if shot.pixel(w // 4, h // 4) not in ((255, 0, 0), (0, 0, 0)) else
                   ["no dialog dims the desktop"], "the portal's question", timeout=10)
        time.sleep(7)  # a person reads it
        if app.poll() is not None or desktops.error_box(s):
            fail("the program gave up while the person was being asked:\n%s" % s.output_of(app)[-800:])
        s.click(w // 2 + 122, h // 2 + 96)  # Allow, the right one of the two buttons under the question
        s.wait_for(lambda shot: [] if s.help_shown(shot) else ["no help dialog"], "after Allow", timeout=10)
        if desktops.error_box(s):
            fail("the grab failed although the person allowed it:\n%s" % s.output_of(app)[-800:])
        s.key("Return")
        s.wait_for(lambda shot: probe_all(shot, desktops.pristine_probes(s)), "the picture after Allow")
        s.key("Escape")
        if s.wait_exit(app) != 0:
            fail("exit code %d after Allow" % app.returncode)
    finally:
        s.set_permission(True)


def check(s, exe):
    desktops.run_cases(s, exe, desktops.cases() + [("the portal asks", asks_the_person),
                                            # mutter's smallest output at scale 2 is 1600 x 960
                                            desktops.at_scale(desktops.GnomeSession, 2, width=1920, height=1080)])


if __name__ == "__main__":
    wlsession.xsession.main(check, session_class=desktops.GnomeSession, seconds=270)
