#include "sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "../../px/blit.h"
#include "sdl_keys.h"
#include "x11_connection.h"
#include "x11_desktop.h"
#include "x11_presenter.h"
#include "x11_wm.h"

namespace host::sdl {
namespace {

// WMSZ_* of the edge that moved, from the old and the new client rect.
int DraggedEdge(const px::Rect& before, const px::Rect& after) {
    const bool left = after.left != before.left, top = after.top != before.top;
    const bool right = !left && after.right != before.right, bottom = !top && after.bottom != before.bottom;
    if (top && left) return 4;
    if (top && right) return 5;
    if (bottom && left) return 7;
    if (bottom && right) return 8;
    if (left) return 1;
    if (right) return 2;
    if (top) return 3;
    return 6;
}

// The X window behind an SDL window, known to the server (SDL's connection
// flushed) so that our own connection can use it at once; and SDL's connection.
unsigned long XWindowOf(SDL_Window* sdl, Display** sdlDisplay = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    XSync(info.info.x11.display, False);
    if (sdlDisplay) *sdlDisplay = info.info.x11.display;
    return info.info.x11.window;
}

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
    int pixelsWidth = 0, pixelsHeight = 0;  // of the layer's last pixels
    unsigned long xid = 0;                // the X window we draw into
    int drawnWidth = 0, drawnHeight = 0;  // the window's size when last drawn
};

class SdlBackend final : public Backend {
public:
    SdlBackend(std::unique_ptr<X11Desktop> desktop, std::unique_ptr<X11Presenter> presenter, Display* sdlDisplay)
        : desktop_(std::move(desktop)), presenter_(std::move(presenter)), sdlDisplay_(sdlDisplay) {}
    ~SdlBackend() override {
        for (auto& [id, w] : windows_) {
            presenter_->Remove(w.xid);
            SDL_DestroyWindow(w.sdl);
        }
        presenter_.reset();
        SDL_Quit();
    }

    Desktop GetDesktop() override { return desktop_->Get(); }
    bool AcceptsFullscreenDepth(int bitsPerPixel) override {
        return bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
    }
    const px::Buffer* CaptureDesktop() override { return desktop_->Capture(); }
    void ReleaseDesktop() override { desktop_->Release(presenter_->Spare()); }

    WindowId CreateWindow(const WindowDesc& desc) override {
        Uint32 flags = SDL_WINDOW_HIDDEN | (desc.decorated ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS);
        SDL_Window* sdl = SDL_CreateWindow(desc.title ? desc.title : "", desc.client.left, desc.client.top,
                                           std::max(1, desc.client.Width()), std::max(1, desc.client.Height()),
                                           flags);
        if (!sdl) return 0;
        WindowId id = nextId_++;
        HostWindow& w = windows_[id];
        w.sdl = sdl;
        w.client = desc.client;
        w.decorated = desc.decorated;
        w.xid = XWindowOf(sdl);
        // Still unmapped: the presenter hears of every change of its visibility.
        if (w.xid) presenter_->Add(w.xid);
        bySdlId_[SDL_GetWindowID(sdl)] = id;
        if (desc.visible) Show(id, true);
        return id;
    }

    void DestroyWindow(WindowId id) override {
        HostWindow* w = Find(id);
        if (!w) return;
        bySdlId_.erase(SDL_GetWindowID(w->sdl));
        presenter_->Remove(w->xid);
        SDL_DestroyWindow(w->sdl);
        windows_.erase(id);
    }

    void SetTitle(WindowId id, const char* title) override {
        if (HostWindow* w = Find(id)) SDL_SetWindowTitle(w->sdl, title ? title : "");
    }

    void SetClientRect(WindowId id, const px::Rect& client) override {
        HostWindow* w = Find(id);
        if (!w) return;
        w->client = client;
        if (!w->fullscreen) Place(*w);
    }

    void SetDecorated(WindowId id, bool decorated) override {
        HostWindow* w = Find(id);
        if (!w || w->decorated == decorated) return;
        w->decorated = decorated;
        if (w->fullscreen) return;
        SDL_SetWindowBordered(w->sdl, decorated ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(w->sdl, decorated && w->enabled ? SDL_TRUE : SDL_FALSE);
        Place(*w);  // a frame that comes or goes moves the client area
        Settle(*w);
    }

    void Show(WindowId id, bool visible) override {
        HostWindow* w = Find(id);
        if (!w || w->visible == visible) return;
        w->visible = visible;
        if (visible) {
            SDL_ShowWindow(w->sdl);
            if (!w->fullscreen) {
                // The window manager places the frame where the client was
                // asked for; once its frame is known SDL can place the client.
                for (int i = 0; w->decorated && i < 40 && !FrameKnown(*w); ++i) {
                    SDL_PumpEvents();
                    SDL_Delay(5);
                }
                Place(*w);
                Settle(*w);
            } else if (w->coverPlaced) {
                TakeKeyboard(*w);
            }
            w->repaint = true;
        } else {
            SDL_HideWindow(w->sdl);
        }
    }

    void Minimize(WindowId id) override {
        HostWindow* w = Find(id);
        if (!w || w->minimized) return;
        w->minimized = true;
        SDL_MinimizeWindow(w->sdl);
    }

    void Restore(WindowId id) override {
        HostWindow* w = Find(id);
        if (!w || !w->minimized) return;
        w->minimized = false;
        SDL_RestoreWindow(w->sdl);
        w->repaint = true;
    }

    void Raise(WindowId id) override {
        if (HostWindow* w = Find(id)) SDL_RaiseWindow(w->sdl);
    }

    void SetIcon(WindowId id, const IconImage* images, int count) override {
        HostWindow* w = Find(id);
        if (w && w->xid) SetWindowIcon(desktop_->Connection(), w->xid, images, count);
    }

    void SetEnabled(WindowId id, bool enabled) override {
        HostWindow* w = Find(id);
        if (!w || w->enabled == enabled) return;
        w->enabled = enabled;
        // A window of fixed size: the window manager offers no edge drag and no maximise.
        if (w->decorated && !w->fullscreen) {
            SDL_SetWindowResizable(w->sdl, enabled ? SDL_TRUE : SDL_FALSE);
            Settle(*w);
        }
    }

    void SetFullscreen(WindowId id, bool on, int width, int height) override {
        HostWindow* w = Find(id);
        if (!w) return;
        w->imageWidth = width;
        w->imageHeight = height;
        if (w->fullscreen == on) return;
        w->fullscreen = on;
        // Never the display's own mode: a borderless window over the whole
        // desktop. The window manager makes it so; on a bare X server
        // nobody would, so the window is put there by hand.
        if (on && !HasWindowManager(desktop_->Connection())) {
            w->coverPlaced = true;
            Cover(*w);
        } else if (!w->coverPlaced) {
            SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        if (!on) {
            w->coverPlaced = false;
            SDL_SetWindowBordered(w->sdl, w->decorated ? SDL_TRUE : SDL_FALSE);
            SDL_SetWindowResizable(w->sdl, w->decorated && w->enabled ? SDL_TRUE : SDL_FALSE);
            Place(*w);
            Settle(*w);
        }
        w->repaint = true;
    }

    // Straight from the layer's pixels into the window: no copy of our own.
    // What a repaint needs the layer sends again (Exposed).
    void Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount, const px::Move* moves,
                 int moveCount) override {
        HostWindow* w = Find(id);
        if (!w || pixels.width <= 0 || pixels.height <= 0) return;
        if (w->pixelsWidth != pixels.width || w->pixelsHeight != pixels.height) {
            w->pixelsWidth = pixels.width;
            w->pixelsHeight = pixels.height;
            w->repaint = true;
        }
        Draw(*w, pixels, dirty, dirty ? dirtyCount : 0, moves, moveCount);
    }

    bool PollEvent(Event* event) override {
        Pump();
        if (queue_.empty()) return false;
        *event = queue_.front();
        queue_.pop_front();
        return true;
    }

    uint32_t NowMs() override {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                .count());
    }

private:
    static px::Rect Clip(px::Rect r, const px::Rect& to) {
        r.left = std::max(r.left, to.left);
        r.top = std::max(r.top, to.top);
        r.right = std::max(r.left, std::min(r.right, to.right));
        r.bottom = std::max(r.top, std::min(r.bottom, to.bottom));
        return r;
    }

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

    // After a change of our own (shown, frame, un-maximised) the window
    // manager rearranges the window for a moment; what it does then is
    // undone, not reported.
    void Settle(HostWindow& w) { w.settleUntil = NowMs() + 500; }
    bool Settling(const HostWindow& w) { return static_cast<int32_t>(w.settleUntil - NowMs()) > 0; }

    static bool FrameKnown(HostWindow& w) {
        int top = 0, left = 0, bottom = 0, right = 0;
        return SDL_GetWindowBordersSize(w.sdl, &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0);
    }

    // Full-screen without a window manager: borderless over the whole
    // desktop, and the keyboard taken, since nobody else hands it over.
    void Cover(HostWindow& w) {
        const Desktop d = desktop_->Get();
        SDL_SetWindowBordered(w.sdl, SDL_FALSE);
        SDL_SetWindowResizable(w.sdl, SDL_FALSE);
        SDL_SetWindowPosition(w.sdl, 0, 0);
        SDL_SetWindowSize(w.sdl, d.width, d.height);
        w.repaint = true;
        if (w.visible) TakeKeyboard(w);
    }
    void TakeKeyboard(HostWindow& w) {
        SDL_RaiseWindow(w.sdl);
        SDL_SetWindowInputFocus(w.sdl);
    }

    // Puts the client area where the layer wants it (SDL positions a window
    // by its client area, taking the frame into account once it knows it).
    void Place(HostWindow& w) {
        int cw = std::max(1, w.client.Width()), ch = std::max(1, w.client.Height());
        int curW = 0, curH = 0;
        SDL_GetWindowSize(w.sdl, &curW, &curH);
        if (curW != cw || curH != ch) {
            SDL_SetWindowSize(w.sdl, cw, ch);
            w.repaint = true;
        }
        SDL_SetWindowPosition(w.sdl, w.client.left, w.client.top);
    }

    // Shows the given rects of the layer's pixels (converted, and in
    // full-screen scaled) after the moves; no rects, or a window of another
    // size or that lost its pixels: everything.
    void Draw(HostWindow& w, const px::Buffer& src, const px::Rect* rects, int count, const px::Move* moves, int moveCount) {
        if (!w.visible || w.minimized || !w.xid) return;
        int sw = 0, sh = 0;
        SDL_GetWindowSize(w.sdl, &sw, &sh);
        if (sw <= 0 || sh <= 0) return;
        const bool all = w.repaint || sw != w.drawnWidth || sh != w.drawnHeight || !rects;
        px::Placement at;
        if (w.fullscreen) at = px::Fit(w.imageWidth > 0 ? w.imageWidth : src.width,
                                   w.imageHeight > 0 ? w.imageHeight : src.height, sw, sh);
        presenter_->Present(w.xid, sw, sh, at, src, all ? nullptr : rects, count, moves, moveCount);
        w.drawnWidth = sw;
        w.drawnHeight = sh;
        w.repaint = false;
        w.exposeSent = false;
    }

    // A window that needs everything drawn again asks the layer for it once.
    void AskForRepaints() {
        for (auto& [id, w] : windows_) {
            if (!w.repaint || w.exposeSent || !w.visible || w.minimized) continue;
            Event out;
            out.type = Event::Type::Exposed;
            out.window = id;
            Push(out);
            w.exposeSent = true;
        }
    }

    void Push(Event e) {
        queue_.push_back(e);
    }

    // Takes every notice SDL and the X server have, so that a window that
    // lost its pixels is known before the next Present.
    void Pump() {
        const uint32_t now = NowMs();
        const bool waiting = !NothingWaiting();
        const uint32_t every = now - lastNews_ < kLivelyForMs ? kPumpLivelyEveryMs : kPumpIdleEveryMs;
        if (waiting || now - lastPump_ >= every) {
            lastPump_ = now;
            bool news = waiting;
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                Translate(e);
                news = true;
            }
            if (desktop_->PollChanged()) {
                DisplayChanged();
                news = true;
            }
            if (news) lastNews_ = now;
        }
        presenter_->Poll(now);
        for (auto& [id, w] : windows_)
            if (presenter_->TakeLost(w.xid)) w.repaint = true;
        AskForRepaints();
    }

    // Most passes of the main loop find nothing new; then one poll() is all
    // they cost, not SDL's pump with its reads of both connections (some
    // 100 us). SDL's pump still runs for its own timers: every 50 ms for a
    // while after any news (it holds a focus change back 200 ms), else once
    // a second (the screen saver, every 30 s).
    static constexpr uint32_t kPumpLivelyEveryMs = 50;
    static constexpr uint32_t kLivelyForMs = 500;
    static constexpr uint32_t kPumpIdleEveryMs = 1000;
    bool NothingWaiting() {
        if (!sdlDisplay_ || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
        if (XEventsQueued(sdlDisplay_, QueuedAlready) > 0 || desktop_->HasQueued()) return false;
        pollfd fds[2] = {{ConnectionNumber(sdlDisplay_), POLLIN, 0}, {desktop_->ConnectionFd(), POLLIN, 0}};
        return poll(fds, 2, 0) == 0;
    }

    void DisplayChanged() {
        Event out;
        out.type = Event::Type::DisplayChanged;
        Push(out);
        for (auto& [id, w] : windows_) {
            w.repaint = true;
            if (w.coverPlaced) Cover(w);
        }
    }

    bool ToClient(HostWindow& w, int x, int y, int* cx, int* cy, bool clamp) {
        if (!w.fullscreen || w.pixelsWidth <= 0) {
            *cx = x, *cy = y;
            return true;
        }
        int sw = 0, sh = 0;
        SDL_GetWindowSize(w.sdl, &sw, &sh);
        const int iw = w.imageWidth > 0 ? w.imageWidth : w.pixelsWidth;
        const int ih = w.imageHeight > 0 ? w.imageHeight : w.pixelsHeight;
        bool inside = px::Fit(iw, ih, sw, sh).ToSource(x, y, iw, ih, cx, cy);
        if (!inside && clamp) {
            *cx = std::clamp(*cx, 0, iw - 1);
            *cy = std::clamp(*cy, 0, ih - 1);
        }
        return inside || clamp;
    }

    void Translate(const SDL_Event& e) {
        WindowId id = 0;
        Event out;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HostWindow* w = FindSdl(e.key.windowID, &id);
            uint32_t vk = VirtualKey(e.key.keysym);
            if (!w || !vk) return;
            out.type = Event::Type::Key;
            out.window = id;
            out.vk = vk;
            out.down = e.type == SDL_KEYDOWN;
            out.modifiers = Modifiers(e.key.keysym.mod);
            Push(out);
            return;
        }
        case SDL_MOUSEMOTION: {
            HostWindow* w = FindSdl(e.motion.windowID, &id);
            if (!w || !ToClient(*w, e.motion.x, e.motion.y, &out.x, &out.y, true)) return;
            out.type = Event::Type::MouseMove;
            out.window = id;
            out.modifiers = Modifiers(SDL_GetModState());
            Push(out);
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HostWindow* w = FindSdl(e.button.windowID, &id);
            if (!w || (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT)) return;
            if (!ToClient(*w, e.button.x, e.button.y, &out.x, &out.y, false)) return;  // on a bar
            out.type = Event::Type::MouseButton;
            out.window = id;
            out.button = e.button.button == SDL_BUTTON_LEFT ? Button::Left : Button::Right;
            out.down = e.type == SDL_MOUSEBUTTONDOWN;
            out.modifiers = Modifiers(SDL_GetModState());
            Push(out);
            return;
        }
        case SDL_WINDOWEVENT: {
            HostWindow* w = FindSdl(e.window.windowID, &id);
            if (w) WindowEvent(*w, id, e.window);
            return;
        }
        case SDL_DISPLAYEVENT: DisplayChanged(); return;
        default: return;
        }
    }

    void WindowEvent(HostWindow& w, WindowId id, const SDL_WindowEvent& e) {
        Event out;
        out.window = id;
        switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            // We keep no copy of what the window showed: the layer sends it again.
            w.repaint = true;
            return;
        // Judged by state, not by counting requests: a notice that matches
        // what the layer already did is no news.
        case SDL_WINDOWEVENT_MINIMIZED:
            if (w.minimized) return;
            w.minimized = true;
            out.type = Event::Type::Minimized;
            Push(out);
            return;
        case SDL_WINDOWEVENT_MAXIMIZED:
            // The program decides what a maximise means; until then the window stays as it was.
            SDL_RestoreWindow(w.sdl);
            Settle(w);
            w.repaint = true;
            out.type = Event::Type::Maximize;
            Push(out);
            return;
        case SDL_WINDOWEVENT_RESTORED:
            w.repaint = true;
            if (!w.minimized) return;  // un-maximised, or the layer's own Restore
            w.minimized = false;
            out.type = Event::Type::Restored;
            Push(out);
            return;
        case SDL_WINDOWEVENT_MOVED: {
            if (w.fullscreen || (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_MAXIMIZED)) return;
            // Judged by where the window is now: notices of the window
            // manager's placement on the way to the layer's are stale.
            int x = 0, y = 0;
            SDL_GetWindowPosition(w.sdl, &x, &y);
            if (x == w.client.left && y == w.client.top) return;
            if (Settling(w)) {
                Place(w);
                return;
            }
            w.client = {x, y, x + w.client.Width(), y + w.client.Height()};
            out.type = Event::Type::Moved;
            out.x = x;
            out.y = y;
            Push(out);
            return;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // Only a surface of another size needs drawing whole (a notice
            // of the size already drawn is no news).
            if (e.data1 != w.drawnWidth || e.data2 != w.drawnHeight) w.repaint = true;
            if (w.fullscreen || (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_MAXIMIZED)) return;
            if (e.data1 == w.client.Width() && e.data2 == w.client.Height()) return;
            if (Settling(w)) {
                Place(w);
                return;
            }
            int x = 0, y = 0;
            SDL_GetWindowPosition(w.sdl, &x, &y);
            // The user drags an edge: the layer answers with the rect it keeps.
            out.type = Event::Type::ResizeDrag;
            out.rect = {x, y, x + e.data1, y + e.data2};
            out.edge = DraggedEdge(w.client, out.rect);
            Push(out);
            return;
        }
        case SDL_WINDOWEVENT_CLOSE: out.type = Event::Type::Close; Push(out); return;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = Event::Type::FocusGained; Push(out); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.type = Event::Type::FocusLost; Push(out); return;
        default: return;
        }
    }

    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<X11Presenter> presenter_;
    Display* sdlDisplay_;  // SDL's own connection
    uint32_t lastPump_ = 0;
    uint32_t lastNews_ = 0;  // when a pump last found something
    std::map<WindowId, HostWindow> windows_;
    std::map<Uint32, WindowId> bySdlId_;
    WindowId nextId_ = 1;
    std::deque<Event> queue_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A display whose windows have no direct colour at 16, 24 or 32 bits (X
// depths 8 and 30) could show nothing at all: that is a failure of the
// start, said now. SDL's own connection is learnt on the way.
bool CanShowPixels(X11Presenter& presenter, int depth, Display** sdlDisplay) {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    *sdlDisplay = nullptr;
    const unsigned long xid = probe ? XWindowOf(probe, sdlDisplay) : 0;
    const bool x11 = xid != 0;
    int windowDepth = depth;
    const bool ok = x11 && presenter.CanShow(xid, &windowDepth);
    if (!ok)
        std::fprintf(stderr, "zenthor: cannot show pictures on this display (X depth %d): %s\n", windowDepth,
                     x11 ? "it has no direct colour" : probe ? "not an X window" : SDL_GetError());
    if (probe) SDL_DestroyWindow(probe);
    return ok;
}

}  // namespace

std::unique_ptr<host::Backend> CreateBackend() {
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
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zenthor: cannot open the display: %s\n", SDL_GetError());
        return nullptr;
    }
    EndProcessOnLostConnection();  // after SDL_Init, which may set a handler of its own
    SDL_StopTextInput();
    std::unique_ptr<X11Presenter> presenter = X11Presenter::Open();
    if (!presenter) {
        std::fprintf(stderr, "zenthor: cannot open the X display\n");
        SDL_Quit();
        return nullptr;
    }
    Display* sdlDisplay = nullptr;
    if (!CanShowPixels(*presenter, desktop->Depth(), &sdlDisplay)) {
        presenter.reset();
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlBackend>(std::move(desktop), std::move(presenter), sdlDisplay);
}

}  // namespace host::sdl
