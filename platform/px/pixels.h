// The one pixel-buffer type of the layer: DIB sections, DirectDraw surfaces
// and window backing stores are all a Buffer, so a DC over a surface draws
// straight into the surface's memory. Rows run top-down from `bits`; a
// bottom-up DIB has a negative pitch.
#pragma once

#ifndef ZENTHOR_USES_PX
#error "px/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <cstring>
#include <memory>

namespace px {

enum class Format : uint8_t { RGB565 = 16, BGR24 = 24, BGRX32 = 32 };

inline int BytesPerPixel(Format f) { return static_cast<int>(f) / 8; }
inline int BitsPerPixel(Format f) { return static_cast<int>(f); }
// A depth as Windows counts it; anything but 16 and 24 is 32.
inline Format FormatForBits(int bits) {
    return bits == 16 ? Format::RGB565 : bits == 24 ? Format::BGR24 : Format::BGRX32;
}
// Rows are padded to a multiple of four bytes.
inline int PitchFor(int width, Format f) { return (width * BytesPerPixel(f) + 3) & ~3; }

struct Buffer {
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next; negative for bottom-up memory
    Format format = Format::BGRX32;
    uint8_t* bits = nullptr;  // the top row

    uint8_t* Row(int y) const { return bits + static_cast<intptr_t>(y) * pitch; }
    uint8_t* At(int x, int y) const { return Row(y) + x * BytesPerPixel(format); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A COLORREF (0x00BBGGRR) stored in a format and read back, as GDI does.
inline uint32_t ToNative(Format f, uint32_t colorref) {
    uint32_t r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
    switch (f) {
    case Format::RGB565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    default: return b | (g << 8) | (r << 16);
    }
}
inline uint32_t ToColorref(Format f, uint32_t native) {
    switch (f) {
    case Format::RGB565: {
        uint32_t r = (native >> 11) & 0x1F, g = (native >> 5) & 0x3F, b = native & 0x1F;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        return r | (g << 8) | (b << 16);
    }
    default: return ((native >> 16) & 0xFF) | (native & 0xFF00) | ((native & 0xFF) << 16);
    }
}
inline uint32_t LoadNative(const Buffer& b, int x, int y) {
    const uint8_t* p = b.At(x, y);
    switch (b.format) {
    case Format::RGB565: return p[0] | (p[1] << 8);
    case Format::BGR24: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return p[0] | (p[1] << 8) | (p[2] << 16);
    }
}
inline void StoreNative(const Buffer& b, int x, int y, uint32_t v) {
    uint8_t* p = b.At(x, y);
    switch (b.format) {
    case Format::RGB565:
        p[0] = v & 0xFF;
        p[1] = (v >> 8) & 0xFF;
        break;
    case Format::BGR24:
        p[0] = v & 0xFF;
        p[1] = (v >> 8) & 0xFF;
        p[2] = (v >> 16) & 0xFF;
        break;
    default:
        p[0] = v & 0xFF;
        p[1] = (v >> 8) & 0xFF;
        p[2] = (v >> 16) & 0xFF;
        p[3] = 0;
        break;
    }
}
inline uint32_t GetColorref(const Buffer& b, int x, int y) { return ToColorref(b.format, LoadNative(b, x, y)); }
inline void SetColorref(const Buffer& b, int x, int y, uint32_t c) { StoreNative(b, x, y, ToNative(b.format, c)); }

// Owned, zero-filled memory for a Buffer (padding included).
class OwnedBuffer {
public:
    OwnedBuffer() = default;
    OwnedBuffer(int width, int height, Format format) { Reset(width, height, format); }
    void Reset(int width, int height, Format format) {
        view_.width = width;
        view_.height = height;
        view_.format = format;
        view_.pitch = PitchFor(width, format);
        size_t bytes = static_cast<size_t>(view_.pitch) * static_cast<size_t>(height);
        memory_.reset(bytes ? new uint8_t[bytes]() : nullptr);
        view_.bits = memory_.get();
    }
    void Clear() {
        if (memory_) std::memset(memory_.get(), 0, static_cast<size_t>(view_.pitch) * view_.height);
    }
    const Buffer& view() const { return view_; }
    bool empty() const { return !memory_; }

private:
    Buffer view_;
    std::unique_ptr<uint8_t[]> memory_;
};

}  // namespace px

namespace px {

// n bytes from s to d, which may overlap, as memmove does. Rows of pixels go
// through this: on some x86-64 processors the C library's string-instruction
// copy of 2 KiB or more is ten times slower than usual where the destination
// lies 1 to 31 bytes past a multiple of 64 from the source; those go as a loop
// of vector moves.
void MoveBytes(uint8_t* d, const uint8_t* s, size_t n);

// Copies a w x h block from (sx, sy) of src to (dx, dy) of dst, converting the
// format where the two differ. The caller clips; overlapping blocks of one
// buffer behave as a move.
void Copy(const Buffer& dst, int dx, int dy, const Buffer& src, int sx, int sy, int w, int h);

// Fills a block with a COLORREF.
void Fill(const Buffer& dst, int x, int y, int w, int h, uint32_t colorref);

}  // namespace px
