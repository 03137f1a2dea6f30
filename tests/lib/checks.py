"""The checks the system and the Wine tests share: what the screen must show
and the steps that lead there, each given the session (x) the test runs in,
from tests/system/xsession.py or tests/wine/winesession.py. The sessions put
this folder on sys.path, so a test imports its session first.

Only the Python standard library is used.
"""

import ctypes
import ctypes.util
import os
import sys
import time
from collections import Counter

# The desktop picture: four quadrants of pure colours (exact in every depth),
# so a probe far enough from the borders reads one known colour even after
# the program has shrunk the picture.
RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)
QUADRANTS = ((RED, GREEN), (BLUE, WHITE))  # [top/bottom][left/right]


class TestFailure(Exception):
    pass


def fail(message):
    raise TestFailure(message)


class Unavailable(Exception):
    """What the test needs cannot run on this machine: it is skipped."""


def unavailable(message):
    raise Unavailable(message)


def describe(rgb):
    names = {RED: "red", GREEN: "green", BLUE: "blue", WHITE: "white", BLACK: "black"}
    return names.get(tuple(rgb), "rgb%s" % (tuple(rgb),))


def probe_all(shot, probes):
    """probes: (x, y, expected rgb, label); returns the mismatches as text."""
    bad = []
    for x, y, want, label in probes:
        got = shot.pixel(x, y)
        if got != tuple(want):
            bad.append("%s at (%d, %d): %s, expected %s" % (label, x, y, describe(got), describe(want)))
    return bad


# ---- the picture in the program's 640 x 480 client area

PICTURE = (100, 37, 510, 413)  # left, top, width, height in the 640 x 480 screen


def picture_probes(x, origin):
    """Probes well inside each quadrant of the shrunk desktop, and near the picture's corners."""
    ox, oy = origin[0] + PICTURE[0], origin[1] + PICTURE[1]
    w, h = PICTURE[2], PICTURE[3]
    probes = []
    for row, (fy, near) in enumerate(((0.25, 3), (0.75, h - 4))):
        for col, (fx, edge) in enumerate(((0.25, 3), (0.75, w - 4))):
            colour = QUADRANTS[row][col]
            name = "%s %s quadrant" % (("top", "bottom")[row], ("left", "right")[col])
            probes.append((ox + int(w * fx), oy + int(h * fy), colour, name))
            probes.append((ox + edge, oy + near, colour, name + ", corner"))
    return probes


def check_effect_keys(x, win, origin):
    """origin: where the program's 640 x 480 client area lies on the X screen."""
    ox, oy = origin[0] + PICTURE[0], origin[1] + PICTURE[1]
    w, h = PICTURE[2], PICTURE[3]
    seam_x, seam_y = w // 2, h // 2  # where the quadrants meet in the picture

    def at(shot, px, py):
        return shot.pixel(ox + px, oy + py)

    pristine = [(ox + w // 4, oy + h // 4, RED, "top left"), (ox + 3 * w // 4, oy + 3 * h // 4, WHITE, "bottom right")]
    x.wait_for(lambda s: probe_all(s, pristine), "the picture did not appear")

    def press_and_see(key, seen, what, timeout=6):
        x.focus(win)
        x.key(key)
        x.wait_for(lambda s: [] if seen(s) else [what], "after key %s" % key, timeout)
        x.focus(win)
        x.key(key)  # the same key again: everything off, the picture restored
        x.wait_for(lambda s: probe_all(s, pristine), "key %s again did not restore the picture" % key)

    press_and_see("6", lambda s: at(s, 5, 5) == (0, 0, 240) and at(s, w - 5, h - 5) == (0, 0, 240),
                  "no blue screen")
    quadrant = set(c for row in QUADRANTS for c in row)
    press_and_see("4", lambda s: any(at(s, px, py) not in quadrant
                                     for py in range(0, h, 2) for px in range(0, w, 2)),
                  "no worm trail")
    press_and_see("1", lambda s: at(s, seam_x - 2, 100) == GREEN, "the picture does not tremble")
    press_and_see("2", lambda s: at(s, seam_x - 1, 100) not in quadrant, "the seam is not blurred", 8)
    press_and_see("3", lambda s: any(at(s, px, seam_y + 1) in (RED, GREEN) for px in range(0, w, 2)),
                  "no water runs down", 10)
    press_and_see("5", lambda s: at(s, seam_x + 2, 405) == BLUE, "the last band is not dragged right", 8)


# ---- the window

def wait_geometry(x, win, windowed, timeout=5):
    """The client area once it has the size wanted and has stayed put for a
    moment: a window leaving full-screen passes through the program's
    intermediate rects and stands, for a few milliseconds, where the window
    manager put its frame (the caption's height lower) before it is moved to
    its place."""
    deadline = time.time() + timeout
    last = None
    while True:
        g = x.geometry(win)
        full = g[2] == x.width and g[3] == x.height
        near = abs(g[2] - 640) <= 8 and abs(g[3] - 480) <= 8
        if (windowed and near) or (not windowed and full):
            if g == last:
                return g
            last = g
        else:
            last = None
        if time.time() > deadline:
            if last:
                fail("window does not stay put at %dx%d+%d+%d" % (g[2], g[3], g[0], g[1]))
            fail("window stays at %dx%d+%d+%d, expected %s" % (g[2], g[3], g[0], g[1],
                 "a client area of about 640x480" if windowed else "the whole desktop"))
        time.sleep(0.3 if last else 0.1)


# ---- what the screen shows against a full repaint

BUTTONS = {"Stress": (43, 54), "Water": (43, 149), "Worm": (43, 195), "Split": (43, 242)}


def client_place(x, win, windowed):
    """Where the 640 x 480 client area stands on the screen, and its scale."""
    if windowed:
        cx, cy, _, _ = wait_geometry(x, win, windowed=True)
        return cx, cy, 1
    wait_geometry(x, win, windowed=False)
    k = max(1, min(x.width // 640, x.height // 480))
    return (x.width - 640 * k) // 2, (x.height - 480 * k) // 2, k


def right_click(x, place, button):
    cx, cy, k = place
    bx, by = BUTTONS[button]
    x.run(["xdotool", "mousemove", str(cx + bx * k + k // 2), str(cy + by * k + k // 2), "sleep", "0.05", "click", "3"])


def differences(a, b, place):
    cx, cy, k = place
    bad = []
    for py in range(cy, cy + 480 * k):
        for px in range(cx, cx + 640 * k):
            if a.pixel(px, py) != b.pixel(px, py):
                bad.append((px - cx, py - cy))
    return bad


class _SetAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


def repaint(x):
    """A window of nobody's, over the whole screen for a moment: everything
    under it is exposed and the program draws it all again."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateWindow.restype = ctypes.c_ulong
    xlib.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p,
                                   ctypes.c_ulong, ctypes.POINTER(_SetAttributes)]
    for name in ("XMapRaised", "XUnmapWindow", "XDestroyWindow"):
        getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = xlib.XOpenDisplay(x.display.encode())
    if not dpy:
        fail("cannot open %s" % x.display)
    attrs = _SetAttributes(override_redirect=1, background_pixel=0x808080)
    cw_back_pixel, cw_override_redirect = 1 << 1, 1 << 9
    w = xlib.XCreateWindow(dpy, xlib.XDefaultRootWindow(dpy), 0, 0, x.width, x.height, 0, 0, 1, None,
                           cw_back_pixel | cw_override_redirect, ctypes.byref(attrs))
    xlib.XMapRaised(dpy, w)
    xlib.XSync(dpy, 0)
    time.sleep(0.3)
    xlib.XUnmapWindow(dpy, w)
    xlib.XDestroyWindow(dpy, w)
    xlib.XSync(dpy, 0)
    xlib.XCloseDisplay(dpy)
    time.sleep(0.5)


def cover_window(x, at, size=(300, 200)):
    """Another program's window at a screen position: a plain grey image."""
    path = os.path.join(x.tmp, "cover.ppm")
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % size + bytes((128, 128, 128)) * (size[0] * size[1]))
    proc = x.start(["display", "-title", "cover", "-geometry", "+%d+%d" % at, path])
    return proc, x.wait_window("cover", proc)


def check_faithful(x, win, place, effects, cover=True):
    cx, cy, k = place
    for name in effects:
        right_click(x, place, name)
    time.sleep(0.8)
    if cover:
        proc, other = cover_window(x, (cx + 250 * k, cy + 150 * k))
        time.sleep(0.8)  # the effects run on under it
        # Moved off the picture (onto the panel), then gone.
        x.run(["xdotool", "windowmove", "--sync", str(other), str(cx + 10), str(cy + 300 * k)], check=False)
        time.sleep(0.5)
        x.run(["xdotool", "windowunmap", "--sync", str(other)], check=False)
        proc.kill()
        time.sleep(0.5)
    for name in effects:
        right_click(x, place, name)
    time.sleep(0.5)  # the last frames
    shown = x.screenshot()
    quadrant = set(c for row in QUADRANTS for c in row)
    ox, oy = cx + PICTURE[0] * k, cy + PICTURE[1] * k
    if all(shown.pixel(ox + px, oy + py) in quadrant
           for py in range(0, PICTURE[3] * k, 3) for px in range(0, PICTURE[2] * k, 3)):
        fail("the effects left no trace on the picture")
    repaint(x)
    again = x.screenshot()
    bad = differences(shown, again, place)
    if bad:
        xs, ys = [p[0] for p in bad], [p[1] for p in bad]
        fail("%d pixels of the client area differ from a full repaint, within (%d, %d)-(%d, %d), first at %s"
             % (len(bad), min(xs), min(ys), max(xs), max(ys), bad[0]))


# ---- the Windows build under Wine: its help dialog, a window of its own,
# and the frame's rings around the picture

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
    """The help dialog is up and the screen shows it whole, as it draws itself
    in its own window; Enter closes it."""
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

    def on_screen(screen):
        own = x.screenshot(window=dialog)
        bad = complaints(own)
        if not bad:
            left, top = x.geometry(dialog)[:2]
            seen = screen.crop(left, top, own.width, own.height)
            differ = sum(seen.data[i:i + 3] != own.data[i:i + 3] for i in range(0, len(own.data), 3))
            if differ:
                bad.append("at (%d, %d) the screen differs from the dialog's own window in %d of %d pixels (%s)"
                           % (left, top, differ, own.width * own.height, "; ".join(complaints(seen)) or "drawn"))
        return bad

    x.wait_for(on_screen, "the help dialog")
    x.focus(dialog)
    x.key("Return")
    x.wait_gone("Zenthor ", app)


# ---- the caption buttons of the full-screen window

CAPTION_BUTTONS = ((586, "minimise"), (604, "restore"), (622, "close"))  # x in the client area; y 1, 16 x 16


def caption_glyphs():
    """The glyph of each caption button's icon as tools/make_art.py draws it: rows of '#' and '.'."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import make_art
    return {"minimise": make_art.MINIMIZE, "restore": make_art.RESTORE, "close": make_art.CLOSE}


def caption_button_probes(shot, origin):
    """What each caption button shows inside its edges: its glyph in black,
    trimmed to its dark pixels, on the button's face; nothing white."""
    glyphs = caption_glyphs()
    bad = []
    for bx, name in CAPTION_BUTTONS:
        x0, y0 = origin[0] + bx, origin[1] + 1
        rows = ["".join("#" if max(shot.pixel(x0 + i, y0 + j)) < 64 else
                        "W" if min(shot.pixel(x0 + i, y0 + j)) >= 250 else "." for i in range(2, 14))
                for j in range(2, 14)]
        if any("W" in r for r in rows):
            bad.append("the %s button has white inside its edges:\n  %s" % (name, "\n  ".join(rows)))
        elif trimmed(rows) != trimmed(glyphs[name]):
            bad.append("the %s button shows\n  %s\nnot its glyph\n  %s"
                       % (name, "\n  ".join(trimmed(rows)), "\n  ".join(trimmed(glyphs[name]))))
    return bad


def trimmed(rows):
    """The rows cut to the bounding box of their '#'s."""
    marked = [j for j, r in enumerate(rows) if "#" in r]
    if not marked:
        return []
    cols = [i for r in rows for i, c in enumerate(r) if c == "#"]
    return [r[min(cols):max(cols) + 1].replace("W", ".") for r in rows[marked[0]:marked[-1] + 1]]
