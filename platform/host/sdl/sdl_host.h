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

#include "../host.h"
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
    bool fullscreen = false;
    bool coverPlaced = false;  // full-screen placed by us: no window manager to do it
    bool enabled = true;
    int imageWidth = 0, imageHeight = 0;  // what full-screen shows
    uint32_t settleUntil = 0;             // until then, moves and sizes are the window manager's
    bool repaint = true;                  // what the window shows is lost: draw everything
    bool exposeSent = false;              // the layer was asked for everything
    bool checkFullscreenState = false;    // resized: the window manager's full-screen state may differ
    int pixelsWidth = 0, pixelsHeight = 0;  // of the layer's last pixels
    unsigned long xid = 0;                // the X window we draw into
    int drawnWidth = 0, drawnHeight = 0;  // the window's size when last drawn
};

// The X window behind an SDL window, known to the server (SDL's connection
// flushed) so that our own connection can use it at once; and SDL's
// connection. 0 for a window that is not an X one.
unsigned long XWindowOf(SDL_Window* sdl, Display** sdlDisplay = nullptr);

class SdlBackend final : public Backend {
    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<X11Presenter> presenter_;
    Display* sdlDisplay_;  // SDL's own connection
    uint32_t lastPump_ = 0;
    uint32_t lastNews_ = 0;  // when a pump last found something
    std::map<WindowId, HostWindow> windows_;
    std::map<Uint32, WindowId> bySdlId_;
    WindowId nextId_ = 1;
    std::deque<Event> queue_;  // events translated, not yet polled
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

public:
    // Construction, the desktop and the clock (sdl_backend.cpp).
    SdlBackend(std::unique_ptr<X11Desktop> desktop, std::unique_ptr<X11Presenter> presenter, Display* sdlDisplay)
        : desktop_(std::move(desktop)), presenter_(std::move(presenter)), sdlDisplay_(sdlDisplay) {}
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
                 int moveCount) override;

    // Events (sdl_events.cpp).
    bool PollEvent(Event* event) override;

private:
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
    void Place(HostWindow& w);

    // Drawing into a window (sdl_present.cpp).
    void DrawnSize(HostWindow& w, int* width, int* height);
    void Draw(HostWindow& w, const px::Buffer& src, const px::Rect* rects, int count, const px::Move* moves,
              int moveCount);

    // Taking notices and turning them into events (sdl_events.cpp).
    void Pump();
    bool NothingWaiting();
    void AskForRepaints();
    void Push(Event e) { queue_.push_back(e); }
    void DisplayChanged();
    void CheckFullscreenState(HostWindow& w, WindowId id);
    bool ToClient(HostWindow& w, int x, int y, int* cx, int* cy, bool clamp);
    void Translate(const SDL_Event& e);
    void WindowEvent(HostWindow& w, WindowId id, const SDL_WindowEvent& e);
};

}  // namespace host::sdl
