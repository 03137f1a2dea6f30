// ddraw/: the DirectDraw object, surfaces, the clipper, display modes, and
// the loss and restore of surfaces. Surfaces are px::Buffers; a DC over a
// surface is a gdi/ buffer DC; the primary surface is user/'s screen.
#pragma once

#ifndef ZENTHOR_USES_DDRAW
#error "ddraw/ is not among the rooms this code may use (platform/README.md)"
#endif

#include "../win32.h"

namespace ddraw::testing {
// Marks a surface lost as the system would after the display was taken away.
void MarkLost(IDirectDrawSurface7* surface);
// The bits per pixel of a surface, or 0.
int BitsPerPixel(IDirectDrawSurface7* surface);
// Surfaces and clippers alive, of every DirectDraw object.
int LiveChildren();
}  // namespace ddraw::testing
