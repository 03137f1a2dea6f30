"""Native windows on a compositor that draws no window frames (weston,
nested in sway) with libdecor but without its plugin: the program runs
undecorated. The message of the failed snapshot (weston serves none) is a
window of its own; once Enter has closed it the program goes on (Alt+Enter
twice, the help dialog) until Escape ends it with exit code 0."""

import os
import time

import wlsession
from wlsession import fail


def check(s, exe):
    weston = s.start(["weston", "--backend=wayland-backend.so", "--socket=wayland-weston", "--width=800",
                      "--height=600"], log="weston.log")
    s._wait("weston", lambda: os.path.exists(os.path.join(s.runtime, "wayland-weston")), proc=weston)
    s.wl_key("shift")  # the virtual keyboard is there before the program
    empty = os.path.join(s.tmp, "no-plugins")
    os.mkdir(empty)
    env = dict(s.env, WAYLAND_DISPLAY="wayland-weston", LIBDECOR_PLUGIN_DIR=empty)
    env.pop("DISPLAY", None)
    app = s.start([s.copy_in(exe)], env=env, log="zenthor.log")

    def alive(after):
        if app.poll() is not None:
            fail("the program ended %s (exit code %d):\n%s" % (after, app.returncode, s.output_of(app)))

    deadline = time.time() + 10
    while "no snapshot" not in s.output_of(app):
        alive("before its message")
        if time.time() > deadline:
            fail("no message of the failed snapshot:\n%s" % s.output_of(app))
        time.sleep(0.05)
    time.sleep(1)  # the message box is mapped and has the keyboard
    s.wl_key("Return")
    time.sleep(1)
    alive("after its message closed")
    for _ in range(2):
        s.wl_key("alt+Return")
        time.sleep(1)
        alive("after Alt+Enter")
    for _ in range(3):  # the help dialog first, then the program
        s.wl_key("Escape")
        time.sleep(0.5)
        if app.poll() is not None:
            break
    code = s.wait_exit(app)
    if code != 0:
        fail("exit code %d, expected 0:\n%s" % (code, s.output_of(app)))


if __name__ == "__main__":
    wlsession.main(check, portal=False, xwayland=False)
