// GDI objects: pens, brushes, fonts, bitmaps and icons, the stock objects,
// and the calls that select, delete and describe them.
#include <cstring>

#include "../host/host.h"
#include "font.h"
#include "gdi_internal.h"

namespace gdi {

// Holds the GDI objects in one handle table per kind and serves the calls that make, select,
// describe and delete them. The makers normalise their input and add the object to its table,
// which yields the handle. SelectObject then copies pen or brush state into the DC, shares a
// font's data, or points the DC's target at a bitmap's pixels. The stock set is built once, on
// first use, and DeleteObject leaves it in place. The tables are allocated with new and not freed,
// so handles can still be looked up while other statics are being destroyed at exit.
kernel::HandleTable<DC>& DCs() {
    static auto* table = new kernel::HandleTable<DC>(kernel::kTagDC);
    return *table;
}
kernel::HandleTable<Pen>& Pens() {
    static auto* table = new kernel::HandleTable<Pen>(kernel::kTagPen);
    return *table;
}
kernel::HandleTable<Brush>& Brushes() {
    static auto* table = new kernel::HandleTable<Brush>(kernel::kTagBrush);
    return *table;
}
kernel::HandleTable<Font>& Fonts() {
    static auto* table = new kernel::HandleTable<Font>(kernel::kTagFont);
    return *table;
}
kernel::HandleTable<Bitmap>& Bitmaps() {
    static auto* table = new kernel::HandleTable<Bitmap>(kernel::kTagBitmap);
    return *table;
}
kernel::HandleTable<Icon>& Icons() {
    static auto* table = new kernel::HandleTable<Icon>(kernel::kTagIcon);
    return *table;
}

namespace {

// Widths below 1 become 1, and the colour keeps only its low 24 bits: 0x02FF8040 is stored as
// 0xFF8040. The table takes ownership of the pen.
HPEN MakePen(int style, int width, COLORREF colour, bool stock) {
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    pen->width = width < 1 ? 1 : width;
    pen->colour = colour & 0xFFFFFF;
    pen->stock = stock;
    return Pens().Add<HPEN>(std::move(pen));
}

// The null flag, not the colour, marks a brush that paints nothing; Rectangle tests it before
// filling.
HBRUSH MakeBrush(COLORREF colour, bool null, bool stock) {
    auto brush = std::make_unique<Brush>();
    brush->colour = colour & 0xFFFFFF;
    brush->null = null;
    brush->stock = stock;
    return Brushes().Add<HBRUSH>(std::move(brush));
}

// Only records the request; no face is opened here. The data sits behind a shared_ptr so that DCs
// can share it and outlive the handle.
HFONT MakeFont(const LOGFONTA& lf, bool stock) {
    auto font = std::make_unique<Font>();
    font->data = std::make_shared<FontData>();
    font->data->request = lf;
    // The caller's array may be full to its last byte, so a terminator is forced before the name
    // is read as a string.
    font->data->request.lfFaceName[LF_FACESIZE - 1] = 0;
    font->stock = stock;
    return Fonts().Add<HFONT>(std::move(font));
}

// By GDI convention a positive height means the whole cell and a negative one the em. The struct
// starts zeroed and the copy stops one byte short, so the face name stays terminated.
LOGFONTA FontRequest(int height, int width, int weight, BYTE pitch, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Each array is indexed by the GDI stock index minus the first index of its group: brushes from 0,
// pens from WHITE_PEN, fonts from OEM_FIXED_FONT. The default bitmap's buffer points at
// defaultPixel, so this struct must neither move nor be freed while that bitmap exists.
struct Stock {
    HBRUSH brushes[6] = {};
    HPEN pens[3] = {};
    HFONT fonts[8] = {};  // OEM_FIXED_FONT (10) to DEFAULT_GUI_FONT (17)
    HBITMAP defaultBitmap = nullptr;
    uint32_t defaultPixel = 0;
};

// The lambda runs once, even when several threads arrive together, because it initialises a
// function-local static.
Stock& Stocks() {
    static Stock* stock = [] {
        auto* s = new Stock;
        // The order must match WHITE_BRUSH (0) to BLACK_BRUSH (4), since the loop index becomes
        // the stock index.
        const COLORREF greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        for (int i = 0; i < 5; ++i) s->brushes[i] = MakeBrush(greys[i], false, true);
        s->brushes[NULL_BRUSH] = MakeBrush(0, true, true);
        s->pens[0] = MakePen(PS_SOLID, 1, 0xFFFFFF, true);
        s->pens[1] = MakePen(PS_SOLID, 1, 0x000000, true);
        s->pens[2] = MakePen(PS_NULL, 1, 0, true);
        // Fixed fonts: a text-mode cell; variable ones: the sans UI face.
        const LOGFONTA fixed = FontRequest(12, 8, FW_NORMAL, FIXED_PITCH | FF_MODERN, "");
        const LOGFONTA system = FontRequest(16, 0, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "Arial");
        const LOGFONTA gui = FontRequest(-11, 0, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Arial");
        // Entries follow stock indexes 10 to 17. Index 15 is DEFAULT_PALETTE, which is no font, so
        // its slot stays null and GetStockObject(15) returns null.
        const LOGFONTA* table[8] = {&fixed, &fixed, &gui, &system, &system, nullptr, &fixed, &gui};
        for (int i = 0; i < 8; ++i)
            if (table[i]) s->fonts[i] = MakeFont(*table[i], true);
        // This bitmap owns no memory: its single pixel is the Stock's own field. It reports 1 bit
        // per pixel although the pixel is stored as four bytes of BGRX.
        auto bitmap = std::make_unique<Bitmap>();
        bitmap->buffer.width = bitmap->buffer.height = 1;
        bitmap->buffer.pitch = 4;
        bitmap->buffer.format = px::Format::BGRX32;
        bitmap->buffer.bits = reinterpret_cast<uint8_t*>(&s->defaultPixel);
        bitmap->bitsPixel = 1;
        bitmap->stock = true;
        s->defaultBitmap = Bitmaps().Add<HBITMAP>(std::move(bitmap));
        return s;
    }();
    return *stock;
}

}  // namespace

// The three lookups below index directly, so callers must pass an index of the right group;
// GetStockObject checks the ranges for outside callers.
HPEN StockPen(int index) { return Stocks().pens[index - WHITE_PEN]; }
HBRUSH StockBrush(int index) { return Stocks().brushes[index]; }
HFONT StockFont(int index) { return Stocks().fonts[index - OEM_FIXED_FONT]; }
HBITMAP DefaultBitmap() { return Stocks().defaultBitmap; }

// Sets each handle together with its state: drawing uses the copied state, while SelectObject
// returns the handle. The lookups need no null check because stock objects are not removed by
// DeleteObject.
void InitDefaults(DC& dc) {
    dc.pen = StockPen(BLACK_PEN);
    dc.penState = *Pens().Get(dc.pen);
    dc.brush = StockBrush(WHITE_BRUSH);
    dc.brushState = *Brushes().Get(dc.brush);
    dc.font = StockFont(SYSTEM_FONT);
    dc.fontData = Fonts().Get(dc.font)->data;
}

// An empty target leaves the list empty, and an empty list means nothing is drawn. A 64 x 32
// target gets the single rectangle {0, 0, 64, 32}.
void ClipToTarget(DC& dc) {
    dc.clips.clear();
    if (dc.target.width > 0 && dc.target.height > 0) dc.clips.push_back({0, 0, dc.target.width, dc.target.height});
}

// Returns null for empty or oversized images and for a pixel array shorter than width times
// height. The limit of 16384 a side bounds the allocation: four bytes a pixel then come to 1 GiB.
HBITMAP CreateBitmapFromImage(const res::Image& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > 16384 || image.height > 16384 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    const int pitch = px::PitchFor(image.width, px::Format::BGRX32);
    bitmap->memory.reset(new uint8_t[static_cast<size_t>(pitch) * image.height]());
    bitmap->buffer = {image.width, image.height, pitch, px::Format::BGRX32, bitmap->memory.get()};
    bitmap->bitsPixel = 32;
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = bitmap->buffer.Row(y);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t argb = image.pixels[static_cast<size_t>(y) * image.width + x];
            std::memcpy(row + 4 * x, &argb, 4);
            // On a little-endian machine 0xFF102030 lands as bytes 30 20 10 FF; the fourth is
            // alpha, which BGRX does not use, so it is cleared.
            row[4 * x + 3] = 0;
        }
    }
    return Bitmaps().Add<HBITMAP>(std::move(bitmap));
}

// An incomplete main image fails the whole call, whereas an incomplete family image is just left
// out. The family is taken by value so its images can be moved rather than copied.
HICON CreateIconFromImage(const res::Image& image, std::vector<res::Image> family) {
    auto whole = [](const res::Image& i) {
        return i.width > 0 && i.height > 0 && i.pixels.size() >= static_cast<size_t>(i.width) * i.height;
    };
    if (!whole(image)) return nullptr;
    auto icon = std::make_unique<Icon>();
    icon->image = image;
    for (res::Image& i : family)
        if (whole(i)) icon->family.push_back(std::move(i));
    return Icons().Add<HICON>(std::move(icon));
}

// The icon's own image is listed only when there is no family. The pointers refer into the Icon
// and last no longer than it does; on failure the output list is left as it was.
bool IconImages(HICON icon, std::vector<const res::Image*>* out) {
    Icon* i = icon ? Icons().Get(icon) : nullptr;
    if (!i) return false;
    out->clear();
    if (i->family.empty()) out->push_back(&i->image);
    for (const res::Image& f : i->family) out->push_back(&f);
    return true;
}

bool IconSize(HICON icon, int* width, int* height) {
    Icon* i = icon ? Icons().Get(icon) : nullptr;
    if (!i) return false;
    if (width) *width = i->image.width;
    if (height) *height = i->image.height;
    return true;
}

bool DestroyIconHandle(HICON icon) { return icon && Icons().Remove(icon); }

// The height is negated to ask for an em size: 12 becomes an lfHeight of -12.
HFONT CreateUiFont(const char* family, int pixelHeight, int weight) {
    return MakeFont(FontRequest(-pixelHeight, 0, weight, VARIABLE_PITCH | FF_SWISS, family ? family : ""), false);
}

}  // namespace gdi

using namespace gdi;

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    if (style != PS_SOLID && style != PS_NULL) style = PS_SOLID;  // dashes are drawn solid
    return MakePen(style, width, colour, false);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) { return MakeBrush(colour, false, false); }

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    return MakeFont(*font, false);
}

// Indexes outside the three groups, such as 9 between the pens and the fonts, return null.
HGDIOBJ WINAPI GetStockObject(int index) {
    Stock& s = Stocks();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return reinterpret_cast<HGDIOBJ>(s.brushes[index]);
    if (index >= WHITE_PEN && index <= NULL_PEN) return reinterpret_cast<HGDIOBJ>(s.pens[index - WHITE_PEN]);
    if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT)
        return reinterpret_cast<HGDIOBJ>(s.fonts[index - OEM_FIXED_FONT]);
    return nullptr;
}

// Owns picks the table and Get then tells whether the object is still there. Every check comes
// before the first write, so a failed call leaves the DC unchanged. Success returns the previous
// object of the same kind, for the caller to select back later.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    DC* d = FindDC(dc);
    if (!d || !object) return nullptr;
    if (Pens().Owns(object)) {
        Pen* p = Pens().Get(object);
        if (!p) return nullptr;
        HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(d->pen);
        d->pen = reinterpret_cast<HPEN>(object);
        d->penState = *p;
        return previous;
    }
    if (Brushes().Owns(object)) {
        Brush* b = Brushes().Get(object);
        if (!b) return nullptr;
        HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(d->brush);
        d->brush = reinterpret_cast<HBRUSH>(object);
        d->brushState = *b;
        return previous;
    }
    if (Fonts().Owns(object)) {
        Font* f = Fonts().Get(object);
        if (!f) return nullptr;
        HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(d->font);
        d->font = reinterpret_cast<HFONT>(object);
        d->fontData = f->data;
        return previous;
    }
    if (Bitmaps().Owns(object)) {
        // Only a memory DC takes a bitmap, and a bitmap sits in one DC at a time.
        Bitmap* b = Bitmaps().Get(object);
        if (!b || d->kind != DC::Kind::Memory) return nullptr;
        // Selecting a bitmap again into the DC that holds it is allowed. The stock bitmap is
        // exempt because every new memory DC shares it.
        if (!b->stock && b->selectedInto && b->selectedInto != dc) return nullptr;
        HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(d->bitmap);
        // The old bitmap is released before the new one is claimed, since they may be the same. In
        // the other order a reselected bitmap would end up marked free, and DeleteObject could
        // remove pixels the DC still draws into.
        if (Bitmap* old = Bitmaps().Get(d->bitmap)) old->selectedInto = nullptr;
        d->bitmap = reinterpret_cast<HBITMAP>(object);
        if (!b->stock) b->selectedInto = dc;
        // Copies the buffer description, not the pixels, so the DC draws straight into the
        // bitmap's memory. The clip must be rebuilt because the new size may differ.
        d->target = b->buffer;
        ClipToTarget(*d);
        return previous;
    }
    return nullptr;
}

// Stock objects report success but stay. Handles from other tables, such as icons and DCs, return
// FALSE.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    if (!object) return FALSE;
    if (Pens().Owns(object)) {
        Pen* p = Pens().Get(object);
        if (!p) return FALSE;
        return p->stock ? TRUE : Pens().Remove(object);
    }
    if (Brushes().Owns(object)) {
        Brush* b = Brushes().Get(object);
        if (!b) return FALSE;
        return b->stock ? TRUE : Brushes().Remove(object);
    }
    if (Fonts().Owns(object)) {
        // A DC holding the font keeps its data alive.
        Font* f = Fonts().Get(object);
        if (!f) return FALSE;
        return f->stock ? TRUE : Fonts().Remove(object);
    }
    if (Bitmaps().Owns(object)) {
        // A selected bitmap is the memory of a DC: refused until deselected.
        Bitmap* b = Bitmaps().Get(object);
        if (!b) return FALSE;
        if (b->stock) return TRUE;
        // A recorded DC that can no longer be found does not hold the bitmap back.
        if (b->selectedInto && FindDC(b->selectedInto)) return FALSE;
        return Bitmaps().Remove(object);
    }
    return FALSE;
}

// A handle whose object has been removed gives 0. Display and buffer DCs both report OBJ_DC.
DWORD WINAPI GetObjectType(HGDIOBJ object) {
    if (!object) return 0;
    if (Pens().Owns(object)) return Pens().Get(object) ? OBJ_PEN : 0;
    if (Brushes().Owns(object)) return Brushes().Get(object) ? OBJ_BRUSH : 0;
    if (Fonts().Owns(object)) return Fonts().Get(object) ? OBJ_FONT : 0;
    if (Bitmaps().Owns(object)) return Bitmaps().Get(object) ? OBJ_BITMAP : 0;
    if (DCs().Owns(object)) {
        DC* d = DCs().Get(object);
        if (!d) return 0;
        return d->kind == DC::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

// Without an output pointer the call returns the size needed. A bitmap needs room for the whole
// struct, while a font request may be cut to the size given; the return value is the number of
// bytes written.
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    if (!object) return 0;
    if (Bitmaps().Owns(object)) {
        Bitmap* b = Bitmaps().Get(object);
        if (!b) return 0;
        if (!out) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP info{};
        info.bmType = 0;
        info.bmWidth = b->buffer.width;
        info.bmHeight = b->buffer.height;
        // Rows are rounded up to 16-bit words: 3 pixels at 24 bits are 72 bits, (72 + 15) / 16 = 5
        // words, so 10 bytes.
        info.bmWidthBytes = b->bitsPixel == 1 ? ((b->buffer.width + 15) / 16) * 2
                                              : ((b->buffer.width * b->bitsPixel + 15) / 16) * 2;
        info.bmPlanes = 1;
        info.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
        // Only DIB sections expose their pixels; for other bitmaps bmBits stays null. The stride
        // is the buffer's real one, made positive.
        if (b->dibSection) {
            // The DIB's memory starts at its bottom row when it is bottom-up.
            info.bmBits = b->buffer.pitch < 0 ? b->buffer.Row(b->buffer.height - 1) : b->buffer.bits;
            info.bmWidthBytes = b->buffer.pitch < 0 ? -b->buffer.pitch : b->buffer.pitch;
        }
        std::memcpy(out, &info, sizeof info);
        return sizeof(BITMAP);
    }
    if (Fonts().Owns(object)) {
        Font* f = Fonts().Get(object);
        if (!f) return 0;
        if (!out) return sizeof(LOGFONTA);
        if (size <= 0) return 0;
        const int n = size < static_cast<int>(sizeof(LOGFONTA)) ? size : static_cast<int>(sizeof(LOGFONTA));
        std::memcpy(out, &f->data->request, n);
        return n;
    }
    return 0;
}
