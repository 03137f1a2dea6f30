"""A used checkout packs into the native source tarball exactly the files git
tracks: no build tree (make's, the sanitizers', the fuzzer's, Windows', any
build-NAME, debhelper's obj-*), nothing debhelper leaves in debian/, no
package made before; and git ignores every one of those.

    test_source_tree.py SOURCE_DIR
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

# What builds and dpkg-buildpackage leave in a checkout.
LEFTOVERS = ["build/CMakeCache.txt", "build-asan/a.o", "build-tsan/x/y", "build-fuzz/fuzz-corpus-res/0",
             "build-win/zenthor.exe", "build-release/CMakeCache.txt", "obj-x86_64-linux-gnu/CMakeCache.txt",
             "debian/.debhelper/generated/zenthor/installed-by-dh_install", "debian/zenthor/usr/games/zenthor",
             "debian/tmp/usr/games/zenthor", "debian/files", "debian/zenthor.substvars",
             "debian/zenthor.debhelper.log", "debian/debhelper-build-stamp", "zenthor_1.0.0.1_amd64.deb",
             "zenthor_1.0.0.1_amd64.buildinfo", "zenthor_1.0.0.1_amd64.changes"]


def main():
    source = os.path.abspath(sys.argv[1])
    failures = []
    tracked = subprocess.run(["git", "-C", source, "ls-files", "-z"], check=True, stdout=subprocess.PIPE,
                             timeout=60).stdout.decode().split("\0")
    tracked = sorted(f for f in tracked if f)
    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, "zenthor")
        for f in tracked:
            os.makedirs(os.path.dirname(os.path.join(tree, f)), exist_ok=True)
            shutil.copy2(os.path.join(source, f), os.path.join(tree, f), follow_symlinks=False)
        for f in LEFTOVERS:
            os.makedirs(os.path.dirname(os.path.join(tree, f)), exist_ok=True)
            open(os.path.join(tree, f), "w").close()
        r = subprocess.run(["dpkg-source", "-b", "zenthor"], cwd=tmp, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=300)
        if r.returncode != 0:
            failures.append("dpkg-source -b failed:\n" + r.stdout.decode(errors="replace"))
        else:
            tarball = glob.glob(os.path.join(tmp, "zenthor_*.tar.*"))[0]
            listed = subprocess.run(["tar", "tf", tarball], check=True, stdout=subprocess.PIPE,
                                    timeout=60).stdout.decode().splitlines()
            packed = sorted(n[len("zenthor/"):] for n in listed if not n.endswith("/"))
            extra = sorted(set(packed) - set(tracked))
            # dpkg leaves git's own files out, as it should.
            missing = sorted(set(tracked) - set(packed) - {".gitignore"})
            if extra:
                failures.append("the source tarball packs what git does not track: %s" % ", ".join(extra))
            if missing:
                failures.append("the source tarball lacks tracked files: %s" % ", ".join(missing))
    for f in LEFTOVERS:
        if subprocess.run(["git", "-C", source, "check-ignore", "-q", "--no-index", f], timeout=60).returncode:
            failures.append("git does not ignore %s" % f)
    for f in failures:
        print("FAIL test_source_tree.py: " + f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("PASS test_source_tree.py")


if __name__ == "__main__":
    main()
