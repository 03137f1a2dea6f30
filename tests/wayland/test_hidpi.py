"""Native full-screen on outputs of scale 1, 2 and 1.5: the 640 x 480 screen at
the largest whole number of the output's physical pixels a pixel, centred,
black around it, every pixel a whole square of them (nothing blurred, no
uneven widths); keys and clicks land where the picture shows them."""

import time

import wlsession
from checks import BLACK, BUTTONS, PICTURE, QUADRANTS, probe_all
from wlsession import WaylandSession, fail

# (physical size, output scale, pixels a pixel): at scale 2 the logical
# 1280 x 720 holds the screen once, its 2560 x 1440 pixels three times; at
# 1.5 the logical 1280 x 720 once, its 1920 x 1080 pixels twice. grim's
# picture is the logical size times the scale: both are whole here, so it
# shows the output's pixels as they are. At scale 1 nothing is left to the
# compositor's scaling, which filters.
CASES = [((1280, 1024), 1, 2), ((2560, 1440), 2, 3), ((1920, 1080), 1.5, 2)]


def crisp(shot, k, ox, oy):
    """Every k x k square of the screen one colour (every third row of
    squares), and the screen not one colour."""
    colours = set()
    for by in range(0, 480, 3):
        for bx in range(640):
            x, y = ox + bx * k, oy + by * k
            c = shot.pixel(x, y)
            colours.add(c)
            for dy in range(k):
                for dx in range(k):
                    if shot.pixel(x + dx, y + dy) != c:
                        return ["pixel (%d, %d) of the screen is no one-coloured %d x %d square at (%d, %d): %s"
                                % (bx, by, k, k, x, y, [shot.pixel(x + i, y + j) for j in range(k) for i in range(k)])]
    return [] if len(colours) > 8 else ["the screen shows %d colours" % len(colours)]


def run(s, exe, k):
    ox, oy = (s.width - 640 * k) // 2, (s.height - 480 * k) // 2

    def at(px, py):  # a point of the 640 x 480 screen on the output
        return ox + px * k + k // 2, oy + py * k + k // 2

    bars = [(ox - 1, s.height // 2, BLACK, "the left bar")] if ox else []
    bars += [(s.width // 2, oy - 1, BLACK, "the top bar")] if oy else []
    s.wl_key("shift")  # the virtual keyboard is there before the program
    s.wl_click(s.width - 1, s.height - 1)  # and sway's cursor, which it draws into the picture, in a corner
    app = s.start([s.copy_in(exe)])
    # The help dialog's text and frame give the squares their edges.
    s.wait_for(lambda shot: probe_all(shot, bars) or crisp(shot, k, ox, oy), "with the help dialog", timeout=15)
    s.wl_key("Return")
    time.sleep(0.3)
    blue = [at(PICTURE[0], PICTURE[1]) + ((0, 0, 240), "BlueDeath's first pixel"),
            at(PICTURE[0] + PICTURE[2] - 1, PICTURE[1] + PICTURE[3] - 1) + ((0, 0, 240), "BlueDeath's last pixel")]
    s.wl_key("6")
    s.wait_for(lambda shot: probe_all(shot, blue + bars), "after key 6")
    # Worms on the picture, not a click elsewhere (which would end every effect).
    s.wl_click(*at(*BUTTONS["Worm"]))
    quadrant = set(c for row in QUADRANTS for c in row)

    def worms(shot):
        if not probe_all(shot, blue[:1]):
            return ["BlueDeath still shows"]
        for py in range(PICTURE[1], PICTURE[1] + PICTURE[3], 3):
            for px in range(PICTURE[0], PICTURE[0] + PICTURE[2], 3):
                if shot.pixel(*at(px, py)) not in quadrant:
                    return []
        return ["no worm trail"]
    s.wait_for(worms, "after a click on the Worm button", timeout=6)
    s.wl_key("Escape")
    code = s.wait_exit(app)
    if code != 0:
        fail("exit code %d, expected 0:\n%s" % (code, s.output_of(app)))


def check(first, exe):
    for (width, height), scale, k in CASES:
        try:
            if (width, height, scale) == (first.width, first.height, first.scale):
                run(first, exe, k)
            else:
                with WaylandSession(width=width, height=height, scale=scale, xwayland=False) as s:
                    run(s, exe, k)
        except wlsession.TestFailure as e:
            fail("at output scale %s, %dx%d: %s" % (scale, width, height, e))


if __name__ == "__main__":
    wlsession.main(check, width=CASES[0][0][0], height=CASES[0][0][1], scale=CASES[0][1], xwayland=False)
