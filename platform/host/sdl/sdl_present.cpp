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
    const int iw = w.imageWidth > 0 ? w.imageWidth : src.width, ih = w.imageHeight > 0 ? w.imageHeight : src.height;
    if (w.surface) {
        int bw = sw, bh = sh;
        px::Placement at;
        if (w.fullscreen) NativeFullscreen(w, sw, sh, iw, ih, &bw, &bh, &at);
        wlPresenter_->Present(w.surface, bw, bh, sw, sh, at, src, all ? nullptr : rects, count, moves, moveCount);
    } else {
        const px::Placement at = w.fullscreen ? px::Fit(iw, ih, sw, sh) : px::Placement();
        presenter_->Present(w.xid, sw, sh, at, src, all ? nullptr : rects, count, moves, moveCount);
    }
    w.drawnWidth = sw;
    w.drawnHeight = sh;
    w.repaint = false;
    w.exposeSent = false;
}

}  // namespace host::sdl

namespace host::sdl {

// The output's physical pixels under a native window of sw x sh (its
// surface's size): the output's mode over its logical size, which SDL
// lists apart only where the output is scaled and the compositor offers
// wp_viewporter.
void SdlBackend::PhysicalSize(HostWindow& w, int sw, int sh, int* pw, int* ph) {
    *pw = sw;
    *ph = sh;
    const int display = SDL_GetWindowDisplayIndex(w.sdl);
    SDL_DisplayMode desktop, native;
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0 ||
        SDL_GetDisplayMode(display, 0, &native) != 0 || desktop.w <= 0 || desktop.h <= 0 || native.w <= desktop.w ||
        !wlPresenter_->Scales())
        return;
    *pw = static_cast<int>(std::lround(static_cast<double>(sw) * native.w / desktop.w));
    *ph = static_cast<int>(std::lround(static_cast<double>(sh) * native.h / desktop.h));
}

// Full-screen natively: the image at the largest whole number k of the
// output's physical pixels a pixel, black around it. Where the compositor
// scales, the buffer is the physical picture shrunk by the largest divisor
// c of k that keeps the bars whole: the compositor enlarges it by c, and we
// write c * c times fewer pixels (at output scale 1, 1280 x 1024: a
// 640 x 512 buffer).
void SdlBackend::NativeFullscreen(HostWindow& w, int sw, int sh, int iw, int ih, int* bw, int* bh, px::Placement* at) {
    int pw = sw, ph = sh;
    PhysicalSize(w, sw, sh, &pw, &ph);
    const px::Placement fit = px::Fit(iw, ih, pw, ph);
    int c = wlPresenter_->Scales() ? fit.scale : 1;
    while (c > 1 && (fit.scale % c || pw % c || ph % c || fit.offsetX % c || fit.offsetY % c)) --c;
    *bw = pw / c;
    *bh = ph / c;
    at->scale = fit.scale / c;
    at->offsetX = fit.offsetX / c;
    at->offsetY = fit.offsetY / c;
    w.physicalWidth = pw;
    w.physicalHeight = ph;
}

}  // namespace host::sdl
