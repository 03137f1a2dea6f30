"""A Return typed the moment the window maps, before the help dialog that
opens at start has been drawn, is not lost: it closes the dialog once the
dialog stands. A few starts in one session, the key sent as soon as the
window is viewable."""

import time

import xsession
from checks import fail, probe_all
from test_fullscreen_desktop_change import scaled_probes

ROUNDS = 4


def check(x, exe):
    for round_ in range(ROUNDS):
        app = x.start([exe], log="zenthor-%d.log" % round_)
        # As soon as the window is viewable the key follows, to
        # whatever has the focus.
        deadline = time.time() + 15
        while not x.run(["xdotool", "search", "--onlyvisible", "--name", "^Zenthor$"], check=False).split():
            if time.time() > deadline or app.poll() is not None:
                fail("start %d: no window appeared" % (round_ + 1))
        x.run(["xdotool", "key", "Return"])
        # The help dialog stands over the middle of the picture: gone, the
        # picture shows whole.
        x.wait_for(lambda shot: probe_all(shot, scaled_probes((x.width, x.height), 2)),
                   "start %d: the picture with the help dialog closed by the Return" % (round_ + 1))
        app.kill()
        app.wait(5)


if __name__ == "__main__":
    xsession.main(check, width=1280, height=1024)
