"""zenthor.exe under Wine on a display that offers 640 x 480: the help dialog
opens at start and Enter closes it; the screen is switched to 640 x 480 with
the frame's rings and the shrunk desktop in place; each key 1 to 6 shows its
effect and the same key again the pristine picture; no message box opens;
Escape ends the program with exit code 0 and the desktop's mode comes back."""

from collections import Counter

import winesession
from test_keys import check_effect_keys
from test_startup import PICTURE, picture_probes
from xsession import BLACK, fail, probe_all

BACKGROUND = (192, 192, 192)  # the class brush, LTGRAY_BRUSH


def ring_colour(i):
    if i < 4:
        return BLACK
    if i < 14:
        return (25 * (i - 4),) * 3
    return (254, 254, 254)


def frame_probes(origin):
    """Each of the 24 rings on each side, and the background just outside them
    (ring 0's left and top sides lie under the picture)."""
    left, top, w, h = PICTURE
    ox, oy = origin
    right, bottom = left + w, top + h  # ring 0's right and bottom sides
    mid_x, mid_y = left + w // 2, top + h // 2
    probes = []
    for i in range(24):
        colour = ring_colour(i)
        probes += [(ox + right + i, oy + mid_y, colour, "ring %d, right" % i),
                   (ox + mid_x, oy + bottom + i, colour, "ring %d, bottom" % i)]
        if i:
            probes += [(ox + left - i, oy + mid_y, colour, "ring %d, left" % i),
                       (ox + mid_x, oy + top - i, colour, "ring %d, top" % i)]
    probes += [(ox + right + 24, oy + mid_y, BACKGROUND, "background right of the rings"),
               (ox + mid_x, oy + bottom + 24, BACKGROUND, "background below the rings")]
    return probes


def is_green(rgb):
    return rgb[1] > max(rgb[0], rgb[2]) + 40


def close_help(x, app):
    """The help dialog is up, drawn whole (looked at in its own window: over
    the main window a root screenshot reads black there); Enter closes it."""
    dialog = x.wait_window("Zenthor ", app, timeout=20)

    def complaints(shot):
        counts = Counter(shot.data[i:i + 3] for i in range(0, len(shot.data), 3))
        face = tuple(counts.most_common(1)[0][0])
        dark = sum(n for rgb, n in counts.items() if max(rgb) < 64)
        green = sum(1 for y in range(8, 40) for x_ in range(8, 40) if is_green(shot.pixel(x_, y)))
        bad = []
        if min(face) < 200:
            bad.append("its face is %s, not a light grey" % (face,))
        if not 500 < dark < shot.width * shot.height // 4:
            bad.append("%d dark pixels: no text, or black all over" % dark)
        if green < 50:
            bad.append("no green face in the top left corner")
        return bad

    x.wait_for(lambda _: complaints(x.screenshot(window=dialog)), "the help dialog")
    x.focus(dialog)
    x.key("Return")
    x.wait_gone("Zenthor ", app)


def check(x, exe):
    app = x.start_exe(exe)
    close_help(x, app)
    win = x.wait_window("Zenthor", app)
    if x.screen_size() != (640, 480):
        fail("the screen is %dx%d, not switched to 640x480" % x.screen_size())
    x.wait_for(lambda shot: probe_all(shot, frame_probes((0, 0)) + picture_probes(x, (0, 0))),
               "the full-screen frame and picture")

    check_effect_keys(x, win, (0, 0))

    if x.message_texts(app):
        fail("message boxes opened: %s" % x.message_texts(app))
    x.quit(app, win)
    x.wait_for(lambda shot: [] if (shot.width, shot.height) == (x.width, x.height) else
               ["the screen is still %dx%d" % (shot.width, shot.height)], "the desktop's mode did not come back")


if __name__ == "__main__":
    winesession.main(check)
