"""Through Xwayland, as the program starts on a Wayland desktop: full-screen
on the desktop's picture (through the portal), keys 1 to 6 show their
effects, F5 (which sway does not carry out) leaves the program drawing, a
click on the Worm button lets worms crawl and a click on the picture stops
them (xdotool, as on X), Escape ends it."""

import wlsession
from checks import BUTTONS, PICTURE, QUADRANTS, check_effect_keys, picture_probes, probe_all, wait_geometry


def check(s, exe):
    app, win = s.launch(exe)
    wait_geometry(s, win, windowed=False)
    origin = ((s.width - 640) // 2, (s.height - 480) // 2)
    s.wait_for(lambda shot: probe_all(shot, picture_probes(s, origin)), "the picture is not the desktop")
    check_effect_keys(s, win, origin)

    blue = [(origin[0] + PICTURE[0] + 5, origin[1] + PICTURE[1] + 5, (0, 0, 240), "BlueDeath, top left")]
    s.focus(win)
    s.key("6")
    s.wait_for(lambda shot: probe_all(shot, blue), "BlueDeath")
    s.key("F5")
    s.key("6")  # BlueDeath off: the picture comes back only if frames are still shown
    s.wait_for(lambda shot: probe_all(shot, picture_probes(s, origin)), "the picture after F5 that sway ignores")

    def click(px, py):
        s.run(["xdotool", "mousemove", str(origin[0] + px), str(origin[1] + py), "sleep", "0.05", "click", "1"])

    quadrant = set(c for row in QUADRANTS for c in row)

    def worms(shot):
        for py in range(PICTURE[1], PICTURE[1] + PICTURE[3], 3):
            for px in range(PICTURE[0], PICTURE[0] + PICTURE[2], 3):
                if shot.pixel(origin[0] + px, origin[1] + py) not in quadrant:
                    return []
        return ["no worm trail"]
    s.focus(win)
    click(*BUTTONS["Worm"])
    s.wait_for(worms, "after a click on the Worm button", timeout=6)
    click(PICTURE[0] + 50, PICTURE[1] + 50)
    s.wait_for(lambda shot: probe_all(shot, picture_probes(s, origin)), "a click on the picture did not restore it")
    s.quit(app, win)


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768)
