// Water (effect 2): ten random blocks slide down a row per frame, like drops
// running down a pane.
#pragma once

#include "effects/effect.h"

class WaterEffect : public Effect {
public:
    void Draw(HDC dc) override;

    static constexpr int DROPS_PER_FRAME = 10;
};
