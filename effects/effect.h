// The contract of every effect: the manager starts, stops, ticks (on the tick
// thread) and draws (on the main thread) it. `active` is written by the main
// thread and read by the tick thread, so it is atomic.
#pragma once

#include <atomic>

#include "platform/win32.h"

class Effect {
public:
    virtual void Stop() { active.store(false, std::memory_order_release); }
    virtual void Start() { active.store(true, std::memory_order_release); }
    virtual void Tick() {}
    virtual void Draw(HDC dc) = 0;
    virtual ~Effect() = default;

    bool IsActive() const { return active.load(std::memory_order_acquire); }

    std::atomic<bool> active{false};
    bool usesDC = false;
};

class StressEffect;
class BlurEffect;
class WaterEffect;
class WormEffect;
class SplitEffect;
class BlueDeathEffect;
