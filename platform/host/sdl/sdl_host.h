// The SDL host's backend and its record of each window, for this folder's
// files only: the rest of the layer knows CreateBackend (sdl_backend.h) and
// host::Backend, and never sees SDL or Xlib. Each group of operations lives
// in the file named beside it.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "../host.h"
#include "wayland_presenter.h"
#include "x11_desktop.h"
#include "x11_presenter.h"

namespace host::sdl {

// What the backend knows of one host window besides what SDL keeps.
struct HostWindow {
    SDL_Window* sdl = nullptr;
    px::Rect client;  // where the layer wants the client area (screen coordinates)
    bool decorated = true;
    bool visible = false;
    bool minimized = false;
    uint32_t minimizeCheckAt = 0;  // when to look whether the window manager carried out our minimise
    bool minimizeCheck = false;
    bool fullscreen = false;
    bool coverPlaced = false;  // full-screen placed by us: no window manager to do it
    bool enabled = true;
    int imageWidth = 0, imageHeight = 0;    // what full-screen shows
    uint32_t settleUntil = 0;               // until then, moves and sizes are the window manager's
    bool repaint = true;                    // what the window shows is lost: draw everything
    bool exposeSent = false;                // the layer was asked for everything
    bool checkFullscreenState = false;      // resized: the window manager's full-screen state may differ
    uint32_t sdlFullscreenUntil = 0;        // restored: SDL puts back the full-screen it took off when iconified
    int pixelsWidth = 0, pixelsHeight = 0;  // of the layer's last pixels
    unsigned long xid = 0;                  // the X window we draw into
    wl_surface* surface = nullptr;          // or the Wayland surface, in a native Wayland window
    bool showPending = false;               // natively: shown by the layer, mapped at the next pump
    bool everShown = false;
    int drawnWidth = 0, drawnHeight = 0;    // the window's size when last drawn
    int bufferWidth = 0, bufferHeight = 0;  // natively in full-screen: the buffer drawn
    int viewWidth = 0, viewHeight = 0;      // and the part of the surface that shows it
    int askedWidth = 0, askedHeight = 0;    // natively: the size last asked of the compositor
    bool modal = false;                     // a modal box over another window (transient for it on X)
    uint32_t focusUntil = 0;                // shown modal box: given the keyboard once viewable, until then
};

// The X window behind an SDL window, known to the server (SDL's connection
// flushed) so that our own connection can use it at once; and SDL's
// connection. 0 for a window that is not an X one.
unsigned long XWindowOf(SDL_Window* sdl, Display** sdlDisplay = nullptr);

// The two kinds of session: X windows drawn by the X presenter (on an X
// server, or on Xwayland), or native Wayland windows drawn by the wl_shm
// presenter. The desktop is the X server's, or (native) the compositor's
// output that is the screen (screen_output.h). In a Wayland session, either way, the
// desktop's pixels come from the desktop portal: Xwayland's root is black.
class SdlBackend final : public Backend {
    std::unique_ptr<X11Desktop> desktop_;            // null in a native Wayland window's session
    std::unique_ptr<X11Presenter> presenter_;        // X windows
    std::unique_ptr<WaylandPresenter> wlPresenter_;  // or native Wayland ones
    Display* sdlDisplay_ = nullptr;                  // SDL's own X connection
    wl_display* wlDisplay_ = nullptr;                // or its Wayland one
    bool waylandSession_ = false;                    // the desktop's pixels come from the portal
    Desktop nativeDesktop_;                          // the screen's output, in a native session
    px::Rect nativePrimary_;                         // where it lies in the compositor's space
    std::vector<px::Rect> nativeOutputs_;            // every output there
    px::OwnedBuffer portalPicture_;                  // the portal's screenshot, until released
    px::Buffer portalView_;                          // the primary monitor's part of it
    px::Rect primaryAt_;                             // the primary monitor when a display change was last seen
    SDL_Window* probe_ = nullptr;                    // natively, SDL's first window, until a real one stands
    std::vector<SDL_Window*> parked_;                // natively, destroyed windows SDL must keep (DestroyWindow)
    uint32_t lastPump_ = 0;
    uint32_t lastNews_ = 0;  // when a pump last found something
    std::map<WindowId, HostWindow> windows_;
    std::map<Uint32, WindowId> bySdlId_;
    WindowId nextId_ = 1;
    std::deque<Event> queue_;  // events translated, not yet polled
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

public:
    // Construction, the desktop and the clock (sdl_backend.cpp).
    SdlBackend(std::unique_ptr<X11Desktop> desktop, std::unique_ptr<X11Presenter> presenter, Display* sdlDisplay,
               bool waylandSession)
        : desktop_(std::move(desktop)),
          presenter_(std::move(presenter)),
          sdlDisplay_(sdlDisplay),
          waylandSession_(waylandSession),
          primaryAt_(desktop_->Primary()) {}
    SdlBackend(std::unique_ptr<WaylandPresenter> presenter, wl_display* display, SDL_Window* probe)
        : wlPresenter_(std::move(presenter)), wlDisplay_(display), waylandSession_(true), probe_(probe) {
        ReadOutputs();
    }
    ~SdlBackend() override;
    Desktop GetDesktop() override;
    bool AcceptsFullscreenDepth(int bitsPerPixel) override;
    const px::Buffer* CaptureDesktop() override;
    void ReleaseDesktop() override;
    uint32_t NowMs() override;

    // The windows' own operations (sdl_window.cpp).
    WindowId CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(WindowId id) override;
    void SetTitle(WindowId id, const char* title) override;
    void SetClientRect(WindowId id, const px::Rect& client) override;
    void SetDecorated(WindowId id, bool decorated) override;
    void Show(WindowId id, bool visible) override;
    void Minimize(WindowId id) override;
    void Restore(WindowId id) override;
    void Raise(WindowId id) override;
    void SetIcon(WindowId id, const IconImage* images, int count) override;
    void SetEnabled(WindowId id, bool enabled) override;
    void SetFullscreen(WindowId id, bool on, int width, int height) override;

    // Presentation (sdl_present.cpp).
    void Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount, const px::Move* moves,
                 int moveCount, px::MoveParts parts = {}) override;
    bool ComparisonPays(WindowId id) override;

    // Events (sdl_events.cpp).
    bool PollEvent(Event* event) override;

private:
    // The desktop's pixels through the portal, cut to the screen
    // (sdl_backend.cpp); the screen's output as SDL has it, true when it changed.
    const px::Buffer* CapturePortal();
    bool ReadOutputs();
    // Where desktop coordinates start, in the X root's (0, 0 natively).
    px::Rect Primary() const { return desktop_ ? desktop_->Primary() : nativePrimary_; }
    const std::vector<px::Rect>& Outputs() const { return desktop_ ? desktop_->Monitors() : nativeOutputs_; }

    // Lookup of a window by our id and by SDL's.
    HostWindow* Find(WindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    HostWindow* FindSdl(Uint32 sdlId, WindowId* id) {
        auto it = bySdlId_.find(sdlId);
        if (it == bySdlId_.end()) return nullptr;
        *id = it->second;
        return Find(it->second);
    }

    // Placing a window and keeping it placed (sdl_window.cpp).
    void Settle(HostWindow& w);
    bool Settling(const HostWindow& w);
    static bool FrameKnown(HostWindow& w);
    void Cover(HostWindow& w);
    void TakeKeyboard(HostWindow& w);
    void FocusShownBoxes();
    void Place(HostWindow& w);
    void CheckMinimized(HostWindow& w, WindowId id);
    void AfterRestore(HostWindow& w);
    void AskNativeFullscreen(HostWindow& w, bool on);

    // Drawing into a window (sdl_present.cpp).
    void DrawnSize(HostWindow& w, int* width, int* height);
    void NativeFullscreen(HostWindow& w, int sw, int sh, int iw, int ih, int* bw, int* bh, int* vw, int* vh,
                          px::Placement* at);
    void Draw(HostWindow& w, const px::Buffer& src, const px::Rect* rects, int count, const px::Move* moves,
              int moveCount, px::MoveParts parts = {});

    // Taking notices and turning them into events (sdl_events.cpp).
    void Pump();
    bool NothingWaiting();
    void AskForRepaints();
    void Push(Event e) { queue_.push_back(e); }
    void DisplayChanged();
    void CheckFullscreenState(HostWindow& w, WindowId id);
    [[noreturn]] static void LostCompositor();
    bool ToClient(HostWindow& w, int x, int y, int* cx, int* cy, bool clamp);
    void Translate(const SDL_Event& e);
    void WindowEvent(HostWindow& w, WindowId id, const SDL_WindowEvent& e);
};

}  // namespace host::sdl
