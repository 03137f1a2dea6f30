// Layer pixels into a host window's framebuffer: format conversion and the
// whole-number, nearest-neighbour scale of full-screen. Knows no SDL: the
// target is described by its memory and channel masks.
#pragma once

#include <cstdint>

#include "host.h"

namespace host {

struct Target {
    uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
    int bytesPerPixel = 4;  // 2, 3 or 4, little-endian
    uint32_t rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF;
};

// Where a source image stands in a target: scale, then offset.
struct Placement {
    int scale = 1;
    int offsetX = 0, offsetY = 0;
    // Target point to source point; false outside the image.
    bool ToSource(int tx, int ty, int srcW, int srcH, int* sx, int* sy) const;
};

// The largest whole scale at which src fits in dst (at least 1), centred.
Placement Fit(int srcW, int srcH, int dstW, int dstH);

// Draws the part r (source coordinates) of src into the target and returns
// the target rectangle it covered (clipped to the target; may be empty).
Rect Blit(const Target& target, const Placement& at, const px::Buffer& src, Rect r);

// Fills the target black, except the image's place (the bars of full-screen).
void FillOutside(const Target& target, const Placement& at, int srcW, int srcH);

}  // namespace host
