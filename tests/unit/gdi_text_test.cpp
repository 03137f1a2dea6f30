// Text: the fitted fixed-pitch cell font (exact cells, no anti-aliasing),
// UI fonts and their metrics, DrawText layout and '&' prefixes, Czech letters.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_support.h"

namespace {

using gditest::Canvas;
using gditest::Hex;

// Draws text through the GDI calls into a Canvas and checks it in two ways: by the sizes that the
// text calls report, and by the pixels found in the buffer afterwards. CellFont and Arial make the
// two kinds of font; a test selects one into the canvas DC before it measures or draws, since both
// depend on the selected font. Colours are COLORREF values with red in the low byte. The canvas
// fill has to differ from the colours drawn, because InkBounds counts whatever is not the fill as
// ink.
constexpr COLORREF kGround = RGB(0, 255, 0);
constexpr COLORREF kBlue = 0xF00000, kWhite = 0xFAFAFA, kGrey = 0xC8C8C8;

// A positive lfHeight asks for the height of the whole cell, 10 pixels, where Arial below passes a
// negative one for the em. The caller owns the font.
HFONT CellFont() {
    LOGFONTA lf{};
    lf.lfHeight = 10;
    lf.lfWidth = 8;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_DONTCARE;
    return CreateFontIndirectA(&lf);
}

// A negative lfHeight gives the em height, without internal leading. Points become pixels at 96
// per inch, and the 36 rounds to the nearest: 8 points give 804 / 72 = 11, 10 points give 996 / 72
// = 13. The caller owns the font.
HFONT Arial(int points) {
    LOGFONTA lf{};
    lf.lfHeight = -(points * 96 + 36) / 72;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    return CreateFontIndirectA(&lf);
}

TEST(GdiText, DcDefaults) {
    Canvas c(4, 4, px::Format::BGRX32);
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(GetTextColor(c.dc), 0u);
    EXPECT_EQ(GetBkColor(c.dc), 0xFFFFFFu);
    // A setter returns the value it replaces, so these three still see the defaults; the getters
    // after them see the new values.
    EXPECT_EQ(SetTextColor(c.dc, kWhite), 0u);
    EXPECT_EQ(SetBkColor(c.dc, kBlue), 0xFFFFFFu);
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(GetTextColor(c.dc), kWhite);
    EXPECT_EQ(GetBkColor(c.dc), kBlue);
}

TEST(GdiText, CellFontHasExactCells) {
    Canvas c(16, 16, px::Format::BGRX32);
    HFONT font = CellFont();
    HGDIOBJ old = SelectObject(c.dc, font);
    ASSERT_NE(old, nullptr);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 10);
    // A narrow and a wide letter must both take 8 pixels; the last string, 31 characters long,
    // comes out 248 wide.
    for (const char* s : {"i", "W", "Error Reading", " Error Reading Disk in Drive C:"}) {
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, s, static_cast<int>(std::strlen(s)), &size));
        EXPECT_EQ(size.cx, 8 * static_cast<LONG>(std::strlen(s))) << s;
        EXPECT_EQ(size.cy, 10) << s;
    }
    SelectObject(c.dc, old);
    DeleteObject(font);
}

// The blue screen's title: grey box, blue letters, two colours and nothing else.
TEST(GdiText, OpaqueCellBoxIsExactAndNotAntialiased) {
    for (px::Format f : {px::Format::BGRX32, px::Format::BGR24, px::Format::RGB565}) {
        SCOPED_TRACE(px::BitsPerPixel(f));
        Canvas c(320, 40, f, kGround);
        HFONT font = CellFont();
        SelectObject(c.dc, font);
        // The round trip through the format gives the colour a pixel can really hold: 5-6-5 drops
        // low bits, so kBlue itself may not come back.
        const COLORREF blue = px::ToColorref(f, px::ToNative(f, kBlue));
        const COLORREF grey = px::ToColorref(f, px::ToNative(f, kGrey));
        SetTextColor(c.dc, kBlue);
        SetBkColor(c.dc, kGrey);
        const char* title = " Error Reading Disk in Drive C:";
        ASSERT_TRUE(TextOutA(c.dc, 30, 12, title, 31));
        // In the default OPAQUE mode the cells are filled with grey, so the ink bounds are the
        // text box itself: 30 + 248 = 278 on the right, which the 320 pixel canvas has room for.
        const RECT box = c.InkBounds(kGround);
        EXPECT_EQ(box.left, 30);
        EXPECT_EQ(box.top, 12);
        EXPECT_EQ(box.right, 30 + 31 * 8);
        EXPECT_EQ(box.bottom, 22);
        const std::set<COLORREF> colours = c.Colours(box);
        EXPECT_EQ(colours, (std::set<COLORREF>{blue, grey}));
        // The leading blank leaves a grey margin.
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.left + 8; ++x) EXPECT_EQ(Hex(c.At(x, y)), Hex(grey));
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

TEST(GdiText, TransparentModeDrawsOnlyInk) {
    Canvas c(120, 20, px::Format::BGRX32, kBlue);
    HFONT font = CellFont();
    SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, kWhite);
    TextOutA(c.dc, 4, 4, "Press ENTER", 11);
    // The canvas starts out blue, so a background box in the default 0xFFFFFF or a smoothed edge
    // would add a third colour.
    const std::set<COLORREF> colours = c.Colours({0, 0, 120, 20});
    EXPECT_EQ(colours, (std::set<COLORREF>{kBlue, kWhite}));
    const RECT ink = c.InkBounds(kBlue);
    EXPECT_GE(ink.left, 4);
    EXPECT_LE(ink.right, 4 + 11 * 8);
    EXPECT_GE(ink.top, 4);
    EXPECT_LE(ink.bottom, 14);
    DeleteObject(font);
}

TEST(GdiText, UiFontMetricsFollowTheEm) {
    Canvas c(4, 4, px::Format::BGRX32);
    for (int points : {8, 10}) {
        SCOPED_TRACE(points);
        HFONT font = Arial(points);
        SelectObject(c.dc, font);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
        const int em = (points * 96 + 36) / 72;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // The height without internal leading is the em that the negative lfHeight asked for: 11
        // or 13 pixels.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em);
        SIZE alphabet{};
        // For 52 letters cx / 26 is twice their average width, and adding 1 before halving rounds
        // it. A width of 300 would give 11, then 6.
        GetTextExtentPoint32A(c.dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
        // A metric-compatible face: dialog base units come out as for Arial.
        EXPECT_EQ((alphabet.cx / 26 + 1) / 2, points == 8 ? 6 : 8) << alphabet.cx;
        EXPECT_EQ(tm.tmAveCharWidth, points == 8 ? 5 : 6);
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

const char kAbout[] =
    "Zenthor je program sloužící k simulaci projevů některých virů.V levé časti najdete tlačítka s výběrem "
    "efektů. Rádi bychom upozornili,že některé projevy nemusí být přímo projevem virů - mohou být způsobeny i "
    "jinými problémy (např. uvedená modrá obrazovka).";

TEST(GdiDrawText, WordWrapKeepsEveryLineInsideTheRect) {
    Canvas c(400, 200, px::Format::BGRX32, 0xFFFFFF);
    HFONT font = Arial(8);
    SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    for (UINT align : {DT_LEFT, DT_CENTER, DT_RIGHT}) {
        SCOPED_TRACE(align);
        px::Fill(c.pixels.view(), 0, 0, 400, 200, 0xFFFFFF);
        // The rectangle starts with no height: DT_CALCRECT keeps the width of 180 as the wrapping
        // limit and moves the bottom to fit the lines.
        RECT calc{50, 10, 50 + 180, 10};
        const int calcHeight = DrawTextA(c.dc, kAbout, -1, &calc, DT_WORDBREAK | DT_CALCRECT | align);
        EXPECT_LE(calc.right, 230);
        EXPECT_GT(calcHeight, 4 * tm.tmHeight);
        EXPECT_EQ(calcHeight % tm.tmHeight, 0);
        EXPECT_EQ(calc.bottom - calc.top, calcHeight);
        // With no ink InkBounds returns its starting rectangle {400, 200, 0, 0}, so a right edge
        // of 0 means a blank canvas.
        EXPECT_EQ(c.InkBounds(0xFFFFFF).right, 0) << "DT_CALCRECT draws nothing";

        RECT r{50, 10, 230, 190};
        // No clipping: a line too wide would show outside the rectangle (a
        // glyph's ink may overhang its advance by a pixel).
        const int height = DrawTextA(c.dc, kAbout, -1, &r, DT_WORDBREAK | DT_NOCLIP | align);
        EXPECT_EQ(height, calcHeight);
        const RECT ink = c.InkBounds(0xFFFFFF);
        EXPECT_GE(ink.left, 50 - 1);
        EXPECT_LE(ink.right, 230 + 1);
        EXPECT_LE(ink.bottom, 10 + height);
        EXPECT_GT(ink.right - ink.left, 150) << "lines are filled before they break";
    }
    DeleteObject(font);
}

TEST(GdiDrawText, CzechLettersHaveTheirMarks) {
    // Each accented letter has ink that its plain letter lacks.
    const char* pairs[][2] = {{"ř", "r"}, {"ě", "e"}, {"ů", "u"}, {"ž", "z"}, {"í", "i"}, {"Č", "C"}};
    for (int points : {8, 10}) {
        HFONT font = Arial(points);
        for (auto& pair : pairs) {
            SCOPED_TRACE(std::string(pair[0]) + " " + std::to_string(points) + "pt");
            Canvas marked(20, 20, px::Format::BGRX32, 0xFFFFFF), plain(20, 20, px::Format::BGRX32, 0xFFFFFF);
            SelectObject(marked.dc, font);
            SelectObject(plain.dc, font);
            TextOutA(marked.dc, 2, 2, pair[0], static_cast<int>(std::strlen(pair[0])));
            TextOutA(plain.dc, 2, 2, pair[1], 1);
            const RECT m = marked.InkBounds(0xFFFFFF), p = plain.InkBounds(0xFFFFFF);
            // A blank canvas would give left 20 and right 0, so a missing glyph stops here.
            ASSERT_LT(m.left, m.right) << "no ink";
            EXPECT_LT(m.top, p.top) << "the mark stands above the letter";
        }
        DeleteObject(font);
    }
}

TEST(GdiDrawText, PrefixesAndAlignment) {
    Canvas c(100, 40, px::Format::BGRX32, 0xFFFFFF);
    HFONT font = Arial(10);
    SelectObject(c.dc, font);
    SIZE ok{}, amp{};
    // GetTextExtentPoint32A knows no prefixes and counts '&' as a character, so "A&B" gives the
    // width expected of "A&&B" and of DT_NOPREFIX.
    GetTextExtentPoint32A(c.dc, "OK", 2, &ok);
    GetTextExtentPoint32A(c.dc, "A&B", 3, &amp);
    struct Row {
        const char* text;
        UINT format;
        LONG width;
    };
    const Row rows[] = {
        {"&OK", DT_SINGLELINE, ok.cx},
        {"OK", DT_SINGLELINE, ok.cx},
        {"A&&B", DT_SINGLELINE, amp.cx},
        {"A&B", DT_SINGLELINE | DT_NOPREFIX, amp.cx},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        RECT calc{0, 0, 100, 0};
        DrawTextA(c.dc, r.text, -1, &calc, r.format | DT_CALCRECT);
        EXPECT_EQ(calc.right, r.width);
    }
    // "&OK" underlines the O: ink below the baseline that "OK" has not.
    SetBkMode(c.dc, TRANSPARENT);
    RECT box{0, 0, 100, 40};
    const int h = DrawTextA(c.dc, "&OK", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const RECT underlined = c.InkBounds(0xFFFFFF);
    px::Fill(c.pixels.view(), 0, 0, 100, 40, 0xFFFFFF);
    DrawTextA(c.dc, "OK", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const RECT plain = c.InkBounds(0xFFFFFF);
    EXPECT_GT(underlined.bottom, plain.bottom);
    EXPECT_EQ(underlined.left, plain.left);
    // Centred both ways in the 100 x 40 box.
    EXPECT_NEAR((plain.left + plain.right) / 2.0, 50, 1.5);
    EXPECT_NEAR((plain.top + plain.bottom) / 2.0, 20, 2.5);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    // With DT_VCENTER DrawText returns the distance from the rectangle's top to the bottom of the
    // text: a 16 pixel line would give 12 + 16 = 28.
    EXPECT_EQ(h, (40 - tm.tmHeight) / 2 + tm.tmHeight);
    DeleteObject(font);
}

TEST(GdiDrawText, ClipsToTheRectangle) {
    Canvas c(200, 30, px::Format::BGRX32, 0xFFFFFF);
    HFONT font = Arial(10);
    SelectObject(c.dc, font);
    SetBkColor(c.dc, kGrey);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    // 30 pixels are too narrow for the text, while the height of 20 leaves room for the line, so
    // only the right edge cuts.
    RECT r{10, 5, 40, 25};
    DrawTextA(c.dc, "Levým tlačítkem si vyberete", -1, &r, DT_SINGLELINE | DT_LEFT);
    // OPAQUE: the line's box, cut at the rectangle's right edge.
    const RECT ink = c.InkBounds(0xFFFFFF);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 40);
    EXPECT_EQ(ink.bottom, 5 + tm.tmHeight);
    DeleteObject(font);
}

}  // namespace
