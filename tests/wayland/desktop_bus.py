"""The tests' hand on GNOME's and KDE's own D-Bus services, run inside the
session (as its user, on its bus), driven by lines on stdin like wlinput:

    desktop_bus.py gnome WIDTH HEIGHT   keys and clicks through mutter's
                                        remote desktop, screenshots by the shell
    desktop_bus.py kde                  screenshots by KWin

    key NAME[+NAME...]    xdotool's names: "Return", "4", "alt+Return"
    click X Y [BUTTON]    at output pixel (X, Y); BUTTON 1 (left) or 3 (right)
    shot PATH             the compositor's picture of its output, as a PPM
    scale FACTOR          GNOME: every monitor at that scale

Each line is answered with "ok" or "error: ...". A remote desktop session
lives as long as the connection that made it, hence a process of its own.
It uses GLib's introspection (python3-gi), not the tests' interpreter.
"""

import os
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BTN_LEFT, BTN_RIGHT = 0x110, 0x111
ALIASES = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L", "super": "Super_L"}
# The few keysyms the tests press beyond letters and digits.
KEYSYMS = {"Return": 0xff0d, "Escape": 0xff1b, "F5": 0xffc2, "Alt_L": 0xffe9, "Control_L": 0xffe3,
           "Shift_L": 0xffe1, "Super_L": 0xffeb, "space": 0x20, "Tab": 0xff09}

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(name, path, interface, method, args=None, reply=None, fds=None, timeout=30000):
    if fds is None:
        return bus.call_sync(name, path, interface, method, args, reply and GLib.VariantType(reply),
                             Gio.DBusCallFlags.NONE, timeout, None)
    return bus.call_with_unix_fd_list_sync(name, path, interface, method, args, reply and GLib.VariantType(reply),
                                           Gio.DBusCallFlags.NONE, timeout, fds, None)[0]


def keysym(name):
    name = ALIASES.get(name, name)
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and 0x20 <= ord(name) < 0x7f:
        return ord(name)
    raise ValueError("no key gives " + name)


class Gnome:
    RD, SC = "org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"

    def __init__(self, width, height):
        self.width, self.height = width, height
        # org.gnome.Shell.Screenshot answers a few bus names only; this is one.
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
             GLib.Variant("(su)", ("org.gnome.Screenshot", 4)))
        self.session = call(self.RD, "/org/gnome/Mutter/RemoteDesktop", self.RD, "CreateSession",
                            None, "(o)")[0]
        session_id = bus.call_sync(self.RD, self.session, "org.freedesktop.DBus.Properties", "Get",
                                   GLib.Variant("(ss)", (self.RD + ".Session", "SessionId")), None,
                                   Gio.DBusCallFlags.NONE, 5000, None)[0]
        cast = call(self.SC, "/org/gnome/Mutter/ScreenCast", self.SC, "CreateSession",
                    GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                    "(o)")[0]
        # A stream of the monitor, for pointer positions in its pixels.
        self.stream = call(self.SC, cast, self.SC + ".Session", "RecordMonitor",
                           GLib.Variant("(sa{sv})", ("", {})), "(o)")[0]
        call(self.RD, self.session, self.RD + ".Session", "Start")
        self._wait_stream()

    def _wait_stream(self):
        # Absolute motion is refused until the stream has its PipeWire node.
        deadline = time.time() + 5
        while True:
            try:
                self._rd("NotifyPointerMotionAbsolute", "(sdd)", (self.stream, 1.0, 1.0))
                return
            except GLib.Error:
                if time.time() > deadline:
                    raise
                ctx = GLib.MainContext.default()
                while ctx.pending():
                    ctx.iteration(False)
                time.sleep(0.05)

    def _rd(self, method, signature, values):
        call(self.RD, self.session, self.RD + ".Session", method, GLib.Variant(signature, values))

    def key(self, syms):
        for s in syms:
            self._rd("NotifyKeyboardKeysym", "(ub)", (s, True))
            time.sleep(0.02)
        if len(syms) > 1:
            time.sleep(0.3)  # as a hand holds a combination: the shell's switcher looks once it is up
        for s in reversed(syms):
            self._rd("NotifyKeyboardKeysym", "(ub)", (s, False))
            time.sleep(0.02)

    def click(self, x, y, button):
        code = BTN_RIGHT if button == 3 else BTN_LEFT
        self._rd("NotifyPointerMotionAbsolute", "(sdd)", (self.stream, float(x), float(y)))
        time.sleep(0.03)
        self._rd("NotifyPointerButton", "(ib)", (code, True))
        time.sleep(0.03)
        self._rd("NotifyPointerButton", "(ib)", (code, False))

    def scale(self, factor):
        """Every monitor at that scale, in its current mode, for this session."""
        dc = "org.gnome.Mutter.DisplayConfig"
        serial, monitors, _, _ = call(dc, "/org/gnome/Mutter/DisplayConfig", dc, "GetCurrentState", None,
                                      "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
        logical, x = [], 0
        for (connector, _, _, _), modes, _ in monitors:
            mode = next(m for m in modes if m[6].get("is-current"))
            if factor not in mode[5]:
                raise RuntimeError("mutter offers the scales %s for %dx%d, not %g" % (mode[5], mode[1], mode[2],
                                                                                      factor))
            logical.append((x, 0, factor, 0, x == 0, [(connector, mode[0], {})]))
            x += int(mode[1] / factor)
        call(dc, "/org/gnome/Mutter/DisplayConfig", dc, "ApplyMonitorsConfig",
             GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, logical, {})))

    def shot(self, path):
        png = path + ".png"
        ok, _ = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                     "Screenshot", GLib.Variant("(bbs)", (False, False, png)), "(bs)")
        if not ok:
            raise RuntimeError("the shell took no screenshot")
        subprocess.run(["convert", png, "ppm:" + path], check=True)
        os.unlink(png)


class Kde:
    SS = "org.kde.KWin.ScreenShot2"

    def shot(self, path):
        r, w = os.pipe()
        fds = Gio.UnixFDList.new_from_array([w])  # takes w, closed with the list
        # KWin may answer only once the pixels are written: read them meanwhile.
        data = []
        reader = threading.Thread(target=lambda: data.append(os.fdopen(r, "rb").read()))
        reader.start()
        res = call("org.kde.KWin", "/org/kde/KWin/ScreenShot2", self.SS, "CaptureWorkspace",
                   GLib.Variant("(a{sv}h)", ({"include-cursor": GLib.Variant("b", False),
                                              "native-resolution": GLib.Variant("b", True)}, 0)),
                   "(a{sv})", fds)[0]
        del fds  # our end of the pipe, so that the reader sees its end
        reader.join(10)
        if not data:
            raise RuntimeError("KWin's picture did not come")
        data = data[0]
        width, height, stride, fmt = res["width"], res["height"], res["stride"], res["format"]
        # QImage formats 4/5 (RGB32, ARGB32) and 6 (premultiplied): BGRA bytes.
        if fmt not in (4, 5, 6):
            raise RuntimeError("KWin's picture has the unknown format %d" % fmt)
        out = bytearray()
        for y in range(height):
            row = data[y * stride:y * stride + width * 4]
            px = bytearray(width * 3)
            px[0::3], px[1::3], px[2::3] = row[2::4], row[1::4], row[0::4]
            out += px
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(out))


def main():
    desktop = sys.argv[1]
    impl = Gnome(int(sys.argv[2]), int(sys.argv[3])) if desktop == "gnome" else Kde()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if words[0] == "key":
                impl.key([keysym(k) for k in words[1].split("+")])
            elif words[0] == "click":
                impl.click(int(words[1]), int(words[2]), int(words[3]) if len(words) > 3 else 1)
            elif words[0] == "shot":
                impl.shot(words[1])
            elif words[0] == "scale":
                impl.scale(float(words[1]))
            else:
                raise ValueError("unknown command " + words[0])
            print("ok", flush=True)
        except Exception as e:  # the test reads why
            print("error: %s" % str(e).replace("\n", " "), flush=True)


if __name__ == "__main__":
    main()
