"""The Windows build (zenthor.exe) under Wine, in the private X session of
../system/xsession.py: a Wine prefix of the test build's own, X key repeat off,
and, unless asked otherwise, a 640 x 480 screen mode for full-screen runs
(Xvfb offers none of its own).

    python3 winesession.py PREFIX    creates the prefix, once (a ctest fixture)

The tests find the prefix in ZENTHOR_WINEPREFIX. Wine runs under a Western
locale (code page 1252 unless the program asks for another), so a Czech text
that comes out whole proves the program's own code-page setting.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
import xsession  # noqa: E402
from checks import fail  # noqa: E402

READY = ".zenthor-ready"


def wine_env(prefix, base):
    return dict(base,
                WINEPREFIX=prefix,
                # Quiet, except for the text of every message box.
                WINEDEBUG="-all,trace+msgbox",
                # No .NET or HTML engine to offer, no menu entries in $HOME.
                WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d",
                LC_ALL="C.UTF-8")


def create_prefix(prefix):
    if os.path.exists(os.path.join(prefix, READY)):
        return
    shutil.rmtree(prefix, ignore_errors=True)
    env = wine_env(prefix, os.environ)
    env.pop("DISPLAY", None)
    quiet = dict(env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
    subprocess.run(["wineboot", "--init"], check=True, **quiet)
    # The default Direct3D renderer (OpenGL) lays the primary surface over the
    # whole window, so every GDI-painted part reads black, at a high CPU cost.
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Direct3D", "/v", "renderer", "/d", "gdi", "/f"],
                   check=True, **quiet)
    subprocess.run(["wineserver", "--wait"], **quiet)
    open(os.path.join(prefix, READY), "w").close()


class WineSession(xsession.XSession):
    def __init__(self, mode_640=True, **options):
        super().__init__(**options)
        self.mode_640 = mode_640
        self.prefix = os.environ.get("ZENTHOR_WINEPREFIX")
        if not self.prefix or not os.path.exists(os.path.join(self.prefix, READY)):
            fail("no Wine prefix in ZENTHOR_WINEPREFIX (create one with winesession.py PREFIX)")

    def __enter__(self):
        super().__enter__()
        try:
            for tool in ("wine", "wineserver", "xrandr", "xset"):
                if not shutil.which(tool):
                    fail("the Wine tests need %s on PATH" % tool)
            self.env = wine_env(self.prefix, self.env)
            # A key whose window closes between press and release would repeat.
            self.run(["xset", "r", "off"])
            if self.mode_640:
                self._add_mode_640()
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        if self.env and "WINEPREFIX" in self.env:
            # The server and the desktop process outlive the program: end them
            # with the session, so the next test starts on its own display.
            subprocess.run(["wineserver", "--kill"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=15)
        super().close()

    def _add_mode_640(self):
        outputs = [line.split()[0] for line in self.run(["xrandr"]).splitlines() if " connected" in line]
        if not outputs:
            fail("xrandr shows no output")
        self.run(["xrandr", "--newmode", "zenthor640", "25.175",
                  "640", "656", "752", "800", "480", "490", "492", "525", "-hsync", "-vsync"])
        self.run(["xrandr", "--addmode", outputs[0], "zenthor640"])

    def start_exe(self, exe, trace_windows=False):
        """trace_windows: also log every window text the program sets (for window_texts)."""
        env = dict(self.env, WINEDEBUG=self.env["WINEDEBUG"] + ",trace+win") if trace_windows else None
        return self.start(["wine", exe], log="zenthor.log", env=env)

    def wait_gone(self, name, app, timeout=10):
        deadline = time.time() + timeout
        while self.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], check=False).split():
            if app.poll() is not None or time.time() > deadline:
                fail("the window %r did not close" % name)
            time.sleep(0.1)

    def screen_size(self):
        shot = self.screenshot()
        return shot.width, shot.height

    def message_texts(self, app):
        """The texts of the message boxes the program has shown so far, in order."""
        return self._traced(app, ":trace:msgbox:MSGBOX_OnInit ")

    def window_texts(self, app):
        """The texts the program has given its windows (each cut to Wine's first 100 or so characters)."""
        return self._traced(app, ":trace:win:set_window_text ")

    def _traced(self, app, tag):
        texts = []
        for line in self.output_of(app).splitlines():
            _, sep, quoted = line.partition(tag + 'L"')
            if sep:
                texts.append(unescape(quoted[:quoted.rfind('"')]))
        return texts


def unescape(text):
    """Undoes Wine's debug quoting of a UTF-16 string."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
        elif text[i + 1] in "nrt\"\\":
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(chr(int(text[i + 1:i + 5], 16)))
            i += 5
    return "".join(out)


def main(check, **options):
    xsession.main(check, session_class=WineSession, **options)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: %s PREFIX" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    create_prefix(os.path.abspath(sys.argv[1]))
