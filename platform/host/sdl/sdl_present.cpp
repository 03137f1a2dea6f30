// Presentation: straight from the layer's pixels into the window through
// the X presenter (or, in a native Wayland window, the wl_shm presenter's
// buffers), with no copy of our own. What a repaint needs the layer
// sends again (Exposed, asked for by the event pump). A hidden or
// minimised window is not drawn at all, and nothing waits for the screen's
// refresh.
#include "../../px/blit.h"
#include "sdl_host.h"

namespace host::sdl {

void SdlBackend::Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount,
                         const px::Move* moves, int moveCount) {
    HostWindow* w = Find(id);
    if (!w || pixels.width <= 0 || pixels.height <= 0) return;
    if (w->pixelsWidth != pixels.width || w->pixelsHeight != pixels.height) {
        w->pixelsWidth = pixels.width;
        w->pixelsHeight = pixels.height;
        w->repaint = true;
    }
    Draw(*w, pixels, dirty, dirty ? dirtyCount : 0, moves, moveCount);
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
                      int moveCount) {
    if (!w.visible || w.minimized || w.showPending || (!w.xid && !w.surface)) return;
    int sw = 0, sh = 0;
    DrawnSize(w, &sw, &sh);
    if (sw <= 0 || sh <= 0) return;
    const bool all = w.repaint || sw != w.drawnWidth || sh != w.drawnHeight || !rects;
    px::Placement at;
    if (w.fullscreen)
        at = px::Fit(w.imageWidth > 0 ? w.imageWidth : src.width, w.imageHeight > 0 ? w.imageHeight : src.height, sw,
                     sh);
    if (w.surface) wlPresenter_->Present(w.surface, sw, sh, at, src, all ? nullptr : rects, count, moves, moveCount);
    else presenter_->Present(w.xid, sw, sh, at, src, all ? nullptr : rects, count, moves, moveCount);
    w.drawnWidth = sw;
    w.drawnHeight = sh;
    w.repaint = false;
    w.exposeSent = false;
}

}  // namespace host::sdl
