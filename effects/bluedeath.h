// BlueDeath (effect 5): paints an imitation of a text-mode disk error screen
// over the picture, once, when it starts.
#pragma once

#include "effects/effect.h"

class BlueDeathEffect : public Effect {
public:
    void Start() override;
    void Draw(HDC dc) override;

    static constexpr COLORREF BSOD_BLUE = 0x00F00000;
    static constexpr COLORREF BSOD_WHITE = 0x00FAFAFA;
    static constexpr COLORREF BSOD_GREY = 0x00C8C8C8;
};
