// Puts the layer's pixels into X windows over a connection of our own:
// only the rects that changed are converted (and scaled) into a small
// staging image and sent; blocks that moved are copied by the server within
// the window. No round trip a frame: one flush at its end. It keeps no copy
// of what a window shows: a window that lost it is reported (TakeLost), and
// the backend asks the layer for everything again.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "../../px/blit.h"

namespace host::sdl {

class SpareSegment;

class X11Presenter {
public:
    // Null when the display can't be opened.
    static std::unique_ptr<X11Presenter> Open();
    ~X11Presenter();

    // Whether a window can show pixels (direct colour at depth 15, 16, 24 or 32);
    // its depth in *depth either way.
    bool CanShow(unsigned long window, int* depth);

    // Starts and ends presenting into a window (before it is first mapped,
    // so that its visibility is known from the start; before it is destroyed).
    void Add(unsigned long window);
    void Remove(unsigned long window);

    // One frame into a window of width x height: the moves first, then the
    // dirty rects from src, placed by at. Null dirty: everything, with
    // black around the image. A full-screen window lies wholly on the screen;
    // there a move copies only its parts, where given.
    void Present(unsigned long window, int width, int height, const px::Placement& at, const px::Buffer& src,
                 const px::Rect* dirty, int dirtyCount, const px::Move* moves, int moveCount, bool fullscreen = false,
                 px::MoveParts parts = {});

    // Takes the server's notices where that costs nothing, or where copies
    // sent a while ago still wait for their answer.
    void Poll(uint32_t nowMs);
    // True (once) when some copy into the window could not be done, or the
    // window came back from unmapped or fully obscured: the window needs
    // everything again (a Present takes that on itself too).
    bool TakeLost(unsigned long window);
    // The window's size as the server last told it; false before it is known.
    bool Size(unsigned long window, int* width, int* height);
    // Where a segment done with elsewhere waits to hold the staging image.
    SpareSegment* Spare();

private:
    X11Presenter() = default;
    struct Impl;
    std::unique_ptr<Impl> x_;
};

}  // namespace host::sdl
