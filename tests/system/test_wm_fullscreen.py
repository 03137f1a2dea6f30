"""The window manager's own full-screen toggle (_NET_WM_STATE_FULLSCREEN, as
a window manager's key or window menu asks for it) is answered as the
program answers a maximise: windowed, the program switches to its
full-screen display, picture centred; full-screen, taken out of the state,
it switches back to its window."""

import ctypes
import ctypes.util

import xsession
from checks import fail, picture_probes, probe_all, wait_geometry


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def ask_fullscreen(x, win, on):
    """What a pager or the window manager's own key sends: _NET_WM_STATE add or remove FULLSCREEN."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_Event)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = xlib.XOpenDisplay(x.display.encode())
    if not dpy:
        fail("cannot open %s" % x.display)
    e = _Event()
    e.xclient.type = 33  # ClientMessage
    e.xclient.window = int(win)
    e.xclient.message_type = xlib.XInternAtom(dpy, b"_NET_WM_STATE", 0)
    e.xclient.format = 32
    e.xclient.data[0] = 1 if on else 0
    e.xclient.data[1] = xlib.XInternAtom(dpy, b"_NET_WM_STATE_FULLSCREEN", 0)
    e.xclient.data[3] = 2  # from a pager or the user
    xlib.XSendEvent(dpy, xlib.XDefaultRootWindow(dpy), 0, (1 << 19) | (1 << 20), ctypes.byref(e))
    xlib.XSync(dpy, 0)
    xlib.XCloseDisplay(dpy)


def check(x, exe):
    app, win = x.launch(exe)
    wait_geometry(x, win, windowed=False)
    x.key("alt+Return")
    wait_geometry(x, win, windowed=True)
    sx, sy = (x.width - 640) // 2, (x.height - 480) // 2

    ask_fullscreen(x, win, True)
    wait_geometry(x, win, windowed=False)
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (sx, sy))), "full-screen after the manager's toggle")
    x.key("alt+Return")  # the program's own switch still works
    wait_geometry(x, win, windowed=True)
    x.key("alt+Return")
    wait_geometry(x, win, windowed=False)

    ask_fullscreen(x, win, False)
    cx, cy, _, _ = wait_geometry(x, win, windowed=True)
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (cx, cy))), "a window after the manager's toggle")
    x.quit(app, win)


if __name__ == "__main__":
    xsession.main(check)
