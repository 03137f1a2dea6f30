// Puts the layer's pixels into Wayland surfaces through shared-memory
// buffers of our own (wl_shm), where SDL's window is a native Wayland one.
// Each surface has two buffers (a third only while the compositor holds
// both); a buffer is written again only once the compositor released it,
// and then only where it is behind: the rects changed since it was last
// shown. The compositor hears of the changed rects alone (damage_buffer),
// and a new frame waits for the last one's frame callback, so a surface
// that is not shown costs nothing. The objects live on an event queue of
// their own on SDL's connection: SDL's dispatch never sees them. Where the
// compositor offers wp_viewporter, a buffer may be shown at another size
// than its own: it scales (full-screen: the 640 x 480 screen or a whole
// multiple of it, on an output of any scale).
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <memory>

#include "../../px/blit.h"

struct wl_display;
struct wl_surface;

namespace host::sdl {

// Full-screen in a native window of surfaceWidth x surfaceHeight (logical)
// on an output of outputWidth x outputHeight physical pixels and
// logicalWidth logical ones across: the image at the largest whole number k
// of the physical pixels a pixel, black around it. Where the compositor
// scales (scales: wp_viewporter) the buffer is shown at a logical size the
// output's scale makes whole (one row or column less where that still
// holds the image k times), so that the compositor never stretches it by a
// fraction and filters it; and the buffer is shrunk by the largest divisor
// c of k that keeps the bars whole, the compositor enlarging it by c (at
// scale 1 on 1280 x 1024, a 640 x 512 buffer). Without scales, or an
// output whose sizes are unknown: the buffer is the surface's size.
struct FullscreenLayout {
    int bufferWidth = 0, bufferHeight = 0;
    int viewWidth = 0, viewHeight = 0;
    px::Placement at;
};
FullscreenLayout LayOutFullscreen(int surfaceWidth, int surfaceHeight, int outputWidth, int outputHeight,
                                  int logicalWidth, int imageWidth, int imageHeight, bool scales);

class WaylandPresenter {
public:
    // Null when the compositor offers no wl_shm (or no XRGB8888 in it).
    static std::unique_ptr<WaylandPresenter> Open(wl_display* display);
    ~WaylandPresenter();

    // Starts and ends presenting into a surface (before it is destroyed).
    void Add(wl_surface* surface);
    void Remove(wl_surface* surface);

    // The surface was unmapped (its window hidden): a frame callback it had
    // pending may never come, and the next frame draws everything.
    void Hidden(wl_surface* surface);

    // Whether a buffer can be shown scaled (the compositor offers wp_viewporter).
    bool Scales() const;

    // One frame into a surface: a buffer of width x height shown at
    // viewWidth x viewHeight (the surface's size; the buffer's own without
    // Scales), holding the dirty rects of src (the moves' destinations among
    // them), placed by at. Null dirty: everything, with black around the
    // image. src must stay valid until the next Present into the surface: a
    // frame the compositor is not ready for is drawn from it when it is.
    void Present(wl_surface* surface, int width, int height, int viewWidth, int viewHeight, const px::Placement& at,
                 const px::Buffer& src, const px::Rect* dirty, int dirtyCount, const px::Move* moves, int moveCount);

    // Takes the compositor's answers (released buffers, frame callbacks)
    // without waiting and draws what waited for them. False once the
    // connection is lost.
    bool Poll();

    struct Impl;  // opaque; public only for the listeners of the protocol's events

private:
    WaylandPresenter() = default;
    std::unique_ptr<Impl> w_;
};

}  // namespace host::sdl
