// Which monitor is the screen: RandR's primary, else the one at the root's
// origin, else the first; cut to the root; the whole root without monitors.
#include <gtest/gtest.h>

#include "platform/host/sdl/x11_monitors.h"

namespace host::sdl {
namespace {

// Runs lists of monitors through ChoosePrimaryMonitor against one root of 3840 x 1080 and compares
// the four edges of the rectangle it picks. Each monitor is a rectangle with its primary mark, and
// right and bottom are exclusive, so the two usual monitors meet at 1920 without overlapping.
struct Row {
    const char* what;
    std::vector<MonitorInfo> monitors;
    px::Rect want;
};

TEST(PrimaryMonitor, ChosenByTheRules) {
    const px::Rect left{0, 0, 1920, 1080}, right{1920, 0, 3840, 1080};
    // The primary at 4000 starts beyond the root's right edge of 3840, so its mark is ignored and
    // the unmarked monitor wins. One that only reaches past, to 4000 x 1200, keeps its mark and
    // loses the excess.
    const Row rows[] = {
        {"no monitors: the whole root", {}, {0, 0, 3840, 1080}},
        {"one monitor", {{left, false}}, left},
        {"the primary on the right", {{left, false}, {right, true}}, right},
        {"no primary: the one at the origin, wherever it is listed", {{right, false}, {left, false}}, left},
        {"none at the origin: the first", {{{100, 50, 900, 650}, false}, {right, false}}, {100, 50, 900, 650}},
        {"a primary outside the root does not count", {{{4000, 0, 5000, 1000}, true}, {right, false}}, right},
        {"a monitor reaching past the root is cut to it", {{{1920, 0, 4000, 1200}, true}}, {1920, 0, 3840, 1080}},
        {"every monitor outside the root: the whole root", {{{5000, 0, 6000, 100}, false}}, {0, 0, 3840, 1080}},
    };
    for (const Row& row : rows) {
        const px::Rect got = ChoosePrimaryMonitor(row.monitors, 3840, 1080);
        EXPECT_TRUE(got.left == row.want.left && got.top == row.want.top && got.right == row.want.right &&
                    got.bottom == row.want.bottom)
            << row.what << ": got " << got.left << "," << got.top << " " << got.Width() << "x" << got.Height();
    }
}

}  // namespace
}  // namespace host::sdl
