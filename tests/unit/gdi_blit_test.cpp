// BitBlt and StretchBlt: the stretching modes on hand-computed cases, the
// conversions between pixel formats, raster operations and clipping, and the
// desktop shrink the program's start-up makes.
#include <gtest/gtest.h>

#include <vector>

#include "gdi_support.h"
#include "platform/host/headless/headless.h"

namespace {

using gditest::Canvas;
using gditest::DibDC;
using gditest::Hex;

// Paints small source pictures, copies them with BitBlt or StretchBlt and compares the pixels read
// back with values worked out by hand or by a plain loop in the test. The stretch mode of the
// destination DC decides how a shrink merges pixels; some tests set it and others lean on the
// default, which the first test pins down. Source and destination often differ in depth and row
// order, so a copy has to convert colours and go by picture coordinates, not by memory layout.
void Paint(HDC dc, int y, const std::vector<COLORREF>& row) {
    for (size_t x = 0; x < row.size(); ++x) SetPixel(dc, static_cast<int>(x), y, row[x]);
}

// SetStretchBltMode returns the mode it replaces, or 0 when it refuses the new one. Copies further
// down depend on the default checked here.
TEST(GdiStretch, EveryNewDcStartsInBlackOnWhite) {
    Canvas canvas(4, 4, px::Format::BGRX32);
    HDC memory = CreateCompatibleDC(nullptr);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    for (HDC dc : {canvas.dc, memory, display}) EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(memory, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(memory), HALFTONE);
    EXPECT_EQ(SetStretchBltMode(memory, 9), 0) << "an unknown mode is refused";
    DeleteDC(memory);
    DeleteDC(display);
}

// Source pixels of the cases below.
const COLORREF kA = RGB(200, 100, 50), kB = RGB(100, 60, 30), kC = RGB(255, 0, 0), kD = RGB(0, 0, 255);
// White has every bit set, so it is neutral in an AND and wins every OR. kF contains all the bits
// of kA & kB = (64, 36, 18), so it leaves the 2 x 2 AND at that value.
const COLORREF kE = RGB(255, 255, 255), kF = RGB(250, 230, 210);

struct StretchCase {
    const char* name;
    int mode;
    int sw, sh;
    std::vector<std::vector<COLORREF>> src;
    int dw, dh;
    std::vector<std::vector<COLORREF>> expected;
};

TEST(GdiStretch, ModesOnHandComputedCases) {
    // In red, 200 & 100 = 64, 200 | 100 = 236 and (200 + 100) / 2 = 150. Averages round to the
    // nearest value: 255 / 2 = 127.5 gives 128, and 805 / 4 = 201.25 gives 201. COLORONCOLOR keeps
    // the first pixel of each run.
    const StretchCase cases[] = {
        // 4 x 1 -> 2 x 1: each destination pixel eliminates one neighbour.
        {"and 4x1", BLACKONWHITE, 4, 1, {{kA, kB, kC, kD}}, 2, 1, {{RGB(64, 36, 18), RGB(0, 0, 0)}}},
        {"or 4x1", WHITEONBLACK, 4, 1, {{kA, kB, kC, kD}}, 2, 1, {{RGB(236, 124, 62), RGB(255, 0, 255)}}},
        {"delete 4x1", COLORONCOLOR, 4, 1, {{kA, kB, kC, kD}}, 2, 1, {{kA, kC}}},
        {"average 4x1", HALFTONE, 4, 1, {{kA, kB, kC, kD}}, 2, 1, {{RGB(150, 80, 40), RGB(128, 0, 128)}}},
        // 2 x 2 -> 1 x 1: rows and columns together.
        {"and 2x2", BLACKONWHITE, 2, 2, {{kA, kB}, {kE, kF}}, 1, 1, {{RGB(64, 36, 18)}}},
        {"or 2x2", WHITEONBLACK, 2, 2, {{kA, kB}, {kE, kF}}, 1, 1, {{kE}}},
        {"delete 2x2", COLORONCOLOR, 2, 2, {{kA, kB}, {kE, kF}}, 1, 1, {{kA}}},
        {"average 2x2", HALFTONE, 2, 2, {{kA, kB}, {kE, kF}}, 1, 1, {{RGB(201, 161, 136)}}},
        // 1 x 3 -> 1 x 2: uneven runs, [0, 1) and [1, 3).
        {"and 1x3", BLACKONWHITE, 1, 3, {{kA}, {kE}, {kF}}, 1, 2, {{kA}, {RGB(250, 230, 210)}}},
        // Enlarging repeats pixels, in every mode.
        {"grow and", BLACKONWHITE, 2, 1, {{kA, kC}}, 4, 2, {{kA, kA, kC, kC}, {kA, kA, kC, kC}}},
        {"grow average", HALFTONE, 2, 1, {{kA, kC}}, 4, 1, {{kA, kA, kC, kC}}},
        // Shrinking one way and growing the other.
        {"mixed", BLACKONWHITE, 2, 1, {{kA, kB}}, 1, 2, {{RGB(64, 36, 18)}, {RGB(64, 36, 18)}}},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The negative height makes the source top-down while the destination is bottom-up, so a
        // copy in plain memory order would turn the cases with several rows upside down.
        DibDC src(c.sw, -c.sh, 32);
        for (int y = 0; y < c.sh; ++y) Paint(src.dc, y, c.src[y]);
        DibDC dst(c.dw, c.dh, 24);  // bottom-up, as the snapshot is
        SetStretchBltMode(dst.dc, c.mode);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, c.dw, c.dh, src.dc, 0, 0, c.sw, c.sh, SRCCOPY));
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                EXPECT_EQ(Hex(GetPixel(dst.dc, x, y)), Hex(c.expected[y][x])) << "at " << x << "," << y;
    }
}

TEST(GdiStretch, SourceOutsideItsBitmapLeavesTheDestination) {
    DibDC src(2, -1, 32);
    Paint(src.dc, 0, {kA, kB});
    Canvas dst(4, 1, px::Format::BGRX32, kD);
    // Source x from -2: the left half of the destination has no source.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, -2, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(Hex(dst.At(0, 0)), Hex(kD));
    EXPECT_EQ(Hex(dst.At(1, 0)), Hex(kD));
    // Destination x 2 maps to source x 0. The call asks for two source rows but the bitmap has
    // one; the missing row must stay out of the AND, as counting it as zero would turn kA black.
    EXPECT_EQ(Hex(dst.At(2, 0)), Hex(kA));
    EXPECT_EQ(Hex(dst.At(3, 0)), Hex(kB));
}

TEST(GdiStretch, DesktopShrinkMatchesTheBlockAnd) {
    // An odd-sized desktop with fine detail; the shrink must AND each block.
    host::headless::Config config;
    // Neither side divides evenly: 1037 / 510 gives blocks two or three columns wide, and 771 /
    // 413 gives blocks one or two rows tall.
    config.width = 1037;
    config.height = 771;
    config.desktop = [](int x, int y) -> uint32_t {
        return RGB((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, ((x * y) >> 3) | ((x % 13 == 0) ? 0x80 : 0));
    };
    host::headless::Install(config);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    const int w = GetDeviceCaps(display, HORZRES), h = GetDeviceCaps(display, VERTRES);
    ASSERT_EQ(w, 1037);
    ASSERT_EQ(h, 771);
    EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
    HDC memory = CreateCompatibleDC(display);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 510, 413, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP snapshot = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(snapshot, nullptr);
    SelectObject(memory, snapshot);
    // No mode is set on the memory DC, so the AND comes from the BLACKONWHITE default.
    ASSERT_TRUE(StretchBlt(memory, 0, 0, 510, 413, display, 0, 0, w, h, SRCCOPY));

    for (int y = 0; y < 413; y += 37) {
        for (int x = 0; x < 510; x += 23) {
            // Truncating division makes neighbouring blocks meet without gap or overlap. For x =
            // 299 the block is columns 607 to 609; for y = 37 it is row 69 alone.
            const int x0 = x * w / 510, x1 = (x + 1) * w / 510, y0 = y * h / 413, y1 = (y + 1) * h / 413;
            uint32_t expected = 0xFFFFFF;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) expected &= config.desktop(sx, sy);
            ASSERT_EQ(Hex(GetPixel(memory, x, y)), Hex(expected)) << "at " << x << "," << y;
        }
    }
    // Bottom-up: the bits start with the picture's last row.
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    // A 24-bit pixel is stored as blue, green, red, so p[2] is the red byte.
    EXPECT_EQ(Hex(RGB(p[2], p[1], p[0])), Hex(GetPixel(memory, 0, 412)));
    // The DC goes first because a bitmap still selected into a DC cannot be deleted.
    DeleteDC(memory);
    DeleteDC(display);
    DeleteObject(snapshot);
}

TEST(GdiBitBlt, ConvertsBetweenFormats) {
    struct Row {
        int from, to;
        COLORREF colour, expected;
    };
    // Five-bit channels expand by repeating their top bits: 128 >> 3 = 16 reads back as 128 | 4 =
    // 132, and six-bit green 64 as 64 | 1 = 65. With a 16-bit source SetPixel already rounds, so
    // 248 is copied as 255.
    const Row rows[] = {
        {24, 32, RGB(255, 128, 7), RGB(255, 128, 7)}, {32, 24, RGB(1, 2, 3), RGB(1, 2, 3)},
        {24, 16, RGB(255, 128, 7), RGB(255, 130, 0)},  // 5-6-5 keeps the top bits, read back expanded
        {24, 16, RGB(128, 64, 32), RGB(132, 65, 33)}, {16, 24, RGB(0, 255, 0), RGB(0, 255, 0)},
        {16, 32, RGB(248, 4, 8), RGB(255, 4, 8)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to) + " " + Hex(r.colour));
        // Three pixels take 9 bytes at 24 bits and 6 at 16, padded to 12 and 8, so each row has to
        // be found by its stride.
        DibDC src(3, 2, r.from);
        DibDC dst(3, 2, r.to);
        SetPixel(src.dc, 1, 1, r.colour);
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, SRCCOPY));
        EXPECT_EQ(Hex(GetPixel(dst.dc, 1, 1)), Hex(r.expected));
        EXPECT_EQ(GetPixel(dst.dc, 0, 0), 0u) << "a new DIB section is zero-filled";
    }
}

TEST(GdiBitBlt, RasterOperationsOnOnePixel) {
    // In the red bytes 0xF0 and 0xCC the bits of s and d meet in all four combinations. SRCERASE
    // gives 0xF0 & ~0xCC = 0x30 there. The 0xFFFFFF masks clear the top byte that ~ sets.
    const COLORREF s = RGB(0xF0, 0x0F, 0x55), d = RGB(0xCC, 0x3C, 0xAA), p = RGB(0x81, 0x18, 0x66);
    struct Row {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    const Row rows[] = {
        {"SRCCOPY", SRCCOPY, s},
        {"SRCAND", SRCAND, s & d},
        {"SRCPAINT", SRCPAINT, s | d},
        {"SRCINVERT", SRCINVERT, s ^ d},
        {"NOTSRCCOPY", NOTSRCCOPY, ~s & 0xFFFFFF},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
        {"PATCOPY", PATCOPY, p},
        {"DSTINVERT", 0x00550009, ~d & 0xFFFFFF},
        {"PATINVERT", 0x005A0049, p ^ d},
        {"SRCERASE", 0x00440328, s & ~d & 0xFFFFFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canvas src(1, 1, px::Format::BGR24, s);
        // Only the middle pixel is the target; its two neighbours reveal a write that goes too
        // far.
        Canvas dst(3, 1, px::Format::BGRX32, d);
        HBRUSH brush = CreateSolidBrush(p);
        SelectObject(dst.dc, brush);
        ASSERT_TRUE(BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 0, 0, r.rop));
        EXPECT_EQ(Hex(dst.At(1, 0)), Hex(r.expected));
        EXPECT_EQ(Hex(dst.At(0, 0)), Hex(d));
        EXPECT_EQ(Hex(dst.At(2, 0)), Hex(d));
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
    }
}

TEST(GdiBitBlt, ClipsToSourceAndDestination) {
    Canvas src(4, 4, px::Format::BGR24, kA);
    const RECT clip{2, 0, 10, 3};  // the destination DC draws only here
    Canvas dst(10, 6, px::Format::BGRX32, kD, &clip, 1);
    // From (-1, -1): row -1 and column -1 of the source do not exist.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 6, 6, src.dc, -1, -1, SRCCOPY));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // Destination (x, y) reads source (x - 1, y - 1), so the source covers 1 to 4 each
            // way. The clip leaves x 2 to 4 and y 1 to 2, six pixels in all.
            const bool inSource = x >= 1 && x < 5 && y >= 1 && y < 5;
            const bool inClip = x >= 2 && y < 3;
            EXPECT_EQ(Hex(dst.At(x, y)), Hex(inSource && inClip ? kA : kD)) << "at " << x << "," << y;
        }
}

TEST(GdiBitBlt, OverlappingCopyWithinOneBufferIsAMove) {
    Canvas c(6, 1, px::Format::BGRX32, 0);
    Paint(c.dc, 0, {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), 0, 0});
    // A pixel-by-pixel copy from the left would read values it had just written and end as 1, 2,
    // 1, 2, 1, 2 in red.
    ASSERT_TRUE(BitBlt(c.dc, 2, 0, 4, 1, c.dc, 0, 0, SRCCOPY));
    const COLORREF expected[] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Hex(c.At(x, 0)), Hex(expected[x])) << "at " << x;
}

}  // namespace
