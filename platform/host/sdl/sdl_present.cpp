// Presentation: straight from the layer's pixels into the window through
// the X presenter (or, in a native Wayland window, the wl_shm presenter's
// buffers), with no copy of our own. What a repaint needs the layer
// sends again (Exposed, asked for by the event pump). A hidden or
// minimised window is not drawn at all, and nothing waits for the screen's
// refresh.
#include <cmath>

#include "../../px/blit.h"
#include "sdl_host.h"

namespace host::sdl {

void SdlBackend::Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount,
                         const px::Move* moves, int moveCount, px::MoveParts parts) {
    HostWindow* w = Find(id);
    if (!w || pixels.width <= 0 || pixels.height <= 0) return;
    if (w->pixelsWidth != pixels.width || w->pixelsHeight != pixels.height) {
        w->pixelsWidth = pixels.width;
        w->pixelsHeight = pixels.height;
        w->repaint = true;
    }
    Draw(*w, pixels, dirty, dirty ? dirtyCount : 0, moves, moveCount, parts);
}

// Up to scale 2 the comparison costs the program more than it saves the
// display. The X server copies a move's changed blocks for as much as the
// whole move (a request costs it a few microseconds, a short row more a
// pixel than a long one). Natively, a move is drawn from the pixels into a
// buffer of that scale, for less than comparing it, and the compositor's
// work is the same. At scale 4 the X server's pixels cost it more.
bool SdlBackend::ComparisonPays(WindowId id) {
    HostWindow* w = Find(id);
    if (!w || (!w->xid && !w->surface)) return true;
    if (!w->fullscreen) return false;
    // The size last drawn, not asked of the server: a new one is drawn whole anyway.
    const int sw = w->surface ? w->bufferWidth : w->drawnWidth, sh = w->surface ? w->bufferHeight : w->drawnHeight;
    const int iw = w->imageWidth > 0 ? w->imageWidth : w->pixelsWidth;
    const int ih = w->imageHeight > 0 ? w->imageHeight : w->pixelsHeight;
    return iw <= 0 || ih <= 0 || sw <= 0 || sh <= 0 || px::Fit(iw, ih, sw, sh).scale > 2;
}

// The size of the window as the X server has it, which is what is drawn
// into; SDL's, where the server's is not known yet.
void SdlBackend::DrawnSize(HostWindow& w, int* width, int* height) {
    if (!w.xid || !presenter_->Size(w.xid, width, height)) SDL_GetWindowSize(w.sdl, width, height);
}

// Shows the given rects of the layer's pixels (converted, and in
// full-screen scaled) after the moves; no rects, or a window of another
// size or that lost its pixels: everything.
void SdlBackend::Draw(HostWindow& w, const px::Buffer& src, const px::Rect* rects, int count, const px::Move* moves,
                      int moveCount, px::MoveParts parts) {
    if (!w.visible || w.minimized || w.showPending || (!w.xid && !w.surface)) return;
    int sw = 0, sh = 0;
    DrawnSize(w, &sw, &sh);
    if (sw <= 0 || sh <= 0) return;
    const bool all = w.repaint || sw != w.drawnWidth || sh != w.drawnHeight || !rects;
    const int iw = w.imageWidth > 0 ? w.imageWidth : src.width, ih = w.imageHeight > 0 ? w.imageHeight : src.height;
    if (w.surface) {
        int bw = sw, bh = sh, vw = sw, vh = sh;
        px::Placement at;
        if (w.fullscreen) NativeFullscreen(w, sw, sh, iw, ih, &bw, &bh, &vw, &vh, &at);
        wlPresenter_->Present(w.surface, bw, bh, vw, vh, at, src, all ? nullptr : rects, count, moves, moveCount);
    } else {
        const px::Placement at = w.fullscreen ? px::Fit(iw, ih, sw, sh) : px::Placement();
        presenter_->Present(w.xid, sw, sh, at, src, all ? nullptr : rects, count, moves, moveCount, w.fullscreen,
                            parts);
    }
    w.drawnWidth = sw;
    w.drawnHeight = sh;
    w.repaint = false;
    w.exposeSent = false;
}

}  // namespace host::sdl

namespace host::sdl {

// The output's scale is its mode over its logical size, which SDL lists
// apart only where it is scaled and the compositor offers wp_viewporter.
void SdlBackend::NativeFullscreen(HostWindow& w, int sw, int sh, int iw, int ih, int* bw, int* bh, int* vw, int* vh,
                                  px::Placement* at) {
    const int display = SDL_GetWindowDisplayIndex(w.sdl);
    SDL_DisplayMode desktop{}, native{};
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0 ||
        SDL_GetDisplayMode(display, 0, &native) != 0)
        desktop = native = SDL_DisplayMode{};
    const FullscreenLayout l = LayOutFullscreen(sw, sh, native.w, native.h, desktop.w, iw, ih, wlPresenter_->Scales());
    *bw = w.bufferWidth = l.bufferWidth;
    *bh = w.bufferHeight = l.bufferHeight;
    *vw = w.viewWidth = l.viewWidth;
    *vh = w.viewHeight = l.viewHeight;
    *at = l.at;
}

}  // namespace host::sdl
