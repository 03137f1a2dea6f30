"""make install into a temporary DESTDIR puts every file in its place, each
valid under its validator, and make uninstall takes them away again.

    test_install.py SOURCE_DIR BUILD_DIR
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

FILES = {  # under PREFIX: mode
    "bin/zenthor": 0o755,
    "share/applications/zenthor.desktop": 0o644,
    "share/metainfo/cz.zenthor.zenthor.metainfo.xml": 0o644,
    "share/icons/hicolor/16x16/apps/zenthor.png": 0o644,
    "share/icons/hicolor/32x32/apps/zenthor.png": 0o644,
    "share/icons/hicolor/48x48/apps/zenthor.png": 0o644,
    "share/man/man6/zenthor.6": 0o644,
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def make(source, build, *args):
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS")}
    r = subprocess.run(["make", "--no-print-directory", "-C", source, "BUILD=" + build] + list(args), env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    check(r.returncode == 0, "make %s failed:\n%s" % (" ".join(args), r.stdout))
    return r.stdout


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


def png_rgba(path):
    """(width, height, [(r, g, b, a)]) of an 8-bit RGBA PNG without interlace."""
    blob = open(path, "rb").read()
    check(blob[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        data = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data)
        elif kind == b"IDAT":
            idat += data
        pos += 12 + length
    w, h, depth, colour, _, _, interlace = header
    check((depth, colour, interlace) == (8, 6, 0), "%s: not 8-bit RGBA" % path)
    raw, stride, prev, pixels = zlib.decompress(idat), w * 4, bytearray(w * 4), []
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels += [tuple(line[i:i + 4]) for i in range(0, stride, 4)]
        prev = line
    return w, h, pixels


def ico_images(path):
    """{size: [(r, g, b, a)]} of an .ico of palette images with AND masks."""
    blob = open(path, "rb").read()
    count = struct.unpack("<HHH", blob[:6])[2]
    images = {}
    for k in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack("<BBBBHHII", blob[6 + 16 * k:22 + 16 * k])
        dib = blob[offset:offset + size]
        header = struct.unpack("<IiiHHIIiiII", dib[:40])
        colours = header[9] or (1 << bits)
        palette = [tuple(dib[40 + 4 * i:43 + 4 * i][::-1]) for i in range(colours)]
        xor_stride = ((w * bits + 31) // 32) * 4
        and_stride = ((w + 31) // 32) * 4
        xor_at = 40 + 4 * colours
        and_at = xor_at + xor_stride * h
        pixels = []
        for y in range(h):
            row = h - 1 - y  # bottom-up
            for x in range(w):
                byte = dib[xor_at + row * xor_stride + x * bits // 8]
                index = (byte >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1)
                masked = (dib[and_at + row * and_stride + x // 8] >> (7 - x % 8)) & 1
                pixels.append((0, 0, 0, 0) if masked else palette[index] + (255,))
        images[w] = pixels
    return images


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    return r.returncode, r.stdout


def check_tree(source, build, destdir, prefix):
    root = destdir + prefix
    installed = files_under(destdir)
    expected = sorted(os.path.relpath(os.path.join(root, f), destdir) for f in FILES)
    check(installed == expected, "installed files:\n  %s\nexpected:\n  %s" % ("\n  ".join(installed), "\n  ".join(expected)))
    for name, mode in FILES.items():
        got = os.stat(os.path.join(root, name)).st_mode & 0o777
        check(got == mode, "%s has mode %o, expected %o" % (name, got, mode))
    check(open(os.path.join(root, "bin/zenthor"), "rb").read() == open(os.path.join(build, "zenthor"), "rb").read(),
          "the installed executable is not the one built")

    code, version = run([os.path.join(root, "bin/zenthor"), "--version"])
    check(code == 0, "zenthor --version: exit %d" % code)
    number = version.split()[1]

    desktop = os.path.join(root, "share/applications/zenthor.desktop")
    code, out = run(["desktop-file-validate", desktop])
    check(code == 0 and not out.strip(), "desktop-file-validate: %s" % out)
    entry = dict(l.split("=", 1) for l in open(desktop, encoding="utf-8").read().splitlines() if "=" in l)
    for key in ("Name", "Name[cs]", "Comment", "Comment[cs]"):
        check(entry.get(key), "the desktop entry has no %s" % key)
    check(entry.get("Exec") == "zenthor" and entry.get("Icon") == "zenthor", "Exec or Icon is not zenthor")
    check(entry["Comment[cs]"] != entry["Comment"], "the Czech comment is the English one")

    metainfo = os.path.join(root, "share/metainfo/cz.zenthor.zenthor.metainfo.xml")
    code, out = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
    check(code == 0, "appstreamcli validate: %s" % out)
    text = open(metainfo, encoding="utf-8").read()
    check('<release version="%s"' % number in text, "the metainfo's release is not version %s" % number)
    check("<launchable type=\"desktop-id\">zenthor.desktop</launchable>" in text, "the metainfo launches no zenthor.desktop")

    # The icons: at 48 and 16 the resource icon's own images, at 32 its scaled face.
    art = ico_images(os.path.join(source, "res", "zenthor.ico"))
    for size in (16, 32, 48):
        w, h, pixels = png_rgba(os.path.join(root, "share/icons/hicolor/%dx%d/apps/zenthor.png" % (size, size)))
        check((w, h) == (size, size), "the %d px icon is %dx%d" % (size, w, h))
        if size in art:
            check(pixels == art[size], "the %d px icon is not the resource icon's image" % size)
        else:
            centre, corner = pixels[size // 2 * size + size // 8], pixels[0]
            check(corner[3] == 0 and centre[3] == 255 and centre[1] > centre[0], "the %d px icon is no green face" % size)

    man = os.path.join(root, "share/man/man6/zenthor.6")
    code, out = run(["groff", "-man", "-ww", "-z", "-Tutf8", man])
    check(code == 0 and not out.strip(), "groff finds fault with the man page: %s" % out)
    page = open(man, encoding="utf-8").read()
    check(page.startswith('.TH ZENTHOR 6 ') and '"Zenthor %s"' % number in page.splitlines()[0],
          "the man page's title line does not name section 6 and version %s" % number)
    for word in (".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH KEYS AND MOUSE", ".SH EXIT STATUS",
                 "\\-\\-help", "\\-\\-version", "X11 display", "F1", "F5", "Alt+Enter", "Alt+X", "Escape", "right click",
                 "left click", "Stress", "Blur", "Water", "Worm", "Split", "BlueDeath"):
        check(word in page, "the man page does not mention %s" % word)


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    try:
        for prefix in ("/usr", None):  # a packager's prefix, and the default one
            with tempfile.TemporaryDirectory(prefix="zenthor-install-") as destdir:
                args = ["DESTDIR=" + destdir] + (["PREFIX=" + prefix] if prefix else [])
                out = make(source, build, "install", *args)
                check(out == "", "make install on a built tree printed:\n%s" % out)
                check_tree(source, build, destdir, prefix or "/usr/local")
                make(source, build, "uninstall", *args)
                left = files_under(destdir)
                check(not left, "make uninstall left:\n  %s" % "\n  ".join(left))
    except Failure as e:
        print("FAIL test_install.py: %s" % e, file=sys.stderr)
        sys.exit(1)
    print("PASS test_install.py")


if __name__ == "__main__":
    main()
