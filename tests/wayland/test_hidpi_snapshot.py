"""At output scales 2 and 1.5, through Xwayland and natively: the desktop
portal's picture is in physical pixels, and the program's picture is the
whole desktop shrunk, not its top-left part."""

import time

import wlsession
from checks import PICTURE, QUADRANTS, probe_all
from wlsession import fail

# Fractions of the picture on either side of its middle: a cut in logical
# pixels (the top-left 1/scale of the desktop) puts 0.65 on the wrong side.
FRACTIONS = (0.15, 0.35, 0.65, 0.85)


def picture_probes(at, colours=QUADRANTS):
    probes = []
    for fy in FRACTIONS:
        for fx in FRACTIONS:
            x, y = at(PICTURE[0] + int(PICTURE[2] * fx), PICTURE[1] + int(PICTURE[3] * fy))
            probes.append((x, y, colours[fy > 0.5][fx > 0.5], "the picture at %.2f, %.2f" % (fx, fy)))
    return probes


def help_probes(at):
    """The help dialog's blue caption."""
    return [at(36, 35), at(150, 35)]


def start(s, exe, output, native):
    """Starts the program on that output, closes the help dialog, and gives
    the process and the map of its screen."""
    env = dict(s.env, SDL_VIDEODRIVER="wayland") if native else None
    app = s.start([s.copy_in(exe)], env=env)
    at = s.full_screen_map(output, native)

    def caption(shot):
        for x, y in help_probes(at):
            r, g, b = shot.pixel(x, y)
            if not (b >= 100 and r <= 60 and g <= 140):
                return ["no help dialog's caption at (%d, %d): %s" % (x, y, (r, g, b))]
        return []
    win = None if native else s.wait_window("Zenthor", app)
    deadline = time.time() + 10
    while caption(s.screenshot(output)):
        if app.poll() is not None:
            fail("the program ended (exit code %d):\n%s" % (app.returncode, s.output_of(app)))
        if time.time() > deadline:
            fail("no help dialog on %s: %s" % (output, caption(s.screenshot(output))))
        time.sleep(0.1)
    # A key the dialog did not take yet is sent again.
    for _ in range(3):
        if native:
            s.wl_key("Return")
        else:
            s.focus(win)
            s.key("Return")
        deadline = time.time() + 2
        while time.time() < deadline and not caption(s.screenshot(output)):
            time.sleep(0.1)
        if caption(s.screenshot(output)):
            # Gone for good, not for one frame of the window's first layout.
            time.sleep(0.5)
            if caption(s.screenshot(output)):
                return app, win, at
    fail("Enter did not close the help dialog")


def wait_picture(s, output, probes, what, timeout=10):
    deadline = time.time() + timeout
    while True:
        bad = probe_all(s.screenshot(output), probes)
        if not bad:
            return
        if time.time() > deadline:
            fail("%s:\n  %s" % (what, "\n  ".join(bad)))
        time.sleep(0.2)


def stop(s, app, win):
    if win is None:
        s.wl_key("Escape")
        code = s.wait_exit(app)
        if code != 0:
            fail("exit code %d:\n%s" % (code, s.output_of(app)))
    else:
        s.quit(app, win)
    # The next start's snapshot is of the desktop, not of this window on its
    # way out: the window's picture of the desktop has the same colours at the
    # quadrants' centres, so sway must have dropped the window first.
    deadline = time.time() + 10
    while s.window_node("Zenthor") is not None:
        if time.time() > deadline:
            fail("sway still shows the window after the program ended")
        time.sleep(0.05)
    # Where the next picture is probed too: a black bar of this window still
    # on the screen there would be in the next snapshot.
    s.wait_desktop("after the program ended",
                   also=[(int(s.width * fx), int(s.height * fy)) for fx in FRACTIONS for fy in FRACTIONS])


def check(s, exe):
    s.wl_key("shift")  # the virtual keyboard is there before the program
    for scale in ("2", "1.5"):
        s.set_output("HEADLESS-1", "position 0 0", scale)
        for native in (False, True):
            what = "scale %s, %s" % (scale, "natively" if native else "through Xwayland")
            app, win, at = start(s, exe, "HEADLESS-1", native)
            wait_picture(s, "HEADLESS-1", picture_probes(at), what)
            stop(s, app, win)


if __name__ == "__main__":
    wlsession.main(check)
