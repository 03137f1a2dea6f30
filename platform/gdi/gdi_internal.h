// Private to gdi/: the objects behind the handles, the device context, and
// the helpers that the files of this room share. Handles are ids in
// kernel::HandleTable; every entry point looks its handle up and fails the
// Windows way when it finds nothing.
#pragma once

#ifndef ZENTHOR_USES_GDI
#error "gdi/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <memory>
#include <mutex>
#include <vector>

#include "../kernel/kernel.h"
#include "../px/damage.h"
#include "../px/rect.h"
#include "../res/res.h"
#include "gdi.h"

namespace gdi {

// Pens and brushes are immutable once made, so a DC keeps a copy of the
// selected one and deleting a selected pen or brush harms nothing.
struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    bool stock = false;
};
struct Brush {
    COLORREF colour = 0;
    bool null = false;
    bool stock = false;
};

class FontImpl;  // a resolved face at a size, with its glyph cache (font.h)
// What CreateFontIndirect made: the request, resolved on first use.
struct FontData {
    LOGFONTA request{};
    std::once_flag once;
    std::shared_ptr<FontImpl> impl;
};
struct Font {
    std::shared_ptr<FontData> data;
    bool stock = false;
};

struct Bitmap {
    std::unique_ptr<uint8_t[]> memory;
    px::Buffer buffer;   // rows top-down; a bottom-up DIB has a negative pitch
    int bitsPixel = 32;  // as GetObject reports it
    bool dibSection = false;
    HDC selectedInto = nullptr;
    bool stock = false;
};

struct Icon {
    res::Image image;                // 0xAARRGGBB, top-down
    std::vector<res::Image> family;  // every image of the group it came from, in their own sizes
};

struct DC {
    enum class Kind { Display, Memory, Buffer };
    Kind kind = Kind::Buffer;
    bool parked = false;           // a surface's DC between ReleaseDC and its next GetDC: no handle
    px::Buffer target;             // where drawing lands
    std::vector<px::Rect> clips;   // device space, inside target; empty: nothing is drawn
    int originX = 0, originY = 0;  // device position of logical (0, 0) before the viewport
    int viewportX = 0, viewportY = 0;
    px::Format compatFormat = px::Format::BGRX32;  // for CreateCompatibleBitmap and friends
    HBITMAP bitmap = nullptr;                      // memory DCs: the selected bitmap
    px::Damage* damage = nullptr;                  // where drawing reports what it changed (a surface's DC)

    HPEN pen = nullptr;
    Pen penState;
    HBRUSH brush = nullptr;
    Brush brushState;
    HFONT font = nullptr;
    std::shared_ptr<FontData> fontData;

    COLORREF textColour = 0x000000;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    int stretchMode = BLACKONWHITE;
    POINT position{0, 0};

    int DevX(int x) const { return x + originX + viewportX; }
    int DevY(int y) const { return y + originY + viewportY; }
    bool Visible(int dx, int dy) const {
        for (const px::Rect& c : clips)
            if (dx >= c.left && dx < c.right && dy >= c.top && dy < c.bottom) return true;
        return false;
    }
};

kernel::HandleTable<DC>& DCs();
kernel::HandleTable<Pen>& Pens();
kernel::HandleTable<Brush>& Brushes();
kernel::HandleTable<Font>& Fonts();
kernel::HandleTable<Bitmap>& Bitmaps();
kernel::HandleTable<Icon>& Icons();

// A display DC reads the backend's latest desktop capture, which the next
// capture (or a new backend) replaces: it is looked up again on every use.
void RefreshDisplay(DC& dc);
inline DC* FindDC(HDC dc) {
    DC* d = dc ? DCs().Get(dc) : nullptr;
    if (d && d->parked) return nullptr;
    if (d && d->kind == DC::Kind::Display) RefreshDisplay(*d);
    return d;
}

// Stock objects, made on first use.
HPEN StockPen(int index);
HBRUSH StockBrush(int index);
HFONT StockFont(int index);
HBITMAP DefaultBitmap();  // the 1 x 1 bitmap a new memory DC holds

// Sets up a fresh DC's default objects (stock black pen, white brush, system font).
void InitDefaults(DC& dc);
// Clip of a DC that draws anywhere in its target.
void ClipToTarget(DC& dc);

// Drawing reports the device rectangle it may have changed, clipped to the DC.
inline void Touched(DC& dc, const px::Rect& rect) {
    if (!dc.damage) return;
    for (const px::Rect& c : dc.clips) {
        const px::Rect r = px::Intersect(rect, c);
        if (!px::Empty(r)) dc.damage->Add(r.left, r.top, r.right, r.bottom);
    }
}

// Fills a device rectangle with a COLORREF, clipped to the DC.
void FillDevice(DC& dc, const px::Rect& rect, COLORREF colour);

// A COLORREF and the packed pixel value used inside the blitters: B in bits
// 0-7, G 8-15, R 16-23 (the little-endian reading of a BGRX pixel).
inline uint32_t PackedFromColorref(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ColorrefFromPacked(uint32_t p) { return PackedFromColorref(p); }

// The font a DC holds, resolved (never null: falls back to the system font).
std::shared_ptr<FontImpl> CurrentFont(DC& dc);
std::shared_ptr<FontImpl> ResolveFont(FontData& data);

}  // namespace gdi
