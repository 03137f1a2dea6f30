"""Native Wayland windows, where SDL_VIDEODRIVER=wayland asks for them (and
where there is no X display at all): the program starts full-screen with the
help dialog over the desktop's picture, at the largest whole scale with black
bars, and the desktop entry's name as its app id; Enter closes the dialog, key 6 and a click on the Worm button show
their effects, F5 (which sway does not carry out) leaves it drawing, Alt+Enter gives a window as large as its
tile and back, a click on the picture stops them, Escape ends the program.
Keys and clicks come through the compositor's seat (wlinput)."""

import time

import wlsession
from checks import BUTTONS, PICTURE, QUADRANTS, picture_probes, probe_all
from wlsession import WaylandSession, fail

BLACK = (0, 0, 0)


def run(s, exe):
    s.wl_key("shift")  # the virtual keyboard is there before the program
    app = s.start([s.copy_in(exe)])
    deadline = time.time() + 15
    while s.window_rect("Zenthor") is None:
        if app.poll() is not None:
            fail("the program ended (exit code %d):\n%s" % (app.returncode, s.output_of(app)))
        if time.time() > deadline:
            fail("no window named Zenthor appeared")
        time.sleep(0.1)
    node = s.window_node("Zenthor")
    if node.get("shell") != "xdg_shell":
        fail("the window is not a native Wayland one (sway calls it %r)" % node.get("shell"))
    # Its icon is the desktop entry's, found by the app id.
    if node.get("app_id") != "zenthor":
        fail("the window's app id is %r, not the desktop entry's name zenthor" % node.get("app_id"))
    k = min(s.width // 640, s.height // 480)
    ox, oy = (s.width - 640 * k) // 2, (s.height - 480 * k) // 2

    def scaled(probes):
        return [(ox + x * k + k // 2, oy + y * k + k // 2, c, label) for x, y, c, label in probes]

    pristine = scaled(picture_probes(s, (0, 0)))
    bars = [(ox // 2, s.height // 2, BLACK, "the left bar")] if ox else []
    bars += [(s.width // 2, oy // 2, BLACK, "the top bar")] if oy else []
    centre = scaled([(320, 240, QUADRANTS[0][1], "the middle")])[0][:2]
    # The help dialog covers the middle of the picture until Enter closes it.
    s.wait_for(lambda shot: probe_all(shot, bars) or
               ([] if shot.pixel(*centre) not in (QUADRANTS[0][0], QUADRANTS[0][1], QUADRANTS[1][0], QUADRANTS[1][1])
                else ["the middle shows the picture, not the help dialog"]), "at start")
    s.wl_key("Return")
    s.wait_for(lambda shot: probe_all(shot, pristine + bars), "the picture at scale %d" % k)

    blue = scaled([(PICTURE[0] + 5, PICTURE[1] + 5, (0, 0, 240), "BlueDeath, top left"),
                   (PICTURE[0] + PICTURE[2] - 5, PICTURE[1] + PICTURE[3] - 5, (0, 0, 240), "BlueDeath, bottom right")])
    s.wl_key("6")
    s.wait_for(lambda shot: probe_all(shot, blue), "after key 6")
    s.wl_key("6")
    s.wait_for(lambda shot: probe_all(shot, pristine), "key 6 again")
    s.wl_key("6", "F5", "6")
    s.wait_for(lambda shot: probe_all(shot, pristine + bars), "BlueDeath off after F5")
    if app.poll() is not None:
        fail("the program ended after F5 (exit code %d):\n%s" % (app.returncode, s.output_of(app)))

    # Windowed, sway tiles the window: it is as large as its tile, the
    # picture at its top-left corner, black beside and below it.
    s.wl_key("alt+Return")

    def tiled(shot):
        node = s.window_node("Zenthor")
        if not node or node.get("fullscreen_mode"):
            return ["not windowed yet"]
        inner = node["window_rect"]
        x, y = node["rect"]["x"] + inner["x"], node["rect"]["y"] + inner["y"]
        right, bottom = x + inner["width"] - 1, y + inner["height"] - 1
        return probe_all(shot, picture_probes(s, (x, y)) + [
            (x + 320, y + 480, BLACK, "below the picture"), (x + 320, bottom, BLACK, "the tile's bottom edge"),
            (x + 640, y + 240, BLACK, "beside the picture"), (right, y + 240, BLACK, "the tile's right edge")])
    s.wait_for(tiled, "windowed in a tile")
    s.wl_key("alt+Return")
    s.wait_for(lambda shot: probe_all(shot, pristine + bars), "full-screen again")

    quadrant = set(c for row in QUADRANTS for c in row)
    bx, by = BUTTONS["Worm"]
    s.wl_click(ox + bx * k + k // 2, oy + by * k + k // 2)

    def worms(shot):
        for py in range(PICTURE[1], PICTURE[1] + PICTURE[3], 3):
            for px in range(PICTURE[0], PICTURE[0] + PICTURE[2], 3):
                if shot.pixel(ox + px * k, oy + py * k) not in quadrant:
                    return []
        return ["no worm trail"]
    s.wait_for(worms, "after a click on the Worm button", timeout=6)
    s.wl_click(ox + (PICTURE[0] + 50) * k, oy + (PICTURE[1] + 50) * k)
    s.wait_for(lambda shot: probe_all(shot, pristine), "a click on the picture did not restore it")

    s.wl_key("Escape")
    code = s.wait_exit(app)
    if code != 0:
        fail("exit code %d, expected 0:\n%s" % (code, s.output_of(app)))


def check(s, exe):
    s.env["SDL_VIDEODRIVER"] = "wayland"
    run(s, exe)
    with WaylandSession(width=1024, height=768, xwayland=False) as bare:
        run(bare, exe)


if __name__ == "__main__":
    wlsession.main(check, width=1280, height=1024)
