// What is sent of a frame once it is compared with what the host shows: the
// host that carries out the moves and then draws the rects shows the frame,
// no pixel is drawn twice, and what did not change is not sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/px/shown.h"

namespace {

// 50 rows are 3 * 16 + 2, so rows 48 and 49 lie past the last multiple of 16. The case that dots
// edge rows lists both of them.
constexpr int kW = 80, kH = 50;  // not whole blocks: the edges are cut
constexpr px::Rect kAll{0, 0, kW, kH};

// The low byte changes by 7 modulo 251 from one column to the next, so a one-pixel shift sideways
// changes each pixel it lands on. Busy(1, 1) is 138 + 256 + 0x10000 = 0x1018A. The 0x10000 bit
// keeps the result apart from the flat colour 0x0000AA.
uint32_t Busy(int x, int y) { return static_cast<uint32_t>((x * 7 + y * 131) % 251 + (x * y % 13) * 256 + 0x10000); }

void Put(const px::Buffer& b, int x, int y, uint32_t v) { px::StoreNative(b, x, y, v); }

// A frame and its damage, made the way a store makes them: the moves are
// real copies, the marks hold what was drawn, where it ended up.
struct Scene {
    px::OwnedBuffer shown{kW, kH, px::Format::BGRX32}, frame{kW, kH, px::Format::BGRX32};
    std::vector<px::Rect> marks;
    std::vector<px::Move> moves;
    Scene(bool flatLeft) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) Put(shown.view(), x, y, flatLeft && x < 48 ? 0x0000AA : Busy(x, y));
        // The frame starts equal to what the host shows, so each difference comes from a later Dot
        // or Move.
        px::Copy(frame.view(), 0, 0, shown.view(), 0, 0, kW, kH);
    }
    // Inverting the 24 colour bits guarantees a changed pixel whatever was there. A second Dot on
    // the same pixel would put the old colour back.
    void Dot(int x, int y) { Put(frame.view(), x, y, ~px::LoadNative(frame.view(), x, y) & 0xFFFFFF); }
    void Move(px::Rect from, int dx, int dy) {
        // Source and destination are the same buffer and may overlap. Each call reads what earlier
        // calls left, so the order in which the moves are recorded matters.
        px::Copy(frame.view(), from.left + dx, from.top + dy, frame.view(), from.left, from.top, from.Width(),
                 from.Height());
        moves.push_back(px::Move{from, dx, dy});
    }
};

// The size is taken from a alone, so b must be at least as large.
bool Equal(const px::Buffer& a, const px::Buffer& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (px::LoadNative(a, x, y) != px::LoadNative(b, x, y)) return false;
    return true;
}

bool Same(const px::Rect& a, const px::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Shown, TheHostShowsTheFrameAndOnlyWhatChangedIsSent) {
    struct Row {
        const char* what;
        bool flatLeft;
        std::function<void(Scene&)> change;
        // Upper bound in pixels for the area of all rects handed out. Where it is kW * kH it
        // limits nothing beyond a single drawing of the frame, and the comparison of the pictures
        // does the work.
        int64_t maxSent;
        int minMoved, maxMoved;  // pixels the kept moves cover
    };
    const Row rows[] = {
        {"marked, nothing changed", false,
         [&](Scene& s) {
             s.marks = {kAll, {3, 3, 40, 9}};
         },
         0, 0, 0},
        {"one pixel in a big mark: its block cut to the mark", false,
         [](Scene& s) {
             s.Dot(20, 20);
             // The pixel lies in the 16 x 16 square that starts at (16, 16). The mark begins at
             // row 18, which leaves 16 x 14 = 224 pixels, within the bound of 256.
             s.marks = {{10, 18, 70, 40}};
         },
         16 * 16, 0, 0},
        {"one pixel marked exactly", false,
         [](Scene& s) {
             s.Dot(20, 20);
             s.marks = {{20, 20, 21, 21}};
         },
         1, 0, 0},
        {"every block's edge rows and columns, and the frame's last row and column", false,
         [](Scene& s) {
             for (int y : {0, 15, 16, 31, 32, 47, 48, 49})
                 for (int x : {0, 15, 16, 63, 64, 79}) s.Dot(x, y);
             s.marks = {kAll};
         },
         kW * kH, 0, 0},
        {"the picture moved: only the move", false,
         [](Scene& s) {
             // Column 0 keeps its pixels and the other 79 change, so the minimum and the maximum
             // are both 79 * 50 = 3950: the move must be kept whole.
             s.Move({0, 0, kW - 1, kH}, 1, 0);
         },
         0, (kW - 1) * kH, (kW - 1) * kH},
        {"moved down and right, a diagonal", false,
         [](Scene& s) {
             s.Move({0, 0, kW - 5, kH - 7}, 5, 7);
         },
         0, 1, (kW - 5) * (kH - 7)},
        {"flat over flat: no move, nothing sent", true,
         [](Scene& s) {
             // Columns 0 to 39 land on 2 to 41, all inside the 48 flat columns, so the copy
             // changes no pixel.
             s.Move({0, 0, 40, kH}, 2, 0);
         },
         0, 0, 0},
        {"a move kept only where it changes something", true,
         [](Scene& s) {
             // Destination column x reads x + 2, so up to column 45 flat lands on flat and the
             // first change is at column 46. The 16-pixel block holding it starts at 32, hence the
             // bound of 80 - 32 columns.
             s.Move({2, 0, kW, kH}, -2, 0);
         },
         0, 1, (kW - 32) * kH},
        {"moved, moved back, then a block moved", false,
         [](Scene& s) {
             s.Move({2, 0, kW, kH}, -2, 0);
             // After this second move columns 2 to 79 have their first pixels back, and only
             // columns 0 and 1 hold something else. The block moved next reads that restored
             // picture.
             s.Move({0, 0, kW - 2, kH}, 2, 0);
             s.Move({10, 10, 50, 40}, 1, -1);
         },
         0, 1, 3 * kW * kH},  // a move read by the next goes as the program made it
        {"pixels drawn, then the picture moved over them", false,
         [](Scene& s) {
             // This dot ends up at (11, 11), which is where its mark stands. Its old place is
             // overwritten from (9, 9) by the move and needs no mark.
             s.Dot(10, 10);
             s.Dot(0, 30);
             s.Move({0, 0, kW - 1, kH - 1}, 1, 1);
             s.Dot(40, 40);
             // The one outside the destination stays, and is copied into it too.
             s.marks = {{11, 11, 12, 12}, {0, 30, 1, 31}, {1, 31, 2, 32}, {40, 40, 41, 41}};
         },
         4, 1, kW * kH},
        {"overlapping marks: each pixel once", false,
         [](Scene& s) {
             for (int y = 5; y < 30; ++y)
                 for (int x = 5; x < 60; ++x) s.Dot(x, y);
             // The three marks add up to 875 + 1000 + 550 = 2425 pixels, but their union is 55 x
             // 25 = 1375. The bound holds only if the overlaps are taken out.
             s.marks = {{5, 5, 40, 30}, {20, 5, 60, 30}, {5, 10, 60, 20}};
         },
         55 * 25, 0, 0},
        {"more moves than are kept, side by side in shared blocks", false,
         [](Scene& s) {
             for (int i = 0; i < px::Shown::kMaxMoves + 6; ++i) s.Move({i, 0, i + 1, 10}, 0, 20);
             s.Move({60, 20, 70, 30}, 0, 15);  // from where the last ones landed
         },
         kW * kH, 1, kW * kH},
        {"more moves than are kept", false,
         [](Scene& s) {
             // The modulo keeps the copy inside the frame: the last start is 69, and 69 + 9 + 1 =
             // 79 is still within 80 columns.
             for (int i = 0; i < px::Shown::kMaxMoves + 8; ++i) s.Move({i % 70, 0, i % 70 + 9, kH}, 1, 0);
         },
         kW * kH, 1, px::Shown::kMaxMoves * 9 * kH},
    };
    for (const Row& row : rows) {
        Scene s(row.flatLeft);
        px::Shown shown;
        std::vector<px::Rect> rects;
        std::vector<px::Move> moves;
        // With nothing to compare against, Take returns false, and the picture passed here becomes
        // the one the next call compares with.
        ASSERT_FALSE(shown.Take(s.shown.view(), &kAll, 1, nullptr, 0, &rects, &moves)) << "nothing known yet";
        row.change(s);
        ASSERT_TRUE(shown.Take(s.frame.view(), s.marks.data(), static_cast<int>(s.marks.size()), s.moves.data(),
                               static_cast<int>(s.moves.size()), &rects, &moves))
            << row.what;
        // A host that scrolls what it shows, copying only the moves' parts
        // (their sources read at once), then draws the rects.
        px::OwnedBuffer host(kW, kH, px::Format::BGRX32), source(kW, kH, px::Format::BGRX32);
        px::Copy(host.view(), 0, 0, s.shown.view(), 0, 0, kW, kH);
        int64_t moved = 0, sent = 0;
        ASSERT_EQ(shown.MovedPartEnds().size(), moves.size()) << row.what;
        for (size_t i = 0; i < moves.size(); ++i) {
            const px::Move& m = moves[i];
            EXPECT_FALSE(px::Empty(m.from)) << row.what;
            const px::Rect to = px::Shifted(m.from, m.dx, m.dy);
            // The whole source is read into a second buffer before any part is written. With a
            // shift of one pixel, writing one part straight into the host could change pixels that
            // the next part still has to read.
            px::Copy(source.view(), to.left, to.top, host.view(), m.from.left, m.from.top, m.from.Width(),
                     m.from.Height());
            // MovedPartEnds holds, for each move, the index just past its last part, and a move's
            // parts start where those of the move before it end. With ends {2, 5}, move 1 has
            // parts 2, 3 and 4.
            const int first = i ? shown.MovedPartEnds()[i - 1] : 0;
            EXPECT_LT(first, shown.MovedPartEnds()[i]) << row.what << ": a move that changes nothing";
            for (int p = first; p < shown.MovedPartEnds()[i]; ++p) {
                const px::Rect& r = shown.MovedParts()[static_cast<size_t>(p)];
                // The intersection equals r exactly when r lies wholly inside the destination.
                EXPECT_TRUE(Same(px::Intersect(r, to), r)) << row.what << ": a part outside its move";
                px::Copy(host.view(), r.left, r.top, source.view(), r.left, r.top, r.Width(), r.Height());
            }
            // This counts the full rectangle of the move, not the smaller parts copied above, and
            // minMoved and maxMoved are set for that.
            moved += int64_t{m.from.Width()} * m.from.Height();
        }
        std::vector<int> drawn(kW * kH, 0);
        for (const px::Rect& r : rects) {
            // The rects come after all the moves, so a pixel drawn here replaces whatever a move
            // brought there.
            px::Copy(host.view(), r.left, r.top, s.frame.view(), r.left, r.top, r.Width(), r.Height());
            sent += int64_t{r.Width()} * r.Height();
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ++drawn[static_cast<size_t>(y * kW + x)];
        }
        EXPECT_TRUE(Equal(host.view(), s.frame.view())) << row.what;
        // The next Take compares with this kept picture, so it has to match the host after each
        // call.
        EXPECT_TRUE(Equal(shown.view(), s.frame.view())) << row.what << ": what it keeps as shown";
        EXPECT_LE(*std::max_element(drawn.begin(), drawn.end()), 1) << row.what << ": a pixel drawn twice";
        EXPECT_LE(sent, row.maxSent) << row.what;
        EXPECT_GE(moved, row.minMoved) << row.what;
        EXPECT_LE(moved, row.maxMoved) << row.what;
        EXPECT_LE(moves.size(), static_cast<size_t>(px::Shown::kMaxMoves)) << row.what;
    }
}

// A block moved onto one that it matches but in one row: that row is all
// the move changes; blocks beside it with the same rows go as one part.
TEST(Shown, AMoveHandsTheRowsItChanges) {
    Scene s(false);
    // Columns 32 to 63 repeat columns 0 to 31, except that row 5 on the left has an extra high
    // bit. Moving the left block over therefore changes row 5 alone.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) Put(s.shown.view(), x, y, Busy(x % 32, y) + (x < 32 && y == 5 ? 0x800000 : 0));
    // The constructor copied the picture that was there before the loop, so the frame has to be
    // copied again.
    px::Copy(s.frame.view(), 0, 0, s.shown.view(), 0, 0, kW, kH);
    px::Shown shown;
    std::vector<px::Rect> rects;
    std::vector<px::Move> moves;
    ASSERT_FALSE(shown.Take(s.shown.view(), &kAll, 1, nullptr, 0, &rects, &moves));
    s.Move({0, 0, 32, 16}, 32, 0);
    ASSERT_TRUE(shown.Take(s.frame.view(), nullptr, 0, s.moves.data(), 1, &rects, &moves));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(rects.empty());
    ASSERT_EQ(shown.MovedParts().size(), 1u);
    // One part 32 pixels wide is expected, not one for each 16-pixel block it crosses.
    EXPECT_TRUE(Same(shown.MovedParts()[0], px::Rect{32, 5, 64, 6}));
    EXPECT_TRUE(Equal(shown.view(), s.frame.view()));
}

TEST(Shown, WhatTheHostLostOrASizeItNeverHadGoesWhole) {
    px::OwnedBuffer a(32, 32, px::Format::BGRX32), b(48, 32, px::Format::BGRX32);
    const px::Rect r{0, 0, 1, 1};
    std::vector<px::Rect> rects;
    std::vector<px::Move> moves;
    px::Shown shown;
    EXPECT_FALSE(shown.Take(a.view(), &r, 1, nullptr, 0, &rects, &moves));
    EXPECT_TRUE(shown.Take(a.view(), &r, 1, nullptr, 0, &rects, &moves));
    EXPECT_TRUE(rects.empty() && moves.empty()) << "the same frame again: nothing";
    shown.Forget();
    // Forget drops the kept picture, so the same unchanged frame is refused again. This call also
    // stores it anew, so the refusal that follows is due to the different width.
    EXPECT_FALSE(shown.Take(a.view(), &r, 1, nullptr, 0, &rects, &moves));
    EXPECT_FALSE(shown.Take(b.view(), &r, 1, nullptr, 0, &rects, &moves)) << "another size";
}

// The union of rects, each pixel in one rect only.
TEST(Shown, DisjointCoversTheUnionOnce) {
    // The lists include no rect at all, the same rect twice, rects that cross, and one of zero
    // width that covers nothing.
    const std::vector<std::vector<px::Rect>> rows = {
        {},
        {{0, 0, 10, 10}, {5, 5, 15, 15}},
        {{0, 0, 30, 3}, {0, 3, 3, 30}, {2, 2, 4, 4}},
        {{1, 1, 9, 9}, {1, 1, 9, 9}, {3, 0, 4, 12}, {20, 4, 22, 6}, {0, 0, 0, 5}},
    };
    for (const auto& in : rows) {
        std::vector<px::Rect> out;
        std::vector<int> edges;
        std::vector<std::pair<int, int>> spans, last;
        px::Disjoint(in.data(), static_cast<int>(in.size()), &out, &edges, &spans, &last);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                bool inside = false;
                int times = 0;
                // Right and bottom are exclusive, so rects that merely touch do not share a pixel.
                for (const px::Rect& r : in) inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                for (const px::Rect& r : out) times += x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_EQ(times, inside ? 1 : 0) << in.size() << " rects, at " << x << "," << y;
            }
        }
    }
}

}  // namespace
