// A move: paint the pixel the worm stands on, score seven neighbours (own
// colour shunned, colour closeness plus a bonus for keeping the heading),
// step to the best one on a torus. The first best wins a tie, and if nothing
// scores above 0 the worm goes up.
#include "effects/worm.h"

#include <cstdlib>
#include <mutex>

#include "app/geometry.h"
#include "effects/random.h"

namespace {

// Clockwise from up; up-left (0) and standing still (4) are never chosen.
constexpr int kCandidates[] = {3, 6, 7, 8, 5, 2, 1};

// Bonus for one direction component that stays (0), changes by one (1) or
// flips sides (2).
constexpr int kComponentBonus[] = {90, 50, -100};

}  // namespace

WormEffect::WormEffect() {
    usesDC = true;
    for (WormRecord& worm : worms) {
        worm.x = 0;
        worm.y = 0;
        worm.direction = 0;
        worm.colour = 0;
        worm.pending.store(false, std::memory_order_relaxed);
    }
}

void WormEffect::Start() {
    {
        // The whole list under the lock: a late tick's birth comes before it
        // (and is dropped) or after the five.
        std::lock_guard<std::mutex> lock(appendLock_);
        wormCount.store(0, std::memory_order_relaxed);
        for (int i = 0; i < START_WORMS; ++i) AppendWorm();
    }
    Effect::Start();  // last: a tick that sees us active finds the five worms
}

void WormEffect::AddWorm() {
    std::lock_guard<std::mutex> lock(appendLock_);
    AppendWorm();
}

void WormEffect::AppendWorm() {
    const int slot = wormCount.load(std::memory_order_relaxed);
    if (slot >= MAX_WORMS) return;
    WormRecord& worm = worms[slot];
    worm.x = static_cast<int16_t>(NextRandom() % PICTURE_WIDTH);
    worm.y = static_cast<int16_t>(NextRandom() % PICTURE_HEIGHT);
    worm.direction = NextRandom() % 8;
    COLORREF red = NextRandom() & 0xFF, green = NextRandom() & 0xFF, blue = NextRandom() & 0xFF;
    worm.colour = red | green << 8 | blue << 16;
    worm.pending.store(false, std::memory_order_relaxed);  // first move after the next tick
    // Published whole: a frame that reads the new count reads the whole record.
    wormCount.store(slot + 1, std::memory_order_release);
}

void WormEffect::Tick() {
    ++tickCount;
    int count = wormCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) worms[i].pending.store(true, std::memory_order_relaxed);
    if (tickCount >= TICKS_PER_BIRTH) {
        tickCount = 0;
        AddWorm();  // after the marking: the newborn waits for the next tick
    }
}

void WormEffect::Draw(HDC dc) {
    // The count is read anew for every worm: a tick may give birth meanwhile.
    for (int i = 0; i < wormCount.load(std::memory_order_acquire); ++i) DrawWorm(worms[i], dc);
}

void WormEffect::DrawWorm(WormRecord& worm, HDC dc) {
    if (!worm.pending.load(std::memory_order_relaxed)) return;
    SetPixel(dc, worm.x, worm.y, worm.colour);
    ChooseStep(worm, dc);
    worm.pending.store(false, std::memory_order_relaxed);
}

void WormEffect::ChooseStep(WormRecord& worm, HDC dc) {
    // What the painted pixel reads back as: on 16 bits it differs from colour.
    COLORREF under = GetPixel(dc, worm.x, worm.y);
    int bestScore = 0;
    int choice = kCandidates[0];
    for (int d : kCandidates) {
        int score = ScoreStep(worm, d, dc, under);
        if (score > bestScore) {
            bestScore = score;
            choice = d;
        }
    }
    POINT next = StepFrom(worm.x, worm.y, choice);
    worm.x = static_cast<int16_t>(next.x);
    worm.y = static_cast<int16_t>(next.y);
    worm.direction = choice;
}

POINT WormEffect::StepFrom(int x, int y, int d) {
    int nx = x + d / 3 - 1;
    int ny = y + d % 3 - 1;
    if (nx < 0) nx = PICTURE_WIDTH - 1;
    if (ny < 0) ny = PICTURE_HEIGHT - 1;
    if (nx > PICTURE_WIDTH - 1) nx = 0;
    if (ny > PICTURE_HEIGHT - 1) ny = 0;
    return {nx, ny};
}

int WormEffect::HeadingBonus(int current, int candidate) {
    return kComponentBonus[std::abs(current % 3 - candidate % 3)] +
           kComponentBonus[std::abs(current / 3 - candidate / 3)];
}

int WormEffect::ScoreStep(const WormRecord& worm, int d, HDC dc, COLORREF under) {
    POINT next = StepFrom(worm.x, worm.y, d);
    COLORREF pixel = GetPixel(dc, next.x, next.y);
    if (pixel == worm.colour) return 0;  // its own trail, or a worm of its colour
    int score = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int a = static_cast<int>((under >> shift) & 0xFF), b = static_cast<int>((pixel >> shift) & 0xFF);
        score += 256 - std::abs(a - b);
    }
    return score + HeadingBonus(worm.direction, d);
}
