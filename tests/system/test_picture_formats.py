"""The picture on displays that differ from the usual one: at X depth 16
(5-6-5 pixels) and 15 (5-5-5, shown from 16-bit surfaces), and on a server
without shared memory images (as a remote display is), the picture is the desktop's at start, and with effects that
move it stays what a full repaint shows."""

import xsession
from checks import check_faithful, client_place, fail, picture_probes, probe_all
from xsession import XSession


def check_one(x, exe, what):
    app, win = x.launch(exe)
    place = client_place(x, win, windowed=False)
    probes = picture_probes(x, place[:2])
    x.wait_for(lambda shot: probe_all(shot, probes), "%s: the picture is not what the desktop showed" % what)
    check_faithful(x, win, place, ["Stress", "Water", "Worm"], cover=what == "depth 16")
    x.quit(app, win)
    return app


def check(x, exe):
    check_one(x, exe, "depth 16")
    with XSession(depth=15) as fifteen:
        check_one(fifteen, exe, "depth 15")
    with XSession(server_args=["-extension", "MIT-SHM"]) as plain:
        if "MIT-SHM" in plain.run(["xdpyinfo", "-queryExtensions"], check=False):
            fail("the server still offers MIT-SHM")
        check_one(plain, exe, "no MIT-SHM")


if __name__ == "__main__":
    xsession.main(check, depth=16)
