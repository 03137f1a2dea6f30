"""The window manager's buttons reach the program: maximising the window
(a double click on its title bar) switches to full-screen, as the program
wants; F5 minimises it, and activating it again brings the picture back.
A window destroyed on the server by another client (as a window manager's
frame goes while SDL asks about it) is an error the program outlives,
without a word."""

import ctypes
import ctypes.util
import time

import xsession
from checks import fail, picture_probes, probe_all, wait_geometry


def map_state(x, win):
    for line in x.run(["xwininfo", "-id", str(win)]).splitlines():
        if "Map State:" in line:
            return line.split(":", 1)[1].strip()
    return "?"


def wait_map_state(x, win, want, timeout=5):
    deadline = time.time() + timeout
    while map_state(x, win) != want:
        if time.time() > deadline:
            fail("window map state stays %s, expected %s" % (map_state(x, win), want))
        time.sleep(0.1)


def destroy_window(x, win):
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = xlib.XOpenDisplay(x.display.encode())
    if not dpy:
        fail("cannot open %s" % x.display)
    xlib.XDestroyWindow(dpy, int(win))
    xlib.XSync(dpy, 0)
    xlib.XCloseDisplay(dpy)


def check(x, exe):
    app, win = x.launch(exe)
    wait_geometry(x, win, windowed=False)
    x.key("alt+Return")
    cx, cy, _, _ = wait_geometry(x, win, windowed=True)

    # openbox maximises on a double click in the title bar, a few pixels above the client area.
    x.run(["xdotool", "mousemove", str(cx + 300), str(cy - 8), "click", "--repeat", "2", "--delay", "80", "1"])
    wait_geometry(x, win, windowed=False)
    sx, sy = (x.width - 640) // 2, (x.height - 480) // 2
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (sx, sy))), "full-screen after maximising")

    x.focus(win)
    x.key("F5")
    wait_map_state(x, win, "IsUnMapped")
    x.run(["xdotool", "windowactivate", "--sync", str(win)], check=False)
    x.run(["xdotool", "windowmap", "--sync", str(win)], check=False)
    wait_map_state(x, win, "IsViewable")
    x.wait_for(lambda shot: probe_all(shot, picture_probes(x, (sx, sy))), "the picture after restoring the window")

    x.quit(app, win)

    # The program's next requests about its window (SDL's, ours) come back
    # as BadWindow, which Xlib's own handler answers with exit(1).
    app, win = x.launch(exe)
    wait_geometry(x, win, windowed=False)
    destroy_window(x, win)
    time.sleep(1)
    if app.poll() is not None or x.output_of(app).strip():
        fail("after its window was destroyed the program %s:\n%s"
             % ("ended with %d" % app.returncode if app.poll() is not None else "said", x.output_of(app)))
    app.terminate()
    app.wait(5)

if __name__ == "__main__":
    xsession.main(check)
