// Split: the cycle of ten band moves, the state after a whole cycle, and how
// ticks and frames meet (one move per frame however many ticks, none without).
#include "effects/split.h"

#include <atomic>
#include <chrono>

#include "effect_support.h"

namespace {

using efftest::EffectTest;
using efftest::Pixels;

class SplitTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        SplitEffect::bandIndex = 0;  // as in a new process
    }
};

// The model of one move: rows [top, bottom) one pixel left (columns 1-507 to
// 0-506) or right (columns 0-507 to 1-508).
void Move(Pixels& p, int top, int bottom, bool left) {
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = &p[y * PICTURE_WIDTH];
        if (left) {
            for (int x = 0; x <= 506; ++x) row[x] = row[x + 1];
        } else {
            for (int x = 508; x >= 1; --x) row[x] = row[x - 1];
        }
    }
}

TEST_F(SplitTest, CycleOfTenMoves) {
    struct Row {
        int top, bottom;
        bool left;
    };
    const Row cycle[10] = {
        {400, 412, false}, {40, 80, true},    {320, 360, false}, {120, 160, true}, {240, 280, false},
        {200, 240, true},  {160, 200, false}, {280, 320, true},  {80, 120, false}, {360, 400, true},
    };
    for (int bpp : {16, 24, 32}) {
        SCOPED_TRACE(efftest::DepthName(bpp));
        MakeWork(bpp);
        FillPattern(work_);
        const Pixels original = Read(work_);
        Pixels expected = original;
        SplitEffect split;
        split.Start();
        for (int round = 0; round < 2; ++round) {
            for (int g = 0; g < 10; ++g) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", bandIndex " << g);
                ASSERT_EQ(SplitEffect::bandIndex, g);
                split.Tick();
                split.Draw(nullptr);
                Move(expected, cycle[g].top, cycle[g].bottom, cycle[g].left);
                ASSERT_EQ(Read(work_), expected);
            }
            if (round == 0) {
                // After one cycle: odd bands one pixel left, even bands one right;
                // rows 0-39 and row 412 as they were.
                const Pixels after = Read(work_);
                for (int y = 0; y < PICTURE_HEIGHT; ++y) {
                    int band = y / SplitEffect::BAND_HEIGHT;
                    for (int x = 0; x < PICTURE_WIDTH; ++x) {
                        int from = x;
                        if (y >= 40 && y < 412) {
                            if (band % 2 == 1 && x <= 506) from = x + 1;
                            if (band % 2 == 0 && x >= 1 && x <= 508) from = x - 1;
                        }
                        ASSERT_EQ(efftest::EffectTest::PixelAt(after, x, y), PixelAt(original, from, y))
                            << "(" << x << ", " << y << ")";
                    }
                }
            }
        }
        EXPECT_EQ(SplitEffect::bandIndex, 0);
    }
}

TEST_F(SplitTest, OneMovePerFrameThatFollowsTicks) {
    MakeWork(32);
    FillPattern(work_);
    const Pixels original = Read(work_);
    SplitEffect split;
    split.Start();

    split.Draw(nullptr);
    EXPECT_EQ(Read(work_), original) << "no tick yet: nothing moves";

    for (int i = 0; i < 3; ++i) split.Tick();
    split.Draw(nullptr);
    EXPECT_EQ(SplitEffect::bandIndex, 1) << "three ticks, one move";
    EXPECT_EQ(split.pendingTicks.load(), 0);
    const Pixels afterOne = Read(work_);
    split.Draw(nullptr);
    EXPECT_EQ(Read(work_), afterOne) << "no tick since the move";

    // Stopped between a tick and a frame: the next Start moves before any new tick.
    split.Tick();
    split.Stop();
    split.Start();
    split.Draw(nullptr);
    EXPECT_EQ(SplitEffect::bandIndex, 2);
}

// A refused copy still clears the ticks and advances the cycle.
TEST_F(SplitTest, BusyBlitterLosesThatMove) {
    MakeWork(24);
    FillPattern(work_);
    const Pixels original = Read(work_);
    SplitEffect split;
    split.Tick();
    host::headless::Current()->FailNext(host::Fault::BusyBlitter);
    split.Draw(nullptr);
    EXPECT_EQ(Read(work_), original);
    EXPECT_EQ(SplitEffect::bandIndex, 1);
    EXPECT_EQ(split.pendingTicks.load(), 0);
}

// Ticks from another thread while frames run (clean under ThreadSanitizer):
// every frame after a tick moves a band.
TEST_F(SplitTest, TicksFromAnotherThread) {
    MakeWork(32);
    SplitEffect split;
    split.Start();
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done.load()) split.Tick();
    });
    int moves = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (moves < 50 && std::chrono::steady_clock::now() < deadline) {
        int before = SplitEffect::bandIndex;
        split.Draw(nullptr);
        moves += SplitEffect::bandIndex != before;
    }
    done = true;
    ticker.join();
    EXPECT_EQ(moves, 50);
}

}  // namespace
