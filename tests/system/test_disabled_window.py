"""While the help dialog is open the main window is disabled, and the window
manager's own commands do not reach it: minimise and restore leave the
keyboard with the dialog, maximise does not switch to full-screen, close
does not end the program, a move and an edge drag are put back. Return then
closes the dialog, and Escape ends the program."""

import time

import xsession
from checks import fail, wait_geometry


def check(x, exe):
    app, win = x.launch(exe)
    x.key("alt+Return")
    win = x.wait_window("Zenthor", app)
    cx, cy, cw, ch = wait_geometry(x, win, windowed=True)
    x.key("F1")
    time.sleep(0.5)

    def still_there(after):
        time.sleep(0.8)
        if app.poll() is not None:
            fail("the program ended after %s with the help dialog open:\n%s" % (after, x.output_of(app)))
        deadline = time.time() + 3
        while x.geometry(win) != (cx, cy, cw, ch):
            if time.time() > deadline:
                fail("after %s the window stands at %s, expected %s" % (after, x.geometry(win), (cx, cy, cw, ch)))
            time.sleep(0.1)

    x.run(["xdotool", "windowminimize", "--sync", str(win)], check=False)
    x.run(["xdotool", "windowactivate", "--sync", str(win)], check=False)
    still_there("a minimise and a restore")
    # openbox maximises on a double click in the title bar.
    x.run(["xdotool", "mousemove", str(cx + 300), str(cy - 8), "click", "--repeat", "2", "--delay", "80", "1"])
    still_there("a maximise")
    x.focus(win)
    x.key("alt+F4")  # openbox's close
    still_there("a close")
    x.run(["xdotool", "windowmove", "--sync", str(win), str(cx + 60), str(cy + 40)], check=False)
    still_there("a move")
    x.run(["xdotool", "windowsize", str(win), str(cw + 150), str(ch + 90)], check=False)
    still_there("an edge drag")

    x.focus(win)
    x.key("Return")  # the dialog still has the keyboard
    time.sleep(0.3)
    x.quit(app, win)


if __name__ == "__main__":
    xsession.main(check, picture=False)
