// The damage map on its own, away from the surfaces and windows that feed it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/px/damage.h"

namespace {

// The marks of a damage map as rectangles: few, covering the marked tiles
// within the bounds of the marks.
TEST(Damage, MarksBecomeFewRectangles) {
    struct Row {
        const char* what;
        std::vector<px::Rect> marks;
        std::vector<px::Rect> expected;
    };
    const Row rows[] = {
        {"nothing", {}, {}},
        {"everything, edges clipped", {{-5, -5, 700, 500}}, {{0, 0, 100, 70}}},
        {"one pixel: its tile, cut to what was marked", {{17, 33, 18, 34}}, {{17, 33, 18, 34}}},
        {"scattered pixels stay apart, exactly", {{1, 1, 2, 2}, {90, 60, 91, 61}}, {{1, 1, 2, 2}, {90, 60, 91, 61}}},
        {"touching and overlapping marks merge",
         {{1, 1, 2, 2}, {2, 1, 3, 2}, {5, 5, 9, 9}, {5, 6, 9, 10}, {6, 6, 7, 7}},
         {{1, 1, 3, 2}, {5, 5, 9, 10}}},
        {"an L stays two", {{0, 0, 30, 3}, {0, 3, 3, 30}}, {{0, 0, 30, 3}, {0, 3, 3, 30}}},
        {"a block over tile edges merges down", {{10, 10, 40, 40}}, {{10, 10, 40, 40}}},
        {"an L: the rows of another span stay apart",
         {{0, 0, 32, 16}, {0, 16, 16, 48}},
         {{0, 0, 32, 16}, {0, 16, 16, 48}}},
    };
    for (const Row& row : rows) {
        px::Damage d;
        d.Reset(100, 70);
        for (const px::Rect& m : row.marks) d.Add(m.left, m.top, m.right, m.bottom);
        std::vector<px::Rect> got;
        d.Rects(&got);
        ASSERT_EQ(got.size(), row.expected.size()) << row.what;
        for (const px::Rect& e : row.expected) {
            bool found = false;
            for (const px::Rect& g : got)
                found |= g.left == e.left && g.top == e.top && g.right == e.right && g.bottom == e.bottom;
            EXPECT_TRUE(found) << row.what << ": no rect " << e.left << "," << e.top << "," << e.right << ","
                               << e.bottom;
        }
    }
}

// Past the exact marks only the tiles tell: every marked pixel is still in
// the rects, on the tiles' edge rows too; and a move with no room left is
// marked where it landed.
TEST(Damage, NoMarkedPixelIsLostPastTheCaps) {
    struct Row {
        const char* what;
        int extraMoves;  // moves of the whole buffer before the marks
        std::vector<px::Rect> marks;
        std::vector<px::Rect> probes;  // pixels that must lie in a rect
    };
    const Row rows[] = {
        {"a mark ending one row into a tile row", 0, {{10, 10, 20, 17}}, {{10, 16, 11, 17}, {19, 10, 20, 11}}},
        {"the last pixel row and column of each tile",
         0,
         {{0, 0, 48, 48}},
         {{5, 15, 6, 16}, {5, 31, 6, 32}, {47, 47, 48, 48}, {15, 40, 16, 41}, {0, 16, 1, 17}}},
        {"the buffer's last row and column", 0, {{90, 60, 100, 70}}, {{99, 69, 100, 70}}},
        {"a move past the last kept", px::Damage::kMaxMoves, {}, {{50, 30, 51, 31}, {99, 69, 100, 70}}},
    };
    for (const Row& row : rows) {
        px::Damage d;
        d.Reset(100, 70);
        for (int i = 0; i < row.extraMoves; ++i) EXPECT_TRUE(d.AddMove({0, 0, 99, 70}, 1, 0)) << row.what;
        if (row.extraMoves) {
            EXPECT_FALSE(d.AddMove({0, 0, 99, 70}, 1, 0)) << row.what << ": no room";
        }
        for (const px::Rect& m : row.marks) d.Add(m.left, m.top, m.right, m.bottom);
        // Single pixels far from the probes, enough to leave the exact marks.
        for (int i = 0; i <= px::Damage::kMaxExact; ++i)
            d.Add(70 + i % 8 * 3, 2 + i / 8 * 3, 71 + i % 8 * 3, 3 + i / 8 * 3);
        if (!row.extraMoves) {
            ASSERT_EQ(d.ExactMarks(), nullptr) << row.what;
        }
        std::vector<px::Rect> got;
        d.Rects(&got);
        for (const px::Rect& p : row.probes) {
            bool in = false;
            for (const px::Rect& g : got) in |= !px::Empty(px::Intersect(g, p));
            EXPECT_TRUE(in) << row.what << ": pixel " << p.left << "," << p.top;
        }
    }
}

}  // namespace
