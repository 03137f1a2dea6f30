#!/usr/bin/env python3
"""Proves that every program and runtime in tests/tools.txt comes with a
Debian package that `tools/install-deps.sh test` installs, or with one of
their dependencies, so that a fresh Debian passes `make test`.

Each tool is looked up on the system's own PATH (what a fresh machine has,
not /usr/local or a user's shims), `dpkg -S` names the package of the file
(and of every link on the way to it), and that package must lie in
`apt-cache depends --recurse` of the list. Quiet when all is well; otherwise
one line a tool, naming the package to add, and exit code 1.

    tools/check-tools.py [--print]     --print: the table of tools and packages
"""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


def read_tools(path=os.path.join(ROOT, "tests", "tools.txt")):
    """[(name, package, command or None)] in file order."""
    tools = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            head, _, command = line.partition(" -- ")
            fields = head.split()
            if len(fields) != 2:
                sys.exit("%s:%d: expected NAME PACKAGE [-- COMMAND]" % (path, number))
            tools.append((fields[0], fields[1], command.strip() or None))
    return tools


def listed_packages():
    out = subprocess.run([os.path.join(HERE, "install-deps.sh"), "--list", "test"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    return out.split()


def closure(packages):
    """The packages and everything they depend on (Depends and Pre-Depends)."""
    out = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
         "--no-breaks", "--no-replaces", "--no-enhances"] + packages,
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    names = set(packages)
    for line in out.splitlines():
        word = line.split(":", 1)[1] if line.startswith(" ") and ":" in line else line
        word = word.strip().strip("<>")
        if word:
            names.add(word.split(":")[0])
    return names


def essential():
    """Packages every Debian system has."""
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Essential} ${Priority}\n"],
                         stdout=subprocess.PIPE, text=True).stdout
    return {f[0] for f in (l.split() for l in out.splitlines()) if len(f) == 3 and (f[1] == "yes" or f[2] == "required")}


def locate(name, command):
    """The tool's path, or None."""
    if command is None:
        return shutil.which(name, path=SYSTEM_PATH)
    env = dict(os.environ, PATH=SYSTEM_PATH)
    r = subprocess.run(["sh", "-c", command], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    path = r.stdout.strip()
    return path if r.returncode == 0 and os.path.isabs(path) and os.path.exists(path) else None


def chain(path):
    """The path, each link on the way to the file, and the file; each also
    under /usr and without it, since merged-/usr systems know both."""
    seen, todo = [], [path]
    while todo:
        p = todo.pop()
        if p in seen or len(seen) > 20:
            continue
        seen.append(p)
        if os.path.islink(p):
            todo.append(os.path.normpath(os.path.join(os.path.dirname(p), os.readlink(p))))
    real = os.path.realpath(path)
    if real not in seen:
        seen.append(real)
    both = []
    for p in seen:
        both.append(p)
        for a, b in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/"), ("/usr/lib/", "/lib/")):
            if p.startswith(a):
                both.append(b + p[len(a):])
            elif p.startswith(b):
                both.append(a + p[len(b):])
    return both


def owners(paths):
    """{path: package} for the paths that dpkg knows."""
    out = subprocess.run(["dpkg", "-S"] + paths, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    found = {}
    for line in out.splitlines():
        packages, _, path = line.partition(": ")
        if path in paths and "diversion" not in packages:
            found[path] = packages.split(",")[0].strip().split(":")[0]
    return found


def main():
    if not (shutil.which("dpkg") and shutil.which("apt-cache")):
        print("check-tools: not a Debian system (no dpkg); the tools were not checked")
        return 0
    tools = read_tools()
    listed = listed_packages()
    have = closure(listed) | essential()
    located = {name: locate(name, command) for name, _, command in tools}
    chains = {name: chain(path) for name, path in located.items() if path}
    owner = owners(sorted({p for c in chains.values() for p in c}))

    problems, table = [], []
    for name, package, _ in tools:
        path = located[name]
        if path is None:
            elsewhere = shutil.which(name)
            problems.append("%s: not installed%s; tools/install-deps.sh test must install %s"
                            % (name, " (only %s, which no package ships)" % elsewhere if elsewhere else "", package))
            continue
        shipped = [owner[p] for p in chains[name] if p in owner]
        if not shipped:
            problems.append("%s: %s comes with no Debian package; tools/install-deps.sh test must install %s"
                            % (name, path, package))
            continue
        outside = sorted({s for s in shipped if s not in have})
        if outside:
            problems.append("%s: %s comes with %s, which tools/install-deps.sh test does not bring: add %s"
                            % (name, path, ", ".join(outside), package))
        table.append((name, path, ", ".join(dict.fromkeys(shipped))))
    if package_not_listed := sorted({p for _, p, _ in tools} - have):
        problems.append("tests/tools.txt names packages that tools/install-deps.sh test does not bring: %s"
                        % " ".join(package_not_listed))

    if "--print" in sys.argv:
        for name, path, shipped in table:
            print("%-28s %-58s %s" % (name, path, shipped))
    for p in problems:
        print("check-tools: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
