// Stress (effect 0): the picture trembles sideways in a cycle of three frames.
#pragma once

#include "effects/effect.h"

class StressEffect : public Effect {
public:
    void Draw(HDC dc) override;

    // The phase of the next frame. Kept modulo 3: only the phase matters, and
    // a plain counter would overflow after a long run.
    int frameCount = 0;
    RECT sourceRect = {0, 0, 0, 0};
};
