// Stress: the three-frame cycle of sideways block moves, the columns each
// phase leaves alone, the edge state that every cycle ends in, and the phase
// kept across Stop and Start.
#include "effects/stress.h"

#include "effect_support.h"

namespace {

using efftest::EffectTest;
using efftest::Pixels;

class StressTest : public EffectTest {};

// Where column c of the picture comes from after the frames of one cycle that
// began with phase 0 on an unchanged picture.
int SourceColumn(int frames, int c) {
    switch (frames) {
    case 1: return c >= 1 && c <= 505 ? c + 1 : c;                         // 1 left; 0, 506-509 stay
    case 2: return c <= 504 ? c + 2 : c <= 506 ? 506 : c;                  // 2 left; 507-509 stay
    default: return c <= 1 ? c + 2 : c <= 506 ? c : c <= 508 ? 506 : 509;  // the cycle's end state
    }
}

Pixels Expected(const Pixels& before, int frames) {
    Pixels out(before.size());
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x)
            out[y * PICTURE_WIDTH + x] = before[y * PICTURE_WIDTH + SourceColumn(frames, x)];
    return out;
}

TEST_F(StressTest, CycleOfThreeFramesAndItsEdgeState) {
    for (int bpp : {16, 24, 32}) {
        SCOPED_TRACE(efftest::DepthName(bpp));
        MakeWork(bpp);
        FillPattern(work_);
        const Pixels before = Read(work_);
        StressEffect stress;
        stress.Start();
        for (int frames = 1; frames <= 3; ++frames) {
            SCOPED_TRACE(testing::Message() << "after frame " << frames);
            stress.Draw(nullptr);
            EXPECT_EQ(Read(work_), Expected(before, frames));
        }
        // Every later cycle ends in the same state.
        for (int i = 0; i < 3; ++i) stress.Draw(nullptr);
        EXPECT_EQ(Read(work_), Expected(before, 3)) << "after a second cycle";
    }
}

TEST_F(StressTest, PhaseSurvivesStopAndStart) {
    MakeWork(32);
    FillPattern(work_);
    const Pixels before = Read(work_);
    StressEffect stress;
    stress.Start();
    stress.Draw(nullptr);  // phase 0: one pixel left
    stress.Stop();
    EXPECT_EQ(Read(work_), Expected(before, 1)) << "Stop leaves the frame's shift";
    stress.Start();
    stress.Draw(nullptr);  // goes on with phase 1, not 0
    EXPECT_EQ(Read(work_), Expected(before, 2));
}

// A refused copy skips that frame's shift, but the phase moves on.
TEST_F(StressTest, BusyBlitterSkipsTheShiftNotThePhase) {
    MakeWork(24);
    FillPattern(work_);
    const Pixels before = Read(work_);
    StressEffect stress;
    host::headless::Current()->FailNext(host::Fault::BusyBlitter);
    stress.Draw(nullptr);
    EXPECT_EQ(Read(work_), before);
    EXPECT_EQ(stress.frameCount, 1);
}

}  // namespace
