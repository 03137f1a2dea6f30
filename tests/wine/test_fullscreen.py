"""zenthor.exe under Wine on a display that offers 640 x 480: the help dialog
opens at start and Enter closes it; the screen is switched to 640 x 480 with
the frame's rings and the shrunk desktop in place, and the caption buttons show
their glyphs; each key 1 to 6 shows its
effect and the same key again the pristine picture; F1 while the worms crawl
opens the help dialog again, shown whole over the full-screen window, and
closing it leaves the picture reset; no message box opens; Escape ends the
program with exit code 0 and the desktop's mode comes back."""

import winesession
from checks import caption_button_probes, check_effect_keys, close_help, fail, frame_probes, picture_probes, probe_all


def check(x, exe):
    app = x.start_exe(exe)
    close_help(x, app)
    win = x.wait_window("Zenthor", app)
    if x.screen_size() != (640, 480):
        fail("the screen is %dx%d, not switched to 640x480" % x.screen_size())
    x.wait_for(lambda shot: probe_all(shot, frame_probes((0, 0)) + picture_probes(x, (0, 0))),
               "the full-screen frame and picture")
    x.wait_for(lambda shot: caption_button_probes(shot, (0, 0)), "the caption buttons' glyphs")

    check_effect_keys(x, win, (0, 0))
    x.focus(win)
    x.key("4", "F1")
    close_help(x, app)
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (0, 0))), "the picture after the help dialog")

    if x.message_texts(app):
        fail("message boxes opened: %s" % x.message_texts(app))
    x.quit(app, win)
    x.wait_for(lambda shot: [] if (shot.width, shot.height) == (x.width, x.height) else
               ["the screen is still %dx%d" % (shot.width, shot.height)], "the desktop's mode did not come back")


if __name__ == "__main__":
    winesession.main(check)
