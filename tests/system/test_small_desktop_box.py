"""In a window on a desktop shrunk to 320 x 240, too small for the 640 x 480
screen, Alt+Enter asks for full-screen and gets the program's error box. The
box comes up over the main window (transient for it, above it) with the
keyboard, not clicked first: Return closes it. The main window is then a
framed window again, and Escape ends the program."""

import time

import xsession
from checks import fail, wait_geometry

TEXT_CAPTION = "Error"


def window_prop(x, win, name):
    return x.run(["xprop", "-id", str(win), name], check=False)


def ids_in(text):
    return [int(t.strip(","), 16) for t in text.split() if t.startswith("0x")]


def check(x, exe):
    app, win = x.launch(exe)
    x.key("alt+Return")
    wait_geometry(x, win, windowed=True)
    x.set_desktop_size(320, 240)
    x.focus(win)
    x.key("alt+Return")
    box = x.wait_window(TEXT_CAPTION, app)

    transient = ids_in(window_prop(x, box, "WM_TRANSIENT_FOR"))
    if transient != [int(win)]:
        fail("the box is transient for %s, not for the main window %#x" % (transient, int(win)))
    deadline = time.time() + 3
    while True:
        focus = int(x.run(["xdotool", "getwindowfocus"]).strip() or 0)
        stacking = ids_in(x.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]))
        above = int(box) in stacking and int(win) in stacking and \
            stacking.index(int(box)) > stacking.index(int(win))
        if focus == int(box) and above:
            break
        if time.time() > deadline:
            fail("the box %s the keyboard (%#x has it) and stands %s the main window (stacking %s)"
                 % ("lacks" if focus != int(box) else "has", focus, "above" if above else "not above",
                    [hex(i) for i in stacking]))
        time.sleep(0.1)

    x.run(["xdotool", "key", "Return"])  # to whatever has the focus
    deadline = time.time() + 3
    while x.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TEXT_CAPTION], check=False).split():
        if time.time() > deadline:
            fail("Return did not close the box")
        time.sleep(0.1)

    deadline = time.time() + 3
    while True:
        extents = [int(v) for v in window_prop(x, win, "_NET_FRAME_EXTENTS").split("=")[-1].split(",")
                   if v.strip().isdigit()]
        if len(extents) == 4 and extents[2] > 0:
            break
        if time.time() > deadline:
            fail("the main window stays without a frame (_NET_FRAME_EXTENTS %s)" % extents)
        time.sleep(0.1)
    x.quit(app, win)


if __name__ == "__main__":
    xsession.main(check, width=1280, height=1024)
