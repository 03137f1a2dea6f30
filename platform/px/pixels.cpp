/*
 * Moves, converts and fills blocks of pixels one row at a time. Copy picks the row order and hands
 * each row to ConvertRow, which passes equal formats to MoveBytes and otherwise rewrites pixel by
 * pixel. Fill builds its first row itself and repeats it through MoveBytes. Nothing here clips, so
 * coordinates must already lie inside the buffers.
 */
#include "pixels.h"

#include <cstring>
#include <vector>

namespace px {

#if defined(__x86_64__) || defined(__i386__)
#if defined(__clang__)
#define PX_NO_COPY_IDIOM __attribute__((no_builtin("memcpy", "memmove")))
#else
#define PX_NO_COPY_IDIOM __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
// Not turned back into a call of memmove by the compiler.
PX_NO_COPY_IDIOM void MoveBytes(uint8_t* d, const uint8_t* s, size_t n) {
    // The distance from s to d modulo 64: d 70 bytes past s gives 6 and takes the loop below, 100
    // gives 36 and goes to memmove.
    const size_t apart = static_cast<size_t>(reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s)) & 63;
    // Overlapping ranges must go to memmove, since the forward loop could overwrite source bytes
    // before reading them.
    if (n < 2048 || apart == 0 || apart >= 32 || (d < s + n && s < d + n)) {
        std::memmove(d, s, n);
        return;
    }
    using V = uint8_t __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        V a, b;
        std::memcpy(&a, s + i, 16);
        std::memcpy(&b, s + i + 16, 16);
        std::memcpy(d + i, &a, 16);
        std::memcpy(d + i + 16, &b, 16);
    }
    // The tail, at most 31 bytes.
    for (; i < n; ++i) d[i] = s[i];
}
#else
void MoveBytes(uint8_t* d, const uint8_t* s, size_t n) { std::memmove(d, s, n); }
#endif

namespace {

// One row, from any format to any other.
void ConvertRow(uint8_t* d, Format df, const uint8_t* s, Format sf, int w) {
    // Equal formats keep the fourth byte of BGRX32 as it is; the conversions below write 0 there.
    if (df == sf) {
        MoveBytes(d, s, static_cast<size_t>(w) * BytesPerPixel(df));
        return;
    }
    // The pairs on the presentation path, without the detour through COLORREF.
    if (sf == Format::BGR24 && df == Format::BGRX32) {
        for (int i = 0; i < w; ++i, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 0;
        }
        return;
    }
    if (sf == Format::BGRX32 && df == Format::BGR24) {
        for (int i = 0; i < w; ++i, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        return;
    }
    if (sf == Format::RGB565 && df == Format::BGRX32) {
        for (int i = 0; i < w; ++i, s += 2, d += 4) {
            const uint32_t v = static_cast<uint32_t>(s[0] | (s[1] << 8));
            const uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
            // The top bits refill the low ones so that full intensity stays full: 31 becomes 248 |
            // 7 = 255, and 16 becomes 128 | 4 = 132.
            d[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
            d[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
            d[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
            d[3] = 0;
        }
        return;
    }
    const int sb = BytesPerPixel(sf), db = BytesPerPixel(df);
    for (int i = 0; i < w; ++i, s += sb, d += db) {
        uint32_t c;  // COLORREF
        if (sf == Format::RGB565) {
            c = ToColorref(sf, static_cast<uint32_t>(s[0] | (s[1] << 8)));
        } else {
            // Both byte formats store blue first, while a COLORREF has red in its low byte.
            c = s[2] | (s[1] << 8) | (static_cast<uint32_t>(s[0]) << 16);
        }
        if (df == Format::RGB565) {
            uint32_t v = ToNative(df, c);
            d[0] = v & 0xFF;
            d[1] = (v >> 8) & 0xFF;
        } else {
            d[0] = (c >> 16) & 0xFF;
            d[1] = (c >> 8) & 0xFF;
            d[2] = c & 0xFF;
            if (db == 4) d[3] = 0;
        }
    }
}

}  // namespace

void Copy(const Buffer& dst, int dx, int dy, const Buffer& src, int sx, int sy, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const bool sameMemory = dst.bits == src.bits && dst.pitch == src.pitch;
    if (sameMemory && dst.format == src.format) {
        // A move: walk rows away from the overlap.
        const bool up = dy > sy;
        // Moving down one row, the bottom row goes first, or each row would be overwritten before
        // it was read. With dy equal to sy, the overlap lies within a row and memmove resolves it.
        for (int i = 0; i < h; ++i) {
            int r = up ? h - 1 - i : i;
            ConvertRow(dst.At(dx, dy + r), dst.format, src.At(sx, sy + r), src.format, w);
        }
        return;
    }
    for (int r = 0; r < h; ++r) ConvertRow(dst.At(dx, dy + r), dst.format, src.At(sx, sy + r), src.format, w);
}

void Fill(const Buffer& dst, int x, int y, int w, int h, uint32_t colorref) {
    if (w <= 0 || h <= 0) return;
    const uint32_t v = ToNative(dst.format, colorref);
    const int b = BytesPerPixel(dst.format);
    // Low byte first; for RGB565 only the first two bytes are used, so 0x041F is stored as 1F 04.
    uint8_t pattern[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 0};
    uint8_t* first = dst.At(x, y);
    for (int i = 0; i < w; ++i) std::memcpy(first + i * b, pattern, b);
    for (int r = 1; r < h; ++r) MoveBytes(dst.At(x, y + r), first, static_cast<size_t>(w) * b);
}

}  // namespace px
