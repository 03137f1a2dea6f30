// Blur (effect 1): a band of 30 rows sweeps down the picture and blurs it,
// through a private 510 x 33 system-memory surface.
#pragma once

#include "effects/effect.h"

class BlurEffect : public Effect {
public:
    BlurEffect();
    ~BlurEffect() override;

    void Draw(HDC dc) override;

    // One pass of the filter over a locked surface of 24 or 32 bits per pixel:
    // every pixel but those of the last row and column becomes the average of
    // itself and its right, lower-right and lower-left neighbours. Other depths
    // are left alone.
    static void BlurSurface(IDirectDrawSurface7* surface);

    static constexpr int BAND_ROWS = 30;     // rows written back per frame
    static constexpr int SCRATCH_ROWS = 33;  // a band, the rows below it, and one spare

    // Null when it could not be created: the effect then does nothing.
    IDirectDrawSurface7* scratchSurface = nullptr;

    // Top row of the next band: process-wide, and kept across Stop and Start.
    static int bandTop;

private:
    // A fresh scratch surface; `format` asks for a pixel format, null takes
    // the display's.
    static IDirectDrawSurface7* CreateScratch(const DDPIXELFORMAT* format);
};
