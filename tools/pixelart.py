"""The canvas, palettes, quantiser and image writers that tools/make_art.py
draws the program's art with.

A Canvas is a small RGB picture with a mask of opaque pixels. index_canvas
maps it onto a palette (the one given, every colour when few enough, or a
median cut); write_bmp and write_ico store it in the resource formats, with
the bitmaps bottom-up and 8-bit run-length encoding where asked;
write_rgba_png writes the icon theme's PNGs and write_png the enlarged
previews. Standard library only; every writer gives the same bytes on every
run.
"""

import math
import struct
import zlib

# ------------------------------------------------------------------ canvas


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]
        self.mask = [[True] * w for _ in range(h)]  # opaque

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c
            self.mask[y][x] = True

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        """Filled, x1/y1 inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def hline(self, x0, x1, y, c):
        self.rect(min(x0, x1), y, max(x0, x1), y, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, min(y0, y1), x, max(y0, y1), c)

    def clear(self):
        self.mask = [[False] * self.w for _ in range(self.h)]


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Lcg:
    """A fixed generator, so the art never changes between runs."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.s >> 16) & 0x7FFF

    def uniform(self, a, b):
        return a + (b - a) * self.next() / 32767.0

    def randint(self, a, b):
        return a + self.next() % (b - a + 1)


# ------------------------------------------------------------- palettes

# The sixteen colours of the standard 4-bit palette.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def nearest(pal, c):
    best, bestd = 0, None
    for i, p in enumerate(pal):
        d = (p[0] - c[0]) ** 2 + (p[1] - c[1]) ** 2 + (p[2] - c[2]) ** 2
        if bestd is None or d < bestd:
            best, bestd = i, d
    return best


def median_cut(colours, n):
    """colours: {rgb: count}. Returns up to n palette colours."""
    boxes = [sorted(colours.items())]

    def spread(box):
        rng = [max(c[0][i] for c in box) - min(c[0][i] for c in box) for i in range(3)]
        return max(rng), rng.index(max(rng))

    while len(boxes) < n:
        cands = [(spread(b)[0] * sum(c[1] for c in b), i) for i, b in enumerate(boxes) if len(b) > 1]
        if not cands:
            break
        _, i = max(cands)
        box = boxes.pop(i)
        ch = spread(box)[1]
        box.sort(key=lambda c: (c[0][ch], c[0]))
        total = sum(c[1] for c in box)
        acc, cut = 0, 1
        for k, c in enumerate(box):
            acc += c[1]
            if acc * 2 >= total:
                cut = max(1, min(len(box) - 1, k + 1))
                break
        boxes.insert(i, box[cut:])
        boxes.insert(i, box[:cut])
    pal = []
    for b in boxes:
        t = sum(c[1] for c in b)
        pal.append(tuple(int(round(sum(c[0][i] * c[1] for c in b) / t)) for i in range(3)))
    return pal


def index_canvas(cv, pal=None, depth=8):
    """Maps the canvas onto a palette; returns (palette padded to 2^depth, rows of indices)."""
    size = 1 << depth
    if pal is None:
        counts = {}
        for y in range(cv.h):
            for x in range(cv.w):
                if cv.mask[y][x]:
                    counts[cv.px[y][x]] = counts.get(cv.px[y][x], 0) + 1
        if len(counts) <= size:
            pal = sorted(counts)
        else:
            pal = median_cut(counts, size)
    pal = list(pal)
    cache = {}
    rows = []
    for y in range(cv.h):
        row = []
        for x in range(cv.w):
            if not cv.mask[y][x]:
                row.append(0)
                continue
            c = cv.px[y][x]
            if c not in cache:
                cache[c] = nearest(pal, c)
            row.append(cache[c])
        rows.append(row)
    # Transparent pixels of an icon are index 0, which must be black.
    pal += [(0, 0, 0)] * (size - len(pal))
    return pal, rows


# ----------------------------------------------------------- file formats

BI_RGB, BI_RLE8 = 0, 1


def pack_rows(rows, depth, width):
    """Bottom-up, each row padded to 4 bytes."""
    out = bytearray()
    stride = ((width * depth + 31) // 32) * 4
    for row in reversed(rows):
        line = bytearray()
        if depth == 8:
            line = bytearray(row)
        elif depth == 4:
            for i in range(0, width, 2):
                hi = row[i]
                lo = row[i + 1] if i + 1 < width else 0
                line.append((hi << 4) | lo)
        elif depth == 1:
            for i in range(0, width, 8):
                b = 0
                for k in range(8):
                    if i + k < width and row[i + k]:
                        b |= 0x80 >> k
                line.append(b)
        line += b"\0" * (stride - len(line))
        out += line
    return bytes(out)


def rle8(rows):
    """8-bit run-length encoding, bottom-up: runs of equal bytes as (count,
    value), other stretches as absolute runs (0, count, bytes, word padding),
    an end-of-line after each row and an end-of-bitmap at the end."""
    out = bytearray()
    for row in reversed(rows):
        i, n = 0, len(row)
        while i < n:
            run = 1
            while i + run < n and run < 255 and row[i + run] == row[i]:
                run += 1
            if run >= 2:
                out += bytes([run, row[i]])
                i += run
                continue
            # Literal stretch up to the next pair of equal bytes.
            j = i
            while j < n and j - i < 255 and not (j + 1 < n and row[j] == row[j + 1]):
                j += 1
            lit = row[i:j]
            if len(lit) >= 3:
                out += bytes([0, len(lit)]) + bytes(lit)
                if len(lit) % 2:
                    out += b"\0"
            else:
                for v in lit:
                    out += bytes([1, v])
            i = j
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def info_header(w, h, depth, compression, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, depth, compression, image_size, 2835, 2835, colours, 0)


def palette_bytes(pal):
    return b"".join(bytes([b, g, r, 0]) for (r, g, b) in pal)


def write_bmp(path, cv, depth, rle=False, pal=None):
    pal, rows = index_canvas(cv, pal, depth)
    bits = rle8(rows) if rle else pack_rows(rows, depth, cv.w)
    header = info_header(cv.w, cv.h, depth, BI_RLE8 if rle else BI_RGB, len(bits), 0)
    body = header + palette_bytes(pal) + bits
    offset = 14 + len(header) + len(pal) * 4
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body)


def icon_image(cv, depth, pal=None):
    if depth == 1:
        pal = [(0, 0, 0), (255, 255, 255)]
    pal, rows = index_canvas(cv, pal, depth)
    xor = pack_rows(rows, depth, cv.w)
    androws = [[0 if cv.mask[y][x] else 1 for x in range(cv.w)] for y in range(cv.h)]
    andbits = pack_rows(androws, 1, cv.w)
    header = info_header(cv.w, cv.h * 2, depth, BI_RGB, len(xor) + len(andbits), 0)
    return header + palette_bytes(pal) + xor + andbits


def write_ico(path, images):
    """images: [(canvas, depth, palette or None)]."""
    datas = [icon_image(cv, d, p) for cv, d, p in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (cv, d, _), data in zip(images, datas):
        colours = 0 if d >= 8 else 1 << d
        out += struct.pack("<BBBBHHII", cv.w % 256, cv.h % 256, colours, 0, 1, d, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(datas))


def write_png(path, cv, scale=8, icon=False):
    rows = []
    for y in range(cv.h * scale):
        line = bytearray(b"\0")
        for x in range(cv.w * scale):
            sx, sy = x // scale, y // scale
            if cv.mask[sy][sx]:
                line += bytes(cv.px[sy][sx])
            else:
                line += bytes((200, 200, 200) if ((x // 4 + y // 4) % 2) else (240, 240, 240))
        rows.append(bytes(line))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", cv.w * scale, cv.h * scale, 8, 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    with open(path, "wb") as f:
        f.write(data + chunk(b"IEND", b""))


def as_stored(cv, depth, pal=None):
    """(r, g, b, a) rows of the canvas as an icon image stores it: each colour
    replaced by its palette entry, transparent where the mask is."""
    pal, rows = index_canvas(cv, pal, depth)
    return [[pal[i] + (255,) if cv.mask[y][x] else (0, 0, 0, 0) for x, i in enumerate(row)] for y, row in enumerate(rows)]


def scaled(cv, n):
    """(r, g, b, a) rows of the canvas shrunk to n x n: each pixel the
    coverage-weighted mean of the source pixels under it."""
    f = cv.w / n
    out = []
    for y in range(n):
        row = []
        for x in range(n):
            acc, area = [0.0, 0.0, 0.0], 0.0
            for sy in range(int(y * f), min(cv.h, int(math.ceil((y + 1) * f)))):
                wy = min(sy + 1, (y + 1) * f) - max(sy, y * f)
                for sx in range(int(x * f), min(cv.w, int(math.ceil((x + 1) * f)))):
                    wx = min(sx + 1, (x + 1) * f) - max(sx, x * f)
                    if cv.mask[sy][sx]:
                        for i in range(3):
                            acc[i] += cv.px[sy][sx][i] * wx * wy
                        area += wx * wy
            alpha = area / (f * f)
            rgb = tuple(int(round(a / area)) for a in acc) if area else (0, 0, 0)
            row.append(rgb + (int(round(alpha * 255)),))
        out.append(row)
    return out


def write_rgba_png(path, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    ihdr = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ------------------------------------------------------------ vector art
#
# A vector drawing is a list of shapes, painted in order, in the units of a
# square view box: ("polygon", points, paint), ("ellipse", cx, cy, rx, ry,
# paint) and ("annulus", cx, cy, r0, r1, paint), each optionally followed by
# a clip, a half-plane (a, b, c) that keeps the points where a*x + b*y + c >= 0.
# A paint is ("solid", rgb, opacity), ("linear", x0, y0, x1, y1, stops) or
# ("radial", cx, cy, rx, ry, stops), with stops [(offset, rgb)]; gradients pad
# beyond their ends, as SVG's do. render() and write_svg() give the same
# picture: the first by supersampling, the second as the file itself.


def _stop_colour(stops, t):
    t = min(1.0, max(0.0, t))
    for (o0, c0), (o1, c1) in zip(stops, stops[1:]):
        if t <= o1:
            return mix(c0, c1, 0 if o1 == o0 else (t - o0) / (o1 - o0))
    return stops[-1][1]


def _paint_at(paint, x, y):
    """(rgb, opacity) of a paint at a point."""
    kind = paint[0]
    if kind == "solid":
        return paint[1], paint[2]
    if kind == "linear":
        _, x0, y0, x1, y1, stops = paint
        dx, dy = x1 - x0, y1 - y0
        return _stop_colour(stops, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)), 1.0
    _, cx, cy, rx, ry, stops = paint
    return _stop_colour(stops, math.hypot((x - cx) / rx, (y - cy) / ry)), 1.0


def _inside(shape, x, y):
    kind = shape[0]
    if kind == "ellipse":
        _, cx, cy, rx, ry = shape[:5]
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
    if kind == "annulus":
        _, cx, cy, r0, r1 = shape[:5]
        return r0 <= math.hypot(x - cx, y - cy) <= r1
    points, inside = shape[1], False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def _parts(shape):
    """(paint, clip or None, bounding box) of a shape."""
    kind = shape[0]
    if kind == "polygon":
        paint, rest = shape[2], shape[3:]
        xs, ys = [p[0] for p in shape[1]], [p[1] for p in shape[1]]
        box = (min(xs), min(ys), max(xs), max(ys))
    else:
        paint, rest = shape[5], shape[6:]
        cx, cy = shape[1], shape[2]
        rx, ry = (shape[3], shape[4]) if kind == "ellipse" else (shape[4], shape[4])
        box = (cx - rx, cy - ry, cx + rx, cy + ry)
    return paint, (rest[0] if rest else None), box


def render(shapes, view, n, samples=4):
    """(r, g, b, a) rows of the drawing at n x n pixels: each pixel the mean
    of samples x samples points composited shape over shape."""
    parts = [(shape, *_parts(shape)) for shape in shapes]
    f = view / n
    out = []
    for py in range(n):
        row = []
        for px in range(n):
            acc, alpha = [0.0, 0.0, 0.0], 0.0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * f
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * f
                    rgb, a = (0.0, 0.0, 0.0), 0.0  # premultiplied
                    for shape, paint, clip, (x0, y0, x1, y1) in parts:
                        if x < x0 or x > x1 or y < y0 or y > y1 or not _inside(shape, x, y):
                            continue
                        if clip and clip[0] * x + clip[1] * y + clip[2] < 0:
                            continue
                        c, o = _paint_at(paint, x, y)
                        rgb = tuple(c[i] * o + rgb[i] * (1 - o) for i in range(3))
                        a = o + a * (1 - o)
                    for i in range(3):
                        acc[i] += rgb[i]
                    alpha += a
            k = samples * samples
            rgb = tuple(int(round(acc[i] / alpha)) for i in range(3)) if alpha else (0, 0, 0)
            row.append(rgb + (int(round(alpha / k * 255)),))
        out.append(row)
    return out


def _num(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


def _hex(rgb):
    return "#%02x%02x%02x" % tuple(rgb)


def write_svg(path, shapes, view, size, title):
    """The drawing as an SVG file of size x size pixels over its view box."""
    defs, body = [], []
    for k, shape in enumerate(shapes):
        paint, clip, _ = _parts(shape)
        attrs = ""
        if paint[0] == "solid":
            attrs = ' fill="%s"' % _hex(paint[1]) + (' fill-opacity="%s"' % _num(paint[2]) if paint[2] < 1 else "")
        else:
            stops = "".join('<stop offset="%s" stop-color="%s"/>' % (_num(o), _hex(c)) for o, c in paint[-1])
            if paint[0] == "linear":
                defs.append('<linearGradient id="g%d" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">'
                            '%s</linearGradient>' % ((k,) + tuple(_num(v) for v in paint[1:5]) + (stops,)))
            else:
                _, cx, cy, rx, ry, _ = paint
                defs.append('<radialGradient id="g%d" gradientUnits="userSpaceOnUse" cx="0" cy="0" r="1" '
                            'gradientTransform="translate(%s %s) scale(%s %s)">%s</radialGradient>'
                            % (k, _num(cx), _num(cy), _num(rx), _num(ry), stops))
            attrs = ' fill="url(#g%d)"' % k
        if clip:
            # The half-plane as a polygon far larger than the view box.
            a, b, c = clip
            big = 4 * view
            px, py = -a * c / (a * a + b * b), -b * c / (a * a + b * b)  # the line's point nearest the origin
            ux, uy = -b / math.hypot(a, b), a / math.hypot(a, b)  # along the line
            nx, ny = a / math.hypot(a, b), b / math.hypot(a, b)  # into the kept side
            pts = [(px - ux * big, py - uy * big), (px + ux * big, py + uy * big),
                   (px + (ux + nx) * big, py + (uy + ny) * big), (px + (nx - ux) * big, py + (ny - uy) * big)]
            defs.append('<clipPath id="c%d"><polygon points="%s"/></clipPath>'
                        % (k, " ".join("%s,%s" % (_num(x), _num(y)) for x, y in pts)))
            attrs += ' clip-path="url(#c%d)"' % k
        if shape[0] == "polygon":
            points = " ".join("%s,%s" % (_num(x), _num(y)) for x, y in shape[1])
            body.append('<polygon points="%s"%s/>' % (points, attrs))
        elif shape[0] == "ellipse":
            body.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"%s/>'
                        % (tuple(_num(v) for v in shape[1:5]) + (attrs,)))
        else:
            _, cx, cy, r0, r1 = shape[:5]
            body.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke-width="%s"%s/>'
                        % (_num(cx), _num(cy), _num((r0 + r1) / 2), _num(r1 - r0),
                           attrs.replace("fill=", "stroke=").replace("fill-opacity=", "stroke-opacity=")))
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %s %s">\n'
            '  <title>%s</title>\n  <defs>\n    %s\n  </defs>\n  %s\n</svg>\n'
            % (size, size, _num(view), _num(view), title, "\n    ".join(defs), "\n  ".join(body)))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
