#include "blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace px {
namespace {

int Shift(uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) m >>= 1, ++s;
    return s;
}
int Bits(uint32_t m) {
    int n = 0;
    for (; m; m >>= 1) n += m & 1;
    return n;
}
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void ToXrgb(uint32_t* d, const uint8_t* s, px::Format f, int n) {
    switch (f) {
    case px::Format::BGRX32: px::MoveBytes(reinterpret_cast<uint8_t*>(d), s, static_cast<size_t>(n) * 4); break;
    case px::Format::BGR24: {
        // One 4-byte load a pixel; the last one, which may end the buffer, by bytes.
        int i = 0;
        for (; i + 1 < n; ++i, s += 3) {
            uint32_t v;
            std::memcpy(&v, s, 4);
            d[i] = v & 0xFFFFFF;
        }
        for (; i < n; ++i, s += 3) d[i] = s[0] | (s[1] << 8) | (static_cast<uint32_t>(s[2]) << 16);
        break;
    }
    case px::Format::RGB565: {
        // Every 5-6-5 value's expansion, worked out once.
        static const std::vector<uint32_t> table = [] {
            std::vector<uint32_t> t(65536);
            for (uint32_t v = 0; v < 65536; ++v) {
                const uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
                t[v] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
            }
            return t;
        }();
        for (int i = 0; i < n; ++i, s += 2) d[i] = table[s[0] | (s[1] << 8)];
        break;
    }
    }
}

// count target pixels of B bytes from values v, each value k times; the
// first value has already been used phase times.
template <int B>
void Spread(uint8_t* d, const uint32_t* v, int count, int k, int phase) {
    uint8_t* const end = d + static_cast<size_t>(count) * B;
    if (phase) {  // the rest of the first value
        for (; phase < k && d < end; ++phase, d += B) std::memcpy(d, v, B);
        ++v;
    }
    if constexpr (B == 4) {
        if (k == 1) {
            std::memcpy(d, v, static_cast<size_t>(end - d));
            return;
        }
        // Two copies of a pixel are one 8-byte store (v * (2^32 + 1)).
        if (k == 2) {
            const int whole = static_cast<int>((end - d) / 8);
            for (int i = 0; i < whole; ++i) {
                const uint64_t pair = v[i] * 0x100000001ull;
                std::memcpy(d + 8 * i, &pair, 8);
            }
            d += 8 * whole;
            v += whole;
        } else if (k == 4) {
            const int whole = static_cast<int>((end - d) / 16);
            for (int i = 0; i < whole; ++i) {
                const uint64_t pair = v[i] * 0x100000001ull;
                std::memcpy(d + 16 * i, &pair, 8);
                std::memcpy(d + 16 * i + 8, &pair, 8);
            }
            d += 16 * whole;
            v += whole;
        }
    }
    for (int n = 0; d < end; d += B) {
        std::memcpy(d, v, B);
        if (++n == k) n = 0, ++v;
    }
}

// Target channel layouts, packed from 0x00RRGGBB.
struct Packer {
    int rs, gs, bs, rl, gl, bl;  // shift into place, bits lost from 8
    explicit Packer(const Target& t)
        : rs(Shift(t.rMask)),
          gs(Shift(t.gMask)),
          bs(Shift(t.bMask)),
          rl(8 - std::min(8, Bits(t.rMask))),
          gl(8 - std::min(8, Bits(t.gMask))),
          bl(8 - std::min(8, Bits(t.bMask))) {}
    void operator()(uint32_t* v, int n) const {
        for (int i = 0; i < n; ++i) {
            const uint32_t x = v[i];
            v[i] = ((((x >> 16) & 0xFF) >> rl) << rs) | ((((x >> 8) & 0xFF) >> gl) << gs) | (((x & 0xFF) >> bl) << bs);
        }
    }
};

}  // namespace

bool Placement::ToSource(int tx, int ty, int srcW, int srcH, int* sx, int* sy) const {
    *sx = FloorDiv(tx - offsetX, scale);
    *sy = FloorDiv(ty - offsetY, scale);
    return *sx >= 0 && *sy >= 0 && *sx < srcW && *sy < srcH;
}

Placement Fit(int srcW, int srcH, int dstW, int dstH) {
    Placement p;
    if (srcW > 0 && srcH > 0) p.scale = std::max(1, std::min(dstW / srcW, dstH / srcH));
    p.offsetX = (dstW - srcW * p.scale) / 2;
    p.offsetY = (dstH - srcH * p.scale) / 2;
    return p;
}

// One pass from the layer's pixels to the target's: each source row is
// converted once (or read as it is), spread k times along the target row
// with wide stores, and the k - 1 rows below are copies of that row.
Rect Blit(const Target& t, const Placement& at, const Buffer& src, Rect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, src.width);
    r.bottom = std::min(r.bottom, src.height);
    const int k = at.scale;
    Rect out{std::max(0, at.offsetX + r.left * k), std::max(0, at.offsetY + r.top * k),
             std::min(t.width, at.offsetX + r.right * k), std::min(t.height, at.offsetY + r.bottom * k)};
    if (r.Width() <= 0 || r.Height() <= 0 || out.Width() <= 0 || out.Height() <= 0) return {};

    const int tb = t.bytesPerPixel;
    const size_t rowBytes = static_cast<size_t>(out.Width()) * tb;
    const bool xrgb = tb == 4 && t.rMask == 0xFF0000 && t.gMask == 0xFF00 && t.bMask == 0xFF;
    // BGRX32 pixels are already XRGB values: read in place.
    const bool inPlace = xrgb && src.format == px::Format::BGRX32;
    const Packer pack(t);
    const int sx0 = FloorDiv(out.left - at.offsetX, k);
    const int sx1 = FloorDiv(out.right - 1 - at.offsetX, k) + 1;
    const int phase = (out.left - at.offsetX) - sx0 * k;  // how far into the first source pixel
    thread_local std::vector<uint32_t> span;
    if (!inPlace && span.size() < static_cast<size_t>(sx1 - sx0)) span.resize(static_cast<size_t>(sx1 - sx0));
    int lastSy = -1;
    const uint8_t* lastRow = nullptr;
    for (int ty = out.top; ty < out.bottom; ++ty) {
        uint8_t* d = t.bits + static_cast<size_t>(ty) * t.pitch + static_cast<size_t>(out.left) * tb;
        const int sy = FloorDiv(ty - at.offsetY, k);
        if (sy == lastSy) {  // a repeated row of the scale
            px::MoveBytes(d, lastRow, rowBytes);
            continue;
        }
        const uint32_t* v;
        if (inPlace) {
            v = reinterpret_cast<const uint32_t*>(src.At(sx0, sy));
        } else {
            ToXrgb(span.data(), src.At(sx0, sy), src.format, sx1 - sx0);
            if (!xrgb) pack(span.data(), sx1 - sx0);
            v = span.data();
        }
        switch (tb) {
        case 2: Spread<2>(d, v, out.Width(), k, phase); break;
        case 3: Spread<3>(d, v, out.Width(), k, phase); break;
        default: Spread<4>(d, v, out.Width(), k, phase); break;
        }
        lastSy = sy;
        lastRow = d;
    }
    return out;
}

void FillOutside(const Target& t, const Placement& at, int srcW, int srcH) {
    const int x0 = std::clamp(at.offsetX, 0, t.width), x1 = std::clamp(at.offsetX + srcW * at.scale, 0, t.width);
    const int y0 = std::clamp(at.offsetY, 0, t.height), y1 = std::clamp(at.offsetY + srcH * at.scale, 0, t.height);
    const size_t bpp = t.bytesPerPixel;
    for (int y = 0; y < t.height; ++y) {
        uint8_t* row = t.bits + static_cast<size_t>(y) * t.pitch;
        if (y < y0 || y >= y1) {
            std::memset(row, 0, t.width * bpp);
        } else {
            std::memset(row, 0, x0 * bpp);
            std::memset(row + x1 * bpp, 0, (t.width - x1) * bpp);
        }
    }
}

Rect PlaceRect(const Rect& r, const Placement& at, const Rect& area) {
    const int k = at.scale;
    return Intersect(
        {at.offsetX + r.left * k, at.offsetY + r.top * k, at.offsetX + r.right * k, at.offsetY + r.bottom * k}, area);
}

bool PlaceMove(const Move& m, const Placement& at, const Rect& area, ScaledCopy* out) {
    const int k = at.scale;
    const Rect from{at.offsetX + m.from.left * k, at.offsetY + m.from.top * k, at.offsetX + m.from.right * k,
                    at.offsetY + m.from.bottom * k};
    const int dx = m.dx * k, dy = m.dy * k;
    // What leaves the area is gone; what enters it from outside is not there to copy.
    const Rect to = Intersect({from.left + dx, from.top + dy, from.right + dx, from.bottom + dy}, area);
    if (Empty(to)) {
        *out = {};
        return true;  // nothing of it shows
    }
    const Rect source{to.left - dx, to.top - dy, to.right - dx, to.bottom - dy};
    const Rect inside = Intersect(source, area);
    *out = {source.left, source.top, to.Width(), to.Height(), to.left, to.top};
    return inside.left == source.left && inside.top == source.top && inside.right == source.right &&
           inside.bottom == source.bottom;
}

}  // namespace px
