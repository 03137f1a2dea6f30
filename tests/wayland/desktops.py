"""Private GNOME Shell and KDE Plasma (KWin) sessions for the tests, beside
sway's (wlsession.py), each headless with Xwayland, a desktop of four known
colours, a session bus of its own with the desktop's portal, and the
desktop's own ways of pressing keys and taking screenshots:

  GNOME  gnome-shell --headless on a private system bus as well; keys and
         clicks through mutter's remote desktop, screenshots by the shell
         (desktop_bus.py); the screenshot permission is granted unless
         asked otherwise.
  KDE    a copy of kwin_wayland (the installed one carries a file
         capability that a container may refuse to run), swaybg for the
         wallpaper; keys and clicks through KWin's fake input (wlinput),
         allowed by a desktop entry in the session's home; screenshots by
         KWin (desktop_bus.py).

Keys and clicks go through the compositor for native and X windows alike,
as a person's do. A desktop that cannot run here makes the test skip.
"""

import os
import shutil
import subprocess
import time

import wlsession
from checks import BUTTONS, PICTURE, QUADRANTS, picture_probes, probe_all, unavailable
from wlsession import BUS_CONFIG, DesktopSession, Image, fail, quadrant_png

HERE = os.path.dirname(os.path.abspath(__file__))


class BusDesktopSession(DesktopSession):
    """A desktop whose helpers D-Bus starts: the stock session bus with its
    service files, told the displays once the compositor has them."""

    def _start_session_bus(self, extra_env):
        bus = os.path.join(self.runtime, "bus")
        self.env = dict(self.base_env(self.desktop), DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, **extra_env)
        p = self.start(["dbus-daemon", "--nofork", "--session", "--address=unix:path=" + bus], log="dbus.log")
        self._wait("the session bus", lambda: os.path.exists(bus), proc=p)

    def _start_pipewire(self):
        p = self.start(["pipewire"], log="pipewire.log")
        self._wait("PipeWire", lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), proc=p)

    def _start_compositor(self, cmd, env, log):
        self.compositor = self.start(cmd, log=log, env=env)
        deadline = time.time() + 20
        while not self.sockets():
            if self.compositor.poll() is not None or time.time() > deadline:
                unavailable("%s cannot run here:\n%s" % (cmd[0], self.output_of(self.compositor)[-1500:]))
            time.sleep(0.05)
        self.wayland = self.sockets()[0]
        self.env["WAYLAND_DISPLAY"] = self.wayland
        if self.xwayland:
            self.display = self.xwayland_of(self.compositor)
            self.env["DISPLAY"] = self.display

    def _tell_bus(self, *names):
        # What services started later (the portals) need from the session.
        self.run(["dbus-update-activation-environment"] + list(names))

    def _bus_helper(self, *args):
        helper = self.copy_in(os.path.join(HERE, "desktop_bus.py"))
        p = subprocess.Popen(["python3", helper] + list(args), env=self.env, cwd=self.tmp, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=open(os.path.join(self.tmp, "desktop_bus.log"), "wb"),
                             start_new_session=True, **self._as_user())
        p.log_path = os.path.join(self.tmp, "desktop_bus.log")
        self.procs.append(p)
        if p.stdout.readline().strip() != b"ready":
            p.wait(5)
            fail("desktop_bus.py did not start:\n%s" % self.output_of(p)[-1500:])
        self.bus_helper = p

    def _ask(self, p, line):
        p.stdin.write(line.encode() + b"\n")
        p.stdin.flush()
        answer = p.stdout.readline().decode().strip()
        if answer != "ok":
            fail("%s %r: %s" % (os.path.basename(p.args[1] if p.args[0] == "python3" else p.args[0]), line,
                                answer or "no answer:\n" + self.output_of(p)[-800:]))

    def screenshot(self):
        path = os.path.join(self.runtime, "shot.ppm")  # the session user writes there
        self._ask(self.bus_helper, "shot " + path)
        with open(path, "rb") as f:
            return Image.from_ppm(f.read())

    # Keys by xdotool's names and clicks at output pixels, through the
    # compositor, to whichever window it gives them.
    def key(self, *keys):
        for k in keys:
            self._ask(self.input, "key " + k)
            time.sleep(0.06)

    def click(self, x, y, button=1):
        self._ask(self.input, "click %d %d %d" % (x, y, button))

    wl_key = key
    wl_click = click

    def focus(self, win):
        """The compositor gives the keyboard to the window it has just shown."""

    def _check_tools(self):
        super()._check_tools()
        r = subprocess.run(["/usr/bin/python3", "-c", "import gi; gi.require_version('Gio', '2.0')"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode:
            fail("the desktops' tests need GLib's introspection for python3, from the Debian packages python3-gi "
                 "and gir1.2-glib-2.0 (tools/install-deps.sh test)")


class GnomeSession(BusDesktopSession):
    desktop = "GNOME"
    tools = ("gnome-shell", "Xwayland", "dbus-daemon", "dbus-update-activation-environment", "pipewire", "gdbus",
             "gsettings", "convert")
    files = ("/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-gnome")

    def __init__(self, permission=True, scale=1, **kw):
        super().__init__(**kw)
        self.permission, self.scale = permission, scale
        self.panel = 32 * scale  # the shell's top bar, over the desktop

    def _start_desktop(self):
        # gnome-shell wants a system bus (for its seat, accounts, ...): a
        # private one, as a real session would have logind's.
        system = os.path.join(self.runtime, "system_bus")
        config = self._write("system.conf", (BUS_CONFIG.replace("<type>session</type>", "<type>system</type>")
                                             % system).encode())
        p = self.start(["dbus-daemon", "--nofork", "--config-file=" + config], log="system-bus.log",
                       env=self.base_env(self.desktop))
        self._wait("the system bus", lambda: os.path.exists(system), proc=p)
        self._start_session_bus({"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + system})
        desktop = "file://" + self._write("desktop.png", quadrant_png(self.width, self.height))
        for schema, key, value in (
                ("org.gnome.desktop.background", "picture-uri", desktop),
                ("org.gnome.desktop.background", "picture-uri-dark", desktop),
                ("org.gnome.desktop.background", "picture-options", "stretched"),
                ("org.gnome.desktop.interface", "enable-animations", "false"),
                ("org.gnome.desktop.notifications", "show-banners", "false"),
                ("org.gnome.desktop.session", "idle-delay", "uint32 0"),
                ("org.gnome.desktop.screensaver", "lock-enabled", "false")):
            self.run(["gsettings", "set", schema, key, value])
        self._start_pipewire()
        self._start_compositor(["gnome-shell", "--headless", "--wayland", "--virtual-monitor",
                                "%dx%d" % (self.width, self.height)], self.env, "gnome-shell.log")
        names = ["WAYLAND_DISPLAY"]
        if self.display:
            auth = [n for n in os.listdir(self.runtime) if n.startswith(".mutter-Xwaylandauth.")]
            if auth:
                self.env["XAUTHORITY"] = os.path.join(self.runtime, auth[0])
                names.append("XAUTHORITY")
            names.append("DISPLAY")
        self._tell_bus(*names)
        for name in ("org.gnome.Mutter.RemoteDesktop", "org.gnome.Shell.Screenshot"):
            self._wait(name, lambda: self.has_name(name), timeout=20, proc=self.compositor)
        self.set_permission(self.permission)
        self._bus_helper("gnome", str(self.width), str(self.height))
        self.input = self.bus_helper
        if self.scale != 1:
            self._ask(self.bus_helper, "scale %g" % self.scale)
        # mutter drops the first key and click of a remote desktop session;
        # the shell starts in its overview, which Escape leaves.
        self.key("shift")
        self.click(self.width - 1, self.height - 1)
        deadline = time.time() + 10
        while True:
            self.key("Escape")
            try:
                self.wait_desktop("gnome-shell", timeout=1)
                return
            except wlsession.TestFailure:
                if time.time() > deadline:
                    raise

    def set_permission(self, granted):
        """Whether programs outside a sandbox may take screenshots without
        the portal asking the person."""
        store = ["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                 "--object-path", "/org/freedesktop/impl/portal/PermissionStore", "--method"]
        if granted:
            self.run(store + ["org.freedesktop.impl.portal.PermissionStore.SetPermission", "screenshot", "true",
                              "screenshot", "", "['yes']"])
        else:
            self.run(store + ["org.freedesktop.impl.portal.PermissionStore.Delete", "screenshot", "screenshot"],
                     check=False)


class KdeSession(BusDesktopSession):
    """scale: the output's; width and height stay its size in pixels."""

    desktop = "KDE"

    def __init__(self, scale=1, **kw):
        super().__init__(**kw)
        self.scale = scale
    tools = ("kwin_wayland", "swaybg", "Xwayland", "dbus-daemon", "dbus-update-activation-environment", "pipewire",
             "gdbus", "kbuildsycoca5")
    files = ("/usr/libexec/xdg-desktop-portal", "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde")

    def _start_desktop(self):
        self._start_session_bus({"KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5", "QT_QPA_PLATFORM": "wayland"})
        # KWin lets a client use a restricted interface when the desktop
        # entry of its executable names it.
        wlinput = self.copy_in(os.path.join(os.environ.get("ZENTHOR_HELPERS", ""), "wlinput"))
        apps = os.path.join(self.home, ".local", "share", "applications")
        os.makedirs(apps)
        entries = (("zenthor-test-input", wlinput, "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"),)
        for name, exe, grant in entries:
            with open(os.path.join(apps, name + ".desktop"), "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\n%s\n"
                        % (name, exe, grant))
        for d in (os.path.join(self.home, ".local"), os.path.join(self.home, ".local", "share"), apps):
            self._own(d)
        for name, _, _ in entries:
            self._own(os.path.join(apps, name + ".desktop"))
        self.run(["kbuildsycoca5"], timeout=30)
        self.pictures = os.path.join(self.home, "Pictures")  # where KDE's portal saves
        os.mkdir(self.pictures)
        self._own(self.pictures)
        self._start_pipewire()
        # KWin's own Qt platform is taken only by an executable of its name.
        kwin = os.path.join(self.tmp, "kwin", "kwin_wayland")
        os.mkdir(os.path.dirname(kwin))
        shutil.copy(shutil.which("kwin_wayland"), kwin)  # without the file capability
        os.chmod(kwin, 0o755)
        env = dict(self.env)
        del env["QT_QPA_PLATFORM"]
        # Its screenshots for any client of this bus: a desktop entry's grant
        # for the interpreter was not always honoured.
        env["KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"] = "1"
        args = [kwin, "--virtual", "--width", str(self.width // self.scale), "--height", str(self.height // self.scale),
                "--scale", str(self.scale)]
        self._start_compositor(args + (["--xwayland"] if self.xwayland else []), env, "kwin.log")
        self._tell_bus(*(["WAYLAND_DISPLAY"] + (["DISPLAY"] if self.display else [])))
        self.start(["swaybg", "-o", "*", "-i", self._write("desktop.png", quadrant_png(self.width, self.height)),
                    "-m", "stretch"], log="swaybg.log")
        self._bus_helper("kde")
        self.input = subprocess.Popen([wlinput, str(self.width), str(self.height)], env=self.env, cwd=self.tmp,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True,
                                      **self._as_user())
        self.procs.append(self.input)
        if self.input.stdout.readline().strip() != b"ready":
            fail("wlinput did not start on KWin")
        self.wait_desktop("swaybg on KWin")


# ---- the program on a desktop, as a person uses it

def corners(s):
    """Points near the output's corners (below a top bar): the program
    covers them full-screen, and leaves most of them to the desktop in a
    window or minimised."""
    m = 20
    return [(m, s.panel + m), (s.width - m, s.panel + m), (m, s.height - m), (s.width - m, s.height - m)]


def desktop_at_corners(s, shot):
    return sum(shot.pixel(x, y) == s.desktop_colour(x, y) for x, y in corners(s))


def desktop_all_over(s, shot):
    """Whether the desktop shows at the corners and around the middle,
    where a window would stand."""
    w, h = s.width, s.height
    middle = [(w // 2 + dx, h // 2 + dy) for dx in (-150, 150) for dy in (-120, 120)]
    return all(shot.pixel(x, y) == s.desktop_colour(x, y) for x, y in corners(s) + middle)


def run_cases(s, exe, cases):
    """Each case on the one session, a failed one ended (its program
    killed) before the next; the test fails with all their failures."""
    failures = []
    for name, case in cases:
        running = len(s.procs)
        try:
            case(s, exe)
        except wlsession.TestFailure as e:
            failures.append("%s: %s" % (name, e))
            for p in s.procs[running:]:
                if p.poll() is None and p not in (getattr(s, "input", None), getattr(s, "bus_helper", None)):
                    s._kill(p)
    if failures:
        fail("\n".join(failures))


def start(s, exe, native, name):
    # Its snapshot is of the desktop, not of a window of the case before on its way out.
    s.wait_desktop("before the program starts")
    env = dict(s.env, SDL_VIDEODRIVER="wayland") if native else s.env
    return s.start([s.copy_in(exe)], env=env, log="zenthor-%s.log" % name)


def watch(s, app, how):
    """A check for wait_for that first fails the case when the program ended."""
    def alive(complaints):
        if app.poll() is not None:
            fail("the program ended (exit code %d) %s:\n%s" % (app.returncode, how, s.output_of(app)[-1500:]))
        return complaints
    return alive


def run_program(s, exe, native):
    """The program's start (with the help dialog over the snapshot of the
    desktop), its keys, clicks, F5, Alt+Enter and Escape; the home holds no
    file of it afterwards."""
    before = s.home_files()
    how = "natively" if native else "through Xwayland"
    app = start(s, exe, native, "native" if native else "x11")
    k = min(s.width // 640, s.height // 480)
    ox, oy = (s.width - 640 * k) // 2, (s.height - 480 * k) // 2

    def at(px, py):
        return ox + px * k + k // 2, oy + py * k + k // 2

    alive = watch(s, app, how)

    s.wait_for(lambda shot: alive([] if s.help_shown(shot) else ["no help dialog"]), "at start " + how, timeout=20)
    # One Return, seen: every key counts.
    s.key("Return")
    s.wait_for(lambda shot: alive(["the help dialog is still up"] if s.help_shown(shot) else []),
               "the first Return after the help dialog appeared " + how, timeout=3)

    # The snapshot is the desktop: its quadrants, shrunk, in place.
    pristine = pristine_probes(s)
    s.wait_for(lambda shot: alive(probe_all(shot, pristine)), "the picture is not the desktop " + how)

    quadrant = set(c for row in QUADRANTS for c in row)

    def worms(shot):
        for py in range(PICTURE[1], PICTURE[1] + PICTURE[3], 3):
            for px in range(PICTURE[0], PICTURE[0] + PICTURE[2], 3):
                if shot.pixel(*at(px, py)) not in quadrant:
                    return []
        return ["no worm trail"]
    s.key("4")
    s.wait_for(worms, "after key 4 " + how, timeout=6)
    s.key("4")
    s.wait_for(lambda shot: probe_all(shot, pristine), "key 4 again " + how)
    s.click(*at(*BUTTONS["Worm"]))
    s.wait_for(worms, "after a click on the Worm button " + how, timeout=6)
    s.click(*at(PICTURE[0] + 50, PICTURE[1] + 50))
    s.wait_for(lambda shot: probe_all(shot, pristine), "a click on the picture did not restore it " + how)

    # Alt+Enter: a window with the desktop around it, and back.
    s.key("alt+Return")
    s.wait_for(lambda shot: alive([] if desktop_at_corners(s, shot) >= 3 else ["no desktop around the window"]),
               "after Alt+Enter " + how)
    s.key("alt+Return")
    s.wait_for(lambda shot: alive(probe_all(shot, pristine) +
                                  (["the desktop shows at a corner"] if desktop_at_corners(s, shot) else [])),
               "full-screen after Alt+Enter again " + how)

    s.key("Escape")
    code = s.wait_exit(app)
    if code != 0:
        fail("exit code %d %s, expected 0:\n%s" % (code, how, s.output_of(app)[-1500:]))
    left = [f for f in s.home_files() if f not in before]
    if left:
        fail("the program left %s in the home %s" % (", ".join(left), how))


def snapshot(s, exe, native):
    """The start alone: the snapshot under the help dialog's Return is the
    desktop, all of it in place (at any output scale)."""
    how = "natively" if native else "through Xwayland"
    app = start(s, exe, native, "snapshot-" + ("native" if native else "x11"))
    s.wait_for(lambda shot: [] if s.help_shown(shot) else ["no help dialog"], "at start " + how, timeout=20)
    s.key("Return")
    s.wait_for(lambda shot: probe_all(shot, pristine_probes(s)), "the picture is not the desktop " + how)
    s.key("Escape")
    if s.wait_exit(app) != 0:
        fail("exit code %d %s, expected 0:\n%s" % (app.returncode, how, s.output_of(app)[-800:]))


def at_scale(session_class, scale, **kw):
    """A case: the snapshot through Xwayland and natively in a session of
    its own at that output scale."""
    def case(_, exe):
        with session_class(scale=scale, **kw) as s:
            run_cases(s, exe, [("Xwayland", lambda s, exe: snapshot(s, exe, False)),
                               ("native", lambda s, exe: snapshot(s, exe, True))])
    return ("at scale %g" % scale, case)


def minimise(s, exe, native):
    """F5 minimises (the desktop shows everywhere), Alt+Tab (an X
    activation through Xwayland) brings the program back full-screen,
    drawing, and Escape still ends it."""
    how = "natively" if native else "through Xwayland"
    app = start(s, exe, native, "minimise-" + ("native" if native else "x11"))

    alive = watch(s, app, how)

    s.wait_for(lambda shot: alive([] if s.help_shown(shot) else ["no help dialog"]), "at start " + how, timeout=20)
    s.key("Return")
    pristine = pristine_probes(s)
    s.wait_for(lambda shot: alive(probe_all(shot, pristine)), "the picture " + how)
    win = None if native else s.wait_window("Zenthor", app)  # while it is visible
    s.key("F5")
    s.wait_for(lambda shot: alive([] if desktop_all_over(s, shot) else ["the program still shows"]),
               "after F5 " + how)
    if native:
        s.key("alt+Tab")
    else:  # as a task bar asks, without the switcher's timing
        s.run(["xdotool", "windowactivate", win], check=False)
    s.wait_for(lambda shot: alive(probe_all(shot, pristine)), "restored after F5 " + how)
    s.key("Escape")
    if s.wait_exit(app) != 0:
        fail("exit code %d %s after F5, expected 0:\n%s" % (app.returncode, how, s.output_of(app)[-1500:]))


def cases():
    """(name, case) of the program's runs on every desktop, as run_cases takes them."""
    runs = []
    for native in (False, True):
        way = "native" if native else "Xwayland"
        runs += [("%s, its use" % way, lambda s, exe, n=native: run_program(s, exe, n)),
                 ("%s, F5" % way, lambda s, exe, n=native: minimise(s, exe, n))]
    return runs


def error_box(s):
    """The id of the program's message box (an X window), or None."""
    out = s.run(["xdotool", "search", "--onlyvisible", "--name", "^Error$"], check=False)
    return out.split()[-1] if out.split() else None


def pristine_probes(s):
    """The snapshot's quadrants in the full-screen picture, outside the part
    that shows the desktop's own bar."""
    k = min(s.width // 640, s.height // 480)
    ox, oy = (s.width - 640 * k) // 2, (s.height - 480 * k) // 2
    bar = s.panel * PICTURE[3] / s.height
    return [(ox + (x - ox) * k + k // 2, oy + (y - oy) * k + k // 2, c, label)
            for x, y, c, label in picture_probes(s, (ox, oy)) if y - oy - PICTURE[1] > bar + 2]
