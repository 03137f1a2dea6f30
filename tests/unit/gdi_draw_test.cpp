// Lines, rectangles, fills and single pixels, probed pixel by pixel.
#include <gtest/gtest.h>

#include "gdi_support.h"

namespace {

using gditest::Canvas;
using gditest::Hex;

// Draws on a canvas filled with this green and then checks the buffer itself, so that stray pixels
// count as failures as well as missing ones. The DC carries the state between calls: the selected
// pen and brush, the current position that MoveToEx sets and LineTo advances, the clip and the
// viewport origin. The default pen is black, so a zero pixel on the green ground means ink. Full
// green also survives 5-6-5 unchanged, which lets the same ground serve each format.
constexpr COLORREF kGround = RGB(0, 255, 0);

TEST(GdiLine, LeavesOutItsLastPoint) {
    struct Row {
        const char* name;
        POINT from, to;
        std::vector<POINT> drawn;
    };
    // The start point is drawn and the end point is not, so a line to its own start leaves no ink.
    // In the shallow case the exact y is 0.5 at x = 1 and 1.5 at x = 3; both halves go to the
    // smaller y, giving 0 and 1.
    const Row rows[] = {
        {"right", {1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"left", {5, 3}, {1, 3}, {{5, 3}, {4, 3}, {3, 3}, {2, 3}}},
        {"down", {2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {"up", {6, 4}, {6, 1}, {{6, 4}, {6, 3}, {6, 2}}},
        {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"a point", {3, 3}, {3, 3}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canvas c(8, 6, px::Format::BGRX32, kGround);
        MoveToEx(c.dc, r.from.x, r.from.y, nullptr);
        ASSERT_TRUE(LineTo(c.dc, r.to.x, r.to.y));
        // The count rules out extra pixels, and the loop over the listed points then proves that
        // the ink is in the right places.
        int drawn = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) drawn += c.At(x, y) == 0;
        EXPECT_EQ(drawn, static_cast<int>(r.drawn.size()));
        for (const POINT& p : r.drawn) EXPECT_EQ(Hex(c.At(p.x, p.y)), Hex(0)) << "at " << p.x << "," << p.y;
        POINT now{};
        // MoveToEx hands back the old position, which shows that LineTo moved to the end point
        // although it did not draw it.
        MoveToEx(c.dc, 0, 0, &now);
        EXPECT_EQ(now.x, r.to.x);
        EXPECT_EQ(now.y, r.to.y);
    }
}

// Rings 0 to 3 are black, rings 4 to 13 climb in steps of 25 from 0 to 225, and the rest are near
// white. Ring 4 is therefore black too.
COLORREF RingColour(int i) {
    if (i < 4) return 0;
    if (i < 14) return RGB(25 * (i - 4), 25 * (i - 4), 25 * (i - 4));
    return 0xFEFEFE;
}

// The bevelled frame: 24 closed rings drawn with MoveToEx and LineTo.
TEST(GdiLine, FrameRingsArePixelExact) {
    Canvas c(640, 480, px::Format::BGRX32, kGround);
    for (int i = 0; i < 24; ++i) {
        HPEN pen = CreatePen(PS_SOLID, 1, RingColour(i));
        SelectObject(c.dc, pen);
        // Each side leaves out its end corner and the next side draws it as its start. The fourth
        // side ends on the corner where the first began, so the ring closes.
        MoveToEx(c.dc, 100 - i, 37 - i, nullptr);
        LineTo(c.dc, 610 + i, 37 - i);
        LineTo(c.dc, 610 + i, 450 + i);
        LineTo(c.dc, 100 - i, 450 + i);
        LineTo(c.dc, 100 - i, 37 - i);
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        EXPECT_TRUE(DeleteObject(pen));
    }
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Ring i is the outline of [100 - i, 610 + i] x [37 - i, 450 + i].
            COLORREF expected = kGround;
            // Each ring lies one pixel outside the one before, so at most one of them matches a
            // given pixel and the loop order does not matter.
            for (int i = 0; i < 24; ++i) {
                const bool onX = (x == 100 - i || x == 610 + i) && y >= 37 - i && y <= 450 + i;
                const bool onY = (y == 37 - i || y == 450 + i) && x >= 100 - i && x <= 610 + i;
                if (onX || onY) expected = RingColour(i);
            }
            // The count goes up only on a mismatch, and just the first four are reported in
            // detail.
            if (c.At(x, y) != expected && ++wrong < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << Hex(c.At(x, y));
        }
    EXPECT_EQ(wrong, 0);
    // The outermost ring has i = 23, so its corners are at 100 - 23 = 77, 37 - 23 = 14, 610 + 23 =
    // 633 and 450 + 23 = 473.
    EXPECT_EQ(Hex(c.At(77, 14)), Hex(0xFEFEFE));
    EXPECT_EQ(Hex(c.At(633, 473)), Hex(0xFEFEFE));
    EXPECT_EQ(Hex(c.At(76, 14)), Hex(kGround));
}

TEST(GdiLine, NullPenMovesWithoutDrawingAndClipHolds) {
    const RECT clip{2, 0, 5, 4};
    Canvas c(8, 4, px::Format::BGR24, kGround, &clip, 1);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 8, 1);
    EXPECT_EQ(c.InkBounds(kGround).right, 0) << "a null pen draws nothing";
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    // This line starts at x = 8 only because the null pen still moved the position. It would cover
    // x 8 down to 1, and the clip leaves 2 to 4.
    LineTo(c.dc, 0, 1);  // from (8, 1) back
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Hex(c.At(x, 1)), Hex(x >= 2 && x < 5 ? 0 : kGround)) << "at " << x;
}

TEST(GdiRectangle, OutlineWithPenAndInsideWithBrush) {
    Canvas c(8, 7, px::Format::BGRX32, kGround);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    SelectObject(c.dc, brush);
    ASSERT_TRUE(Rectangle(c.dc, 1, 1, 6, 5));  // covers [1, 6) x [1, 5)
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            COLORREF expected = kGround;
            // Right and bottom are exclusive, so the border's last column is 5 and its last row is
            // 4.
            if (x >= 1 && x < 6 && y >= 1 && y < 5)
                expected = (x == 1 || x == 5 || y == 1 || y == 4) ? 0 : RGB(9, 9, 9);
            EXPECT_EQ(Hex(c.At(x, y)), Hex(expected)) << "at " << x << "," << y;
        }
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(GdiFill, FillRectWithBrushesAndSystemColours) {
    Canvas c(6, 3, px::Format::RGB565, kGround);
    const RECT left{0, 0, 2, 3}, middle{2, 0, 4, 3}, right{4, 0, 6, 3};
    EXPECT_TRUE(FillRect(c.dc, &left, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))));
    EXPECT_TRUE(FillRect(c.dc, &middle, GetSysColorBrush(COLOR_BTNSHADOW)));
    // A system colour index plus one may stand in for a brush handle; the added one keeps index 0
    // apart from null.
    EXPECT_TRUE(FillRect(c.dc, &right, reinterpret_cast<HBRUSH>(COLOR_BTNHIGHLIGHT + 1)));
    // Read back through 5-6-5: 0xC0 keeps its top bits and expands to 0xC6.
    EXPECT_EQ(Hex(c.At(1, 2)), Hex(RGB(0xC6, 0xC3, 0xC6)));
    // A channel of 0x80 reads back as 0x84 from five bits and as 0x82 from the six bits of green.
    EXPECT_EQ(Hex(c.At(3, 2)), Hex(RGB(0x84, 0x82, 0x84)));
    EXPECT_EQ(Hex(c.At(5, 2)), Hex(0xFFFFFF));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), 0u);
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), static_cast<DWORD>(RGB(0, 0, 128)));
    EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE))) << "system brushes ignore deletion";
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(GdiPixel, SetPixelReturnsWhatReadsBack) {
    struct Row {
        px::Format format;
        COLORREF set, back;
    };
    // Bits below the kept ones are lost: 7 >> 3 and 3 >> 2 are both 0, so (7, 3, 7) turns black,
    // while (8, 4, 8) is the smallest non-zero step in each channel.
    const Row rows[] = {
        {px::Format::RGB565, RGB(128, 64, 32), RGB(132, 65, 33)},
        {px::Format::RGB565, RGB(255, 255, 255), RGB(255, 255, 255)},
        {px::Format::RGB565, RGB(7, 3, 7), RGB(0, 0, 0)},
        {px::Format::RGB565, RGB(8, 4, 8), RGB(8, 4, 8)},
        {px::Format::BGR24, RGB(128, 64, 32), RGB(128, 64, 32)},
        {px::Format::BGRX32, RGB(1, 2, 3), RGB(1, 2, 3)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(px::BitsPerPixel(r.format)) + " bits, " + Hex(r.set));
        Canvas c(4, 4, r.format, kGround);
        EXPECT_EQ(Hex(SetPixel(c.dc, 2, 1, r.set)), Hex(r.back));
        EXPECT_EQ(Hex(GetPixel(c.dc, 2, 1)), Hex(r.back));
        EXPECT_EQ(Hex(SetPixel(c.dc, 2, 1, r.back)), Hex(r.back)) << "the read-back value is stable";
    }
}

TEST(GdiPixel, OutsideTheBufferOrClipIsInvalid) {
    const RECT clip{1, 1, 3, 3};
    Canvas c(4, 4, px::Format::BGRX32, kGround, &clip, 1);
    // The first four points miss the buffer. (0, 0) is inside it but outside the clip, and x = 3
    // or y = 3 falls on the clip's exclusive edge.
    const POINT outside[] = {{-1, 1}, {4, 1}, {1, -1}, {1, 4}, {0, 0}, {3, 3}, {3, 1}};
    for (const POINT& p : outside) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(SetPixel(c.dc, p.x, p.y, 0), CLR_INVALID);
        EXPECT_EQ(GetPixel(c.dc, p.x, p.y), CLR_INVALID);
    }
    EXPECT_EQ(Hex(GetPixel(c.dc, 1, 1)), Hex(kGround));
    // This reads the buffer past the clip, to show that the refused SetPixel wrote nothing.
    EXPECT_EQ(Hex(c.At(0, 0)), Hex(kGround));
}

TEST(GdiPixel, ViewportOriginShiftsDrawing) {
    Canvas c(6, 6, px::Format::BGRX32, kGround);
    POINT old{7, 7};
    ASSERT_TRUE(SetViewportOrgEx(c.dc, 2, 3, &old));
    EXPECT_EQ(old.x, 0);
    EXPECT_EQ(old.y, 0);
    SetPixel(c.dc, 1, 1, 0);
    EXPECT_EQ(Hex(c.At(3, 4)), Hex(0));
    // With the origin at (2, 3), logical (-2, -3) is buffer pixel (0, 0), and one step further
    // left falls outside.
    EXPECT_EQ(GetPixel(c.dc, -2, -3), kGround);
    EXPECT_EQ(GetPixel(c.dc, -3, -3), CLR_INVALID);
}

}  // namespace
