"""make install and cmake --install, each into a temporary DESTDIR, put the
same files in their places, each valid under its validator, every version
printed is the version block's (and so is the latest release of CHANGELOG.md
and debian/changelog), and make uninstall takes them away again,
with the folders it made.

    test_install.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

ICON_SIZES = (16, 32, 48, 64, 128, 256)
FILES = {  # under PREFIX: mode
    "bin/zenthor": 0o755,
    "share/applications/zenthor.desktop": 0o644,
    "share/metainfo/cz.zenthor.zenthor.metainfo.xml": 0o644,
    "share/icons/hicolor/scalable/apps/zenthor.svg": 0o644,
    "share/man/man6/zenthor.6": 0o644,
}
FILES.update({"share/icons/hicolor/%dx%d/apps/zenthor.png" % (n, n): 0o644 for n in ICON_SIZES})
# What a prefix has before anything is installed; make uninstall leaves them.
PREFIX_FOLDERS = ["bin", "share", "share/man"]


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


def cmake_install(build, destdir, prefix):
    env = dict(os.environ, DESTDIR=destdir)
    r = subprocess.run(["cmake", "--install", build, "--prefix", prefix], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, timeout=600)
    check(r.returncode == 0, "cmake --install failed:\n%s" % r.stdout)


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


def folders_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, fs, _ in os.walk(root) for f in fs)


def elf_sections(path):
    """The section names of a 64-bit little-endian ELF file."""
    blob = open(path, "rb").read()
    check(blob[:6] == b"\x7fELF\x02\x01", "%s is not a 64-bit little-endian ELF file" % path)
    shoff, = struct.unpack_from("<Q", blob, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", blob, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", blob, shoff + i * shentsize) for i in range(shnum)]
    strings = headers[shstrndx][4]
    return {blob[strings + h[0]:blob.index(b"\0", strings + h[0])].decode() for h in headers}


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


def versions(source, build):
    """The version block's version, after checking that everything that
    prints a version of its own agrees with it."""
    code, out = run([os.path.join(build, "zenthor"), "--version"])
    check(code == 0 and re.match(r"Zenthor \d+\.\d+\.\d+\.\d+\n", out), "zenthor --version: exit %d, %r" % (code, out))
    number = out.split()[1]
    header = open(os.path.join(source, "res", "version.h"), encoding="utf-8").read()
    block = re.search(r"^#define ZENTHOR_VERSION (\d+), (\d+), (\d+), (\d+)$", header, re.M)
    check(block and ".".join(block.groups()) == number, "--version says %s, res/version.h %s" % (number, block))
    check("MIT licence" in out, "--version names no licence: %r" % out)
    code, out = run([os.path.join(build, "record", "zenthor-record"), "--version"])
    check(code == 0 and out == "zenthor-record %s\n" % number, "zenthor-record --version: exit %d, %r" % (code, out))
    changelog = open(os.path.join(source, "debian", "changelog"), encoding="utf-8").readline()
    check(changelog.startswith("zenthor (%s) " % number),
          "debian/changelog begins %r, not version %s" % (changelog, number))
    releases = re.findall(r"^## \[(\d[^\]]*)\]", open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8").read(), re.M)
    check(releases[:1] == [number], "CHANGELOG.md's latest release is %s, not %s" % (releases[:1], number))
    return number


def check_svg(svg, png256):
    """The scalable icon is a square SVG that draws the 256 px icon's face."""
    root = ET.parse(svg).getroot()
    check(root.tag == "{http://www.w3.org/2000/svg}svg", "the scalable icon is no SVG")
    w, h, pixels = png_rgba(png256)
    with tempfile.TemporaryDirectory(prefix="zenthor-svg-") as tmp:
        out = os.path.join(tmp, "svg.png")
        code, text = run(["rsvg-convert", "-w", str(w), "-h", str(h), "-f", "png", "-o", out, svg])
        check(code == 0, "rsvg-convert: %s" % text)
        # rsvg-convert writes 8-bit RGBA without interlace, which png_rgba reads.
        _, _, drawn = png_rgba(out)
    differ = sum(1 for a, b in zip(pixels, drawn) if max(abs(a[i] - b[i]) for i in range(4)) > 48)
    check(differ <= len(pixels) // 50, "the SVG and the 256 px icon differ in %d of %d pixels" % (differ, len(pixels)))


def check_tree(source, build, destdir, prefix, number, stripped):
    root = destdir + prefix
    installed = files_under(destdir)
    expected = sorted(os.path.relpath(os.path.join(root, f), destdir) for f in FILES)
    check(installed == expected, "installed files:\n  %s\nexpected:\n  %s" % ("\n  ".join(installed), "\n  ".join(expected)))
    for name, mode in FILES.items():
        got = os.stat(os.path.join(root, name)).st_mode & 0o777
        check(got == mode, "%s has mode %o, expected %o" % (name, got, mode))
    exe = os.path.join(root, "bin/zenthor")
    if stripped:
        sections = elf_sections(exe)
        check(".symtab" not in sections and not any(s.startswith(".debug") for s in sections),
              "the installed executable is not stripped: %s" % sorted(sections))
        code, out = run([exe, "--version"])
        check(code == 0 and out.split()[1] == number, "the stripped zenthor --version: exit %d, %r" % (code, out))
    else:
        check(open(exe, "rb").read() == open(os.path.join(build, "zenthor"), "rb").read(),
              "the installed executable is not the one built")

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

    # The icons: at 48 and 16 the resource icon's own images, the others the same face.
    art = ico_images(os.path.join(source, "res", "zenthor.ico"))
    for size in ICON_SIZES:
        w, h, pixels = png_rgba(os.path.join(root, "share/icons/hicolor/%dx%d/apps/zenthor.png" % (size, size)))
        check((w, h) == (size, size), "the %d px icon is %dx%d" % (size, w, h))
        if size in art:
            check(pixels == art[size], "the %d px icon is not the resource icon's image" % size)
        else:
            centre, corner = pixels[size // 2 * size + size // 8], pixels[0]
            check(corner[3] == 0 and centre[3] == 255 and centre[1] > centre[0], "the %d px icon is no green face" % size)
    check_svg(os.path.join(root, "share/icons/hicolor/scalable/apps/zenthor.svg"),
              os.path.join(root, "share/icons/hicolor/256x256/apps/zenthor.png"))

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
        number = versions(source, build)
        for prefix in ("/usr", None):  # a packager's prefix, and the default one
            for how in ("make install", "cmake --install"):
                with tempfile.TemporaryDirectory(prefix="zenthor-install-") as destdir:
                    args = ["DESTDIR=" + destdir] + (["PREFIX=" + prefix] if prefix else [])
                    if how == "make install":
                        out = make(source, build, "install", *args)
                        check(out == "", "make install on a built tree printed:\n%s" % out)
                    else:
                        cmake_install(build, destdir, prefix or "/usr/local")
                    try:
                        check_tree(source, build, destdir, prefix or "/usr/local", number, how == "make install")
                    except Failure as e:
                        raise Failure("%s, prefix %s: %s" % (how, prefix or "default", e))
                    # Another program's file keeps its folder.
                    other = os.path.join(destdir + (prefix or "/usr/local"), "share/applications/other.desktop")
                    open(other, "w").close()
                    out = make(source, build, "uninstall", *args)
                    check(out == "", "make uninstall printed:\n%s" % out)
                    check(os.path.exists(other), "make uninstall took another program's file away")
                    os.remove(other)
                    os.rmdir(os.path.dirname(other))
                    left = files_under(destdir)
                    check(not left, "make uninstall after %s left:\n  %s" % (how, "\n  ".join(left)))
                    # Only the prefix's own folders and those leading to it stay.
                    root = os.path.relpath(destdir + (prefix or "/usr/local"), destdir)
                    allowed = set()
                    for path in [os.path.join(root, f) for f in PREFIX_FOLDERS]:
                        while path not in ("", "."):
                            allowed.add(path)
                            path = os.path.dirname(path)
                    extra = [f for f in folders_under(destdir) if f not in allowed]
                    check(not extra, "make uninstall after %s left the folders:\n  %s" % (how, "\n  ".join(extra)))
    except Failure as e:
        print("FAIL test_install.py: %s" % e, file=sys.stderr)
        sys.exit(1)
    print("PASS test_install.py")


if __name__ == "__main__":
    main()
