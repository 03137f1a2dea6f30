// The parsers on data that is not the program's own: small hand-made DIBs
// for each depth and compression, and damaged copies of real resources.
// Damage of any kind gives false, never a crash or a read out of bounds
// (the sanitizer builds run these too).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/res/res.h"

namespace {

using Bytes = std::vector<uint8_t>;

res::Span SpanOf(const Bytes& b) { return res::Span{b.data(), b.size()}; }

void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A DIB: header of headerSize bytes, colours (blue, green, red, 0), bits.
Bytes Dib(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
          const Bytes& data, uint32_t headerSize = 40, uint32_t sizeImage = 0) {
    Bytes b;
    Put32(b, headerSize);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, uint16_t(bits));
    Put32(b, compression);
    Put32(b, sizeImage);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, uint32_t(palette.size()));
    Put32(b, 0);
    b.resize(headerSize, 0);
    for (uint32_t c : palette) Put32(b, c);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

const std::vector<uint32_t> kPalette4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

std::vector<uint32_t> Opaque(std::vector<uint32_t> rgb) {
    for (uint32_t& c : rgb) c |= 0xFF000000u;
    return rgb;
}

TEST(ResDecode, DepthsAndOrientations) {
    struct Row {
        const char* what;
        Bytes dib;
        int width, height;
        std::vector<uint32_t> pixels;  // top-down
    } rows[] = {
        {"1-bit bottom-up", Dib(3, 2, 1, 0, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), 3, 2,
         Opaque({0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF})},
        {"4-bit, short colour table", Dib(3, 1, 4, 0, kPalette4, {0x12, 0x30, 0, 0}), 3, 1,
         Opaque({0xFF0000, 0x00FF00, 0x0000FF})},
        {"4-bit index past the table is black", Dib(2, 1, 4, 0, kPalette4, {0x1F, 0, 0, 0}), 2, 1,
         Opaque({0xFF0000, 0x000000})},
        {"8-bit top-down", Dib(2, -2, 8, 0, kPalette4, {1, 2, 0, 0, 3, 0, 0, 0}), 2, 2,
         Opaque({0xFF0000, 0x00FF00, 0x0000FF, 0x000000})},
        {"16-bit 5-5-5", Dib(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), 2, 1, Opaque({0xFF0000, 0x0000FF})},
        {"24-bit", Dib(1, 2, 24, 0, {}, {0x03, 0x02, 0x01, 0, 0x30, 0x20, 0x10, 0}), 1, 2,
         Opaque({0x102030, 0x010203})},
        {"32-bit ignores the fourth byte", Dib(1, 1, 32, 0, {}, {0x33, 0x22, 0x11, 0x00}), 1, 1, Opaque({0x112233})},
        {"longer header (124 bytes)", Dib(1, 1, 8, 0, kPalette4, {2, 0, 0, 0}, 124), 1, 1, Opaque({0x00FF00})},
        // RLE8: an absolute run (odd: padded), a run, end of line, a delta
        // to the top row, a run, end of bitmap. Skipped pixels take colour 0.
        {"RLE8", Dib(4, 3, 8, 1, kPalette4, {0, 3, 1, 1, 2, 0, 1, 3, 0, 0, 0, 2, 3, 1, 1, 3, 0, 1}), 4, 3,
         Opaque({0x000000, 0x000000, 0x000000, 0x0000FF, 0x000000, 0x000000, 0x000000, 0x000000, 0xFF0000, 0xFF0000,
                 0x00FF00, 0x0000FF})},
        // RLE4: a run alternating two colours, an absolute run of 3, end of
        // line; a run of 4 on the next row; end of bitmap.
        {"RLE4", Dib(5, 2, 4, 2, kPalette4, {2, 0x12, 0, 3, 0x32, 0x10, 0, 0, 4, 0x33, 0, 1}), 5, 2,
         Opaque({0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0xFF0000})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        res::Image image;
        ASSERT_TRUE(res::DecodeBitmap(SpanOf(row.dib), &image));
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
        EXPECT_EQ(image.pixels, row.pixels);
    }
}

TEST(ResDecode, DamagedOrUnsupportedBitmaps) {
    const Bytes rle8Row = {2, 1, 0, 0, 0, 1};
    struct Row {
        const char* what;
        Bytes dib;
    } rows[] = {
        {"empty", {}},
        {"header too short", Dib(1, 1, 8, 0, kPalette4, {0, 0, 0, 0}, 12)},
        {"header size past the data", Dib(1, 1, 8, 0, {}, {}, 40 + 0)},
        {"zero width", Dib(0, 1, 8, 0, kPalette4, {0, 0, 0, 0})},
        {"negative width", Dib(-4, 1, 8, 0, kPalette4, {0, 0, 0, 0})},
        {"zero height", Dib(1, 0, 8, 0, kPalette4, {})},
        {"most negative height", Dib(1, INT32_MIN, 8, 0, kPalette4, {})},
        {"huge size", Dib(65536, 65536, 1, 0, {0, 0}, {0, 0, 0, 0})},
        {"rows missing", Dib(4, 2, 8, 0, kPalette4, {0, 0, 0, 0})},
        {"bit count 3", Dib(1, 1, 3, 0, kPalette4, {0, 0, 0, 0})},
        {"unknown compression", Dib(1, 1, 8, 7, kPalette4, {0, 0, 0, 0})},
        {"bit fields", Dib(1, 1, 32, 3, {}, {0, 0, 0, 0})},
        {"RLE8 on 4 bits", Dib(2, 1, 4, 1, kPalette4, rle8Row)},
        {"RLE8 top-down", Dib(2, -1, 8, 1, kPalette4, rle8Row)},
        {"colour table longer than the depth allows", Dib(1, 1, 1, 0, kPalette4, {0, 0, 0, 0})},
        {"RLE8 run past the row end", Dib(2, 1, 8, 1, kPalette4, {3, 1, 0, 1})},
        {"RLE8 absolute run past the row end", Dib(2, 1, 8, 1, kPalette4, {0, 3, 1, 1, 1, 0, 0, 1})},
        {"RLE8 absolute run past the data", Dib(8, 1, 8, 1, kPalette4, {0, 6, 1, 1})},
        {"RLE8 delta past the right edge", Dib(2, 2, 8, 1, kPalette4, {0, 2, 3, 0, 0, 1})},
        {"RLE8 delta past the top", Dib(2, 2, 8, 1, kPalette4, {0, 2, 0, 3, 0, 1})},
        {"RLE8 pixels above the top", Dib(2, 1, 8, 1, kPalette4, {2, 1, 0, 0, 1, 1, 0, 1})},
        {"RLE8 without end of bitmap", Dib(2, 1, 8, 1, kPalette4, {2, 1, 0, 0})},
        {"RLE8 size image past the data", Dib(2, 1, 8, 1, kPalette4, rle8Row, 40, 100)},
        {"RLE8 end of bitmap beyond size image", Dib(2, 1, 8, 1, kPalette4, rle8Row, 40, 4)},
        {"RLE4 run past the row end", Dib(2, 1, 4, 2, kPalette4, {3, 0x11, 0, 1})},
        {"RLE4 absolute run past the data", Dib(8, 1, 4, 2, kPalette4, {0, 7, 0x11, 0x11})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        res::Image image;
        EXPECT_FALSE(res::DecodeBitmap(SpanOf(row.dib), &image));
    }
    // A colour count that would overflow when multiplied by four.
    Bytes dib = Dib(1, 1, 8, 0, kPalette4, {0, 0, 0, 0});
    Set32(dib, 32, 0x40000001u);
    res::Image image;
    EXPECT_FALSE(res::DecodeBitmap(SpanOf(dib), &image));
    Set32(dib, 32, 0xFFFFFFFFu);
    EXPECT_FALSE(res::DecodeBitmap(SpanOf(dib), &image));
    // A header size beyond 32 bits of the data.
    dib = Dib(1, 1, 8, 0, kPalette4, {0, 0, 0, 0});
    Set32(dib, 0, 0xFFFFFFF0u);
    EXPECT_FALSE(res::DecodeBitmap(SpanOf(dib), &image));
}

res::Span Real(LPCSTR type, LPCSTR name) {
    res::Span span;
    EXPECT_TRUE(res::Embedded().Find(res::Name::From(type), res::Name::From(name), 0, &span));
    return span;
}

// Every proper prefix of a resource fails to parse; the whole one parses.
TEST(ResDamage, EveryTruncationFails) {
    using Parse = std::function<bool(res::Span)>;
    struct Row {
        const char* what;
        res::Span full;
        Parse parse;
    } rows[] = {
        {"string block", Real(RT_STRING, MAKEINTRESOURCE(1)),
         [](res::Span s) {
             std::u16string t;
             return res::ParseStringBlock(s, 15, &t);
         }},
        {"accelerators", Real(RT_ACCELERATOR, "ZENTHOR"),
         [](res::Span s) {
             std::vector<ACCEL> a;
             return res::ParseAccelerators(s, &a);
         }},
        {"dialog IDD_HELP", Real(RT_DIALOG, "IDD_HELP"),
         [](res::Span s) {
             res::DialogTemplate t;
             return res::ParseDialogEx(s, &t);
         }},
        {"dialog IDD_VIR", Real(RT_DIALOG, "IDD_VIR"),
         [](res::Span s) {
             res::DialogTemplate t;
             return res::ParseDialogEx(s, &t);
         }},
        {"RLE8 bitmap", Real(RT_BITMAP, MAKEINTRESOURCE(120)),
         [](res::Span s) {
             res::Image i;
             return res::DecodeBitmap(s, &i);
         }},
        {"8-bit bitmap", Real(RT_BITMAP, MAKEINTRESOURCE(121)),
         [](res::Span s) {
             res::Image i;
             return res::DecodeBitmap(s, &i);
         }},
        {"4-bit bitmap", Real(RT_BITMAP, MAKEINTRESOURCE(125)),
         [](res::Span s) {
             res::Image i;
             return res::DecodeBitmap(s, &i);
         }},
        {"icon group", Real(RT_GROUP_ICON, "ZENTHOR"),
         [](res::Span s) {
             std::vector<res::IconEntry> e;
             return res::ParseIconGroup(s, &e);
         }},
        {"icon image", Real(RT_ICON, MAKEINTRESOURCE(1)),
         [](res::Span s) {
             res::Image i;
             return res::DecodeIcon(s, &i);
         }},
        {"monochrome icon image", Real(RT_ICON, MAKEINTRESOURCE(3)),
         [](res::Span s) {
             res::Image i;
             return res::DecodeIcon(s, &i);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_GT(row.full.size, 0u);
        EXPECT_TRUE(row.parse(row.full));
        for (size_t n = 0; n < row.full.size; ++n) {
            // A copy of exactly n bytes, so a read past it is caught.
            Bytes cut(row.full.data, row.full.data + n);
            res::Span span{cut.empty() ? nullptr : cut.data(), n};
            ASSERT_FALSE(row.parse(span)) << "length " << n;
        }
    }
}

// The directory: a cut at the end of a record (padded or not) is a shorter
// valid file; any other cut is damage.
TEST(ResDamage, DirectoryTruncations) {
    res::Span file = res::EmbeddedData();
    std::vector<size_t> boundaries = {32};
    res::ResFile whole;
    ASSERT_TRUE(whole.Parse(file));
    for (const auto& e : whole.entries()) {
        size_t end = size_t(e.data.data - file.data) + e.data.size;
        boundaries.push_back(end);  // the last record may stop unpadded
        boundaries.push_back(std::min(file.size, (end + 3) & ~size_t(3)));
    }
    for (size_t n = 0; n < file.size; ++n) {
        Bytes cut(file.data, file.data + n);
        res::ResFile f;
        bool atBoundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
        bool parsed = f.Parse(res::Span{cut.data(), n});
        ASSERT_EQ(parsed, atBoundary) << "length " << n;
        if (!parsed) {
            ASSERT_EQ(f.Count(), 0u) << "length " << n;
        }
    }
}

TEST(ResDamage, CorruptedLengthsAndCounts) {
    auto copy = [](res::Span s) { return Bytes(s.data, s.data + s.size); };
    res::Span file = res::EmbeddedData();
    res::ResFile f;
    // The directory: sizes of the second record (at 32).
    for (uint32_t bad : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u, uint32_t(file.size)}) {
        SCOPED_TRACE(bad);
        Bytes b = copy(file);
        Set32(b, 32, bad);  // data size
        EXPECT_FALSE(f.Parse(SpanOf(b)));
        b = copy(file);
        Set32(b, 36, bad);  // header size
        EXPECT_FALSE(f.Parse(SpanOf(b)));
    }
    {
        Bytes b = copy(file);
        Set32(b, 36, 30);  // header size not a multiple of four
        EXPECT_FALSE(f.Parse(SpanOf(b)));
        b = copy(file);
        b[0] = 1;  // no marker record
        EXPECT_FALSE(f.Parse(SpanOf(b)));
    }
    // A string name without its terminator inside the header.
    {
        Bytes b;
        b.assign(file.data, file.data + 32);
        Put32(b, 0);
        Put32(b, 24);
        for (int i = 0; i < 8; ++i) Put16(b, 'A');
        EXPECT_FALSE(f.Parse(SpanOf(b)));
    }

    // String block: a count longer than the block.
    Bytes strings = copy(Real(RT_STRING, MAKEINTRESOURCE(1)));
    Set16(strings, 2, 0xFFFF);  // id 1
    std::u16string text;
    EXPECT_FALSE(res::ParseStringBlock(SpanOf(strings), 1, &text));
    EXPECT_FALSE(res::ParseStringBlock(SpanOf(strings), 2, &text));
    EXPECT_TRUE(res::ParseStringBlock(SpanOf(strings), 0, &text));  // before the damage
    EXPECT_FALSE(res::ParseStringBlock(SpanOf(strings), 16, &text));
    EXPECT_FALSE(res::ParseStringBlock(SpanOf(strings), -1, &text));

    // Accelerators: no end marker.
    Bytes accel = copy(Real(RT_ACCELERATOR, "ZENTHOR"));
    accel[80] &= 0x7F;
    std::vector<ACCEL> table;
    EXPECT_FALSE(res::ParseAccelerators(SpanOf(accel), &table));

    // Dialog: item count, a bad signature, a class string without terminator.
    Bytes dialog = copy(Real(RT_DIALOG, "IDD_VIR"));
    res::DialogTemplate t;
    for (uint16_t count : {uint16_t(8), uint16_t(0xFFFF)}) {
        Bytes b = dialog;
        Set16(b, 16, count);
        EXPECT_FALSE(res::ParseDialogEx(SpanOf(b), &t)) << count;
    }
    {
        Bytes b = dialog;
        Set16(b, 2, 0x1234);
        EXPECT_FALSE(res::ParseDialogEx(SpanOf(b), &t));
        // The last item's creation-data count beyond the data.
        b = dialog;
        Set16(b, b.size() - 2, 0x7FFF);
        EXPECT_FALSE(res::ParseDialogEx(SpanOf(b), &t));
        // The face name runs to the end without a terminator.
        b = dialog;
        b.resize(34);
        for (size_t i = 34; i < dialog.size(); i += 2) Put16(b, 'x');
        EXPECT_FALSE(res::ParseDialogEx(SpanOf(b), &t));
    }

    // Icon group: a count beyond the entries; wrong type.
    Bytes group = copy(Real(RT_GROUP_ICON, "ZENTHOR"));
    std::vector<res::IconEntry> entries;
    for (uint16_t count : {uint16_t(3), uint16_t(0xFFFF), uint16_t(0)}) {
        Bytes b = group;
        Set16(b, 4, count);
        EXPECT_FALSE(res::ParseIconGroup(SpanOf(b), &entries)) << count;
    }
    {
        Bytes b = group;
        Set16(b, 2, 2);  // a cursor group
        EXPECT_FALSE(res::ParseIconGroup(SpanOf(b), &entries));
    }

    // Icon image: odd height, colour count past the depth, a PNG image.
    Bytes icon = copy(Real(RT_ICON, MAKEINTRESOURCE(1)));
    res::Image image;
    for (auto [at, value] :
         {std::pair<size_t, uint32_t>{8, 97}, {8, 0}, {8, 0x80000000u}, {32, 257}, {4, 0x7FFFFFFF}, {16, 1}}) {
        Bytes b = icon;
        Set32(b, at, value);
        EXPECT_FALSE(res::DecodeIcon(SpanOf(b), &image)) << at << " = " << value;
    }
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(64, 0);
    EXPECT_FALSE(res::DecodeIcon(SpanOf(png), &image));
    EXPECT_FALSE(res::DecodeIcon(res::Span{}, &image));
}

TEST(ResDamage, NullAndEmptySpans) {
    res::ResFile f;
    EXPECT_FALSE(f.Parse(res::Span{}));
    std::u16string text;
    EXPECT_FALSE(res::ParseStringBlock(res::Span{}, 0, &text));
    std::vector<ACCEL> table;
    EXPECT_FALSE(res::ParseAccelerators(res::Span{}, &table));
    res::DialogTemplate t;
    EXPECT_FALSE(res::ParseDialogEx(res::Span{}, &t));
    res::Image image;
    EXPECT_FALSE(res::DecodeBitmap(res::Span{}, &image));
    std::vector<res::IconEntry> entries;
    EXPECT_FALSE(res::ParseIconGroup(res::Span{}, &entries));
}

TEST(ResNames, FromAndUtf) {
    EXPECT_EQ(res::Name::From(MAKEINTRESOURCE(118)), res::Name::Id(118));
    EXPECT_EQ(res::Name::From("#118"), res::Name::Id(118));
    EXPECT_FALSE(res::Name::From("#65536").isId);  // too large for an id: a name
    EXPECT_FALSE(res::Name::From("#1x").isId);
    EXPECT_EQ(res::Name::From("Zenthor"), res::Name::From("ZENTHOR"));
    EXPECT_NE(res::Name::From("Zenthor"), res::Name::From("Zenthor2"));
    EXPECT_NE(res::Name::From("#1"), res::Name::From("1"));
    EXPECT_EQ(res::Utf16ToUtf8(u"a\u0159\U0001F600"), "a\xC5\x99\xF0\x9F\x98\x80");
    EXPECT_EQ(res::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
    EXPECT_EQ(res::Utf8ToUtf16("a\xC5\x99\xF0\x9F\x98\x80"), u"a\u0159\U0001F600");
    EXPECT_EQ(res::Utf8ToUtf16("\xC5"), u"\uFFFD");  // cut sequence
}

}  // namespace
