// Helpers of the gdi tests: a pixel buffer with a DC over it, and pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <set>

#include "platform/gdi/gdi.h"
#include "platform/win32.h"

namespace gditest {

// A buffer filled with one colour and a DC drawing into it.
struct Canvas {
    Canvas(int w, int h, px::Format f, COLORREF fill = 0x00FF00, const RECT* clip = nullptr, int clipCount = 0)
        : pixels(w, h, f) {
        px::Fill(pixels.view(), 0, 0, w, h, fill);
        dc = gdi::CreateBufferDC(pixels.view(), 0, 0, clip, clipCount);
    }
    ~Canvas() { gdi::ReleaseBufferDC(dc); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    COLORREF At(int x, int y) const { return px::GetColorref(pixels.view(), x, y); }
    int Width() const { return pixels.view().width; }
    int Height() const { return pixels.view().height; }
    // The smallest rectangle holding every pixel that is not `background`.
    RECT InkBounds(COLORREF background) const {
        RECT r{Width(), Height(), 0, 0};
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (At(x, y) != background) {
                    if (x < r.left) r.left = x;
                    if (y < r.top) r.top = y;
                    if (x + 1 > r.right) r.right = x + 1;
                    if (y + 1 > r.bottom) r.bottom = y + 1;
                }
        return r;
    }
    std::set<COLORREF> Colours(const RECT& r) const {
        std::set<COLORREF> s;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) s.insert(At(x, y));
        return s;
    }

    px::OwnedBuffer pixels;
    HDC dc = nullptr;
};

// A DIB section selected into a memory DC; released with the object.
struct DibDC {
    DibDC(int w, int h, int bits) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;  // negative: top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bits);
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        if (bitmap) previous = SelectObject(dc, bitmap);
    }
    ~DibDC() {
        if (previous) SelectObject(dc, previous);
        DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
    }
    DibDC(const DibDC&) = delete;
    DibDC& operator=(const DibDC&) = delete;

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* memory = nullptr;
};

inline std::string Hex(COLORREF c) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%06X", c);
    return s;
}

}  // namespace gditest
