/*
 * Copies a rectangle of source pixels into a framebuffer described by its memory, pitch and
 * channel masks, enlarged by a whole number. Fit chooses scale and offset, Blit draws with them,
 * FillOutside blackens what the image leaves free, and ToSource maps a target point back. They
 * share one mapping: target = offset + source * scale. Blit has quick paths for 32-bit XRGB
 * targets and packs pixel by pixel for other layouts.
 */
#include "blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {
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
// Rounds down where plain division rounds toward zero, so a point just left of the image gets a
// negative source index: FloorDiv(-1, 3) is -1, not 0. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Packs 8-bit channels into the target's pixel value.
struct Packer {
    int rs, gs, bs, rl, gl, bl;  // shift into place, bits lost from 8
    explicit Packer(const Target& t)
        : rs(Shift(t.rMask)), gs(Shift(t.gMask)), bs(Shift(t.bMask)),
          rl(8 - std::min(8, Bits(t.rMask))), gl(8 - std::min(8, Bits(t.gMask))), bl(8 - std::min(8, Bits(t.bMask))) {}
    // Each channel drops its low bits, then moves into place: for a red mask of 0xF800, rl is 3
    // and rs is 11, so 255 becomes 31 << 11 = 0xF800.
    uint32_t operator()(uint32_t r, uint32_t g, uint32_t b) const {
        return ((r >> rl) << rs) | ((g >> gl) << gs) | ((b >> bl) << bs);
    }
};

// One source pixel as 8-bit channels.
inline void Load(const uint8_t* p, px::Format f, uint32_t* r, uint32_t* g, uint32_t* b) {
    if (f == px::Format::RGB565) {
        uint32_t v = p[0] | (p[1] << 8);
        // The top bits are repeated in the gap below, so full intensity stays full: 31 gives 248 |
        // 7 = 255.
        uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
        *r = (r5 << 3) | (r5 >> 2);
        *g = (g6 << 2) | (g6 >> 4);
        *b = (b5 << 3) | (b5 >> 2);
    } else {
        *b = p[0];
        *g = p[1];
        *r = p[2];
    }
}

inline void Store(uint8_t* d, int bytes, uint32_t v) {
    d[0] = v & 0xFF;
    d[1] = (v >> 8) & 0xFF;
    if (bytes > 2) d[2] = (v >> 16) & 0xFF;
    if (bytes > 3) d[3] = (v >> 24) & 0xFF;
}

void ToXrgb(uint32_t* d, const uint8_t* s, px::Format f, int n) {
    switch (f) {
    case px::Format::BGRX32:
        std::memcpy(d, s, static_cast<size_t>(n) * 4);
        break;
    case px::Format::BGR24:
        for (int i = 0; i < n; ++i, s += 3) d[i] = s[0] | (s[1] << 8) | (static_cast<uint32_t>(s[2]) << 16);
        break;
    case px::Format::RGB565:
        for (int i = 0; i < n; ++i, s += 2) {
            uint32_t v = s[0] | (s[1] << 8);
            uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
            d[i] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
        }
        break;
    }
}

}  // namespace

bool Placement::ToSource(int tx, int ty, int srcW, int srcH, int* sx, int* sy) const {
    *sx = FloorDiv(tx - offsetX, scale);
    *sy = FloorDiv(ty - offsetY, scale);
    return *sx >= 0 && *sy >= 0 && *sx < srcW && *sy < srcH;
}

Placement Fit(int srcW, int srcH, int dstW, int dstH) {
    Placement p;
    // 640 x 480 in 1920 x 1080 gives min(3, 2) = 2 and offsets 320 and 60. A source larger than
    // the target divides to 0, is held at 1, and gets offsets that may be negative.
    if (srcW > 0 && srcH > 0) p.scale = std::max(1, std::min(dstW / srcW, dstH / srcH));
    p.offsetX = (dstW - srcW * p.scale) / 2;
    p.offsetY = (dstH - srcH * p.scale) / 2;
    return p;
}

Rect Blit(const Target& t, const Placement& at, const px::Buffer& src, Rect r) {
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
    const bool direct = xrgb && src.format == px::Format::BGRX32 && k == 1;
    const Packer pack(t);
    // The usual framebuffer (XRGB8888) goes through one converted source row.
    const int sx0 = FloorDiv(out.left - at.offsetX, k);
    // One past the last source column that is touched, found from the last covered target pixel.
    const int sx1 = FloorDiv(out.right - 1 - at.offsetX, k) + 1;
    std::vector<uint32_t> span(xrgb && !direct ? sx1 - sx0 : 0);
    // The clipped rows start at source row 0 or later, so -1 cannot match and the first row is
    // always drawn.
    int lastSy = -1;
    uint8_t* lastRow = nullptr;
    for (int ty = out.top; ty < out.bottom; ++ty) {
        uint8_t* d = t.bits + static_cast<size_t>(ty) * t.pitch + static_cast<size_t>(out.left) * tb;
        const int sy = FloorDiv(ty - at.offsetY, k);
        if (sy == lastSy) {  // a repeated row of the scale
            std::memcpy(d, lastRow, rowBytes);
            continue;
        }
        if (direct) {
            std::memcpy(d, src.At(sx0, sy), rowBytes);
        } else if (xrgb) {
            ToXrgb(span.data(), src.At(sx0, sy), src.format, sx1 - sx0);
            if (k == 1) {
                std::memcpy(d, span.data(), rowBytes);
            } else {
                // The target edge may cut through an enlarged pixel: with offsetX -5, k 2 and
                // out.left 0, sx0 is 2 and phase 1, so that pixel is written once more before the
                // next begins.
                int phase = (out.left - at.offsetX) - sx0 * k;
                const uint32_t* v = span.data();
                for (uint8_t* p = d; p < d + rowBytes; p += 4) {
                    if (phase == k) phase = 0, ++v;
                    std::memcpy(p, v, 4);
                    ++phase;
                }
            }
        } else {
            const int sb = px::BytesPerPixel(src.format);
            const uint8_t* s = src.At(sx0, sy);
            int phase = (out.left - at.offsetX) - sx0 * k;  // how far into the first source pixel
            uint32_t r8, g8, b8;
            Load(s, src.format, &r8, &g8, &b8);
            uint32_t v = pack(r8, g8, b8);
            for (uint8_t* p = d; p < d + rowBytes; p += tb) {
                if (phase == k) {
                    phase = 0;
                    s += sb;
                    Load(s, src.format, &r8, &g8, &b8);
                    v = pack(r8, g8, b8);
                }
                Store(p, tb, v);
                ++phase;
            }
        }
        lastSy = sy;
        lastRow = d;
    }
    return out;
}

void FillOutside(const Target& t, const Placement& at, int srcW, int srcH) {
    // Clamping keeps the bar widths from going negative when the image reaches past the target;
    // then x0 is 0 or x1 is the width and that memset clears nothing.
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

}  // namespace host
