// Block transfers: BitBlt with any raster operation, and StretchBlt with the
// four stretching modes. Pixels are combined as packed 0x00RRGGBB integers
// (the little-endian reading of a BGRX pixel), so a whole pixel is ANDed or
// ORed at once. A 16-bit pixel is expanded first; since the expansion keeps
// the stored bits on top, bitwise operations and the stored result agree.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi_internal.h"

namespace gdi {
namespace {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void LoadRow(const px::Buffer& b, int x, int y, int n, uint32_t* out) {
    const uint8_t* p = b.At(x, y);
    switch (b.format) {
    case px::Format::BGRX32: std::memcpy(out, p, static_cast<size_t>(n) * 4); break;
    case px::Format::BGR24:
        for (int i = 0; i < n; ++i, p += 3) out[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        break;
    case px::Format::RGB565:
        for (int i = 0; i < n; ++i, p += 2)
            out[i] = PackedFromColorref(px::ToColorref(px::Format::RGB565, static_cast<uint32_t>(p[0] | (p[1] << 8))));
        break;
    }
}

void StoreRow(const px::Buffer& b, int x, int y, int n, const uint32_t* in) {
    uint8_t* p = b.At(x, y);
    switch (b.format) {
    case px::Format::BGRX32:
        for (int i = 0; i < n; ++i, p += 4) {
            const uint32_t v = in[i] & 0xFFFFFF;
            std::memcpy(p, &v, 4);
        }
        break;
    case px::Format::BGR24:
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(in[i]);
            p[1] = static_cast<uint8_t>(in[i] >> 8);
            p[2] = static_cast<uint8_t>(in[i] >> 16);
        }
        break;
    case px::Format::RGB565:
        for (int i = 0; i < n; ++i, p += 2) {
            const uint32_t v = ((in[i] >> 8) & 0xF800) | ((in[i] >> 5) & 0x07E0) | ((in[i] >> 3) & 0x001F);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    }
}

// A ternary raster operation: bit k of the code is the result for pattern
// bit (k >> 2) & 1, source bit (k >> 1) & 1 and destination bit k & 1.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x33: return ~s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    uint32_t r = 0;
    for (int k = 0; k < 8; ++k) {
        if (!((code >> k) & 1)) continue;
        r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return r;
}
bool UsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool UsesDest(uint8_t code) { return ((code >> 1) & 0x55) != (code & 0x55); }

// Writes a row of source values with a raster operation.
void WriteRow(const px::Buffer& dst, int x, int y, int n, uint8_t code, uint32_t pattern, const uint32_t* src,
              std::vector<uint32_t>& scratch) {
    if (code == 0xCC) {
        StoreRow(dst, x, y, n, src);
        return;
    }
    scratch.resize(n);
    if (UsesDest(code)) LoadRow(dst, x, y, n, scratch.data());
    for (int i = 0; i < n; ++i) scratch[i] = Rop3(code, pattern, src ? src[i] : 0, scratch[i]) & 0xFFFFFF;
    StoreRow(dst, x, y, n, scratch.data());
}

uint32_t PatternOf(const DC& d) { return d.brushState.null ? 0 : PackedFromColorref(d.brushState.colour); }

// Source-less operations (and those that ignore the source).
BOOL PatternBlt(DC& d, const px::Rect& rect, uint8_t code) {
    if (code == 0x00 || code == 0xFF || (code == 0xF0 && !d.brushState.null)) {
        const COLORREF c = code == 0x00 ? 0 : code == 0xFF ? 0xFFFFFF : d.brushState.colour;
        FillDevice(d, rect, c);
        return TRUE;
    }
    if (code == 0xF0 || code == 0xAA) return TRUE;  // a null brush, or the destination as it is
    std::vector<uint32_t> scratch;
    Touched(d, rect);
    for (const px::Rect& c : d.clips) {
        px::Rect r = px::Intersect(rect, c);
        if (px::Empty(r)) continue;
        for (int y = r.top; y < r.bottom; ++y)
            WriteRow(d.target, r.left, y, r.Width(), code, PatternOf(d), nullptr, scratch);
    }
    return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    DC* d = FindDC(dest);
    if (!d) return FALSE;
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    if (width <= 0 || height <= 0) return TRUE;
    px::Rect rect{d->DevX(x), d->DevY(y), d->DevX(x) + width, d->DevY(y) + height};
    if (!UsesSource(code)) return PatternBlt(*d, rect, code);
    DC* s = FindDC(src);
    if (!s) return FALSE;

    // Device offset from destination to source; clip to the source buffer first.
    const int offX = s->DevX(srcX) - rect.left, offY = s->DevY(srcY) - rect.top;
    const px::Rect srcBounds{-offX, -offY, s->target.width - offX, s->target.height - offY};
    rect = px::Intersect(rect, srcBounds);
    if (px::Empty(rect)) return TRUE;
    Touched(*d, rect);

    if (code == 0xCC) {
        for (const px::Rect& c : d->clips) {
            px::Rect r = px::Intersect(rect, c);
            if (!px::Empty(r))
                px::Copy(d->target, r.left, r.top, s->target, r.left + offX, r.top + offY, r.Width(), r.Height());
        }
        return TRUE;
    }
    // Other operations read the source whole first, so that an overlapping
    // block of one buffer behaves as a move.
    const uint32_t pattern = PatternOf(*d);
    std::vector<uint32_t> block, scratch;
    for (const px::Rect& c : d->clips) {
        px::Rect r = px::Intersect(rect, c);
        if (px::Empty(r)) continue;
        block.resize(static_cast<size_t>(r.Width()) * r.Height());
        for (int row = 0; row < r.Height(); ++row)
            LoadRow(s->target, r.left + offX, r.top + offY + row, r.Width(),
                    block.data() + static_cast<size_t>(row) * r.Width());
        for (int row = 0; row < r.Height(); ++row)
            WriteRow(d->target, r.left, r.top + row, r.Width(), code, pattern,
                     block.data() + static_cast<size_t>(row) * r.Width(), scratch);
    }
    return TRUE;
}

namespace {

// For each destination index, the half-open run of source indexes it takes:
// a shrink gives each destination pixel the run it eliminates, an
// enlargement repeats one source pixel. Clamped to the source's extent.
struct Span {
    int first, last;  // source indexes [first, last)
};
std::vector<Span> MapAxis(int dstLen, int srcStart, int srcLen, int srcLimit) {
    std::vector<Span> map(dstLen);
    for (int i = 0; i < dstLen; ++i) {
        int a = static_cast<int>(static_cast<int64_t>(i) * srcLen / dstLen);
        int b = static_cast<int>(static_cast<int64_t>(i + 1) * srcLen / dstLen);
        if (b <= a) b = a + 1;
        a = std::clamp(a + srcStart, 0, srcLimit);
        b = std::clamp(b + srcStart, 0, srcLimit);
        map[i] = {a, b};
    }
    return map;
}
// The contiguous run of destination indexes whose source run is not empty.
void ValidRange(const std::vector<Span>& map, int* first, int* last) {
    int i0 = 0, i1 = static_cast<int>(map.size());
    while (i0 < i1 && map[i0].first >= map[i0].last) ++i0;
    while (i1 > i0 && map[i1 - 1].first >= map[i1 - 1].last) --i1;
    *first = i0;
    *last = i1;
}

// ANDs (or ORs) n packed source pixels into acc, two at a time.
template <bool kOr>
void CombineRow(uint32_t* acc, const uint32_t* row, int n) {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        uint64_t a, r;
        std::memcpy(&a, acc + i, 8);
        std::memcpy(&r, row + i, 8);
        a = kOr ? (a | r) : (a & r);
        std::memcpy(acc + i, &a, 8);
    }
    for (; i < n; ++i) acc[i] = kOr ? (acc[i] | row[i]) : (acc[i] & row[i]);
}

// Collapses rows of a 32-bit source into acc in one pass: four pixels at a
// time, every row of the run read once, acc written once.
typedef uint32_t Quad __attribute__((vector_size(16)));
template <bool kOr>
void CollapseRows32(uint32_t* acc, const uint8_t* const* rows, int rowCount, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Quad v, r;
        std::memcpy(&v, rows[0] + 4 * i, 16);
        for (int k = 1; k < rowCount; ++k) {
            std::memcpy(&r, rows[k] + 4 * i, 16);
            v = kOr ? (v | r) : (v & r);
        }
        std::memcpy(acc + i, &v, 16);
    }
    for (; i < n; ++i) {
        uint32_t v = Load32(rows[0] + 4 * i);
        for (int k = 1; k < rowCount; ++k) v = kOr ? (v | Load32(rows[k] + 4 * i)) : (v & Load32(rows[k] + 4 * i));
        acc[i] = v;
    }
}

}  // namespace

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                       int srcHeight, DWORD rop) {
    if (width == srcWidth && height == srcHeight) return BitBlt(dest, x, y, width, height, src, srcX, srcY, rop);
    DC* d = FindDC(dest);
    if (!d) return FALSE;
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    if (!UsesSource(code)) return BitBlt(dest, x, y, width, height, nullptr, 0, 0, rop);
    DC* s = FindDC(src);
    if (!s) return FALSE;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;  // no mirroring

    const int dx0 = d->DevX(x), dy0 = d->DevY(y);
    const std::vector<Span> cols = MapAxis(width, s->DevX(srcX), srcWidth, s->target.width);
    const std::vector<Span> rows = MapAxis(height, s->DevY(srcY), srcHeight, s->target.height);
    int i0, i1, j0, j1;
    ValidRange(cols, &i0, &i1);
    ValidRange(rows, &j0, &j1);
    const px::Rect rect{dx0 + i0, dy0 + j0, dx0 + i1, dy0 + j1};
    if (px::Empty(rect)) return TRUE;
    Touched(*d, rect);

    const int mode = d->stretchMode;
    constexpr int kRowsPerPass = 16;
    const px::Buffer& sb = s->target;
    const uint32_t pattern = PatternOf(*d);
    std::vector<uint32_t> acc, line, out, scratch, sums;

    for (const px::Rect& c : d->clips) {
        const px::Rect r = px::Intersect(rect, c);
        if (px::Empty(r)) continue;
        const int ci0 = r.left - dx0, ci1 = r.right - dx0;
        const int spanStart = cols[ci0].first, spanLen = cols[ci1 - 1].last - spanStart;
        acc.resize(spanLen);
        line.resize(spanLen);
        out.resize(r.Width());
        if (mode == HALFTONE) sums.resize(static_cast<size_t>(spanLen) * 3);
        Span cached{-1, -1};

        for (int j = r.top - dy0; j < r.bottom - dy0; ++j) {
            const Span rs = rows[j];
            if (rs.first != cached.first || rs.last != cached.last) {
                cached = rs;
                // Collapse the source rows of this destination row into one.
                if (mode == HALFTONE) {
                    std::fill(sums.begin(), sums.end(), 0u);
                    for (int sy = rs.first; sy < rs.last; ++sy) {
                        LoadRow(sb, spanStart, sy, spanLen, line.data());
                        for (int k = 0; k < spanLen; ++k) {
                            sums[3 * k] += line[k] & 0xFF;
                            sums[3 * k + 1] += (line[k] >> 8) & 0xFF;
                            sums[3 * k + 2] += (line[k] >> 16) & 0xFF;
                        }
                    }
                } else if (mode == COLORONCOLOR || rs.last - rs.first == 1) {
                    LoadRow(sb, spanStart, rs.first, spanLen, acc.data());
                } else if (sb.format == px::Format::BGRX32) {
                    const bool orScans = mode == WHITEONBLACK;
                    for (int sy = rs.first; sy < rs.last; sy += kRowsPerPass) {
                        const int count = std::min(kRowsPerPass, rs.last - sy);
                        const uint8_t* rowPointers[kRowsPerPass + 1];
                        for (int k = 0; k < count; ++k) rowPointers[k] = sb.At(spanStart, sy + k);
                        // Later passes fold the previous result in as one more row.
                        int total = count;
                        if (sy != rs.first) {
                            line.assign(acc.begin(), acc.end());
                            rowPointers[total++] = reinterpret_cast<const uint8_t*>(line.data());
                        }
                        orScans ? CollapseRows32<true>(acc.data(), rowPointers, total, spanLen)
                                : CollapseRows32<false>(acc.data(), rowPointers, total, spanLen);
                    }
                } else {
                    LoadRow(sb, spanStart, rs.first, spanLen, acc.data());
                    for (int sy = rs.first + 1; sy < rs.last; ++sy) {
                        LoadRow(sb, spanStart, sy, spanLen, line.data());
                        mode == WHITEONBLACK ? CombineRow<true>(acc.data(), line.data(), spanLen)
                                             : CombineRow<false>(acc.data(), line.data(), spanLen);
                    }
                }
            }
            // Then the columns of each destination pixel.
            for (int i = ci0; i < ci1; ++i) {
                const int a = cols[i].first - spanStart, b = cols[i].last - spanStart;
                uint32_t v;
                switch (mode) {
                case COLORONCOLOR: v = acc[a]; break;
                case WHITEONBLACK:
                    v = acc[a];
                    for (int k = a + 1; k < b; ++k) v |= acc[k];
                    break;
                case HALFTONE: {
                    uint32_t tb = 0, tg = 0, tr = 0;
                    for (int k = a; k < b; ++k) {
                        tb += sums[3 * k];
                        tg += sums[3 * k + 1];
                        tr += sums[3 * k + 2];
                    }
                    const uint32_t n = static_cast<uint32_t>(b - a) * static_cast<uint32_t>(rs.last - rs.first);
                    v = ((tb + n / 2) / n) | (((tg + n / 2) / n) << 8) | (((tr + n / 2) / n) << 16);
                    break;
                }
                default:
                    v = acc[a];
                    for (int k = a + 1; k < b; ++k) v &= acc[k];
                    break;
                }
                out[i - ci0] = v;
            }
            WriteRow(d->target, r.left, dy0 + j, r.Width(), code, pattern, out.data(), scratch);
        }
    }
    return TRUE;
}
