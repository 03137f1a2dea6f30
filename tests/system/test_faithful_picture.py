"""What the window shows while effects run is what a full repaint shows: with
Stress, Water, Split and Worm running (blocks that move, pixels that change),
full-screen at scale 2 and windowed, another window laid partly over ours and
moved off it again, the effects stopped: the screen equals the screen after
the program drew everything again (once all of it was exposed)."""

import xsession
from checks import check_faithful, client_place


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
