// Device-independent bitmaps (RT_BITMAP) and icons (RT_GROUP_ICON, RT_ICON).
// A DIB here is a BITMAPINFOHEADER (or a later, longer version of it), its
// colour table and its bits, with no file header in front.
#include <cstdlib>
#include <cstring>

#include "reader.h"
#include "res.h"

namespace res {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2;
// Large enough for any resource, small enough that damaged sizes cannot make
// us allocate without bound.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(1) << 24;
constexpr uint32_t kOpaque = 0xFF000000u;

struct Header {
    uint32_t size = 0;
    int32_t width = 0, height = 0;  // height as stored (negative: top-down)
    uint16_t planes = 0, bitCount = 0;
    uint32_t compression = 0, sizeImage = 0, clrUsed = 0;
};

bool ReadHeader(Reader& r, Header* h) {
    h->size = r.U32();
    if (!r.ok() || h->size < 40 || h->size > r.size()) return false;
    h->width = r.S32();
    h->height = r.S32();
    h->planes = r.U16();
    h->bitCount = r.U16();
    h->compression = r.U32();
    h->sizeImage = r.U32();
    r.U32();  // pixels per metre, x
    r.U32();  // and y
    h->clrUsed = r.U32();
    r.U32();  // important colours
    return r.Seek(h->size) && h->planes == 1;
}

// The colour table: entries of blue, green, red, reserved.
bool ReadPalette(Reader& r, const Header& h, std::vector<uint32_t>* palette) {
    uint32_t count = h.clrUsed;
    if (h.bitCount <= 8) {
        uint32_t full = 1u << h.bitCount;
        if (count == 0) count = full;
        if (count > full) return false;
    } else if (count > 256) {
        return false;  // an optimisation palette of a true-colour DIB; skipped
    }
    if (static_cast<uint64_t>(count) * 4 > r.left()) return false;
    palette->assign(h.bitCount <= 8 ? (1u << h.bitCount) : 0, kOpaque);  // missing entries: black
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b = r.U8(), g = r.U8(), red = r.U8();
        r.U8();
        if (h.bitCount <= 8) (*palette)[i] = kOpaque | uint32_t(red) << 16 | uint32_t(g) << 8 | b;
    }
    return r.ok();
}

size_t Stride(int width, int bitCount) { return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4; }

// Uncompressed rows; `rows` stored rows, bottom-up unless topDown.
bool DecodeRgb(Reader& r, int width, int rows, int bitCount, bool topDown, const std::vector<uint32_t>& palette,
               Image* out) {
    size_t stride = Stride(width, bitCount);
    if (static_cast<uint64_t>(stride) * rows > r.left()) return false;
    const uint8_t* bits = r.here();
    for (int row = 0; row < rows; ++row) {
        const uint8_t* line = bits + stride * row;
        int y = topDown ? row : rows - 1 - row;
        uint32_t* dst = &out->pixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            uint32_t c = 0;
            switch (bitCount) {
            case 1: c = palette[(line[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: c = palette[(line[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: c = palette[line[x]]; break;
            case 16: {
                uint16_t v = static_cast<uint16_t>(line[2 * x] | line[2 * x + 1] << 8);
                uint32_t red = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
                c = kOpaque | (red << 3 | red >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
                break;
            }
            case 24:
                c = kOpaque | uint32_t(line[3 * x + 2]) << 16 | uint32_t(line[3 * x + 1]) << 8 | line[3 * x];
                break;
            case 32:
                c = uint32_t(line[4 * x + 3]) << 24 | uint32_t(line[4 * x + 2]) << 16 | uint32_t(line[4 * x + 1]) << 8 |
                    line[4 * x];
                break;
            }
            dst[x] = c;
        }
    }
    return r.Skip(stride * rows);
}

// Run-length encoded bits (8 or 4 bits per pixel), always bottom-up. Pairs
// of (count, value) are runs; a zero count is an escape: 0 end of line, 1 end
// of bitmap, 2 a delta (right, up), 3 and more an absolute run padded to a
// word. A run that leaves its row or the picture is damage.
bool DecodeRle(Reader& r, int width, int height, int bitCount, const std::vector<uint32_t>& palette, Image* out) {
    int x = 0, row = 0;  // row counts from the bottom
    auto put = [&](int index) {
        if (x >= width || row >= height) return false;
        out->pixels[static_cast<size_t>(height - 1 - row) * width + x] = palette[index];
        ++x;
        return true;
    };
    for (;;) {
        uint8_t count = r.U8();
        uint8_t value = r.U8();
        if (!r.ok()) return false;  // no end-of-bitmap
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                int index = bitCount == 8 ? value : ((i & 1) ? value & 0xF : value >> 4);
                if (!put(index)) return false;
            }
            continue;
        }
        switch (value) {
        case 0:
            x = 0;
            ++row;
            break;
        case 1: return true;
        case 2: {
            uint8_t dx = r.U8(), dy = r.U8();
            if (!r.ok()) return false;
            x += dx;
            row += dy;
            if (x > width || row > height) return false;
            break;
        }
        default: {
            size_t bytes = bitCount == 8 ? value : (value + 1u) / 2;
            if (bytes > r.left()) return false;
            const uint8_t* run = r.here();
            for (int i = 0; i < value; ++i) {
                int index = bitCount == 8 ? run[i] : ((i & 1) ? run[i / 2] & 0xF : run[i / 2] >> 4);
                if (!put(index)) return false;
            }
            if (!r.Skip(bytes + (bytes & 1))) return false;
        }
        }
    }
}

bool SizeOk(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

}  // namespace

bool DecodeBitmap(Span dib, Image* out) {
    Reader r(dib);
    Header h;
    if (!ReadHeader(r, &h)) return false;
    bool topDown = h.height < 0;
    int64_t height = topDown ? -static_cast<int64_t>(h.height) : h.height;
    if (!SizeOk(h.width, height)) return false;
    bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (h.compression == kRle8 && h.bitCount != 8) return false;
    if (h.compression == kRle4 && h.bitCount != 4) return false;
    if (rle && topDown) return false;
    if (!rle && h.compression != kRgb) return false;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
        h.bitCount != 32)
        return false;

    std::vector<uint32_t> palette;
    if (!ReadPalette(r, h, &palette)) return false;

    Image image;
    image.width = h.width;
    image.height = static_cast<int>(height);
    image.bitsPerPixel = h.bitCount;
    // Pixels a run-length bitmap skips take colour 0, as in a fresh bitmap.
    image.pixels.assign(static_cast<size_t>(h.width) * image.height, rle ? palette[0] : kOpaque);
    bool ok;
    if (rle) {
        // The bits end where the header says, when it says.
        if (h.sizeImage != 0) {
            if (h.sizeImage > r.left()) return false;
            Reader bits(Span{r.here(), h.sizeImage});
            ok = DecodeRle(bits, h.width, image.height, h.bitCount, palette, &image);
        } else {
            ok = DecodeRle(r, h.width, image.height, h.bitCount, palette, &image);
        }
    } else {
        ok = DecodeRgb(r, h.width, image.height, h.bitCount, topDown, palette, &image);
        if (ok && h.bitCount == 32) {
            for (uint32_t& p : image.pixels) p |= kOpaque;  // the fourth byte is unused
        }
    }
    if (!ok) return false;
    *out = std::move(image);
    return true;
}

bool ParseIconGroup(Span data, std::vector<IconEntry>* out) {
    Reader r(data);
    uint16_t reserved = r.U16();
    uint16_t type = r.U16();
    uint16_t count = r.U16();
    if (!r.ok() || reserved != 0 || type != 1 || count == 0) return false;
    if (static_cast<size_t>(count) * 14 > r.left()) return false;
    std::vector<IconEntry> entries(count);
    for (IconEntry& e : entries) {
        uint8_t w = r.U8(), h = r.U8();
        e.width = w ? w : 256;
        e.height = h ? h : 256;
        e.colourCount = r.U8();
        r.U8();
        r.U16();  // planes
        e.bitCount = r.U16();
        e.bytes = r.U32();
        e.id = r.U16();
    }
    if (!r.ok()) return false;
    *out = std::move(entries);
    return true;
}

// An icon image: a DIB of twice the icon's height holding the colour (XOR)
// rows and then the 1-bit AND mask, both bottom-up; a set mask bit is
// transparent. A 32-bit image with any alpha uses its own alpha instead.
bool DecodeIcon(Span data, Image* out) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.data && data.size >= 8 && std::memcmp(data.data, kPng, 8) == 0) return false;
    Reader r(data);
    Header h;
    if (!ReadHeader(r, &h)) return false;
    if (h.compression != kRgb || h.height <= 0 || (h.height & 1)) return false;
    int height = h.height / 2;
    if (!SizeOk(h.width, height)) return false;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24 && h.bitCount != 32) return false;
    std::vector<uint32_t> palette;
    if (!ReadPalette(r, h, &palette)) return false;

    Image image;
    image.width = h.width;
    image.height = height;
    image.bitsPerPixel = h.bitCount;
    image.pixels.assign(static_cast<size_t>(h.width) * height, kOpaque);
    if (!DecodeRgb(r, h.width, height, h.bitCount, false, palette, &image)) return false;

    size_t maskStride = Stride(h.width, 1);
    if (static_cast<uint64_t>(maskStride) * height > r.left()) return false;
    const uint8_t* mask = r.here();
    bool ownAlpha = false;
    if (h.bitCount == 32) {
        for (uint32_t p : image.pixels) ownAlpha |= (p >> 24) != 0;
    }
    for (int row = 0; row < height; ++row) {
        const uint8_t* line = mask + maskStride * row;
        uint32_t* dst = &image.pixels[static_cast<size_t>(height - 1 - row) * h.width];
        for (int x = 0; x < h.width; ++x) {
            bool transparent = (line[x >> 3] >> (7 - (x & 7))) & 1;
            if (ownAlpha) continue;
            dst[x] = transparent ? (dst[x] & 0x00FFFFFFu) : (dst[x] | kOpaque);
        }
    }
    *out = std::move(image);
    return true;
}

int ChooseIcon(const std::vector<IconEntry>& entries, int width, int height, bool monochrome) {
    if (entries.empty()) return -1;
    auto isMono = [](const IconEntry& e) { return e.bitCount == 1 || e.colourCount == 2; };
    bool anyMono = false;
    for (const IconEntry& e : entries) anyMono |= isMono(e);
    bool wantMono = monochrome && anyMono;
    int best = -1;
    long bestDistance = 0;
    int bestBits = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const IconEntry& e = entries[i];
        if (wantMono && !isMono(e)) continue;
        // Size 0 asks for the image's own size: the first candidate wins.
        long distance = (width == 0 && height == 0) ? 0 : labs(long(e.width) - width) + labs(long(e.height) - height);
        int bits = e.bitCount ? e.bitCount : (e.colourCount == 2 ? 1 : e.colourCount == 16 ? 4 : 8);
        if (best < 0 || distance < bestDistance || (distance == bestDistance && width != 0 && bits > bestBits)) {
            best = static_cast<int>(i);
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

}  // namespace res
