"""The desktop portal's screenshot as the program takes it, in a Wayland
session of the tests' own: the picture equals the compositor's own
screenshot; the file the portal made for the request is gone wherever it
was put, and one that was there before stays. A session without a portal,
and portals that fail in each of their ways, give their own one-line
reasons: no screenshot service, the person refused, a crash, a portal that
stops answering (given up within the silence allowed) and one that lives but
never answers (within the patience allowed)."""

import os
import signal
import struct
import time
import zlib

import wlsession
from wlsession import WaylandSession, fail

HELPERS = os.environ.get("ZENTHOR_HELPERS", "")


def probe(s, silence_ms=3000, patience_ms=None, env=None):
    out = os.path.join(s.home, "probe.ppm")
    exe = s.copy_in(os.path.join(HELPERS, "portal_probe"))
    started = time.time()
    cmd = [exe, str(silence_ms), out] + ([str(patience_ms)] if patience_ms else [])
    line = s.run(cmd, check=False, timeout=20, env=env).strip()
    return line, time.time() - started, out


def huge_png():
    """A valid header claiming 32768 x 32768, and next to no data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32768, 32768, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))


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

    with WaylandSession(portal=False, xwayland=False) as bare:
        line, _, _ = probe(bare)
        if not line.startswith("fail no-portal:") or "no desktop portal" not in line:
            fail("without a portal: %r" % line)
        check_fakes(bare)


def check_fakes(s):
    fake_exe = s.copy_in(os.path.join(HELPERS, "fake_portal"))
    picture = s._write("picture.png", wlsession.quadrant_png(64, 48))
    # Made for the request, among the person's pictures (GNOME, KDE).
    made = os.path.join(s.home, "Pictures", "Screenshots", "Screenshot.png")
    # There before the request, beside XDG_RUNTIME_DIR in a folder whose
    # name only begins as its does.
    there = os.path.join(s.runtime + "1", "old.png")
    huge = os.path.join(s.runtime + "1", "huge.png")
    for d in (os.path.dirname(made), os.path.dirname(made) + "/..", os.path.dirname(there)):
        os.makedirs(d, exist_ok=True)
        s._own(d)
    for path, data in ((there, wlsession.quadrant_png(64, 48)), (huge, huge_png())):
        with open(path, "wb") as f:
            f.write(data)
        s._own(path)
        os.utime(path, (time.time() - 60, time.time() - 60))
    kde = dict(s.env, XDG_CURRENT_DESKTOP="KDE", HOME=os.path.join(s.tmp, "kde-home"))
    os.makedirs(kde["HOME"])
    s._own(kde["HOME"])

    # (fake's arguments, what the probe is given, the kind and words of the
    # answer, the seconds it may take)
    rows = (
        (["refuse"], {}, "no-portal", ["no screenshot service on this desktop", "response 2"], 2),
        (["cancel"], {}, "refused", ["the person refused", "cancelled"], 2),
        (["denied"], {}, "refused", ["the person refused screenshots"], 2),
        (["cancel"], {"env": kde}, "failed", [kde["HOME"] + "/Pictures", "does not exist"], 2),
        (["crash"], {}, "crashed", ["crashed"], 2),
        (["silent"], {"silence_ms": 1000, "patience_ms": 1500}, "timeout", ["no answer", "1500 ms"], 3),
        (["frozen"], {"silence_ms": 1500}, "timeout", ["stopped answering"], 3),
        (["hang"], {"silence_ms": 1500}, "timeout", ["stopped answering"], 3),
        (["write", picture, made], {}, "ok", [], 2),
        (["give", there], {}, "ok", [], 2),
        (["give", huge], {}, "unreadable", ["32768x32768", "beyond what the outputs show"], 2),
    )
    for args, given, kind, words, within in rows:
        what = " ".join(os.path.basename(a) for a in args)
        fake = s.start([fake_exe] + (["silent"] if args == ["frozen"] else args), log="fake.log")
        s._wait("the fake portal", lambda: s.has_name("org.freedesktop.portal.Desktop"), proc=fake)
        if args == ["frozen"]:
            os.kill(fake.pid, signal.SIGSTOP)
        line, took, _ = probe(s, **given)
        if not line.startswith("ok" if kind == "ok" else "fail %s:" % kind) or not all(w in line for w in words):
            fail("%s: expected %s naming %s, got %r" % (what, kind, words, line))
        if took > within:
            fail("%s: %.2f s, expected the answer within %d s" % (what, took, within))
        s._kill(fake)
        s._wait("the fake portal's end", lambda: not s.has_name("org.freedesktop.portal.Desktop"))
    if os.path.exists(made):
        fail("the screenshot the portal made for the request is still there: %s" % made)
    for path in (there, huge):
        if not os.path.exists(path):
            fail("a file that was there before the request was removed: %s" % path)


if __name__ == "__main__":
    wlsession.main(check)
