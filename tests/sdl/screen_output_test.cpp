// The screen among several outputs, sway's list of them, and the screen's
// part of a desktop portal's picture in physical pixels.
#include <gtest/gtest.h>

#include "platform/host/sdl/screen_output.h"

namespace host::sdl {
namespace {

// Follows the choice of the screen from a list of outputs to the pixels cut from a portal's
// picture. One list comes from sway's JSON reply, its marks are carried over to lists that
// describe the same layout in other coordinates, and the choice is then made from those marks.
// Rectangles hold edges, and this helper prints them as origin and size so that a failure is easy
// to read.
std::string Text(const px::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
}

TEST(ScreenOutput, PrimaryThenFocusedThenOriginThenFirst) {
    const px::Rect a{-1024, 100, 0, 868}, b{0, 0, 1280, 1024}, c{1280, 0, 2560, 1024};
    // The wanted value is an index into the list as given, -1 for an empty one. Outputs without a
    // size are passed over but still hold their place, so the last row gives 1.
    const struct {
        const char* what;
        std::vector<OutputInfo> outputs;
        int want;
    } rows[] = {
        {"none", {}, -1},
        {"the primary beats the focus", {{a, false, true}, {b, false, false}, {c, true, false}}, 2},
        {"the focused one, at negative coordinates", {{b, false, false}, {a, false, true}}, 1},
        {"no mark: the one at the origin", {{c, false, false}, {b, false, false}}, 1},
        {"none at the origin: the first", {{c, false, false}, {a, false, false}}, 0},
        {"one of no size never counts", {{{0, 0, 0, 0}, true, true}, {c, false, false}}, 1},
    };
    for (const auto& row : rows) EXPECT_EQ(ChooseScreenOutput(row.outputs), row.want) << row.what;
}

// What sway 1.7 answers, cut down to the members that matter and some that
// must be skipped (nested objects and arrays of them, strings with commas).
const char kOutputs[] = R"([
 {"id": 3, "name": "HEADLESS-1", "make": "headless, \"virtual\"", "active": true, "focused": false,
  "modes": [{"width": 1280, "height": 1024, "refresh": 60000}], "scale": 1.5,
  "rect": {"x": 0, "y": 0, "width": 853, "height": 682}, "current_workspace": "1"},
 {"id": 7, "name": "HEADLESS-2", "active": true, "focused": true, "scale": 2.0,
  "rect": {"x": -1024, "y": 100, "width": 800, "height": 600}},
 {"id": 9, "name": "HEADLESS-3", "active": false, "focused": false,
  "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}
])";

TEST(ScreenOutput, SwayOutputsFromItsReply) {
    const std::vector<OutputInfo> got = ParseSwayOutputs(kOutputs);
    ASSERT_EQ(got.size(), 2u) << "the inactive output is left out";
    // The size comes from "rect", not from the 1280 x 1024 inside "modes".
    EXPECT_EQ(Text(got[0].rect), "0,0 853x682");
    EXPECT_FALSE(got[0].focused);
    EXPECT_EQ(Text(got[1].rect), "-1024,100 800x600");
    EXPECT_TRUE(got[1].focused);
    // This reply has no "active" member, and its output is still kept.
    const std::vector<OutputInfo> tabbed = ParseSwayOutputs(
        "[{\"focused\": true\t,\"rect\": {\"x\": 1,\"y\": 2,\"width\": 3,\"height\": 4}\r\n}]");
    ASSERT_EQ(tabbed.size(), 1u) << "any white space ends a literal";
    EXPECT_TRUE(tabbed[0].focused);
    EXPECT_TRUE(ParseSwayOutputs("").empty());
    EXPECT_TRUE(ParseSwayOutputs(R"([{"rect": {"x": 0, "y": 0, "width": 9)").empty()) << "cut short";
}

TEST(ScreenOutput, MarksFoundByPlaceInTheLayout) {
    const std::vector<OutputInfo> sway = ParseSwayOutputs(kOutputs);
    // Xwayland's monitors: the fractional output 5 px narrower, the layout
    // shifted as a whole.
    std::vector<OutputInfo> x = {{{1024, 0, 1872, 682}, false, false}, {{0, 100, 800, 700}, false, false}};
    // Sway's leftmost edge is -1024 and this list's is 0, so sway's focused output at -1024,100
    // corresponds to 0,100 here.
    MarkLike(&x, sway);
    EXPECT_FALSE(x[0].focused);
    EXPECT_TRUE(x[1].focused);
    EXPECT_EQ(ChooseScreenOutput(x), 1);
    // mutter's primary, known by its place only, on SDL's displays.
    std::vector<OutputInfo> sdl = {{{-1024, 100, -224, 700}, false, false}, {{0, 0, 853, 682}, false, false}};
    // These rectangles are one pixel in size, so only their corners can match the displays. The
    // second has no mark but gives the layout the same leftmost edge as the displays.
    MarkLike(&sdl, {{{0, 0, 1, 1}, true, false}, {{-1024, 100, -1023, 101}, false, false}});
    // Marks add up: this second call sets the focus and must keep the primary mark set by the
    // first.
    MarkLike(&sdl, sway);
    EXPECT_TRUE(sdl[0].focused);
    EXPECT_TRUE(sdl[1].primary);
    EXPECT_EQ(ChooseScreenOutput(sdl), 1) << "a named primary beats sway's focus";
}

TEST(ScreenOutput, PortalPartInThePicturesOwnPixels) {
    const px::Rect one{0, 0, 640, 512}, left{-1024, 100, -224, 700}, right{0, 0, 1280, 1024};
    const struct {
        const char* what;
        int width, height;
        std::vector<px::Rect> outputs;
        px::Rect screen;
        const char* want;
    } rows[] = {
        {"scale 2, one output", 1280, 1024, {one}, one, "0,0 1280x1024"},
        {"scale 1.5, one output", 1280, 1024, {{0, 0, 853, 682}}, {0, 0, 853, 682}, "0,0 1280x1024"},
        {"the output at negative coordinates, scale 2 over both", 4608, 2048, {left, right}, left, "0,200 1600x1200"},
        {"the output at the origin, right of it", 4608, 2048, {left, right}, right, "2048,0 2560x2048"},
        {"scale 1, both", 2304, 1024, {left, right}, right, "1024,0 1280x1024"},
        {"a picture of the screen alone is taken whole", 1280, 1024, {left, right}, right, "0,0 1280x1024"},
        {"no layout known", 800, 600, {}, {}, "0,0 800x600"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Text(PortalPart(row.width, row.height, row.outputs, row.screen)), row.want) << row.what;
}

}  // namespace
}  // namespace host::sdl
