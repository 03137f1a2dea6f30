#!/usr/bin/env python3
"""Draws every bitmap and icon of res/ and writes them as .bmp and .ico files.

The art is drawn here as small RGB canvases, then stored in the depth and
compression the resource list asks for: 8-bit (run-length encoded or not) and
4-bit bitmaps with the full colour table of their depth, icons with an XOR
image and a 1-bit AND mask. Standard library only; the output is the same on
every run.

    tools/make_art.py [--out res] [--icons data/icons] [--png DIR]

The program's icon also goes, as PNGs with transparency, into the desktop's
icon theme (--icons, installed by make install): at 48 and 16 pixels exactly
the images of the icon resource, at 32 the 48-pixel drawing scaled down, and
at 64, 128 and 256 pixels, and as the scalable SVG, the same face drawn as
shapes (zenthor_vector).
--png DIR writes, instead, each picture as a PNG, scaled 8x (icons over a
checkerboard, so the mask shows), for looking at, and nothing else.
"""

import argparse
import math
import os

from pixelart import (VGA16, Canvas, Lcg, as_stored, mix, render, scaled, write_bmp, write_ico, write_png,
                      write_rgba_png, write_svg)


# ------------------------------------------------------------------- art


def stress():
    """The top-left corner of a window, trembling: grey echoes of its edges
    above and left of it, on a pale lavender ground."""
    lav = (222, 218, 242)
    cv = Canvas(56, 30, lav)
    # Faint diagonal texture in the ground.
    for y in range(cv.h):
        for x in range(cv.w):
            if (x + y) % 4 == 0:
                cv.set(x, y, (214, 209, 236))
    wx, wy = 16, 10
    # Echoes: outlines of the corner, shifted up-left, fading into the ground.
    for k, shade in ((3, (150, 150, 160)), (2, (172, 172, 184)), (1, (196, 194, 212))):
        ex, ey = wx - 4 * k, wy - 3 * k
        cv.hline(ex, cv.w - 1, ey, shade)
        cv.vline(ex, ey, cv.h - 1, shade)
        cv.hline(ex + 1, cv.w - 1, ey + 1, mix(shade, lav, 0.5))
        cv.vline(ex + 1, ey + 1, cv.h - 1, mix(shade, lav, 0.5))
    # The window: raised frame, grey body.
    grey, light, white, dark, black = (192, 192, 192), (223, 223, 223), (255, 255, 255), (128, 128, 128), (0, 0, 0)
    cv.rect(wx, wy, cv.w - 1, cv.h - 1, grey)
    cv.hline(wx, cv.w - 1, wy, light)
    cv.vline(wx, wy, cv.h - 1, light)
    cv.hline(wx + 1, cv.w - 1, wy + 1, white)
    cv.vline(wx + 1, wy + 1, cv.h - 1, white)
    # Title bar: dark blue shading to light blue.
    tx0, ty0, ty1 = wx + 3, wy + 3, wy + 8
    for x in range(tx0, cv.w):
        c = mix((0, 0, 128), (16, 132, 208), (x - tx0) / (cv.w - 1 - tx0))
        cv.vline(x, ty0, ty1, c)
    # System menu box and a few letters of a caption.
    cv.rect(tx0 + 1, ty0 + 1, tx0 + 4, ty1 - 1, grey)
    cv.hline(tx0 + 1, tx0 + 4, ty0 + 1, white)
    cv.vline(tx0 + 1, ty0 + 1, ty1 - 1, white)
    cv.rect(tx0 + 2, ty0 + 2, tx0 + 3, ty0 + 3, (0, 0, 128))
    caption = ["##.#.##..###.#", "#..#.#.#.#...#", "##.#.##..##..#", "#..#.#.#.#...#", "#..#.#.#.###.#"]
    for r, line in enumerate(caption):
        for c, ch in enumerate(line):
            if ch == "#" and tx0 + 7 + c < cv.w:
                cv.set(tx0 + 7 + c, ty0 + r, white)
    # Inner frame: a sunken panel in the body.
    ix, iy = wx + 5, ty1 + 4
    cv.hline(ix, cv.w - 1, iy, dark)
    cv.vline(ix, iy, cv.h - 1, dark)
    cv.hline(ix + 1, cv.w - 1, iy + 1, black)
    cv.vline(ix + 1, iy + 1, cv.h - 1, black)
    cv.rect(ix + 2, iy + 2, cv.w - 1, cv.h - 1, white)
    cv.hline(ix + 4, ix + 20, iy + 4, (160, 160, 160))
    cv.hline(ix + 4, ix + 14, iy + 6, (160, 160, 160))
    return cv


def blur():
    """Out-of-focus leaves: soft green discs, smeared, with a reddish-brown
    blot in the middle."""
    w, h = 55, 29
    rnd = Lcg(1234)
    img = [[[40.0, 80.0, 30.0] for _ in range(w)] for _ in range(h)]
    greens = [(34, 92, 26), (70, 140, 40), (110, 170, 60), (52, 120, 44), (150, 196, 80), (24, 70, 30), (90, 150, 70)]
    for _ in range(70):
        cx, cy = rnd.uniform(-3, w + 3), rnd.uniform(-3, h + 3)
        rx, ry = rnd.uniform(2.5, 6.5), rnd.uniform(1.8, 4.0)
        ang = rnd.uniform(0, math.pi)
        col = greens[rnd.next() % len(greens)]
        ca, sa = math.cos(ang), math.sin(ang)
        for y in range(max(0, int(cy - 8)), min(h, int(cy + 9))):
            for x in range(max(0, int(cx - 8)), min(w, int(cx + 9))):
                dx, dy = x - cx, y - cy
                u, v = (dx * ca + dy * sa) / rx, (-dx * sa + dy * ca) / ry
                d = u * u + v * v
                if d < 1.0:
                    a = 0.85 * (1 - d * 0.6)
                    p = img[y][x]
                    for i in range(3):
                        p[i] = p[i] * (1 - a) + col[i] * a
    # The blot.
    for y in range(h):
        for x in range(w):
            dx, dy = (x - 27.5) / 8.0, (y - 14.0) / 5.5
            d = dx * dx + dy * dy
            if d < 1.6:
                a = max(0.0, min(1.0, 1.25 - d * 0.8))
                p = img[y][x]
                blot = (150, 62, 34) if d < 0.5 else (120, 58, 30)
                for i in range(3):
                    p[i] = p[i] * (1 - a) + blot[i] * a

    def box(src, rx, ry):
        out = [[[0.0] * 3 for _ in range(w)] for _ in range(h)]
        for y in range(h):
            for x in range(w):
                acc, n = [0.0] * 3, 0
                for yy in range(max(0, y - ry), min(h, y + ry + 1)):
                    for xx in range(max(0, x - rx), min(w, x + rx + 1)):
                        for i in range(3):
                            acc[i] += src[yy][xx][i]
                        n += 1
                out[y][x] = [a / n for a in acc]
        return out

    img = box(img, 2, 1)
    img = box(img, 1, 1)
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            cv.set(x, y, tuple(max(0, min(255, int(round(c)))) for c in img[y][x]))
    return cv


def water():
    """Light blue drops and falling streaks on dark blue."""
    w, h = 55, 29
    cv = Canvas(w, h)
    for y in range(h):
        cv.hline(0, w - 1, y, mix((0, 8, 72), (0, 28, 120), y / (h - 1)))
    head, mid, pale = (150, 210, 255), (80, 150, 230), (220, 240, 255)

    def streak(x, y, length):
        for k in range(length):
            t = k / max(1, length)
            c = mix(mid, (0, 30, 110), t)
            cv.set(x, y - 1 - k, c)
        drop(x, y)

    def drop(x, y):
        cv.set(x, y, head)
        cv.set(x - 1, y + 1, mid)
        cv.set(x, y + 1, head)
        cv.set(x + 1, y + 1, mid)
        cv.set(x, y + 2, mid)
        cv.set(x - 1, y, (40, 100, 190))
        cv.set(x + 1, y, (40, 100, 190))
        cv.set(x, y - 1, mid)
        cv.set(x, y + 1, pale)

    for x, y, n in ((4, 17, 9), (11, 7, 6), (17, 23, 14), (25, 12, 8), (31, 20, 5), (38, 9, 7),
                    (44, 24, 12), (50, 14, 9)):
        streak(x, y, n)
    for x, y in ((8, 25), (21, 4), (34, 26), (47, 4), (28, 2), (14, 15), (53, 26)):
        drop(x, y)
    # Small splashes at the bottom.
    for x in (17, 44):
        cv.set(x - 2, h - 1, mid)
        cv.set(x + 2, h - 1, mid)
    return cv


WORM_PAL = [
    (0, 0, 0), (128, 128, 128), (192, 192, 192), (160, 160, 160),
    (0, 0, 255), (255, 140, 0), (160, 0, 200), (0, 180, 0),
    (255, 255, 255), (255, 230, 0), (96, 96, 96), (0, 0, 128),
    (176, 176, 176), (128, 0, 0), (0, 128, 0), (128, 128, 0),
]


def worm():
    """A grey field crossed by thin coloured trails with right-angled turns,
    and one blue diagonal."""
    w, h = 53, 29
    cv = Canvas(w, h, (192, 192, 192))
    # A faint grain, so the field reads as a picture.
    for y in range(h):
        for x in range(w):
            if (x * 7 + y * 13) % 23 == 0:
                cv.set(x, y, (176, 176, 176))

    def path(c, x, y, moves):
        cv.set(x, y, c)
        for d, n in moves:
            dx, dy = {"r": (1, 0), "l": (-1, 0), "u": (0, -1), "d": (0, 1)}[d]
            for _ in range(n):
                x, y = x + dx, y + dy
                cv.set(x, y, c)

    blue = (0, 0, 255)
    for k in range(30):  # the diagonal, in steps
        cv.set(3 + k * 3 // 2, 1 + k * 9 // 10, blue)
        cv.set(4 + k * 3 // 2, 1 + k * 9 // 10, blue)
    path((255, 140, 0), 0, 5, [("r", 9), ("d", 6), ("r", 14), ("u", 9), ("r", 8)])
    path((160, 0, 200), 52, 24, [("l", 12), ("u", 7), ("l", 10), ("d", 4), ("l", 12)])
    path((0, 180, 0), 30, 28, [("u", 5), ("r", 6), ("u", 8), ("r", 9), ("u", 4), ("r", 7)])
    path((255, 255, 255), 6, 28, [("u", 7), ("r", 5), ("u", 3)])
    path((255, 230, 0), 40, 0, [("d", 3), ("l", 7), ("d", 6), ("l", 4)])
    path((255, 230, 0), 47, 10, [("r", 2), ("d", 8), ("l", 3)])
    return cv


SPLIT_PAL = VGA16


def start_button():
    w, h = 58, 27
    silver, white, grey, black = (192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 0)
    cv = Canvas(w, h, silver)
    cv.hline(0, w - 1, 0, silver)
    cv.hline(0, w - 1, 1, white)
    # The raised button.
    x0, y0, x1, y1 = 2, 4, 55, 23
    cv.rect(x0, y0, x1, y1, silver)
    cv.hline(x0, x1, y0, white)
    cv.vline(x0, y0, y1, white)
    cv.hline(x0, x1, y1, black)
    cv.vline(x1, y0, y1, black)
    cv.hline(x0 + 1, x1 - 1, y1 - 1, grey)
    cv.vline(x1 - 1, y0 + 1, y1 - 1, grey)
    # The flag: four waving panes with a trail on the left.
    fx, fy = 7, 8
    wave = [1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2]
    panes = [((255, 0, 0), 0, 0), ((0, 128, 0), 6, 0), ((0, 0, 255), 0, 6), ((255, 255, 0), 6, 6)]
    for col, px, py in panes:
        for i in range(5):
            x = fx + px + i
            top = fy + py + wave[px + i]
            cv.rect(x, top, x, top + 4, col)
    for ty in (fy + 1, fy + 3, fy + 7, fy + 9):
        cv.set(fx - 2, ty + 1, black)
        cv.set(fx - 4, ty + 1, black)
    # "Start", bold italic.
    glyphs = {
        "S": [".###.", "#...#", "#....", ".###.", "....#", "....#", "#...#", ".###."],
        "t": ["....", ".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##"],
        "a": [".....", ".....", ".###.", "....#", ".####", "#...#", "#..##", ".##.#"],
        "r": ["....", "....", "#.##", "##..", "#...", "#...", "#...", "#..."],
    }
    x = 22
    for ch in "Start":
        g = glyphs[ch]
        for r, line in enumerate(g):
            slant = (7 - r) // 3
            for c, on in enumerate(line):
                if on == "#":
                    cv.set(x + c + slant, 10 + r, black)
                    cv.set(x + c + slant + 1, 10 + r, black)
        x += len(g[0]) + 2
    return cv


def split():
    """The start button cut into horizontal slices shifted against each other."""
    src = start_button()
    cv = Canvas(src.w, src.h, (192, 192, 192))
    bands = [(0, 5, 0), (5, 9, 2), (9, 13, -3), (13, 18, 2), (18, 23, -2), (23, 27, 1)]
    for y0, y1, shift in bands:
        for y in range(y0, y1):
            for x in range(src.w):
                sx = x - shift
                cv.set(x, y, src.get(sx, y) if 0 <= sx < src.w else (128, 128, 128))
    return cv


BLUEDEATH_PAL = [
    (0, 0, 0), (0, 0, 170), (0, 0, 128), (170, 170, 170),
    (200, 200, 200), (250, 250, 250), (128, 128, 128), (85, 85, 255),
    (192, 192, 192), (255, 255, 255), (0, 0, 255), (64, 64, 64),
    (170, 0, 0), (0, 170, 0), (170, 170, 0), (0, 170, 170),
]


def bluedeath():
    """A blue field with a light grey title bar and rows of grey and white text."""
    w, h = 53, 29
    blue, bar, grey, white = (0, 0, 170), (200, 200, 200), (170, 170, 170), (250, 250, 250)
    cv = Canvas(w, h, blue)
    rnd = Lcg(77)
    shapes = [["##", "#.", "##"], ["#.", "##", "##"], ["##", ".#", "##"], ["##", "##", "#."],
              ["#.", "#.", "##"], [".#", "##", "#."], ["##", "#.", "#."], ["#.", "##", "#."]]

    def text(x, y, words, c, bg=None):
        for n in words:
            for _ in range(n):
                g = shapes[rnd.next() % len(shapes)]
                for r in range(3):
                    for k in range(2):
                        if g[r][k] == "#":
                            cv.set(x + k, y + r, c)
                x += 3
            x += 2
        return x

    # Title bar: grey box with blue letters.
    cv.rect(14, 3, 38, 8, bar)
    text(16, 4, [3, 4], blue)
    text(3, 12, [4, 3, 5, 2], white)
    text(3, 17, [3, 6, 2, 4], grey)
    text(9, 23, [5, 2, 3], white)
    # A blinking cursor.
    cv.rect(43, 23, 44, 25, grey)
    return cv


ZGREEN_PAL = None


def zenthor_large():
    """48x48: a round green face, red eyes, a jagged toothy mouth."""
    n = 48
    cv = Canvas(n, n)
    cv.clear()
    cx = cy = 23.5
    r = 22.6
    for y in range(n):
        for x in range(n):
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            if d > r:
                continue
            # Light from the top left.
            lx, ly = (x - 15.0) / r, (y - 13.0) / r
            t = min(1.0, math.hypot(lx, ly) / 1.6)
            c = mix((170, 240, 110), (20, 110, 28), t)
            if d > r - 1.6:
                c = (8, 60, 12)
            elif d > r - 3.0:
                c = mix(c, (16, 80, 18), 0.5)
            cv.set(x, y, c)
    # Eyes: red, slanted, with dark rims and a highlight.
    for ex, sign in ((15.5, -1), (31.5, 1)):
        ey = 18.5
        for y in range(n):
            for x in range(n):
                dx, dy = (x - ex) / 5.2, (y - ey) / 3.8
                d = dx * dx + dy * dy
                # Angry brow: cut the top of the eye along a slant.
                brow = (y - ey) + sign * (x - ex) * 0.45 < -1.8
                if d < 1.0 and not brow:
                    c = mix((255, 70, 50), (170, 0, 0), min(1.0, d * 1.2))
                    if d > 0.72:
                        c = (60, 0, 0)
                    cv.set(x, y, c)
        cv.set(int(ex) - 1 + (1 if sign > 0 else 0), int(ey), (255, 230, 220))
        cv.set(int(ex) + (1 if sign > 0 else 0), int(ey), (255, 200, 190))
        # Brow line.
        for k in range(-6, 7):
            bx = int(ex + k)
            by = int(round(ey - 2.6 - sign * k * 0.45))
            cv.set(bx, by - 1, (10, 60, 14))
            cv.set(bx, by - 2, (10, 60, 14))
    # Mouth: a dark grin with zig-zag teeth top and bottom.
    mx0, mx1, top, bot = 10, 37, 28, 39
    for x in range(mx0, mx1 + 1):
        u = (x - (mx0 + mx1) / 2) / ((mx1 - mx0) / 2)
        yt = top + int(round(3 * u * u))
        yb = bot - int(round(4 * u * u))
        for y in range(yt, yb + 1):
            cv.set(x, y, mix((90, 0, 10), (30, 0, 0), (y - yt) / max(1, yb - yt)))
        # Upper teeth: triangles of period 5 pointing down.
        p = (x - mx0) % 5
        depth = (2 - abs(p - 2)) * 2
        for y in range(yt, min(yb, yt + depth) + 1):
            cv.set(x, y, (250, 250, 235) if y < yt + depth else (200, 200, 180))
        q = (x - mx0 + 2) % 5
        depth = (2 - abs(q - 2)) * 2 - 1
        for y in range(max(yt, yb - depth), yb + 1):
            cv.set(x, y, (235, 235, 215) if y > yb - depth else (190, 190, 170))
        cv.set(x, yt - 1, (10, 60, 14))
        cv.set(x, yb + 1, (10, 60, 14))
    return cv


def zenthor_vector():
    """The 48-pixel face as shapes, in its own units (a pixel's centre is at
    x + 0.5): the source of the scalable icon and of the large PNGs. The
    shapes follow zenthor_large's arithmetic; only the eyes' highlights are
    shapes of their own instead of two pixels."""
    dark, rim = (8, 60, 12), (10, 60, 14)
    shapes = [
        ("ellipse", 24, 24, 22.6, 22.6, ("solid", dark, 1.0)),
        ("ellipse", 24, 24, 21.0, 21.0, ("radial", 15.5, 13.5, 36.16, 36.16, [(0, (170, 240, 110)), (1, (20, 110, 28))])),
        ("annulus", 24, 24, 19.6, 21.0, ("solid", (16, 80, 18), 0.5)),
    ]
    for ex, sign in ((16.0, -1), (32.0, 1)):
        ey = 19.0
        # Kept below the brow: (y - ey) + sign * (x - ex) * 0.45 >= -1.8.
        brow = (sign * 0.45, 1.0, -ey - sign * 0.45 * ex + 1.8)
        stops = [(t, mix((255, 70, 50), (170, 0, 0), 0.864 * t * t)) for t in (0, 0.25, 0.5, 0.75, 1)]
        inner = math.sqrt(0.72)
        shapes += [
            ("ellipse", ex, ey, 5.2, 3.8, ("solid", (60, 0, 0), 1.0), brow),
            ("ellipse", ex, ey, 5.2 * inner, 3.8 * inner, ("radial", ex, ey, 5.2 * inner, 3.8 * inner, stops), brow),
            ("ellipse", ex - 1 + (1 if sign > 0 else 0), ey - 0.5, 1.0, 0.6, ("solid", (255, 218, 208), 1.0)),
        ]

        def brow_y(k):
            return ey - 3.6 - sign * k * 0.45

        x0, x1 = ex - 6.5, ex + 6.5
        shapes.append(("polygon", [(x0, brow_y(-6.5) - 1), (x1, brow_y(6.5) - 1), (x1, brow_y(6.5) + 1),
                                   (x0, brow_y(-6.5) + 1)], ("solid", rim, 1.0)))
    # The mouth between two parabolas, its rim a unit outside them, and a row
    # of teeth hanging from the top and standing on the bottom.
    steps = [10 + 28 * i / 56 for i in range(57)]

    def top(x):
        return 28 + 3 * ((x - 24) / 14) ** 2

    def bottom(x):
        return 40 - 4 * ((x - 24) / 14) ** 2

    shapes.append(("polygon", [(x, top(x) - 1) for x in steps] + [(x, bottom(x) + 1) for x in reversed(steps)],
                   ("solid", rim, 1.0)))
    shapes.append(("polygon", [(x, top(x)) for x in steps] + [(x, bottom(x)) for x in reversed(steps)],
                   ("linear", 0, 28, 0, 40, [(0, (90, 0, 10)), (1, (30, 0, 0))])))
    upper = [(10, top(10))]
    for j in range(6):
        for x, depth in ((10 + 5 * j + 2.5, 5.0), (min(38, 10 + 5 * j + 5), 1.0)):
            upper.append((x, min(bottom(x), top(x) + depth)))
    upper += [(x, top(x)) for x in reversed(steps)]
    shapes.append(("polygon", upper, ("solid", (244, 244, 228), 1.0)))
    lower = [(10, bottom(10) - 4)]
    for j in range(6):
        for x, height in ((10 + 5 * j + 3, 0.0), (10 + 5 * j + 5.5, 4.0)):
            x = min(38, x)
            lower.append((x, max(top(x), bottom(x) - height)))
    lower += [(38, bottom(38))] + [(x, bottom(x)) for x in reversed(steps)]
    shapes.append(("polygon", lower, ("solid", (226, 226, 206), 1.0)))
    return shapes


def zenthor_small():
    """16x16, 16 colours: the same face."""
    art = [
        ".....KKKKKK.....",
        "...KKGGGGGGKK...",
        "..KGLLLGGGGGGK..",
        ".KGLLLGGGGGGGGK.",
        ".KGLKKGGGGKKGGK.",
        "KGLGRRKGGKRRGGGK",
        "KGGGRRRGGRRRGGGK",
        "KGGGGGGGGGGGGGGK",
        "KGGGGGGGGGGGGGGK",
        "KGGKKKKKKKKKKGGK",
        "KGGKWKWKWKWKKGGK",
        ".KGKKMKKMKKMKGK.",
        ".KGKWKWKWKWKWGK.",
        "..KGKKKKKKKKGK..",
        "...KKGGGGGGKK...",
        ".....KKKKKK.....",
    ]
    cols = {"K": (0, 0, 0), "G": (0, 128, 0), "L": (0, 255, 0), "R": (255, 0, 0), "W": (255, 255, 255),
            "M": (128, 0, 0)}
    cv = Canvas(16, 16)
    cv.clear()
    for y, line in enumerate(art):
        for x, ch in enumerate(line):
            if ch != ".":
                cv.set(x, y, cols[ch])
    return cv


def glyph(art):
    cv = Canvas(10, 10)
    cv.clear()
    for y, line in enumerate(art):
        for x, ch in enumerate(line):
            if ch == "#":
                cv.set(x, y, (0, 0, 0))
    return cv


MINIMIZE = [
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "..######..",
    "..######..",
    "..........",
]
RESTORE = [
    "..........",
    "...######.",
    "...######.",
    ".######.#.",
    ".######.#.",
    ".#....#.#.",
    ".#....###.",
    ".#....#...",
    ".######...",
    "..........",
]
CLOSE = [
    "..........",
    ".##....##.",
    "..##..##..",
    "...####...",
    "....##....",
    "...####...",
    "..##..##..",
    ".##....##.",
    "..........",
    "..........",
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "res"))
    ap.add_argument("--icons", default=os.path.join(here, "..", "data", "icons"))
    ap.add_argument("--png", default=None, metavar="DIR",
                    help="write only enlarged PNG previews into DIR; res/ and data/ stay untouched")
    args = ap.parse_args()

    bitmaps = [
        ("stress.bmp", stress(), 8, True, None),
        ("blur.bmp", blur(), 8, False, None),
        ("water.bmp", water(), 8, True, None),
        ("worm.bmp", worm(), 4, False, WORM_PAL),
        ("split.bmp", split(), 4, False, SPLIT_PAL),
        ("bluedeath.bmp", bluedeath(), 4, False, BLUEDEATH_PAL),
    ]
    large, small = zenthor_large(), zenthor_small()
    icons = [
        ("zenthor.ico", [(large, 8, None), (small, 4, VGA16)]),
        ("minimize.ico", [(glyph(MINIMIZE), 8, None)]),
        ("restore.ico", [(glyph(RESTORE), 8, None)]),
        ("close.ico", [(glyph(CLOSE), 8, None)]),
    ]
    # Previews are a separate run: rewriting the committed files on the way
    # would give them new timestamps and make a running build start over.
    if args.png:
        os.makedirs(args.png, exist_ok=True)
        for name, cv, *_ in bitmaps:
            write_png(os.path.join(args.png, name[:-4] + ".png"), cv)
        for name, images in icons:
            for cv, depth, _ in images:
                write_png(os.path.join(args.png, "%s-%d.png" % (name[:-4], cv.w)), cv, 8 if cv.w > 16 else 16)
        return

    os.makedirs(args.out, exist_ok=True)
    for name, cv, depth, rle, pal in bitmaps:
        write_bmp(os.path.join(args.out, name), cv, depth, rle, pal)
    for name, images in icons:
        write_ico(os.path.join(args.out, name), images)
    face = zenthor_vector()
    theme = [(16, as_stored(small, 4, VGA16)), (32, scaled(large, 32)), (48, as_stored(large, 8))]
    theme += [(size, render(face, 48, size)) for size in (64, 128, 256)]
    for size, rows in theme:
        folder = os.path.join(args.icons, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_rgba_png(os.path.join(folder, "zenthor.png"), rows)
    folder = os.path.join(args.icons, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    write_svg(os.path.join(folder, "zenthor.svg"), face, 48, 256, "Zenthor")


if __name__ == "__main__":
    main()
