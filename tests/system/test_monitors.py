"""Two monitors side by side (RandR monitors on one Xvfb screen), the primary
on the right: the snapshot is the primary's pixels alone, full-screen covers
exactly the primary (with a window manager and without one), the window is
centred on it; a primary that moves is a display change the program follows."""

import ctypes
import ctypes.util
import os
import subprocess
import time

import xsession
from checks import QUADRANTS, TestFailure, fail, picture_probes, probe_all
from xsession import XSession

W, H = 1024, 768  # each monitor
GREY = (128, 128, 128)


class _Monitor(ctypes.Structure):
    _fields_ = [("name", ctypes.c_ulong), ("primary", ctypes.c_int), ("automatic", ctypes.c_int),
                ("noutput", ctypes.c_int), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("mwidth", ctypes.c_int), ("mheight", ctypes.c_int),
                ("outputs", ctypes.c_void_p)]


class Monitors:
    """RandR 1.5 monitors live as long as the connection that made them: this
    one stays open for the session."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xrr = ctypes.CDLL(ctypes.util.find_library("Xrandr") or "libXrandr.so.2")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xrr.XRRAllocateMonitor.restype = ctypes.POINTER(_Monitor)
        self.xrr.XRRAllocateMonitor.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xrr.XRRSetMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Monitor)]
        self.xrr.XRRDeleteMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.made = set()
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            fail("cannot open %s for RandR" % display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def set(self, name, x, y, primary):
        """Makes or remakes a monitor (the server refuses to change one in place)."""
        atom = self.x11.XInternAtom(self.dpy, name.encode(), 0)
        if name in self.made:
            self.xrr.XRRDeleteMonitor(self.dpy, self.root, atom)
        self.made.add(name)
        m = self.xrr.XRRAllocateMonitor(self.dpy, 0)
        m.contents.name = atom
        m.contents.x, m.contents.y, m.contents.width, m.contents.height = x, y, W, H
        m.contents.mwidth, m.contents.mheight = W * 254 // 960, H * 254 // 960
        m.contents.primary = int(primary)
        self.xrr.XRRSetMonitor(self.dpy, self.root, m)
        self.x11.XSync(self.dpy, 0)


class MonitorSession(XSession):
    """Xvfb's root now and then refuses a GetImage (BadMatch) just after its
    monitors changed: a screenshot is taken again once before it fails."""

    def screenshot(self, window=None):
        try:
            return XSession.screenshot(self, window)
        except TestFailure:
            time.sleep(0.1)
            return XSession.screenshot(self, window)


def desktop(x):
    """Grey on the left monitor, the four quadrants on the right one, whichever is primary."""
    rows = []
    for half, count in ((QUADRANTS[0], H // 2), (QUADRANTS[1], H - H // 2)):
        rows.append((bytes(GREY) * W + bytes(half[0]) * (W // 2) + bytes(half[1]) * (W - W // 2)) * count)
    path = os.path.join(x.tmp, "monitors.ppm")
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (2 * W, H) + b"".join(rows))
    subprocess.run(["display", "-window", "root", path], env=x.env, timeout=15,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_rect(x, win, want, what, timeout=5):
    deadline = time.time() + timeout
    while True:
        g = x.geometry(win)
        if want(g):
            return g
        if time.time() > deadline:
            fail("%s: the window stands at %dx%d+%d+%d" % (what, g[2], g[3], g[0], g[1]))
        time.sleep(0.1)


def on_primary(g):
    return g == (W, 0, W, H)


def centred(g):
    return abs(g[0] + g[2] // 2 - (W + W // 2)) <= 8 and abs(g[1] + g[3] // 2 - H // 2) <= 20 and g[2] < W


def session(x):
    monitors = Monitors(x.display)
    monitors.set("LEFT", 0, 0, False)
    monitors.set("RIGHT", W, 0, True)
    desktop(x)
    x.wait_for(lambda shot: probe_all(shot, [(W // 2, H // 2, GREY, "left monitor"),
                                             (W + W // 4, H // 4, QUADRANTS[0][0], "right monitor")]),
               "the desktop picture did not appear")
    return monitors


def check(x, exe):
    monitors = session(x)
    app, win = x.launch(exe)
    wait_rect(x, win, on_primary, "full-screen on the primary")
    origin = (W + (W - 640) // 2, (H - 480) // 2)
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, origin)), "the picture is not the primary's pixels")

    x.key("alt+Return")
    win = x.wait_window("Zenthor", app)
    g = wait_rect(x, win, centred, "windowed, centred on the primary")
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (g[0], g[1]))), "the windowed picture")

    x.focus(win)
    x.key("alt+Return")
    win = x.wait_window("Zenthor", app)
    wait_rect(x, win, on_primary, "full-screen again")

    # The left monitor made the primary: the program follows it there.
    monitors.set("RIGHT", W, 0, False)
    monitors.set("LEFT", 0, 0, True)
    win = x.wait_window("Zenthor", app)
    wait_rect(x, win, lambda g: g == (0, 0, W, H), "full-screen after the primary moved left")
    x.quit(app, win)

    # Without a window manager the program covers the primary itself.
    with MonitorSession(width=2 * W, height=H, picture=False, window_manager=False) as bare:
        keep = session(bare)  # noqa: F841  (the monitors live as long as it)
        app = bare.start([exe])
        win = bare.wait_window("Zenthor", app)
        wait_rect(bare, win, on_primary, "full-screen on a bare server")
        bare.key("Return")
        bare.quit(app, win)


if __name__ == "__main__":
    xsession.main(check, session_class=MonitorSession, width=2 * W, height=H, picture=False)
