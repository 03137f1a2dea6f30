"""`make run` on a built tree prints nothing of its own: the program starts,
and what it and make print on the way is empty."""

import os
import subprocess

import xsession

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def check(x, exe):
    env = {k: v for k, v in x.env.items() if k not in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS")}
    out = open(os.path.join(x.tmp, "make-run.log"), "wb")
    run = subprocess.Popen(["make", "-C", SOURCE, "--no-print-directory", "run", "BUILD=" + os.path.dirname(exe)],
                           env=env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                           start_new_session=True)
    run.log_path = out.name
    x.procs.append(run)
    win = x.wait_window("Zenthor", run)
    x.focus(win)
    x.key("Return")
    x.quit(run, win)
    printed = x.output_of(run)
    if printed:
        xsession.fail("make run printed:\n%s" % printed)


if __name__ == "__main__":
    xsession.main(check)
