// The real display's way from layer pixels to the window framebuffer: the
// full-screen fit, the nearest-neighbour scale with its bars, and the
// conversion into each framebuffer format.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/px/blit.h"

namespace {

using px::Fit;
using px::Placement;
using px::Rect;
using px::Target;

// Runs the px scaling functions on buffers in memory, so the full-screen path is checked without a
// display. Fit turns an image size and a target size into a Placement, a whole scale and an
// offset; a Placement then drives Blit, FillOutside, PlaceMove and PlaceRect forwards and ToSource
// backwards. Framebuffer stands in for the window's memory and starts out as marker bytes, which
// lets the tests tell written pixels from those left alone. MoveBytes is compared with memmove on
// the same data.
TEST(HostBlit, FitTakesTheLargestWholeScaleCentred) {
    // The smaller of the two ratios decides, rounded down but at least 1, and the rest is split
    // evenly. 1920 x 1080 allows 3 and 2, so the scale is 2 with (1920 - 1280) / 2 = 320 and (1080
    // - 960) / 2 = 60. For 600 x 400 both ratios round down to 0, the scale is held at 1 and the
    // offsets turn negative: (600 - 640) / 2 = -20.
    struct Row {
        int dw, dh, scale, ox, oy;
        const char* why;
    } rows[] = {
        {640, 480, 1, 0, 0, "exact"},
        {1024, 768, 1, 192, 144, "1.6 times: bars all round"},
        {1280, 960, 2, 0, 0, "exactly twice"},
        {1920, 1080, 2, 320, 60, "height limits"},
        {3840, 2160, 4, 640, 120, "4K"},
        {2560, 1080, 2, 640, 60, "wide: height limits"},
        {800, 1200, 1, 80, 360, "tall: width limits"},
        {600, 400, 1, -20, -40, "smaller than the image: scale 1, cut"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Placement p = Fit(640, 480, r.dw, r.dh);
        EXPECT_EQ(p.scale, r.scale);
        EXPECT_EQ(p.offsetX, r.ox);
        EXPECT_EQ(p.offsetY, r.oy);
    }
}

TEST(HostBlit, ToSourceMapsBackThroughScaleAndBars) {
    Placement p = Fit(640, 480, 1920, 1080);  // scale 2 at (320, 60)
    // Source = (target - offset) / scale, rounded down. Column 319 is -1 / 2 and must give -1;
    // rounding towards zero would give 0 and take a bar pixel for the image's first column.
    struct Row {
        int tx, ty;
        bool inside;
        int sx, sy;
    } rows[] = {
        {320, 60, true, 0, 0},   {321, 61, true, 0, 0},        {322, 62, true, 1, 1},    {1599, 1019, true, 639, 479},
        {319, 60, false, -1, 0}, {1600, 500, false, 640, 220}, {500, 59, false, 90, -1}, {0, 0, false, -160, -30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.tx << "," << r.ty);
        int sx, sy;
        EXPECT_EQ(p.ToSource(r.tx, r.ty, 640, 480, &sx, &sy), r.inside);
        EXPECT_EQ(sx, r.sx);
        EXPECT_EQ(sy, r.sy);
    }
}

// A framebuffer in memory, filled with a marker so untouched pixels show.
struct Framebuffer {
    // The 16 bytes past the last pixel keep their marker unless a row is written too far. t.bits
    // points into memory, so a copy of the object would still draw into the first one's vector.
    Framebuffer(int w, int h, int bytes, uint32_t r, uint32_t g, uint32_t b)
        : memory(static_cast<size_t>(w) * h * bytes + 16, 0xAB) {
        t.bits = memory.data();
        t.pitch = w * bytes;
        t.width = w;
        t.height = h;
        t.bytesPerPixel = bytes;
        t.rMask = r;
        t.gMask = g;
        t.bMask = b;
    }
    // Puts the pixel together with its lowest byte first, which is the order the channel masks
    // refer to: the bytes 00 FC read as 0xFC00.
    uint32_t At(int x, int y) const {
        const uint8_t* p = t.bits + y * t.pitch + x * t.bytesPerPixel;
        uint32_t v = 0;
        for (int i = 0; i < t.bytesPerPixel; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }
    std::vector<uint8_t> memory;
    Target t;
};

TEST(HostBlit, ConvertsEverySourceIntoEveryTargetFormat) {
    // want is the same orange placed by the masks: in RGB565 red 31 << 11 is 0xF800 and green 0x82
    // >> 2 = 32, shifted by 5, is 0x0400, together 0xFC00.
    struct TargetRow {
        int bytes;
        uint32_t r, g, b;
        uint32_t want;
        const char* name;
    } targets[] = {
        {4, 0xFF0000, 0xFF00, 0xFF, 0x00FF8200, "XRGB8888"},
        {4, 0xFF, 0xFF00, 0xFF0000, 0x000082FF, "XBGR8888"},
        {3, 0xFF0000, 0xFF00, 0xFF, 0xFF8200, "RGB24"},
        {2, 0xF800, 0x07E0, 0x001F, 0xFC00, "RGB565"},
    };
    const px::Format sources[] = {px::Format::BGRX32, px::Format::BGR24, px::Format::RGB565};
    for (const TargetRow& tr : targets) {
        for (px::Format sf : sources) {
            SCOPED_TRACE(testing::Message() << tr.name << " from " << px::BitsPerPixel(sf));
            px::OwnedBuffer src(4, 3, sf);
            px::Fill(src.view(), 0, 0, 4, 3, 0x0082FF);  // orange: r FF, g 82, b 00 (exact in 5-6-5 too)
            Framebuffer fb(4, 3, tr.bytes, tr.r, tr.g, tr.b);
            Rect covered = px::Blit(fb.t, Placement{}, src.view(), {0, 0, 4, 3});
            EXPECT_EQ(covered.Width(), 4);
            EXPECT_EQ(covered.Height(), 3);
            uint32_t got = fb.At(3, 2);
            if (tr.bytes == 4) got &= 0xFFFFFF;  // the unused byte may hold anything
            EXPECT_EQ(got, tr.want);
        }
    }
}

TEST(HostBlit, ScaledDirtyRectCoversItsBlockOnly) {
    px::OwnedBuffer src(8, 6, px::Format::BGR24);
    px::Fill(src.view(), 0, 0, 8, 6, 0x000000);
    px::Fill(src.view(), 2, 1, 2, 2, 0x0000FF);  // red block (2..3, 1..2)
    Framebuffer fb(40, 30, 4, 0xFF0000, 0xFF00, 0xFF);
    Placement at = Fit(8, 6, 40, 30);  // scale 5 at (0, 0)
    ASSERT_EQ(at.scale, 5);
    // The dirty rectangle is in source pixels and the covered one in target pixels: (2, 1, 4, 3)
    // times 5 is (10, 5, 20, 15).
    Rect covered = px::Blit(fb.t, at, src.view(), {2, 1, 4, 3});
    EXPECT_EQ(covered.left, 10);
    EXPECT_EQ(covered.top, 5);
    EXPECT_EQ(covered.right, 20);
    EXPECT_EQ(covered.bottom, 15);
    struct Probe {
        int x, y;
        uint32_t want;
    } probes[] = {
        {10, 5, 0xFF0000},    {19, 14, 0xFF0000},  {14, 9, 0xFF0000},    {9, 5, 0xABABABAB},
        {20, 14, 0xABABABAB}, {10, 4, 0xABABABAB}, {19, 15, 0xABABABAB},
    };
    for (const Probe& p : probes) {
        uint32_t got = fb.At(p.x, p.y);
        // Only a written pixel may differ in its unused byte; an untouched one must still have its
        // four marker bytes.
        if (p.want != 0xABABABAB) got &= 0xFFFFFF;
        EXPECT_EQ(got, p.want) << "at " << p.x << "," << p.y;
    }
}

TEST(HostBlit, BarsAreBlackAndTheImageIsCutToTheTarget) {
    px::OwnedBuffer src(4, 2, px::Format::BGRX32);
    px::Fill(src.view(), 0, 0, 4, 2, 0xFFFFFF);
    px::SetColorref(src.view(), 0, 0, 0x0000FF);
    {
        SCOPED_TRACE("scale 2 with bars");
        Framebuffer fb(10, 7, 4, 0xFF0000, 0xFF00, 0xFF);
        // The odd row goes below: (7 - 4) / 2 rounds down to 1, leaving one bar row above the
        // image and two under it.
        Placement at = Fit(4, 2, 10, 7);  // scale 2 at (1, 1): rows 1..4, columns 1..8
        px::FillOutside(fb.t, at, 4, 2);
        px::Blit(fb.t, at, src.view(), {0, 0, 4, 2});
        EXPECT_EQ(fb.At(0, 0), 0u);
        EXPECT_EQ(fb.At(9, 6), 0u);
        EXPECT_EQ(fb.At(0, 2), 0u);
        EXPECT_EQ(fb.At(9, 2), 0u);
        EXPECT_EQ(fb.At(4, 5), 0u);
        EXPECT_EQ(fb.At(1, 1) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(fb.At(2, 2) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(fb.At(3, 1) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(fb.At(8, 4) & 0xFFFFFF, 0xFFFFFFu);
    }
    {
        SCOPED_TRACE("target smaller than the image");
        Framebuffer fb(2, 2, 4, 0xFF0000, 0xFF00, 0xFF);
        Placement at = Fit(4, 2, 2, 2);  // scale 1 at (-1, 0)
        Rect covered = px::Blit(fb.t, at, src.view(), {0, 0, 4, 2});
        EXPECT_EQ(covered.left, 0);
        EXPECT_EQ(covered.right, 2);
        EXPECT_EQ(fb.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);  // source column 1
        EXPECT_EQ(fb.memory[fb.memory.size() - 1], 0xAB) << "nothing written past the end";
    }
}

}  // namespace

namespace {

// Every scale the full-screen path takes, each target layout, a part of the
// image cut by the target's edge (so a row starts inside a source pixel):
// each target pixel holds its nearest source pixel, and nothing outside the
// covered block is written.
TEST(HostBlit, ScaledPixelsMatchTheirSourcePixelEverywhere) {
    struct TargetRow {
        int bytes;
        uint32_t r, g, b;
    } targets[] = {{4, 0xFF0000, 0xFF00, 0xFF},
                   {4, 0xFF, 0xFF00, 0xFF0000},
                   {3, 0xFF0000, 0xFF00, 0xFF},
                   {2, 0xF800, 0x07E0, 0x001F}};
    const px::Format sources[] = {px::Format::BGRX32, px::Format::BGR24, px::Format::RGB565};
    for (const TargetRow& tr : targets) {
        for (px::Format sf : sources) {
            for (int k = 1; k <= 5; ++k) {
                SCOPED_TRACE(testing::Message() << tr.bytes << " bytes, masks " << tr.r << ", from "
                                                << px::BitsPerPixel(sf) << ", scale " << k);
                px::OwnedBuffer src(13, 7, sf);
                // Red, green and blue reach at most 228, 216 and 144, so they stay in their own
                // bytes. Steps of 19 across and 36 down survive 5-6-5, so a neighbour's pixel is
                // not mistaken for the right one.
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 13; ++x)
                        px::SetColorref(src.view(), x, y,
                                        static_cast<uint32_t>(x * 19 | (y * 36) << 8 | ((x + y) * 8) << 16));
                Framebuffer fb(13 * k, 7 * k, tr.bytes, tr.r, tr.g, tr.b);
                Placement at;
                at.scale = k;
                // -k / 2 rounds towards zero: scale 5 gives -2 - 1 = -3, so target column 0 is the
                // fourth of source pixel 0's five columns. Scale 2 gives -2 and starts at source
                // pixel 1.
                at.offsetX = -k / 2 - 1;  // the first column starts inside source pixel 0 or 1
                at.offsetY = 1;
                const Rect covered = px::Blit(fb.t, at, src.view(), {0, 0, 13, 7});
                Framebuffer ref(13 * k, 7 * k, tr.bytes, tr.r, tr.g, tr.b);
                // One pixel goes through Blit at scale 1 to give the expected value, so the scaled
                // path is measured against the unscaled one, whose colours another test checks.
                Framebuffer one(1, 1, tr.bytes, tr.r, tr.g, tr.b);
                int wrong = 0;
                for (int y = 0; y < fb.t.height; ++y) {
                    for (int x = 0; x < fb.t.width; ++x) {
                        int sx, sy;
                        const bool inside = at.ToSource(x, y, 13, 7, &sx, &sy);
                        // The marker cut to the pixel's size: 0xABAB for two bytes. Four bytes are
                        // handled apart because shifting 1u by 32 is undefined.
                        uint32_t want = 0xABABABAB & (tr.bytes == 4 ? 0xFFFFFFFF : (1u << (8 * tr.bytes)) - 1);
                        if (inside) {
                            px::OwnedBuffer p(1, 1, sf);
                            px::Copy(p.view(), 0, 0, src.view(), sx, sy, 1, 1);
                            px::Blit(one.t, Placement{}, p.view(), {0, 0, 1, 1});
                            want = one.At(0, 0);
                        }
                        uint32_t got = fb.At(x, y);
                        if (tr.bytes == 4 && inside) got &= 0xFFFFFF, want &= 0xFFFFFF;
                        wrong += got != want;
                        EXPECT_EQ(inside,
                                  x >= covered.left && x < covered.right && y >= covered.top && y < covered.bottom);
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

}  // namespace

// A move in client pixels, as the window carries it out: scaled, and copied
// only when all of its source and what shows of its destination lie in the
// image's place.
TEST(HostBlit, PlaceMoveScalesAndKeepsInsideTheImage) {
    const Placement at{2, 320, 60};                  // 640 x 480 at scale 2 on 1920 x 1080
    const Rect area{320, 60, 320 + 1280, 60 + 960};  // the image's place
    // Source and destination are scaled, then cut together by what shows of the destination. The
    // band 0..640 moved by 1 lands on 322..1602, and 2 pixels are cut at 1600, leaving 1278. The
    // source at -2 begins at 316; its destination starts at 318 and is cut to 320, which moves the
    // source start to 318, still in the bar, so the result is false.
    struct Row {
        px::Move m;
        bool whole;
        px::ScaledCopy c;
        const char* why;
    } rows[] = {
        {{{101, 37, 610, 450}, -1, 0}, true, {522, 134, 1018, 826, 520, 134}, "the picture one pixel left"},
        {{{100, 37, 608, 450}, 2, 0}, true, {520, 134, 1016, 826, 524, 134}, "two pixels right"},
        {{{0, 0, 640, 40}, 1, 0}, true, {320, 60, 1278, 80, 322, 60}, "a band whose end leaves the image"},
        {{{-2, 0, 10, 10}, 1, 0}, false, {318, 60, 22, 20, 320, 60}, "a source that reaches into a bar"},
        {{{0, 0, 10, 10}, 0, -20}, true, {}, "nothing of it lands in the image"},
        {{{5, 5, 6, 6}, 3, 4}, true, {330, 70, 2, 2, 336, 78}, "one pixel"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        px::ScaledCopy c;
        EXPECT_EQ(px::PlaceMove(r.m, at, area, &c), r.whole);
        EXPECT_EQ(c.sx, r.c.sx);
        EXPECT_EQ(c.sy, r.c.sy);
        EXPECT_EQ(c.w, r.c.w);
        EXPECT_EQ(c.h, r.c.h);
        EXPECT_EQ(c.dx, r.c.dx);
        EXPECT_EQ(c.dy, r.c.dy);
    }
}

TEST(HostBlit, PlaceRectScalesAndClips) {
    const Placement at{2, -20, 10};
    const Rect r = px::PlaceRect({0, 0, 640, 480}, at, {0, 0, 1200, 900});
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 1200);
    EXPECT_EQ(r.bottom, 900);
    // Scaled, this is 1380..1400, past the right edge at 1200. The check accepts an empty result
    // in either dimension and asks for no fixed rectangle.
    const Rect none = px::PlaceRect({700, 0, 710, 10}, at, {0, 0, 1200, 900});
    EXPECT_TRUE(none.Width() <= 0 || none.Height() <= 0);
}

// Rows are moved as memmove would move them, by every way they may lie
// apart: long and short, 1 to 63 bytes past a multiple of 64, overlapping
// either way.
TEST(HostBlit, MoveBytesMovesAsMemmove) {
    std::vector<uint8_t> base(4 * 4096);
    // i * 131 alone repeats after 256 bytes; i / 251 breaks that, so a move that is off by 256
    // shows.
    for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<uint8_t>(i * 131 + i / 251);
    for (const size_t n : {size_t{3}, size_t{100}, size_t{2048}, size_t{2561}, size_t{4100}}) {
        // Where the ranges overlap, a negative distance needs a copy that runs upwards and a
        // positive one a copy that runs downwards. Around offset 4200 the moves touch bytes 100 to
        // 12412 at most, inside the 16384.
        for (const long apart : {-4100L, -2053L, -64L, -8L, -1L, 1L, 4L, 17L, 31L, 32L, 63L, 2056L, 4113L}) {
            std::vector<uint8_t> got = base, want = base;
            const size_t from = 4200;
            px::MoveBytes(got.data() + from + apart, got.data() + from, n);
            std::memmove(want.data() + from + apart, want.data() + from, n);
            EXPECT_EQ(got, want) << n << " bytes moved by " << apart;
        }
    }
}
