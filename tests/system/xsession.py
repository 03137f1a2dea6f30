"""A private X session for one system test: Xvfb on a free display, openbox as
the window manager, a known picture on the root window, and the tools a test
needs to drive the program (xdotool) and look at the screen (ImageMagick's import).

Everything started here runs in its own process group and is killed when the
session ends, whatever happened. Only the Python standard library is used.
What the screen must show is checked with ../lib/checks.py:

    import xsession
    from checks import fail

    def check(x, exe):
        app = x.start([exe])
        win = x.wait_window("Zenthor", app)
        ...

    if __name__ == "__main__":
        xsession.main(check)
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The checks both suites share; importing this module first makes them
# importable in a test as well.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from checks import QUADRANTS, TestFailure, Unavailable, fail  # noqa: E402

SKIPPED = 77  # the exit code of a skipped test (ctest's SKIP_RETURN_CODE)


class Image:
    """An RGB screenshot."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            fail("probe (%d, %d) lies outside the %dx%d screen" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, width, height):
        if not (0 <= x and 0 <= y and x + width <= self.width and y + height <= self.height):
            fail("(%d, %d) %dx%d lies outside the %dx%d screen" % (x, y, width, height, self.width, self.height))
        rows = (self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + width) * 3] for r in range(height))
        return Image(width, height, b"".join(rows))

    @staticmethod
    def from_ppm(blob):
        # P6: magic, width, height, maxval, one whitespace byte, then the pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos)
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            fail("screenshot is not an 8-bit PPM")
        w, h = int(fields[1]), int(fields[2])
        return Image(w, h, blob[pos + 1:pos + 1 + w * h * 3])


def quadrant_ppm(width, height):
    rows = []
    for half in QUADRANTS:
        left, right = bytes(half[0]), bytes(half[1])
        row = left * (width // 2) + right * (width - width // 2)
        rows.append(row * (height // 2 if half is QUADRANTS[0] else height - height // 2))
    return b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows)


def package_of(tool):
    """The Debian package that brings a tool, as tests/tools.txt lists it."""
    try:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools.txt")) as f:
            for line in f:
                fields = line.split()
                if len(fields) >= 2 and fields[0] == tool:
                    return fields[1]
    except OSError:
        pass
    return "unknown"


class XSession:
    def __init__(self, width=1024, height=768, depth=24, picture=True, window_manager=True, server_args=()):
        self.width, self.height, self.depth, self.picture = width, height, depth, picture
        self.window_manager = window_manager
        self.server_args = list(server_args)  # e.g. ["-extension", "MIT-SHM"]: a server without it
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="zenthor-system-")
        self.display = None
        self.env = None
        self.randr = None

    # ---- lifetime

    def __enter__(self):
        try:
            self._start_server()
            if self.window_manager:
                self._start_window_manager()
            if self.picture:
                self._set_root_picture()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.randr:
            self.randr.close()
            self.randr = None
        for p in reversed(self.procs):
            self._kill(p)
        self.procs = []
        shutil.rmtree(self.tmp, ignore_errors=True)

    @staticmethod
    def _kill(p):
        if p.poll() is not None:
            return
        for sig, wait in ((signal.SIGTERM, 2), (signal.SIGKILL, 2)):
            try:
                os.killpg(p.pid, sig)
            except ProcessLookupError:
                return
            try:
                p.wait(wait)
                return
            except subprocess.TimeoutExpired:
                pass

    def _start_server(self):
        for tool in ("Xvfb", "openbox", "xdotool", "import", "display", "xwininfo", "xprop"):
            if not shutil.which(tool):
                fail("the system tests need %s on PATH, from the Debian package %s (tools/install-deps.sh test)"
                     % (tool, package_of(tool)))
        # Xvfb picks a free display itself and writes its number when ready.
        rfd, wfd = os.pipe()
        log = open(os.path.join(self.tmp, "xvfb.log"), "wb")
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx%d" % (self.width, self.height, self.depth),
             "-noreset", "-nolisten", "tcp"] + self.server_args,
            pass_fds=(wfd,), stdout=log, stderr=log, start_new_session=True)
        self.procs.append(server)
        os.close(wfd)
        number = b""
        deadline = time.time() + 10
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(rfd, 16)
            if not chunk:
                break
            number += chunk
        os.close(rfd)
        if not number.strip().isdigit():
            fail("Xvfb did not start: %s" % open(log.name, "rb").read().decode(errors="replace")[-400:])
        self.display = ":" + number.strip().decode()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("SDL_VIDEODRIVER", None)

    def _start_window_manager(self):
        self.start(["openbox", "--sm-disable"], log="openbox.log")
        deadline = time.time() + 10
        while time.time() < deadline:
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            if "window id" in out:
                return
            time.sleep(0.05)
        fail("openbox did not come up on %s" % self.display)

    def _set_root_picture(self):
        path = os.path.join(self.tmp, "desktop.ppm")
        with open(path, "wb") as f:
            f.write(quadrant_ppm(self.width, self.height))
        # `display -window root` sets the root's background and exits (its
        # exit status is not telling); the screenshot is what counts.
        for _ in range(3):
            subprocess.run(["display", "-window", "root", path], env=self.env, timeout=15,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shot = self.screenshot()
            if all(shot.pixel(x, y) == self.desktop_colour(x, y) for x, y in self.quadrant_centres()):
                return
            time.sleep(0.2)
        fail("could not set the desktop picture on the root window")

    def quadrant_centres(self):
        w, h = self.width, self.height
        return [(w // 4, h // 4), (3 * w // 4, h // 4), (w // 4, 3 * h // 4), (3 * w // 4, 3 * h // 4)]

    def desktop_colour(self, x, y):
        return QUADRANTS[0 if y < self.height // 2 else 1][0 if x < self.width // 2 else 1]

    # ---- the desktop's size

    def set_monitor(self, name, x, y, width, height, primary):
        """Makes or remakes the RandR 1.5 monitor name at (x, y), width x height.
        A monitor lives as long as the connection that made it: the session's
        one RandR connection, which stays open."""
        if not self.randr:
            self.randr = _RandR(self.display)
        self.randr.set_monitor(name, x, y, width, height, primary)

    def set_desktop_size(self, width, height):
        """Switches the screen to width x height through RandR, as a user's
        display settings would; no larger than the server's first size. Xvfb
        knows one mode at start, and a mode a client adds lives only as long as
        that client, so one connection adds and sets the modes and stays open
        for the session."""
        if not self.randr:
            self.randr = _RandR(self.display)
        self.randr.set_size(width, height)
        deadline = time.time() + 5
        while time.time() < deadline:
            out = self.run(["xwininfo", "-root"])
            if "Width: %d" % width in out and "Height: %d" % height in out:
                return
            time.sleep(0.05)
        fail("the root window did not take the size %dx%d" % (width, height))

    # ---- processes

    def start(self, cmd, log=None, env=None):
        name = log or os.path.basename(cmd[0]) + ".log"
        out = open(os.path.join(self.tmp, name), "wb")
        p = subprocess.Popen(cmd, env=env or self.env, stdout=out, stderr=out, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        p.log_path = out.name
        self.procs.append(p)
        return p

    @staticmethod
    def output_of(p):
        try:
            return open(p.log_path, "rb").read().decode(errors="replace")
        except OSError:
            return ""

    def run(self, cmd, check=True, timeout=15):
        r = subprocess.run(cmd, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        if check and r.returncode != 0:
            fail("%s failed (%d): %s" % (" ".join(cmd), r.returncode, r.stderr.decode(errors="replace").strip()))
        return r.stdout.decode(errors="replace")

    # ---- windows and input

    def wait_window(self, name, app=None, timeout=15):
        """The id of the visible window whose title is exactly name."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if app is not None and app.poll() is not None:
                fail("the program ended (exit code %d) before its window appeared:\n%s"
                     % (app.returncode, self.output_of(app)))
            out = self.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], check=False)
            ids = out.split()
            if ids:
                return ids[-1]
            time.sleep(0.1)
        fail("no visible window named %r appeared within %d s" % (name, timeout))

    def geometry(self, win):
        """(x, y, width, height) of the window's client area on the screen."""
        out = self.run(["xwininfo", "-id", str(win)])
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        try:
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]))
        except (KeyError, ValueError):
            fail("cannot read the geometry of window %s" % win)

    def focus(self, win):
        self.run(["xdotool", "windowactivate", "--sync", str(win)], check=False, timeout=5)
        self.run(["xdotool", "windowfocus", "--sync", str(win)], check=False, timeout=5)

    def key(self, *keys):
        # Through XTEST to whatever has the focus: real key events, not sent ones.
        self.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def launch(self, exe):
        """Starts the program and closes, with Enter, the help dialog that opens at start."""
        app = self.start([exe])
        win = self.wait_window("Zenthor", app)
        self.focus(win)
        self.key("Return")
        return app, win

    def quit(self, app, win):
        """Escape ends the program, with exit code 0."""
        self.focus(win)
        self.key("Escape")
        code = self.wait_exit(app)
        if code != 0:
            fail("exit code %d, expected 0:\n%s" % (code, self.output_of(app)))

    def wait_exit(self, app, timeout=10):
        try:
            return app.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("the program did not end within %d s" % timeout)

    # ---- the screen

    def screenshot(self, window=None):
        """The whole screen, or only the given window (what it draws; black where another lies over it)."""
        # One read of the root (or the window) as the server holds it. xwd
        # composes the root from a read of each window when windows use
        # different colormaps (Wine gives its windows one of their own): a
        # window lying wholly over another of its colormap is then read from
        # the one below, black, though the screen shows it.
        target = "root" if window is None else str(window)
        # Just after a change of the screen's size the server may refuse the
        # read (BadMatch, the old size against the new): ask again a few times.
        for attempt in range(5):
            shot = subprocess.run(["import", "-silent", "-window", target, "-depth", "8", "ppm:-"], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=15)
            if shot.returncode == 0 and shot.stdout:
                break
            time.sleep(0.1)
        else:
            fail("screenshot failed: " + shot.stderr.decode(errors="replace").strip())
        return Image.from_ppm(shot.stdout)

    def wait_for(self, predicate, what, timeout=5):
        """Screenshots until predicate(image) returns an empty list of complaints."""
        deadline = time.time() + timeout
        while True:
            shot = self.screenshot()
            complaints = predicate(shot)
            if not complaints:
                return shot
            if time.time() > deadline:
                fail("%s:\n  %s" % (what, "\n  ".join(complaints)))
            time.sleep(0.2)


class _ModeInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("dotClock", ctypes.c_ulong), ("hSyncStart", ctypes.c_uint), ("hSyncEnd", ctypes.c_uint),
                ("hTotal", ctypes.c_uint), ("hSkew", ctypes.c_uint), ("vSyncStart", ctypes.c_uint),
                ("vSyncEnd", ctypes.c_uint), ("vTotal", ctypes.c_uint), ("name", ctypes.c_char_p),
                ("nameLength", ctypes.c_uint), ("modeFlags", ctypes.c_ulong)]


class _ScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong),
                ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(ctypes.c_ulong)),
                ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong)),
                ("nmode", ctypes.c_int), ("modes", ctypes.POINTER(_ModeInfo))]


class _Monitor(ctypes.Structure):
    _fields_ = [("name", ctypes.c_ulong), ("primary", ctypes.c_int), ("automatic", ctypes.c_int),
                ("noutput", ctypes.c_int), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("mwidth", ctypes.c_int), ("mheight", ctypes.c_int),
                ("outputs", ctypes.c_void_p)]


class _RandR:
    """The few RandR calls a size change (1.2) and a set of monitors (1.5)
    take, through libXrandr."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xrr = ctypes.CDLL(ctypes.util.find_library("Xrandr") or "libXrandr.so.2")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.xrr.XRRAllocateMonitor.restype = ctypes.POINTER(_Monitor)
        self.xrr.XRRAllocateMonitor.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xrr.XRRSetMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Monitor)]
        self.xrr.XRRDeleteMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.monitors = set()
        self.xrr.XRRGetScreenResources.restype = ctypes.POINTER(_ScreenResources)
        self.xrr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xrr.XRRFreeScreenResources.argtypes = [ctypes.POINTER(_ScreenResources)]
        self.xrr.XRRCreateMode.restype = ctypes.c_ulong
        self.xrr.XRRCreateMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_ModeInfo)]
        self.xrr.XRRAddOutputMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.xrr.XRRSetCrtcConfig.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ScreenResources), ctypes.c_ulong,
                                              ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_ulong,
                                              ctypes.c_ushort, ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        self.xrr.XRRSetScreenSize.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_int]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            fail("cannot open %s for RandR" % display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)

    def set_monitor(self, name, x, y, width, height, primary):
        # The server refuses to change a monitor in place: it is made anew.
        atom = self.x11.XInternAtom(self.dpy, name.encode(), 0)
        if name in self.monitors:
            self.xrr.XRRDeleteMonitor(self.dpy, self.root, atom)
        self.monitors.add(name)
        m = self.xrr.XRRAllocateMonitor(self.dpy, 0)
        m.contents.name = atom
        m.contents.x, m.contents.y, m.contents.width, m.contents.height = x, y, width, height
        m.contents.mwidth, m.contents.mheight = width * 254 // 960, height * 254 // 960  # 96 dpi
        m.contents.primary = int(primary)
        self.xrr.XRRSetMonitor(self.dpy, self.root, m)
        self.x11.XSync(self.dpy, 0)

    def set_size(self, width, height):
        res = self.xrr.XRRGetScreenResources(self.dpy, self.root)
        if not res or res.contents.ncrtc < 1 or res.contents.noutput < 1:
            fail("the X server offers no RandR output")
        r = res.contents
        crtc, output = r.crtcs[0], r.outputs[0]
        mode = next((r.modes[i].id for i in range(r.nmode)
                     if (r.modes[i].width, r.modes[i].height) == (width, height)), 0)
        if not mode:
            name = b"%dx%d" % (width, height)
            info = _ModeInfo(width=width, height=height, dotClock=60 * width * height, hTotal=width,
                             vTotal=height, name=name, nameLength=len(name))
            mode = self.xrr.XRRCreateMode(self.dpy, self.root, ctypes.byref(info))
            self.xrr.XRRAddOutputMode(self.dpy, output, mode)
        outputs = (ctypes.c_ulong * 1)(output)
        mm = (width * 254 // 960, height * 254 // 960)  # 96 dpi
        # Shrinking: the CRTC first, then the screen; growing: the other way.
        shrink = width * height < self._current_area()
        self.size = (width, height)
        if not shrink:
            self.xrr.XRRSetScreenSize(self.dpy, self.root, width, height, mm[0], mm[1])
        self.xrr.XRRSetCrtcConfig(self.dpy, res, crtc, 0, 0, 0, mode, 1, outputs, 1)
        if shrink:
            self.xrr.XRRSetScreenSize(self.dpy, self.root, width, height, mm[0], mm[1])
        self.x11.XSync(self.dpy, 0)
        self.xrr.XRRFreeScreenResources(res)

    def _current_area(self):
        # Xlib's idea of the screen's size is the one at connection time: this
        # connection takes no events, so after the first change it goes by
        # the size it set last.
        if getattr(self, "size", None):
            return self.size[0] * self.size[1]
        self.x11.XDisplayWidth.argtypes = self.x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        return self.x11.XDisplayWidth(self.dpy, 0) * self.x11.XDisplayHeight(self.dpy, 0)


def main(check, session_class=XSession, seconds=50, **session):
    """Runs check(session, exe) in a fresh session; exits 0 on success, 1 with a message on failure."""
    if len(sys.argv) != 2:
        print("usage: %s path/to/zenthor" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    exe = os.path.abspath(sys.argv[1])
    name = os.path.basename(sys.argv[0])

    def too_slow(*_):
        raise TestFailure("took longer than %d s" % seconds)

    signal.signal(signal.SIGALRM, too_slow)
    signal.alarm(seconds)
    try:
        with session_class(**session) as x:
            check(x, exe)
    except TestFailure as e:
        print("FAIL %s: %s" % (name, e), file=sys.stderr)
        sys.exit(1)
    except Unavailable as e:
        print("SKIP %s: %s" % (name, e), file=sys.stderr)
        sys.exit(SKIPPED)
    except Exception as e:  # a broken tool is a failure too, with its reason
        print("FAIL %s: %s: %s" % (name, type(e).__name__, e), file=sys.stderr)
        sys.exit(1)
    finally:
        signal.alarm(0)
    print("PASS %s" % name)
