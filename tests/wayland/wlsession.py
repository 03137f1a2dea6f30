"""A private Wayland session for one test: sway on its headless backend
(software rendering, Xwayland on), a desktop of four known colours (swaybg),
a private D-Bus session bus, PipeWire, and the desktop portal with its wlroots
backend, which serves screenshots. grim takes the compositor's own
screenshots.

sway will not run as root: when the tests run as root, the whole session
(and every program a test starts in it) runs as the unprivileged user
nobody, in a temporary folder of its own that holds copies of what it
needs. Everything started here runs in its own process group and is killed
when the session ends. As root, the test's process and all it starts get a
/tmp of their own: the portal's wlroots backend writes every screenshot to
/tmp/out.png, which the sessions of other tests would share.

    def check(s, exe):
        app = s.start([exe])
        ...

    if __name__ == "__main__":
        wlsession.main(check)

DesktopSession holds what this session shares with GNOME's and KDE's
(desktops.py).
"""

import ctypes
import json
import os
import pwd
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
import xsession  # noqa: E402  (the image type, the tool table, and ../lib on the path)
from checks import QUADRANTS, TestFailure, fail  # noqa: E402,F401
from xsession import Image  # noqa: E402

PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_WLR = "/usr/libexec/xdg-desktop-portal-wlr"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def quadrant_png(width, height, colours=QUADRANTS):
    """The desktop picture as a PNG (what swaybg reads), written by hand."""
    rows = []
    for half, count in ((colours[0], height // 2), (colours[1], height - height // 2)):
        row = b"\0" + bytes(half[0]) * (width // 2) + bytes(half[1]) * (width - width // 2)
        rows.append(row * count)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 6))
            + chunk(b"IEND", b""))


def private_tmp():
    """A mount namespace of the process's own with an empty tmpfs on /tmp
    (once; as root only, which unshare needs)."""
    if os.geteuid() != 0 or getattr(private_tmp, "done", False):
        return
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newns, ms_rec, ms_private = 0x20000, 1 << 14, 1 << 18
    if (libc.unshare(clone_newns) != 0 or libc.mount(b"none", b"/", None, ms_rec | ms_private, None) != 0
            or libc.mount(b"tmpfs", b"/tmp", b"tmpfs", 0, b"mode=1777") != 0):
        fail("no private /tmp for the session: %s" % os.strerror(ctypes.get_errno()))
    # X servers want the sockets' folder as a root-owned sticky one, as a
    # booted system has it.
    for d in (".X11-unix", ".ICE-unix"):
        os.mkdir(os.path.join("/tmp", d))
        os.chmod(os.path.join("/tmp", d), 0o1777)
    tempfile.tempdir = None
    private_tmp.done = True


class DesktopSession:
    """What every desktop's session of the tests shares: the user it runs
    as, its temporary folder and processes, the bus, the program's start
    and the help dialog. A desktop adds its compositor (_start_desktop),
    its screenshots and its input."""

    panel = 0  # the height of a bar the desktop shows over its picture

    def __init__(self, width=1280, height=1024, portal=True, xwayland=True, scale=1, second=None):
        private_tmp()
        self.width, self.height = width, height  # the output's physical pixels, as grim sees them
        self.scale = scale
        self.second = second  # (width, height, x, y) of a second output, HEADLESS-2
        self.portal, self.xwayland = portal, xwayland
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="zenthor-wayland-")
        os.chmod(self.tmp, 0o755)
        self.user = None
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.user = (nobody.pw_uid, nobody.pw_gid)
        self.runtime = os.path.join(self.tmp, "run")
        self.home = os.path.join(self.tmp, "home")
        self.display = None  # Xwayland's
        self.wayland = None
        self.env = None

    # ---- lifetime

    def __enter__(self):
        try:
            self._check_tools()
            for d, mode in ((self.runtime, 0o700), (self.home, 0o755)):
                os.mkdir(d)
                os.chmod(d, mode)
                self._own(d)
            self._start_desktop()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for p in reversed(self.procs):
            self._kill(p)
        self.procs = []
        shutil.rmtree(self.tmp, ignore_errors=True)

    tools = ("Xwayland", "dbus-daemon", "pipewire", "gdbus")
    files = ()

    def _check_tools(self):
        for tool in self.tools:
            if not shutil.which(tool):
                fail("the Wayland tests need %s on PATH, from the Debian package %s (tools/install-deps.sh test)"
                     % (tool, xsession.package_of(tool)))
        for path in self.files:
            if not os.path.exists(path):
                fail("the Wayland tests need %s, from the Debian package %s (tools/install-deps.sh test)"
                     % (path, os.path.basename(path)))

    def _own(self, path):
        if self.user:
            os.chown(path, *self.user)

    def copy_in(self, path):
        """A copy of a file the session's user can read and run (the build
        tree may lie where nobody cannot reach)."""
        dest = os.path.join(self.tmp, os.path.basename(path))
        shutil.copy2(path, dest)
        os.chmod(dest, 0o755)
        return dest

    def _write(self, name, data):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)
        return path

    def _wait(self, what, ready, timeout=10, proc=None):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if ready():
                return
            if proc is not None and proc.poll() is not None:
                fail("%s ended (exit code %d) before it was ready:\n%s"
                     % (what, proc.returncode, self.output_of(proc)[-1500:]))
            time.sleep(0.02)
        fail("%s was not ready within %d s" % (what, timeout))

    def has_name(self, name):
        r = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                      "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name], check=False)
        return "true" in r

    def quadrant_centres(self):
        w, h = self.width, self.height
        return [(w // 4, h // 4), (3 * w // 4, h // 4), (w // 4, 3 * h // 4), (3 * w // 4, 3 * h // 4)]

    def desktop_colour(self, x, y):
        return QUADRANTS[0 if y < self.height // 2 else 1][0 if x < self.width // 2 else 1]

    # ---- processes

    def _as_user(self):
        kw = {}
        if self.user:
            kw = {"user": self.user[0], "group": self.user[1], "extra_groups": []}
        return kw

    def start(self, cmd, log=None, env=None):
        name = log or os.path.basename(cmd[0]) + ".log"
        out = open(os.path.join(self.tmp, name), "wb")
        p = subprocess.Popen(cmd, env=env or self.env, stdout=out, stderr=out, stdin=subprocess.DEVNULL,
                             start_new_session=True, cwd=self.tmp, **self._as_user())
        p.log_path = out.name
        self.procs.append(p)
        return p

    output_of = staticmethod(xsession.XSession.output_of)

    @staticmethod
    def _kill(p):
        """As on X, and then the whole process group for good: wlroots starts
        Xwayland through a helper child that blocks the ending signals (and
        Xwayland inherits the mask), so they outlive a SIGTERM to sway."""
        xsession.XSession._kill(p)
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    def run(self, cmd, check=True, timeout=15, env=None):
        r = subprocess.run(cmd, env=env or self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout, cwd=self.tmp, **self._as_user())
        if check and r.returncode != 0:
            fail("%s failed (%d): %s" % (" ".join(cmd), r.returncode, r.stderr.decode(errors="replace").strip()))
        return r.stdout.decode(errors="replace")

    # Windows and input through Xwayland, as on an X server: xdotool's
    # XTEST events reach the X client that has the focus.
    wait_window = xsession.XSession.wait_window
    geometry = xsession.XSession.geometry
    focus = xsession.XSession.focus
    key = xsession.XSession.key
    quit = xsession.XSession.quit
    wait_exit = xsession.XSession.wait_exit
    wait_for = xsession.XSession.wait_for

    def help_shown(self, shot):
        """Whether the help dialog's blue caption shows, full-screen."""
        k = max(1, min(self.width // 640, self.height // 480))
        ox, oy = (self.width - 640 * k) // 2, (self.height - 480 * k) // 2
        for px in (36, 150):
            r, g, b = shot.pixel(ox + px * k, oy + 35 * k)
            if not (b >= 100 and r <= 60 and g <= 140):
                return False
        return True

    def launch(self, exe):
        """Starts (a copy of) the program full-screen and closes the help
        dialog with Enter, once the dialog is there: a slow start maps the
        window well before the dialog opens, and an Enter before it is lost."""
        app = self.start([self.copy_in(exe)])
        win = self.wait_window("Zenthor", app)
        self.close_help(win)
        return app, win

    def close_help(self, win):
        self.focus(win)
        self.wait_for(lambda shot: [] if self.help_shown(shot) else ["no help dialog"], "at start", timeout=10)
        for _ in range(3):
            self.key("Return")
            deadline = time.time() + 2
            while time.time() < deadline:
                if not self.help_shown(self.screenshot()):
                    return
                time.sleep(0.1)
            self.focus(win)
        fail("Enter did not close the help dialog")

    def home_files(self):
        """The files in the home outside its hidden folders: a person's own."""
        found = []
        for root, dirs, files in os.walk(self.home):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            found += [os.path.relpath(os.path.join(root, f), self.home) for f in files if not f.startswith(".")]
        return sorted(found)

    # ---- what every desktop's start shares

    def base_env(self, desktop):
        return {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                "XDG_CURRENT_DESKTOP": desktop, "XDG_SESSION_TYPE": "wayland"}

    def sockets(self):
        return [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and not n.endswith(".lock")]

    def xwayland_of(self, compositor):
        """The display of the Xwayland that the compositor started, from its
        command line (GNOME and KDE pick their own numbers)."""
        def display():
            for pid in os.listdir("/proc"):
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        if int(f.read().rsplit(")", 1)[1].split()[1]) != compositor.pid:
                            continue
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        args = f.read().decode(errors="replace").split("\0")
                except (OSError, ValueError, IndexError):
                    continue
                if os.path.basename(args[0]) == "Xwayland":
                    return next((a for a in args[1:] if a.startswith(":")), None)
            return None
        self._wait("Xwayland", display, proc=compositor)
        return display()

    def wait_desktop(self, what, timeout=10, also=()):
        """Until the compositor's own screenshot shows the desktop's picture
        (at the points given too)."""
        # Beside the centres, two points just right of the middle: a full-screen
        # program's shrunken picture of the desktop has its own middle further
        # right, so a window on its way out does not pass for the desktop.
        w, h = self.width, self.height
        points = self.quadrant_centres() + [(w * 9 // 16, h // 4), (w * 9 // 16, 3 * h // 4)] + list(also)
        deadline = time.time() + timeout
        while True:
            shot = self.screenshot()
            if all(shot.pixel(x, y) == self.desktop_colour(x, y) for x, y in points):
                return
            if time.time() > deadline:
                fail("the desktop picture did not appear (%s)" % what)
            time.sleep(0.05)


class WaylandSession(DesktopSession):
    """sway's session (see the top of this file)."""

    tools = ("sway", "swaymsg", "swaybg", "Xwayland", "grim", "xrandr", "dbus-daemon", "pipewire", "gdbus")
    files = (PORTAL, PORTAL_WLR)

    def _start_desktop(self):
        self._start_compositor()
        self._start_bus()
        if self.portal:
            self._start_portal()

    def _start_compositor(self):
        desktop = self._write("desktop.png", quadrant_png(self.width, self.height))
        display_file = os.path.join(self.runtime, "x-display")
        config = [
            "output HEADLESS-1 resolution %dx%d position 0 0 scale %s bg %s stretch"
            % (self.width, self.height, self.scale, desktop),
        ]
        if self.second:
            config.append("output HEADLESS-2 resolution %dx%d position %d %d bg %s stretch"
                          % (self.second + (desktop,)))
        config += [
            "default_border none",
            "focus_follows_mouse no",
            # The tests' own windows float where they are put.
            'for_window [title="^zenthor-(test|present)"] floating enable',
            "xwayland %s" % ("force" if self.xwayland else "disable"),
            # Xwayland's display number, which only sway's children learn.
            "exec sh -c 'echo \"$DISPLAY\" > %s.tmp && mv %s.tmp %s'" % ((display_file,) * 3),
        ]
        self._write("sway.conf", ("\n".join(config) + "\n").encode())
        base = self.base_env("sway")
        compositor_env = dict(base, WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                              WLR_HEADLESS_OUTPUTS="2" if self.second else "1")
        self.compositor = self.start(["sway", "-c", os.path.join(self.tmp, "sway.conf")], log="sway.log",
                                     env=compositor_env)
        self._wait("sway", self.sockets, proc=self.compositor)
        self.wayland = self.sockets()[0]
        if self.xwayland:
            self._wait("Xwayland", lambda: os.path.exists(display_file), proc=self.compositor)
            with open(display_file) as f:
                self.display = f.read().strip()
        self.env = dict(base, WAYLAND_DISPLAY=self.wayland)
        ipc = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        if ipc:
            self.env["SWAYSOCK"] = os.path.join(self.runtime, ipc[0])
        if self.display:
            self.env["DISPLAY"] = self.display
        self.wait_desktop("swaybg")

    def _start_bus(self):
        bus = os.path.join(self.runtime, "bus")
        config = self._write("bus.conf", (BUS_CONFIG % bus).encode())
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        p = self.start(["dbus-daemon", "--nofork", "--config-file=" + config], log="dbus.log")
        self._wait("the session bus", lambda: os.path.exists(bus), proc=p)

    def _start_portal(self):
        # PipeWire first: the wlroots backend gives up its screen casts (and
        # with them its start) when PipeWire is not there yet.
        p = self.start(["pipewire"], log="pipewire.log")
        self._wait("PipeWire", lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), proc=p)
        p = self.start([PORTAL_WLR], log="portal-wlr.log")
        self._wait("the portal's wlroots backend", lambda: self.has_name("org.freedesktop.impl.portal.desktop.wlr"),
                   proc=p)
        p = self.start([PORTAL], log="portal.log")
        self._wait("the desktop portal", lambda: self.has_name("org.freedesktop.portal.Desktop"), proc=p)

    def focus(self, win):
        """As on X, then until sway has given that window the keyboard: its
        own focus follows an X activation a moment later."""
        xsession.XSession.focus(self, win)
        name = self.run(["xdotool", "getwindowname", str(win)], check=False).strip()
        deadline = time.time() + 3
        while name and time.time() < deadline and self.focused_name() != name:
            time.sleep(0.05)
        # Then Xwayland's own focus, which XTEST's keys go to.
        while time.time() < deadline and self.run(["xdotool", "getwindowfocus"], check=False).strip() != str(win):
            time.sleep(0.05)

    def focused_name(self):
        node = self.find_node(lambda n: n.get("focused"))
        return node.get("name") if node else None
    # ---- the screen

    def screenshot(self, output="HEADLESS-1"):
        """The compositor's own picture of an output (of all of them for
        None), in physical pixels."""
        env = self.env or {"XDG_RUNTIME_DIR": self.runtime, "PATH": "/usr/bin:/bin",
                           "WAYLAND_DISPLAY": self.wayland}
        r = subprocess.run(["grim"] + (["-o", output] if output else []) + ["-t", "ppm", "-"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=15, cwd=self.tmp, **self._as_user())
        if r.returncode:
            fail("grim failed: %s" % r.stderr.decode(errors="replace").strip())
        return Image.from_ppm(r.stdout)

    # ---- native input: the virtual keyboard and pointer of wlinput

    def _input(self):
        if getattr(self, "wlinput", None) is None:
            helper = self.copy_in(os.path.join(os.environ.get("ZENTHOR_HELPERS", ""), "wlinput"))
            self.wlinput = subprocess.Popen([helper, str(self.width), str(self.height)], env=self.env, cwd=self.tmp,
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True,
                                            **self._as_user())
            self.procs.append(self.wlinput)
            if self.wlinput.stdout.readline().strip() != b"ready":
                fail("wlinput did not start")
        return self.wlinput

    def _tell(self, line):
        p = self._input()
        p.stdin.write(line.encode() + b"\n")
        p.stdin.flush()
        answer = p.stdout.readline().decode().strip()
        if answer != "ok":
            fail("wlinput %r: %s" % (line, answer or "no answer"))

    def wl_key(self, *keys):
        """Keys by xdotool's names, through the compositor's seat."""
        for k in keys:
            self._tell("key " + k)
            time.sleep(0.06)

    def wl_click(self, x, y, button=1):
        self._tell("click %d %d %d" % (x, y, button))

    def swaymsg(self, *args):
        return self.run(["swaymsg"] + list(args))

    def output(self, name):
        """sway's record of the output of that name (its "rect" logical)."""
        for o in json.loads(self.swaymsg("-t", "get_outputs")):
            if o["name"] == name:
                return o
        fail("sway has no output %s" % name)

    def set_output(self, name, settings, scale):
        """Configures an output and waits until sway shows that scale and
        Xwayland's monitors have its new logical size: a program started
        before they agree takes the old layout for the new picture."""
        self.swaymsg("output %s %s scale %s" % (name, settings, scale))
        deadline = time.time() + 5
        while abs(self.output(name)["scale"] - float(scale)) > 1e-6:
            if time.time() > deadline:
                fail("sway did not set %s to scale %s" % (name, scale))
            time.sleep(0.05)
        r = self.output(name)["rect"]
        # Xwayland shifts the layout to the origin and rounds a fractional
        # size down to a multiple of 8: the size tells.
        while self.display and not any(0 <= r["width"] - m[2] < 8 and 0 <= r["height"] - m[3] < 8
                                       for m in self.xwayland_monitors()):
            if time.time() > deadline:
                fail("Xwayland's monitors %s never showed %s at %s" % (self.xwayland_monitors(), name, r))
            time.sleep(0.05)

    def xwayland_monitors(self):
        """Xwayland's RandR monitors as (x, y, width, height)."""
        listed = self.run(["xrandr", "--listmonitors"], check=False)
        return [(int(x), int(y), int(w), int(h))
                for w, h, x, y in re.findall(r"(\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)", listed)]

    def full_screen_map(self, name, native=False):
        """For the program full-screen on that output: where a pixel of its
        640 x 480 screen lies in the output's own screenshot (physical
        pixels). Through Xwayland the largest whole scale in logical pixels,
        centred, enlarged by the compositor; natively the largest whole
        number of physical pixels a pixel, centred in the physical output."""
        o = self.output(name)
        w, h, scale = o["rect"]["width"], o["rect"]["height"], o["scale"]
        if native:
            mode = o["current_mode"]
            return native_full_screen_map(w, h, mode["width"], mode["height"])
        k = max(1, min(w // 640, h // 480))
        ox, oy = (w - 640 * k) // 2, (h - 480 * k) // 2
        return lambda x, y: (int((ox + x * k + k / 2) * scale), int((oy + y * k + k / 2) * scale))

    def find_node(self, matches):
        """The first node of sway's tree (tiled or floating) that matches, or None."""
        def find(node):
            if matches(node):
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None
        return find(json.loads(self.swaymsg("-t", "get_tree")))

    def window_node(self, title):
        """sway's record of the window of that title, or None."""
        return self.find_node(lambda n: n.get("name") == title and n.get("type") in ("con", "floating_con"))

    def window_rect(self, title):
        """(x, y, width, height) of the window of that title, or None."""
        node = self.window_node(title)
        if not node:
            return None
        r = node["rect"]
        return r["x"], r["y"], r["width"], r["height"]


def native_full_screen_map(sw, sh, pw, ph):
    """The native full-screen layout on a surface of sw x sh logical pixels
    over an output of pw x ph physical ones: the buffer is the surface's
    physical pixels (its size cut to a whole number of them where a fraction
    of a row would be left and the screen still fits), the screen centred in
    it at the largest whole scale; the compositor shows the buffer over the
    surface. Gives the point of a screen pixel in physical pixels."""
    scale120 = round(120 * pw / sw)

    def physical(n):
        return (n * scale120 + 60) // 120

    def whole(n):
        return n * scale120 % 120 == 0

    bw, bh, vw, vh = min(physical(sw), pw), min(physical(sh), ph), sw, sh
    k = max(1, min(bw // 640, bh // 480))
    if not whole(sw) and whole(sw - 1) and physical(sw - 1) >= 640 * k:
        vw = sw - 1
        bw = physical(vw)
    if not whole(sh) and whole(sh - 1) and physical(sh - 1) >= 480 * k:
        vh = sh - 1
        bh = physical(vh)
    k = max(1, min(bw // 640, bh // 480))
    ox, oy = (bw - 640 * k) // 2, (bh - 480 * k) // 2
    fx, fy = vw * pw / sw / bw, vh * ph / sh / bh  # physical pixels a buffer pixel
    return lambda x, y: (round((ox + x * k + k / 2) * fx), round((oy + y * k + k / 2) * fy))


def main(check, **session):
    """Runs check(session, exe) in a fresh session; exits 0 on success, 1 with a message on failure."""
    xsession.main(check, session_class=WaylandSession, **session)
