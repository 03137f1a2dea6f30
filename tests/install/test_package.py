"""make deb builds the Debian package in a copy of the source (the checkout
stays as it was), lintian finds neither error nor warning in it, and it holds
exactly the files of the install rules, under Debian's layout. Where the test
runs as root and no zenthor package is installed, it also installs the
package with apt, starts the installed program as its menu entry says (in an
X session of its own, with a Debian user's PATH), and removes it again.

    test_package.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
import xsession  # noqa: E402

ICON_SIZES = (16, 32, 48, 64, 128, 256)
# Under /usr. The program goes to games/, the man page is compressed, and
# debhelper adds the copyright and the changelog.
CONTENTS = [
    "games/zenthor",
    "share/applications/zenthor.desktop",
    "share/doc/zenthor/changelog.gz",
    "share/doc/zenthor/copyright",
    "share/icons/hicolor/scalable/apps/zenthor.svg",
    "share/man/man6/zenthor.6.gz",
    "share/metainfo/cz.zenthor.zenthor.metainfo.xml",
] + ["share/icons/hicolor/%dx%d/apps/zenthor.png" % (n, n) for n in ICON_SIZES]
# A Debian user's PATH (/etc/profile), which a desktop session's menu starts programs with.
USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
# What dpkg-buildpackage and debhelper leave in a source tree they build in.
BUILD_LEFTOVERS = ["debian/.debhelper", "debian/zenthor", "debian/files", "debian/debhelper-build-stamp",
                   "debian/zenthor.substvars", "obj-x86_64-linux-gnu"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(cmd, timeout=120, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=timeout, **kw)
    return r.returncode, r.stdout


def build_package(source, out):
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS")}
    env["JOBS"] = str(min(4, os.cpu_count() or 1))
    before = sorted(f for f in os.listdir(os.path.dirname(source)) if f.startswith("zenthor_"))
    code, text = run(["make", "--no-print-directory", "-C", source, "deb", "DEBDIR=" + out], timeout=1200, env=env)
    check(code == 0, "make deb failed:\n%s" % text)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    check(len(debs) == 1 and text.strip() == os.path.join(out, debs[0]),
          "make deb printed %r and made %s" % (text, debs))
    left = [f for f in BUILD_LEFTOVERS if os.path.exists(os.path.join(source, f))]
    check(not left, "make deb left in the checkout: %s" % left)
    after = sorted(f for f in os.listdir(os.path.dirname(source)) if f.startswith("zenthor_"))
    check(after == before, "make deb wrote beside the checkout: %s" % after)
    return os.path.join(out, debs[0])


def check_package(deb, number):
    arch = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE, text=True).stdout.strip()
    check(os.path.basename(deb) == "zenthor_%s_%s.deb" % (number, arch), "the package is named %s" % deb)
    code, text = run(["lintian", "--fail-on", "error,warning", deb])
    tags = [l for l in text.splitlines() if re.match(r"[EW]: ", l)]
    check(code == 0 and not tags, "lintian (exit %d):\n%s" % (code, text))
    code, text = run(["dpkg-deb", "--contents", deb])
    check(code == 0, "dpkg-deb --contents: %s" % text)
    files = sorted(l.split()[-1][len("./usr/"):] for l in text.splitlines() if not l.startswith("d"))
    check(files == sorted(CONTENTS),
          "the package holds:\n  %s\nexpected:\n  %s" % ("\n  ".join(files), "\n  ".join(sorted(CONTENTS))))
    check("-rwxr-xr-x root/root" in [l for l in text.splitlines() if l.endswith("./usr/games/zenthor")][0],
          "the program is not root's and executable")
    fields = {}
    for field in ("Version", "Depends", "Section"):
        fields[field] = run(["dpkg-deb", "--field", deb, field])[1].strip()
    check(fields["Version"] == number, "the package's version is %s, not %s" % (fields["Version"], number))
    check(fields["Section"] == "games", "the package's section is %s" % fields["Section"])
    # Found by dpkg-shlibdeps from the program's libraries, not written by hand.
    for library in ("libsdl2-2.0-0", "libfreetype6", "libfontconfig1", "libx11-6", "libc6"):
        check(library in fields["Depends"], "the package does not depend on %s: %s" % (library, fields["Depends"]))


def start_from_menu():
    """Starts the installed program as its menu entry says, in an X session of
    its own; Enter closes the help dialog and Escape ends it with exit code 0."""
    entry = open("/usr/share/applications/zenthor.desktop", encoding="utf-8").read()
    command = re.search(r"^Exec=(.*)$", entry, re.M).group(1)
    try:
        with xsession.XSession() as x:
            app = x.start(["sh", "-c", command], log="menu.log", env=dict(x.env, PATH=USER_PATH))
            win = x.wait_window("Zenthor", app)
            x.focus(win)
            x.key("Return")
            x.quit(app, win)
    except xsession.TestFailure as e:
        raise Failure("the installed program, started as its menu entry says (Exec=%s): %s" % (command, e))
    return command


def try_apt(deb, number):
    """Installs the package with apt, starts it, removes it. Returns what it did."""
    if os.geteuid() != 0:
        return "apt: not tried, the test does not run as root"
    code, status = run(["dpkg-query", "-W", "-f", "${Status}", "zenthor"])
    if code == 0 and "not-installed" not in status and status.strip():
        return "apt: not tried, a zenthor package is installed already (%s)" % status.strip()
    code, plan = run(["apt-get", "install", "-s", "--no-install-recommends", deb])
    new = re.findall(r"^Inst (\S+)", plan, re.M)
    if code != 0 or new != ["zenthor"]:
        return "apt: not tried, installing would also bring %s" % ", ".join(n for n in new if n != "zenthor")
    lock = ["-o", "DPkg::Lock::Timeout=120"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    code, text = run(["apt-get", "install", "-y", "-q", "--no-install-recommends"] + lock + [deb], timeout=600, env=env)
    check(code == 0, "apt-get install %s:\n%s" % (deb, text))
    try:
        listed = run(["dpkg-query", "-L", "zenthor"])[1].split()
        code, out = run(["/usr/games/zenthor", "--version"])
        check(code == 0 and out.split()[:2] == ["Zenthor", number],
              "the installed zenthor --version: %d, %r" % (code, out))
        command = start_from_menu()
    finally:
        code, text = run(["apt-get", "remove", "-y", "-q"] + lock + ["zenthor"], timeout=600, env=env)
    check(code == 0, "apt-get remove zenthor:\n%s" % text)
    left = [f for f in listed if "zenthor" in f and os.path.lexists(f)]
    check(not left, "apt remove left:\n  %s" % "\n  ".join(left))
    code, status = run(["dpkg-query", "-W", "-f", "${Status}", "zenthor"])
    check(code != 0 or "not-installed" in status, "after apt remove, dpkg says: %s" % status)
    return ("apt: installed %s, started it from its menu entry (Exec=%s) and ended it, removed it; nothing left"
            % (os.path.basename(deb), command))


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    try:
        code, out = run([os.path.join(build, "zenthor"), "--version"])
        check(code == 0, "zenthor --version: exit %d" % code)
        number = out.split()[1]
        with tempfile.TemporaryDirectory(prefix="zenthor-deb-") as out:
            deb = build_package(source, out)
            check_package(deb, number)
            note = try_apt(deb, number)
    except Failure as e:
        print("FAIL test_package.py: %s" % e, file=sys.stderr)
        sys.exit(1)
    print(note)
    print("PASS test_package.py")


if __name__ == "__main__":
    main()
