// Each key lets its effect change the presented picture in its own way.
#include "harness.h"

namespace zt {
namespace {

// Each test starts in the main loop with the help closed and two frames asked for, so the picture
// still shows plain quadrants before a key turns an effect on.
class Effects : public Program {
protected:
    void SetUp() override {
        StartAndCloseHelp();
        Frames(2);
    }
    // Waits, frame after frame, until the picture shows what is looked for.
    bool Within(int frames, const std::function<bool()>& seen) {
        for (int i = 0; i < frames; ++i) {
            if (seen()) return true;
            Frames(1);
        }
        // One more look after the last frame, so that a change made by it counts: Within(30, ...)
        // looks up to 31 times.
        return seen();
    }
    // The match is exact, so a colour mixed from two quadrants counts as none of them.
    bool IsQuadrantColour(COLORREF c) {
        return c == kTopLeft || c == kTopRight || c == kBottomLeft || c == kBottomRight;
    }
};

const int kSeamX = PICTURE_WIDTH / 2;   // where the left and right quadrants meet
const int kSeamY = PICTURE_HEIGHT / 2;  // where the top and bottom quadrants meet

TEST_F(Effects, StressShiftsThePictureSideways) {
    ASSERT_EQ(PicturePixel(kSeamX - 2, 100), kTopLeft);
    Key('1');
    // This column lies left of the seam, so kTopRight here has come over from the right half.
    EXPECT_TRUE(Within(30, [&] { return PicturePixel(kSeamX - 2, 100) == kTopRight; }));
    EXPECT_EQ(PicturePixel(PICTURE_WIDTH - 1, 100), kTopRight) << "column 509 never changes";
}

TEST_F(Effects, BlurSmearsTheSeamAndSparesTheLastRows) {
    Key('2');
    EXPECT_TRUE(Within(60, [&] { return !IsQuadrantColour(PicturePixel(kSeamX - 1, 100)); }));
    for (int y = 408; y < PICTURE_HEIGHT; ++y) EXPECT_EQ(PicturePixel(100, y), kBottomLeft) << "row " << y;
}

TEST_F(Effects, WaterRunsTheTopDownOverTheSeam) {
    Key('3');
    EXPECT_TRUE(Within(200, [&] {
        for (int x = 0; x < PICTURE_WIDTH; x += 3)
            if (PicturePixel(x, kSeamY + 1) == kTopLeft || PicturePixel(x, kSeamY + 1) == kTopRight) return true;
        return false;
    }));
    EXPECT_EQ(PicturePixel(20, 0), kTopLeft) << "row 0 is never written";
}

TEST_F(Effects, WormPaintsTrailsInNewColours) {
    Key('4');
    EXPECT_TRUE(Within(100, [&] {
        // One copy of the frame serves the whole scan, so its pixels belong together; the
        // picture's offset is added by hand because PicturePixel is not used.
        px::OwnedBuffer frame = host_->Frame(MainHost());
        for (int y = 0; y < PICTURE_HEIGHT; y += 1)
            for (int x = 0; x < PICTURE_WIDTH; x += 1)
                if (!IsQuadrantColour(px::GetColorref(frame.view(), PICTURE_LEFT + x, PICTURE_TOP + y))) return true;
        return false;
    }));
}

TEST_F(Effects, SplitDragsTheLastBandRight) {
    ASSERT_EQ(PicturePixel(kSeamX, 405), kBottomRight);
    Key('5');
    // Column kSeamX starts in the right half, so the left colour there shows that the band has
    // moved right.
    EXPECT_TRUE(Within(100, [&] { return PicturePixel(kSeamX, 405) == kBottomLeft; }));
    EXPECT_EQ(PicturePixel(kSeamX, 412), kBottomRight) << "row 412 never moves";
    EXPECT_EQ(PicturePixel(kSeamX, 20), kTopRight) << "band 0 never moves";
}

TEST_F(Effects, BlueDeathShowsTheBlueScreenAndStandsStill) {
    Key('6');
    Frames(2);
    EXPECT_EQ(PicturePixel(5, 5), RGB(0, 0, 240));
    EXPECT_EQ(PicturePixel(PICTURE_WIDTH - 1, PICTURE_HEIGHT - 1), RGB(0, 0, 240));
    EXPECT_EQ(PicturePixel(132, 170), RGB(200, 200, 200)) << "the grey title box, left of its first letter";
    Key('6');
    // The second press turned the effect off; the desktop picture must then return without further
    // input.
    EXPECT_EQ(RunningEffects(), std::vector<bool>(6, false));
    Frames(2);
    EXPECT_EQ(PicturePixel(5, 5), kTopLeft);
}

TEST_F(Effects, AllSixTogetherRunWithoutTrouble) {
    Key('1');
    // The loop needs consecutive ids from IDC_BLUR to IDC_BLUEDEATH. Each right click is expected
    // to add its effect while those already running go on.
    for (int id = IDC_BLUR; id <= IDC_BLUEDEATH; ++id) {
        POINT p = PanelControlCentre(id);
        ClickClient(p.x, p.y, host::Button::Right);
    }
    EXPECT_EQ(RunningEffects(), std::vector<bool>(6, true));
    Frames(30);
    Key(VK_RETURN, host::kAlt);  // and through a switch of the screen mode
    Frames(10);
    EXPECT_EQ(RunningEffects(), std::vector<bool>(6, true));
}

}  // namespace
}  // namespace zt
