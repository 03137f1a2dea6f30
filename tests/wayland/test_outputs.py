"""Native full-screen with two outputs, the second (at -1024, 100) focused:
the program appears full-screen on the focused output, the one sway puts a
new window on, and has the keyboard there (Enter closes the help dialog,
Escape ends the program)."""

import time

import wlsession
from wlsession import fail


def output_of(s, title):
    """The name of the output whose tree holds the window of that title."""
    for output in s.find_node(lambda n: n.get("type") == "root")["nodes"]:
        found = []

        def walk(node):
            if node.get("name") == title and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(output)
        if found:
            return output["name"], found[0]
    return None, None


def check(s, exe):
    s.swaymsg("focus", "output", "HEADLESS-2")
    s.wl_key("shift")  # the virtual keyboard is there before the program
    app = s.start([s.copy_in(exe)])
    deadline = time.time() + 15
    while True:
        output, node = output_of(s, "Zenthor")
        if node and node.get("fullscreen_mode"):
            break
        if app.poll() is not None:
            fail("the program ended (exit code %d):\n%s" % (app.returncode, s.output_of(app)))
        if time.time() > deadline:
            fail("no full-screen window named Zenthor appeared (it is on %s)" % output)
        time.sleep(0.1)
    time.sleep(0.5)  # sway's move of a window to another output comes a moment later
    output, node = output_of(s, "Zenthor")
    if output != "HEADLESS-2":
        fail("the program is full-screen on %s, not on the focused output HEADLESS-2" % output)
    ox, oy = (1024 - 640) // 2, (768 - 480) // 2

    def help_shown(shot):
        return all(shot.pixel(ox + x, oy + 35)[2] >= 100 and shot.pixel(ox + x, oy + 35)[0] <= 60 for x in (36, 150))
    s.wait_for(lambda _: [] if help_shown(s.screenshot("HEADLESS-2")) else ["no help dialog"], "at start",
               timeout=10)
    s.wl_key("Return")
    s.wait_for(lambda _: [] if not help_shown(s.screenshot("HEADLESS-2")) else ["the help dialog stays"],
               "Enter did not reach the program")
    s.wl_key("Escape")
    code = s.wait_exit(app, timeout=5)
    if code != 0:
        fail("exit code %d, expected 0:\n%s" % (code, s.output_of(app)))


if __name__ == "__main__":
    wlsession.main(check, width=1280, height=1024, xwayland=False, second=(1024, 768, -1024, 100))
