"""zenthor.exe under Wine on a display without a 640 x 480 mode: message 5
opens; after it the program runs in a window, the help dialog first, then the
frame's rings and the shrunk desktop in the client area; Alt+X ends it with
exit code 0. Under a Western locale the Czech texts of the message and of the
help dialog come out whole."""

import winesession
from checks import close_help, fail, frame_probes, picture_probes, probe_all

NO_FULL_SCREEN = "Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce."
HELP_TEXTS = ["Ovládání:", "Levým tlačítkem si vyberete způsob projevu možného viru, pravým můžete"]


def check(x, exe):
    app = x.start_exe(exe, trace_windows=True)
    box = x.wait_window("Error", app, timeout=20)
    if x.message_texts(app) != [NO_FULL_SCREEN]:
        fail("the message boxes said %s, expected only %r" % (x.message_texts(app), NO_FULL_SCREEN))
    # It has no owner, so it may lie behind the program's window.
    x.focus(box)
    x.key("Return")
    close_help(x, app)
    for text in HELP_TEXTS:
        if not any(seen.startswith(text) for seen in x.window_texts(app)):
            fail("no window got the text %r; the help dialog's were:\n  %s"
                 % (text, "\n  ".join(x.window_texts(app)[-8:])))

    win = x.wait_window("Zenthor", app)
    if x.screen_size() != (x.width, x.height):
        fail("the screen mode changed to %dx%d" % x.screen_size())
    origin = x.geometry(win)[:2]
    x.wait_for(lambda shot: probe_all(shot, frame_probes(origin) + picture_probes(x, origin)),
               "the frame and picture in the window at %s" % (origin,))

    x.focus(win)
    x.key("alt+x")
    code = x.wait_exit(app)
    if code != 0:
        fail("exit code %d after Alt+X, expected 0" % code)


if __name__ == "__main__":
    winesession.main(check, mode_640=False)
