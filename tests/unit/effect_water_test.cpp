// Water: the drops of the first frame in a new process (the fourth reaches
// past the right edge and is skipped), and many frames against a model of
// the generator's draws, which reaches the edge cases: a drop ending on the
// bottom row, sideways drops at the right edge, blocks too low to fit.
#include "effects/water.h"

#include "effect_support.h"

namespace {

using efftest::EffectTest;
using efftest::Pixels;

class WaterTest : public EffectTest {};

struct Drop {
    RECT block;
    int toX, toY;
};

// Moves the block of the model picture to (toX, toY) when the destination fits.
bool ApplyDrop(Pixels& picture, const Drop& d) {
    const int w = d.block.right - d.block.left, h = d.block.bottom - d.block.top;
    if (d.toX + w > PICTURE_WIDTH || d.toY + h > PICTURE_HEIGHT) return false;
    Pixels block;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) block.push_back(picture[(d.block.top + y) * PICTURE_WIDTH + d.block.left + x]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture[(d.toY + y) * PICTURE_WIDTH + d.toX + x] = block[y * w + x];
    return true;
}

TEST_F(WaterTest, FirstFrameOfANewProcess) {
    const Drop drops[10] = {
        {{41, 332, 65, 362}, 41, 333},    {{224, 194, 272, 236}, 224, 195}, {{205, 338, 216, 370}, 205, 339},
        {{491, 174, 523, 206}, 491, 175},  // past column 509: skipped
        {{391, 96, 423, 129}, 391, 97},   {{382, 92, 428, 140}, 382, 93},   {{447, 367, 468, 410}, 447, 368},
        {{412, 278, 441, 318}, 412, 279}, {{203, 34, 215, 72}, 203, 35},    {{164, 230, 205, 263}, 164, 231},
    };
    for (int bpp : {16, 24, 32}) {
        SCOPED_TRACE(efftest::DepthName(bpp));
        MakeWork(bpp);
        FillPattern(work_);
        Pixels expected = Read(work_);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(ApplyDrop(expected, drops[i]), i != 3) << "drop " << i;
        efftest::OnFreshThread([] { WaterEffect().Draw(nullptr); });
        EXPECT_EQ(Read(work_), expected);
    }
}

TEST_F(WaterTest, ManyFramesFollowTheGenerator) {
    constexpr int FRAMES = 400;  // long enough to meet every edge case below
    MakeWork(24);
    FillPattern(work_);
    const Pixels original = Read(work_);
    Pixels expected = original;

    efftest::Lcg lcg;
    int bottomEdge = 0, sidewaysFits = 0, sidewaysSkipped = 0, tooLow = 0;
    for (int i = 0; i < FRAMES * WaterEffect::DROPS_PER_FRAME; ++i) {
        int x = lcg.Next() % 500, y = lcg.Next() % 403, w = lcg.Next() % 40 + 10, h = lcg.Next() % 25 + 30;
        int s = lcg.Next() % 10 == 0 ? 1 : 0;
        bool made = ApplyDrop(expected, {{x, y, x + w, y + h}, x + s, y + 1});
        if (made && y + 1 + h == PICTURE_HEIGHT) ++bottomEdge;
        bool rowsFit = y + 1 + h <= PICTURE_HEIGHT;
        sidewaysFits += s && rowsFit && x == 509 - w;
        sidewaysSkipped += s && rowsFit && x == 510 - w;  // would fit without the step
        tooLow += y >= 383;                               // never fits
    }
    efftest::OnFreshThread([] {
        WaterEffect water;
        for (int f = 0; f < FRAMES; ++f) water.Draw(nullptr);
    });
    const Pixels actual = Read(work_);
    EXPECT_EQ(actual, expected);
    // Row 0 is never a destination.
    for (int x = 0; x < PICTURE_WIDTH; ++x) ASSERT_EQ(actual[x], original[x]) << "row 0, column " << x;
    // The run met the edge cases, so the picture's match covers them.
    EXPECT_GT(bottomEdge, 0);
    EXPECT_GT(tooLow, 0);
    EXPECT_GT(sidewaysFits, 0);
    EXPECT_GT(sidewaysSkipped, 0);
}

}  // namespace
