// The backend's construction and end, its desktop queries, its clock, and
// CreateBackend, which opens the display and refuses one that could show
// nothing.
#include "sdl_backend.h"

#include <unistd.h>
#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "portal_screenshot.h"
#include "screen_output.h"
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
    if (probe_) SDL_DestroyWindow(probe_);
    for (auto& [id, w] : windows_) {
        if (presenter_) presenter_->Remove(w.xid);
        if (wlPresenter_) wlPresenter_->Remove(w.surface);
        SDL_DestroyWindow(w.sdl);
    }
    presenter_.reset();
    wlPresenter_.reset();
    SDL_Quit();
}

Desktop SdlBackend::GetDesktop() { return desktop_ ? desktop_->Get() : nativeDesktop_; }

// The screen among the compositor's outputs as SDL lists them
// (screen_output.h); all of them make the layout of the portal's picture.
bool SdlBackend::ReadOutputs() {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDisplayBounds(ScreenDisplay(), &r) != 0 || r.w <= 0 || r.h <= 0)
        return false;
    nativeOutputs_.clear();
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect o{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &o) == 0) nativeOutputs_.push_back({o.x, o.y, o.x + o.w, o.y + o.h});
    }
    const px::Rect primary{r.x, r.y, r.x + r.w, r.y + r.h};
    const bool changed = primary.left != nativePrimary_.left || primary.top != nativePrimary_.top ||
                         primary.right != nativePrimary_.right || primary.bottom != nativePrimary_.bottom;
    nativePrimary_ = primary;
    nativeDesktop_ = {r.w, r.h, 32};
    return changed;
}

bool SdlBackend::AcceptsFullscreenDepth(int bitsPerPixel) {
    return bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

const px::Buffer* SdlBackend::CaptureDesktop() { return waylandSession_ ? CapturePortal() : desktop_->Capture(); }

// The portal's picture spans what the compositor shows, in physical pixels
// (its backends differ: every output, or one); the screen is its part.
const px::Buffer* SdlBackend::CapturePortal() {
    portalPicture_ = px::OwnedBuffer();
    std::string why;
    // A desktop at scale 4 at most: a picture beyond it is no screenshot.
    px::Rect box = Primary();
    for (const px::Rect& r : Outputs()) box = px::Union(box, r);
    PortalRequest request;
    request.maxWidth = 4 * box.Width() + 64;
    request.maxHeight = 4 * box.Height() + 64;
    if (TakePortalScreenshot(request, &portalPicture_, &why) != PortalResult::Ok) {
        std::fprintf(stderr, "zenthor: no snapshot of the desktop: %s\n", Printable(why).c_str());
        return nullptr;
    }
    const px::Buffer& all = portalPicture_.view();
    const px::Rect part = PortalPart(all.width, all.height, Outputs(), Primary());
    portalView_ = px::Buffer{part.Width(), part.Height(), all.pitch, all.format, all.At(part.left, part.top)};
    return &portalView_;
}

// The capture's shared segment, mapped already, may hold the presenter's
// staging image next.
void SdlBackend::ReleaseDesktop() {
    portalPicture_ = px::OwnedBuffer();
    portalView_ = px::Buffer();
    if (desktop_) desktop_->Release(presenter_->Spare());
}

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
                     !x11 ? (probe ? "not an X window" : SDL_GetError())
                     : windowDepth == 15 || windowDepth == 16 || windowDepth == 24 || windowDepth == 32
                         ? "it has no direct colour"
                         : "only depths 15, 16, 24 and 32 are shown");
    if (probe) SDL_DestroyWindow(probe);
    return ok;
}

}  // namespace

namespace {

void CommonHints() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A variable's value as a message shows it: a garbage value must not drive the terminal.
std::string Shown(const char* name) {
    const char* v = std::getenv(name);
    return v ? Printable(v) : std::string("unset");
}

// libwayland prints its complaints itself, before ours: they become our reason.
char waylandSaid[256];
void OnWaylandLog(const char* format, va_list args) {
    std::vsnprintf(waylandSaid, sizeof waylandSaid, format, args);
    const size_t n = std::strlen(waylandSaid);
    if (n && waylandSaid[n - 1] == '\n') waylandSaid[n - 1] = 0;
}

// Native Wayland windows: SDL's Wayland driver keeps them and their events,
// the wl_shm presenter draws into their surfaces. The compositor knows the
// desktop entry's icon by the app id, which SDL takes from
// SDL_VIDEO_WAYLAND_WMCLASS.
std::unique_ptr<host::Backend> CreateWaylandBackend() {
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zenthor", 0);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland", SDL_HINT_OVERRIDE);
    CommonHints();
    wl_log_set_handler_client(OnWaylandLog);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* why = nullptr;
    // A relative display name is a socket in XDG_RUNTIME_DIR.
    if (name[0] != '/' && (!runtime || runtime[0] != '/')) {
        why = "XDG_RUNTIME_DIR, the folder of its socket, is not set to an absolute path";
    } else {
        // Asked by us within two seconds, not by SDL within 25.
        SetCursorSettingsFromPortal(2000);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) why = waylandSaid[0] ? waylandSaid : SDL_GetError();
    }
    if (why) {
        std::fprintf(stderr, "zenthor: cannot open the Wayland display (WAYLAND_DISPLAY=%s): %s\n",
                     Shown("WAYLAND_DISPLAY").c_str(), Printable(why).c_str());
        return nullptr;
    }
    SDL_StopTextInput();
    // SDL names its connection only through a window's. SDL's Wayland
    // windows all load EGL, which goes with the last of them: the probe
    // stays until the first real window stands, or EGL is loaded twice.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    wl_display* display = nullptr;
    if (probe && SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        display = info.info.wl.display;
    std::unique_ptr<WaylandPresenter> presenter = display ? WaylandPresenter::Open(display) : nullptr;
    if (!presenter) {
        std::fprintf(stderr, "zenthor: cannot show pictures on this Wayland display: %s\n",
                     display ? "the compositor offers no XRGB8888 shared-memory buffers" : "not a Wayland window");
        if (probe) SDL_DestroyWindow(probe);
        SDL_Quit();
        return nullptr;
    }
    auto backend = std::make_unique<SdlBackend>(std::move(presenter), display, probe);
    if (backend->GetDesktop().width <= 0) {
        std::fprintf(stderr, "zenthor: cannot show pictures on this Wayland display: it has no output\n");
        return nullptr;
    }
    return backend;
}

}  // namespace

// Which windows: X ones where there is an X display (Xwayland's too, as on
// every Wayland desktop), native Wayland ones where there is none or where
// the user asked SDL for Wayland. Any other SDL_VIDEODRIVER is overridden:
// the presenters need X or Wayland windows.
std::unique_ptr<host::Backend> CreateBackend() {
    const bool wayland = Set("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (wayland && (!Set("DISPLAY") || (driver && std::strcmp(driver, "wayland") == 0))) return CreateWaylandBackend();

    // Before the first connection: a server that dies while we start must
    // not reach Xlib's own handler (its lines, then the exit handlers); nor
    // must a refused request end the process, as Xlib's would.
    EndProcessOnLostConnection();
    ReportRequestErrors();
    const char* error = nullptr;
    std::unique_ptr<X11Desktop> desktop = X11Desktop::Open(&error);
    if (!desktop) {
        std::fprintf(stderr, "zenthor: %s (DISPLAY=%s)\n", error, Shown("DISPLAY").c_str());
        return nullptr;
    }
    // The desktop is X's, so the windows are too; SDL keeps them and their
    // events, we draw into them (shared memory images and copies within the
    // window are far cheaper than a renderer on a software X server).
    // Over SDL_VIDEODRIVER too: no other driver shows our windows on this
    // X display (a hint of normal priority yields to the variable).
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    CommonHints();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // A server that died meanwhile is said as such, once: the round
        // trip ends the process through the handler above.
        XSync(desktop->Connection(), False);
        std::fprintf(stderr, "zenthor: cannot open the display: %s\n", Printable(SDL_GetError()).c_str());
        return nullptr;
    }
    // Again after SDL_Init, which sets handlers of its own (its error handler
    // passes every error on to the one before it, and puts that back at SDL_Quit).
    EndProcessOnLostConnection();
    ReportRequestErrors();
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
    const bool xwayland = wayland && desktop->IsXwayland();
    return std::make_unique<SdlBackend>(std::move(desktop), std::move(presenter), sdlDisplay, xwayland);
}

}  // namespace host::sdl
