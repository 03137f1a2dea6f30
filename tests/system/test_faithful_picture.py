"""What the window shows while effects run is what a full repaint shows: with
Stress, Water, Split and Worm running (blocks that move, pixels that change),
full-screen at scale 2 and windowed, another window laid partly over ours and
moved off it again, the effects stopped: the screen equals the screen after
the program drew everything again (once all of it was exposed)."""

import ctypes
import ctypes.util
import os
import time

import xsession
from test_screen_mode import wait_geometry
from xsession import QUADRANTS, fail

BUTTONS = {"Stress": (43, 54), "Water": (43, 149), "Worm": (43, 195), "Split": (43, 242)}
PICTURE = (100, 37, 510, 413)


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


def check(x, exe):
    app, win = x.launch(exe)
    effects = ["Stress", "Water", "Split", "Worm"]
    check_faithful(x, win, client_place(x, win, windowed=False), effects)
    x.focus(win)
    x.key("alt+Return")
    check_faithful(x, win, client_place(x, win, windowed=True), effects)
    x.quit(app, win)


if __name__ == "__main__":
    xsession.main(check, width=1280, height=1024)
