"""The desktop portal's screenshot as the program takes it, in a Wayland
session of the tests' own: the picture equals the compositor's own
screenshot and the portal's temporary file is gone; a session without a
portal, a portal that refuses or cancels, and one that never answers each
give their own one-line reason, the last within its timeout."""

import os
import time

import wlsession
from wlsession import WaylandSession, fail

HELPERS = os.environ.get("ZENTHOR_HELPERS", "")


def probe(s, timeout_ms=3000):
    out = os.path.join(s.home, "probe.ppm")
    exe = s.copy_in(os.path.join(HELPERS, "portal_probe"))
    started = time.time()
    line = s.run([exe, str(timeout_ms), out], check=False, timeout=20).strip()
    return line, time.time() - started, out


def check(s, exe):
    # The real portal, cold then warm: the picture is the desktop.
    for attempt in ("cold", "warm"):
        line, took, out = probe(s)
        if not line.startswith("ok %dx%d" % (s.width, s.height)):
            fail("%s: expected the whole %dx%d output, got %r\nportal log:\n%s"
                 % (attempt, s.width, s.height, line, open(os.path.join(s.tmp, "portal-wlr.log")).read()[-800:]))
        with open(out, "rb") as f:
            picture = wlsession.Image.from_ppm(f.read())
        shot = s.screenshot()
        if picture.data != shot.data:
            fail("%s: the portal's picture differs from the compositor's screenshot" % attempt)
        print("portal screenshot, %s: %.0f ms" % (attempt, took * 1000))
    # The wlroots backend always writes the same temporary file; it is read and removed.
    if os.path.exists("/tmp/out.png"):
        fail("the portal's temporary file /tmp/out.png is still there")

    def expect(session, kind, words, timeout_ms=3000, within=None):
        line, took, _ = probe(session, timeout_ms)
        if not line.startswith("fail %s:" % kind) or not all(w in line for w in words):
            fail("expected a %s failure naming %s, got %r" % (kind, words, line))
        if within is not None and took > within:
            fail("%s: %.2f s, expected the answer within %.1f s" % (kind, took, within))

    # No portal at all, on a bus of its own.
    with WaylandSession(portal=False, xwayland=False) as bare:
        expect(bare, "no-portal", ["no desktop portal"])
        # Portals that give no picture: each answer has its own reason.
        for mode, kind, words, timeout_ms in (("refuse", "refused", ["refused", "response 2"], 3000),
                                             ("cancel", "refused", ["cancelled"], 3000),
                                             ("silent", "timeout", ["500 ms"], 500)):
            fake = bare.start([bare.copy_in(os.path.join(HELPERS, "fake_portal")), mode], log="fake.log")
            bare._wait("the fake portal", lambda: bare.has_name("org.freedesktop.portal.Desktop"), proc=fake)
            expect(bare, kind, words, timeout_ms, within=timeout_ms / 1000 + 1.5)
            bare._kill(fake)
            bare._wait("the fake portal's end", lambda: not bare.has_name("org.freedesktop.portal.Desktop"))

if __name__ == "__main__":
    wlsession.main(check)
