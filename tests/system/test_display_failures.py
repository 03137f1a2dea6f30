"""Displays the program cannot use end it at start with one line on stderr
naming what is missing and a non-zero exit: an X depth whose windows SDL can
give no direct-colour surface (8, and 30 where Xvfb takes it), and a
fontconfig that finds no font face at all, and too few file descriptors
(`ulimit -n 5`), where Xlib and fontconfig fail on something else."""

import os
import resource
import subprocess

import xsession
from checks import fail
from xsession import XSession


def expect_failure(x, exe, what, words, env=None, descriptors=None):
    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))

    try:
        r = subprocess.run([exe], env=dict(x.env, **(env or {})), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=15,
                           preexec_fn=limit if descriptors else None)
    except subprocess.TimeoutExpired:
        fail("%s: the program kept running" % what)
    lines = r.stderr.decode(errors="replace").splitlines()
    if r.returncode == 0 or len(lines) != 1 or not all(w in lines[0].lower() for w in words):
        fail("%s: expected a non-zero exit and one line naming %s, got %d and %r"
             % (what, " and ".join(words), r.returncode, lines))


def check(x, exe):
    expect_failure(x, exe, "X depth 8", ["depth 8"])

    try:
        deep = XSession(depth=30, picture=False, window_manager=False).__enter__()
    except xsession.TestFailure:
        deep = None  # this Xvfb takes no depth of 30
    if deep:
        try:
            expect_failure(deep, exe, "X depth 30", ["depth 30"])
        finally:
            deep.close()

    with XSession(picture=False) as ok:
        conf = os.path.join(ok.tmp, "fonts.conf")
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n'
                    % os.path.join(ok.tmp, "fc-cache"))
        expect_failure(ok, exe, "no font face", ["font"], env={"FONTCONFIG_FILE": conf})
        for n in (5, 7):
            expect_failure(ok, exe, "ulimit -n %d" % n, ["file descriptors", "ulimit -n"], descriptors=n)


if __name__ == "__main__":
    xsession.main(check, depth=8, picture=False, window_manager=False)
