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

}  // namespace
