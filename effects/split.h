// Split (effect 4): bands of 40 rows drift apart, odd bands left, even bands
// right, one band by one pixel per frame that follows a tick.
#pragma once

#include <atomic>

#include "effects/effect.h"

class SplitEffect : public Effect {
public:
    void Tick() override;
    void Draw(HDC dc) override;

    static constexpr int BAND_HEIGHT = 40;

    // Ticks since the last move: raised by the tick thread, tested and cleared
    // by the frame. A tick that lands between the test and the clear is lost,
    // which only delays a move by one tick.
    std::atomic<int> pendingTicks{0};

    // The next move of the cycle, 0 to 9; process-wide and never reset, so a
    // restarted Split goes on where the last run stopped.
    static int bandIndex;
};
