// Layer pixels into a host window's framebuffer: format conversion and the
// whole-number, nearest-neighbour scale of full-screen. Knows no SDL: the
// target is described by its memory and channel masks.
#pragma once

#ifndef ZENTHOR_USES_PX
#error "px/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>

#include "pixels.h"
#include "rect.h"

namespace px {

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
Rect Blit(const Target& target, const Placement& at, const Buffer& src, Rect r);

// Fills the target black, except the image's place (the bars of full-screen).
void FillOutside(const Target& target, const Placement& at, int srcW, int srcH);

// A move as the target carries it out: a w x h copy from (sx, sy) to
// (dx, dy) in target pixels.
struct ScaledCopy {
    int sx = 0, sy = 0, w = 0, h = 0, dx = 0, dy = 0;
};

// Scales a move (client pixels) by a placement and keeps it inside area (the
// image's place in the target). True when the whole block can be copied so;
// false when part of its source or destination lies outside: then what it
// covers must come from the pixels.
bool PlaceMove(const Move& m, const Placement& at, const Rect& area, ScaledCopy* out);

// The target rect a source rect covers once placed, clipped to area.
Rect PlaceRect(const Rect& r, const Placement& at, const Rect& area);

}  // namespace px
