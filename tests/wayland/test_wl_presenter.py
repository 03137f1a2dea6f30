"""The wl_shm presenter on a native Wayland window: the picture at the
largest whole scale with black bars around it, and a change sent as one
dirty rect alone (three frames faster than the compositor's) shows as the
last of them, the rest of the window as it was; a window hidden while a
frame waits for the compositor and shown again shows the next frame."""

import os
import subprocess

import wlsession
from checks import probe_all
from wlsession import fail

HELPERS = os.environ.get("ZENTHOR_HELPERS", "")
RED, GREEN, BLUE, WHITE, YELLOW, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (255, 255, 0), (0, 0, 0)
CYAN = (0, 255, 255)


def check(s, exe):
    probe = subprocess.Popen([s.copy_in(os.path.join(HELPERS, "present_probe"))], env=s.env, cwd=s.tmp,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True, **s._as_user())
    s.procs.append(probe)

    def step(expect):
        line = probe.stdout.readline().decode().strip()
        if not line.startswith(expect):
            fail("expected %r from the probe, got %r" % (expect, line))
        return line

    size = step("shown").split()[1]
    w, h = (int(v) for v in size.split("x"))
    x, y, rw, rh = s.window_rect("zenthor-present-probe")
    if (rw, rh) != (w, h):
        fail("the window is %dx%d, the probe drew %dx%d" % (rw, rh, w, h))
    k = min(w // 64, h // 48)
    ox, oy = x + (w - 64 * k) // 2, y + (h - 48 * k) // 2

    def at(px, py):  # a point of the 64 x 48 picture, on the screen
        return ox + px * k + k // 2, oy + py * k + k // 2

    quadrants = [at(16, 12) + (RED, "top left"), at(48, 12) + (GREEN, "top right"),
                 at(16, 36) + (BLUE, "bottom left"), at(48, 36) + (WHITE, "bottom right"),
                 at(0, 0) + (RED, "the first pixel"), at(63, 47) + (WHITE, "the last pixel")]
    bars = []
    if ox > x:
        bars += [(x, y + h // 2, BLACK, "the left bar"), (x + w - 1, y + h // 2, BLACK, "the right bar")]
    if oy > y:
        bars += [(x + w // 2, y, BLACK, "the top bar"), (x + w // 2, y + h - 1, BLACK, "the bottom bar")]
    s.wait_for(lambda shot: probe_all(shot, quadrants + bars), "the first frame")

    probe.stdin.write(b"next\n")
    probe.stdin.flush()
    step("changed")
    block = [at(8, 8) + (YELLOW, "the block's first pixel"), at(15, 15) + (YELLOW, "the block's last pixel"),
             at(7, 8) + (RED, "left of the block"), at(16, 15) + (RED, "right of the block")]
    s.wait_for(lambda shot: probe_all(shot, block + quadrants + bars), "after the change")

    probe.stdin.write(b"next\n")
    probe.stdin.flush()
    step("shown again")

    def cyan(shot):
        rect = s.window_rect("zenthor-present-probe")
        if not rect:
            return ["the window is not shown again"]
        return probe_all(shot, [(rect[0] + rect[2] // 2, rect[1] + rect[3] // 2, CYAN, "the middle")])
    s.wait_for(cyan, "hidden with a frame under way, then shown again")
    probe.stdin.close()
    if probe.wait(5) != 0:
        fail("the probe ended with %d" % probe.returncode)


if __name__ == "__main__":
    wlsession.main(check, width=1024, height=768, portal=False, xwayland=False)
