// Worm (effect 3): up to 40 coloured worms crawl over the picture, each
// painting one pixel per move and steering towards the neighbour whose colour
// is closest to its own. The tick thread marks worms as due and gives birth;
// the frame, through the DC of workSurface, paints and steers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "effects/effect.h"

struct WormRecord {
    // Signed, so that a step can hold -1 (or 510, 413) until it wraps.
    int16_t x : 12;
    int16_t y : 12;
    int32_t direction : 8;  // code of the last step; dx = d / 3 - 1, dy = d % 3 - 1
    COLORREF colour;
    // Set by the tick thread, cleared by the frame; a mark that lands between
    // the frame's test and its clear is lost and the worm waits a tick.
    std::atomic<bool> pending;
};

class WormEffect : public Effect {
public:
    static constexpr int MAX_WORMS = 40;
    static constexpr int START_WORMS = 5;
    static constexpr int TICKS_PER_BIRTH = 40;

    WormEffect();

    void Start() override;
    void Tick() override;
    void Draw(HDC dc) override;

    void AddWorm();
    void DrawWorm(WormRecord& worm, HDC dc);
    void ChooseStep(WormRecord& worm, HDC dc);
    static POINT StepFrom(int x, int y, int d);
    // `under` is the pixel beneath the worm, read once per move.
    static int ScoreStep(const WormRecord& worm, int d, HDC dc, COLORREF under);
    static int HeadingBonus(int current, int candidate);

    WormRecord worms[MAX_WORMS];
    // Live worms: the first wormCount records. Written under the append lock,
    // with release after the record is complete, so a reader never meets a
    // half-written worm.
    std::atomic<int> wormCount{0};
    int tickCount = 0;  // tick thread only

private:
    void AppendWorm();  // with appendLock_ held

    // Only the appending is locked, for a few random draws: a late tick and
    // Start may append at the same moment. Ticks and frames read wormCount
    // without it.
    std::mutex appendLock_;
};
