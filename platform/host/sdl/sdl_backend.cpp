// The backend's construction and end, its desktop queries, its clock, and
// CreateBackend, which opens the display and refuses one that could show
// nothing.
#include "sdl_backend.h"

#include <cstdio>
#include <cstdlib>

#include "sdl_host.h"
#include "x11_connection.h"

namespace host::sdl {

unsigned long XWindowOf(SDL_Window* sdl, Display** sdlDisplay) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    XSync(info.info.x11.display, False);
    if (sdlDisplay) *sdlDisplay = info.info.x11.display;
    return info.info.x11.window;
}

SdlBackend::~SdlBackend() {
    for (auto& [id, w] : windows_) {
        presenter_->Remove(w.xid);
        SDL_DestroyWindow(w.sdl);
    }
    presenter_.reset();
    SDL_Quit();
}

Desktop SdlBackend::GetDesktop() { return desktop_->Get(); }

bool SdlBackend::AcceptsFullscreenDepth(int bitsPerPixel) {
    return bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

const px::Buffer* SdlBackend::CaptureDesktop() { return desktop_->Capture(); }

// The capture's shared segment, mapped already, may hold the presenter's
// staging image next.
void SdlBackend::ReleaseDesktop() { desktop_->Release(presenter_->Spare()); }

uint32_t SdlBackend::NowMs() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

namespace {

// A display whose windows have no direct colour at depth 15, 16, 24 or 32
// (X depths 8 and 30) could show nothing at all: that is a failure of the
// start, said now. SDL's own connection is learnt on the way.
bool CanShowPixels(X11Presenter& presenter, int depth, Display* connection, Display** sdlDisplay) {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    *sdlDisplay = nullptr;
    const unsigned long xid = probe ? XWindowOf(probe, sdlDisplay) : 0;
    const bool x11 = xid != 0;
    int windowDepth = depth;
    const bool ok = x11 && presenter.CanShow(xid, &windowDepth);
    if (!ok) XSync(connection, False);  // a dead server is the reason, if it died
    if (!ok)
        std::fprintf(stderr, "zenthor: cannot show pictures on this display (X depth %d): %s\n", windowDepth,
                     !x11                 ? (probe ? "not an X window" : SDL_GetError())
                     : windowDepth == 15 || windowDepth == 16 || windowDepth == 24 || windowDepth == 32
                         ? "it has no direct colour"
                         : "only depths 15, 16, 24 and 32 are shown");
    if (probe) SDL_DestroyWindow(probe);
    return ok;
}

}  // namespace

std::unique_ptr<host::Backend> CreateBackend() {
    // Before the first connection: a server that dies while we start must
    // not reach Xlib's own handler (its lines, then the exit handlers).
    EndProcessOnLostConnection();
    const char* error = nullptr;
    std::unique_ptr<X11Desktop> desktop = X11Desktop::Open(&error);
    if (!desktop) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "zenthor: %s (DISPLAY=%s)\n", error, name ? name : "unset");
        return nullptr;
    }
    // The desktop is X's, so the windows are too; SDL keeps them and their
    // events, we draw into them (shared memory images and copies within the
    // window are far cheaper than a renderer on a software X server).
    // Over SDL_VIDEODRIVER too: no other driver shows our windows on this
    // X display (a hint of normal priority yields to the variable).
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // A server that died meanwhile is said as such, once: the round
        // trip ends the process through the handler above.
        XSync(desktop->Connection(), False);
        std::fprintf(stderr, "zenthor: cannot open the display: %s\n", SDL_GetError());
        return nullptr;
    }
    EndProcessOnLostConnection();  // again after SDL_Init, which may set a handler of its own
    SDL_StopTextInput();
    std::unique_ptr<X11Presenter> presenter = X11Presenter::Open();
    if (!presenter) {
        XSync(desktop->Connection(), False);
        std::fprintf(stderr, "zenthor: cannot open the X display\n");
        SDL_Quit();
        return nullptr;
    }
    Display* sdlDisplay = nullptr;
    if (!CanShowPixels(*presenter, desktop->Depth(), desktop->Connection(), &sdlDisplay)) {
        presenter.reset();
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlBackend>(std::move(desktop), std::move(presenter), sdlDisplay);
}

}  // namespace host::sdl
