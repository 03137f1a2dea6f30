// GDI objects and DCs: selection, deletion, stock objects, DIB sections and
// what stale or foreign handles get.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_support.h"
#include "platform/host/headless/headless.h"
#include "platform/res/res.h"

namespace {

using gditest::Canvas;
using gditest::DibDC;
using gditest::Hex;

// Creates GDI objects and DCs, selects them into one another, deletes them and checks what each
// handle answers before and after. An object belongs to the test until it is deleted, but a bitmap
// selected into a memory DC is held by that DC, so it must be deselected, or the DC deleted,
// first. Display DCs depend on the headless host installed at the time, so the display test
// installs its own before opening one. Calls given a bad handle are expected to report failure
// through their return value.
BITMAPINFO Info(int w, int h, int bits) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
    return info;
}

// The kind of the object picks the slot it goes into, so a pen, a brush and a font each return the
// earlier object of their own kind. The first three calls also fix the defaults of a new DC.
TEST(GdiObjects, SelectReturnsThePreviousObject) {
    Canvas c(2, 2, px::Format::BGRX32);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    EXPECT_EQ(SelectObject(c.dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(c.dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT)), GetStockObject(SYSTEM_FONT));
    // Selecting the null pen and null brush takes the test's own objects out of the DC, so that
    // they can be deleted.
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(NULL_PEN)), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(NULL_BRUSH)), static_cast<HGDIOBJ>(brush));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiObjects, StockObjectsSurviveDeletion) {
    const int stocks[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH,      NULL_BRUSH,
                          WHITE_PEN,   BLACK_PEN,    NULL_PEN,   SYSTEM_FONT,  DEFAULT_GUI_FONT, ANSI_FIXED_FONT};
    for (int index : stocks) {
        SCOPED_TRACE(index);
        HGDIOBJ object = GetStockObject(index);
        ASSERT_NE(object, nullptr);
        const DWORD type = GetObjectType(object);
        // Deletion reports success but has no effect: the type and the handle for the index stay
        // the same.
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), type);
        EXPECT_EQ(GetStockObject(index), object);
    }
    // Index 9 has no stock object, so the answer is null and not some neighbour.
    EXPECT_EQ(GetStockObject(9), nullptr);
    Canvas c(1, 1, px::Format::BGR24, 0);
    const RECT all{0, 0, 1, 1};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(Hex(c.At(0, 0)), Hex(RGB(192, 192, 192)));
}

TEST(GdiObjects, ObjectTypesAndDescriptions) {
    Canvas c(2, 2, px::Format::BGRX32);
    HDC memory = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(GetObjectType(GetStockObject(GRAY_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetObjectType(c.dc), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));

    LOGFONTA lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    LOGFONTA back{};
    // GetObjectA returns the number of bytes it filled in, which is the size of the structure for
    // that kind of object.
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONTA)));
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_STREQ(back.lfFaceName, "Arial");

    // The snapshot bitmap: 510 x 413, 24 bits, bottom-up, rows padded to 4 bytes.
    const BITMAPINFO info = Info(510, 413, 24);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(c.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(GetObjectType(dib), static_cast<DWORD>(OBJ_BITMAP));
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(dib, sizeof bm, &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 510);
    EXPECT_EQ(bm.bmHeight, 413);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmPlanes, 1);
    // 510 pixels of 3 bytes make 1530, rounded up to the next multiple of 4.
    EXPECT_EQ(bm.bmWidthBytes, 1532);
    EXPECT_EQ(bm.bmBits, bits);
    // Its memory starts with the bottom row.
    SelectObject(memory, dib);
    // Byte 2 is the red of the first stored pixel, which is the left end of row 412. Writing
    // through the pointer and reading through the DC shows that both use the same memory.
    static_cast<uint8_t*>(bits)[2] = 0xAB;
    EXPECT_EQ(Hex(GetPixel(memory, 0, 412)), Hex(RGB(0xAB, 0, 0)));
    EXPECT_EQ(GetPixel(memory, 0, 0), 0u);
    // Columns run from 0 to 509, so 510 is the first one outside. CLR_INVALID tells that apart
    // from a black pixel, which reads as 0.
    EXPECT_EQ(GetPixel(memory, 510, 0), CLR_INVALID);

    DeleteDC(memory);
    DeleteObject(dib);
    DeleteObject(font);
    DeleteObject(pen);
}

TEST(GdiObjects, DibSectionArgumentsAndFaults) {
    struct Row {
        const char* name;
        BITMAPINFO info;
        bool ok;
    };
    // Each of these two starts from a valid header and changes one field, so a refusal can only
    // come from that field.
    BITMAPINFO rle = Info(4, 4, 8);
    rle.bmiHeader.biCompression = BI_RLE8;
    BITMAPINFO planes = Info(4, 4, 24);
    planes.bmiHeader.biPlanes = 2;
    // A negative height is valid and means top-down, while zero is refused in either direction.
    // The huge case would need 100000 x 100000 x 4 = 40,000,000,000 bytes, more than a 32-bit size
    // can hold.
    const Row rows[] = {
        {"24 bottom-up", Info(4, 4, 24), true}, {"32 top-down", Info(4, -4, 32), true},    {"16", Info(3, 3, 16), true},
        {"zero width", Info(0, 4, 24), false},  {"zero height", Info(4, 0, 24), false},    {"run-length", rle, false},
        {"two planes", planes, false},          {"huge", Info(100000, 100000, 32), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The pointer starts as non-null, so the check below proves that a failed call resets it
        // to null and does not merely leave it alone.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP b = CreateDIBSection(nullptr, &r.info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(b != nullptr, r.ok);
        EXPECT_EQ(bits != nullptr, r.ok);
        if (b) {
            EXPECT_TRUE(DeleteObject(b));
        }
    }
    // The host is told to fail one call. A valid header follows, so the null result comes from the
    // injected fault and the second attempt has to succeed.
    host::headless::Current()->FailNext(host::Fault::CreateDIBSection);
    void* bits = reinterpret_cast<void*>(1);
    const BITMAPINFO info = Info(510, 413, 24);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    HBITMAP again = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(again, nullptr) << "only the next call fails";
    DeleteObject(again);
}

TEST(GdiObjects, ASelectedBitmapStaysUntilDeselected) {
    DibDC a(4, 4, 24);
    ASSERT_NE(a.bitmap, nullptr);
    EXPECT_FALSE(DeleteObject(a.bitmap)) << "it is the memory of a DC";
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, a.bitmap), nullptr) << "a bitmap sits in one DC at a time";
    Canvas c(2, 2, px::Format::BGRX32);
    EXPECT_EQ(SelectObject(c.dc, a.bitmap), nullptr) << "only memory DCs take bitmaps";
    // The new bitmap takes its 24 bits from the DIB section selected into that DC.
    HBITMAP compatible = CreateCompatibleBitmap(a.dc, 3, 2);
    BITMAP bm{};
    GetObjectA(compatible, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmWidth, 3);
    DeleteObject(compatible);
    DeleteDC(other);
    // The memory DC's first bitmap is the 1 x 1 one.
    HGDIOBJ first = SelectObject(a.dc, a.previous);
    EXPECT_EQ(first, static_cast<HGDIOBJ>(a.bitmap));
    BITMAP one{};
    // The bitmap that selection displaced stays a valid object and can still be queried after it
    // has gone back into the DC.
    GetObjectA(a.previous, sizeof one, &one);
    EXPECT_EQ(one.bmWidth, 1);
    EXPECT_EQ(one.bmHeight, 1);
    EXPECT_EQ(one.bmBitsPixel, 1);
    a.previous = nullptr;
    EXPECT_TRUE(DeleteObject(a.bitmap));
    // Both handles are cleared once they are used up, so the helper does not hold on to a bitmap
    // that is already deleted.
    a.bitmap = nullptr;
}

TEST(GdiObjects, StaleAndForeignHandlesFailCleanly) {
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    ASSERT_TRUE(DeleteObject(pen));
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(dc));
    // This DC is made after the other was deleted. If its place in a handle table were reused
    // without telling old handles from new ones, the stale handle would reach this live DC.
    HDC alive = CreateCompatibleDC(nullptr);
    HDC foreign = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x11000001));  // a window's tag
    HDC junk = reinterpret_cast<HDC>(static_cast<uintptr_t>(0xDEADBEEF));
    for (HDC bad : {dc, foreign, junk, static_cast<HDC>(nullptr)}) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
        EXPECT_FALSE(DeleteDC(bad));
        // Colour results fail with CLR_INVALID because 0 is a real colour, black; most of the
        // other calls here fail with 0 or null.
        EXPECT_EQ(SetPixel(bad, 0, 0, 0), CLR_INVALID);
        EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
        EXPECT_FALSE(LineTo(bad, 1, 1));
        EXPECT_FALSE(MoveToEx(bad, 1, 1, nullptr));
        EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, alive, 0, 0, SRCCOPY));
        // The live DC is now the destination, so the failure can only come from the source handle.
        EXPECT_FALSE(BitBlt(alive, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
        EXPECT_FALSE(StretchBlt(alive, 0, 0, 1, 1, bad, 0, 0, 2, 2, SRCCOPY));
        EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
        EXPECT_EQ(GetDeviceCaps(bad, HORZRES), 0);
        EXPECT_EQ(GetTextColor(bad), CLR_INVALID);
        EXPECT_FALSE(TextOutA(bad, 0, 0, "x", 1));
        EXPECT_EQ(DrawTextA(bad, "x", 1, nullptr, 0), 0);
        RECT r{0, 0, 1, 1};
        EXPECT_EQ(FillRect(bad, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
        EXPECT_EQ(GetObjectType(bad), 0u);
        if (bad) {
            EXPECT_EQ(CreateCompatibleDC(bad), nullptr) << "null alone means the screen";
        }
    }
    // Null is left out of this list. The dead pen, the window-like handle and the junk value must
    // fail as objects just as the others did as DCs.
    for (HGDIOBJ bad :
         {static_cast<HGDIOBJ>(pen), reinterpret_cast<HGDIOBJ>(foreign), reinterpret_cast<HGDIOBJ>(junk)}) {
        EXPECT_FALSE(DeleteObject(bad));
        EXPECT_EQ(SelectObject(alive, bad), nullptr);
        EXPECT_EQ(GetObjectType(bad), 0u);
        BITMAP bm{};
        EXPECT_EQ(GetObjectA(bad, sizeof bm, &bm), 0);
    }
    RECT r{0, 0, 1, 1};
    // FillRect also accepts small colour numbers in place of a brush, so a dead handle must not be
    // mistaken for one of those.
    EXPECT_EQ(FillRect(alive, &r, reinterpret_cast<HBRUSH>(pen)), 0);
    EXPECT_FALSE(DrawIcon(alive, 0, 0, reinterpret_cast<HICON>(pen)));
    DeleteDC(alive);
}

TEST(GdiDisplay, DisplayDcReadsTheDesktop) {
    host::headless::Config config;
    config.width = 800;
    config.height = 600;
    config.bitsPerPixel = 16;
    // One red pixel on blue shows an offset in x or y that a plain desktop would hide.
    config.desktop = [](int x, int y) -> uint32_t { return x == 10 && y == 20 ? RGB(255, 0, 0) : RGB(0, 0, 255); };
    host::headless::Install(config);
    EXPECT_EQ(CreateDCA("PRINTER", nullptr, nullptr, nullptr), nullptr);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GetDeviceCaps(display, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(display, VERTRES), 600);
    EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(display, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSY), 96);
    EXPECT_EQ(Hex(GetPixel(display, 10, 20)), Hex(RGB(255, 0, 0)));
    EXPECT_EQ(Hex(GetPixel(display, 11, 20)), Hex(RGB(0, 0, 255)));
    HDC memory = CreateCompatibleDC(display);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 16);
    DeleteObject(bitmap);
    DeleteDC(memory);

    // A second capture replaces the first one's pixels; the older DC follows.
    HDC second = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(Hex(GetPixel(display, 10, 20)), Hex(RGB(255, 0, 0)));
    EXPECT_EQ(Hex(GetPixel(second, 10, 20)), Hex(RGB(255, 0, 0)));
    DeleteDC(second);
    // A new host takes the old desktop away: the DC answers, but reads nothing.
    host::headless::Install();
    // The desktop's pixels belong to the host, not to the DC, so a DC that outlives its host has
    // nothing left to read.
    EXPECT_EQ(GetPixel(display, 10, 20), CLR_INVALID);
    DibDC dib(4, 4, 24);
    // A source without pixels is not an error: the call succeeds and leaves the destination as it
    // was, here the zeros of a new DIB section.
    EXPECT_TRUE(StretchBlt(dib.dc, 0, 0, 4, 4, display, 0, 0, 800, 600, SRCCOPY));
    EXPECT_EQ(GetPixel(dib.dc, 0, 0), 0u);
    EXPECT_TRUE(DeleteDC(display));
}

TEST(GdiIcon, DrawsWithItsMask) {
    res::Image image;
    image.width = 2;
    image.height = 2;
    // Pixels are 0xAARRGGBB in rows from the top, so red and clear form the upper row, half blue
    // and green the lower.
    image.pixels = {0xFFFF0000, 0x00000000, 0x800000FF, 0xFF00FF00};  // red, clear, half blue, green
    HICON icon = gdi::CreateIconFromImage(image);
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    EXPECT_TRUE(gdi::IconSize(icon, &w, &h));
    EXPECT_EQ(w, 2);
    Canvas c(6, 6, px::Format::BGRX32, 0xFFFFFF);
    EXPECT_TRUE(DrawIcon(c.dc, 1, 1, icon));
    EXPECT_EQ(Hex(c.At(1, 1)), Hex(RGB(255, 0, 0)));
    // Zero alpha leaves the white ground showing.
    EXPECT_EQ(Hex(c.At(2, 1)), Hex(0xFFFFFF));
    // Alpha 0x80 is 128 of 255, so red and green keep 255 - 128 = 127 of the white ground, while
    // blue is 255 in both and stays there.
    EXPECT_EQ(Hex(c.At(1, 2)), Hex(RGB(127, 127, 255)));
    EXPECT_EQ(Hex(c.At(2, 2)), Hex(RGB(0, 255, 0)));
    // Stretched to 4 x 4: each pixel doubles.
    EXPECT_TRUE(DrawIconEx(c.dc, 2, 2, icon, 4, 4, 0, nullptr, DI_NORMAL));
    // The icon now covers 2 to 5 each way. (5, 5) falls in the doubled lower right pixel, green,
    // and (3, 3) in the doubled upper left one, red.
    EXPECT_EQ(Hex(c.At(5, 5)), Hex(RGB(0, 255, 0)));
    EXPECT_EQ(Hex(c.At(3, 3)), Hex(RGB(255, 0, 0)));
    EXPECT_TRUE(gdi::DestroyIconHandle(icon));
    // The first call ended the handle, so destroying it again fails, and so does drawing with it.
    EXPECT_FALSE(gdi::DestroyIconHandle(icon));
    EXPECT_FALSE(DrawIcon(c.dc, 1, 1, icon));
}

}  // namespace
