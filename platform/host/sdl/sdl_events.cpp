// Events: the pump that takes SDL's and the X server's notices, their
// translation into the layer's events (keys, the mouse in client
// coordinates, the window manager's doings), the edge of a drag, and the
// Exposed that asks the layer for everything again. Text input, the wheel,
// the middle button and touch are not translated.
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>

#include "../../px/blit.h"
#include "sdl_host.h"
#include "sdl_keys.h"
#include "x11_wm.h"

namespace host::sdl {
namespace {

// Most passes of the main loop find nothing new; then one poll() is all
// they cost, not SDL's pump with its reads of both connections (some
// 100 us). SDL's pump still runs for its own timers: every 50 ms for a
// while after any news (it holds a focus change back 200 ms), else once
// a second (the screen saver, every 30 s).
constexpr uint32_t kPumpLivelyEveryMs = 50;
constexpr uint32_t kLivelyForMs = 500;
constexpr uint32_t kPumpIdleEveryMs = 1000;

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

}  // namespace

bool SdlBackend::PollEvent(Event* event) {
    Pump();
    if (queue_.empty()) return false;
    *event = queue_.front();
    queue_.pop_front();
    return true;
}

// Takes every notice SDL and the X server have, so that a window that
// lost its pixels is known before the next Present.
void SdlBackend::Pump() {
    for (auto& [id, w] : windows_) {
        if (!w.showPending) continue;
        w.showPending = false;
        SDL_ShowWindow(w.sdl);
        if (w.fullscreen) AskNativeFullscreen(w, true);
        w.repaint = true;
    }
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
        if (desktop_ && desktop_->PollChanged()) {
            DisplayChanged();
            news = true;
        }
        if (news) lastNews_ = now;
    }
    if (desktop_) FocusShownBoxes();
    if (presenter_) {
        presenter_->Poll(now);
        for (auto& [id, w] : windows_) {
            if (presenter_->TakeLost(w.xid)) w.repaint = true;
            if (w.checkFullscreenState && !Settling(w)) CheckFullscreenState(w, id);
            if (w.minimizeCheck && static_cast<int32_t>(now - w.minimizeCheckAt) >= 0) CheckMinimized(w, id);
        }
    }
    if (wlPresenter_ && (!wlPresenter_->Poll() || wl_display_get_error(wlDisplay_) != 0)) LostCompositor();
    AskForRepaints();
}

// As for a lost X server: one line and the end, at once. SDL would go on
// pumping a dead connection, and the exit handlers would talk to it.
void SdlBackend::LostCompositor() {
    static const char kLine[] = "zenthor: the connection to the Wayland compositor was lost\n";
    ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)n;
    _exit(1);
}

bool SdlBackend::NothingWaiting() {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
    if (wlDisplay_) {
        // Nothing read and waiting in SDL's queue, nothing sent unread.
        if (wl_display_prepare_read(wlDisplay_) != 0) return false;
        wl_display_flush(wlDisplay_);
        pollfd fd{wl_display_get_fd(wlDisplay_), POLLIN, 0};
        const bool quiet = poll(&fd, 1, 0) == 0;
        wl_display_cancel_read(wlDisplay_);
        return quiet;
    }
    if (!sdlDisplay_) return false;
    if (XEventsQueued(sdlDisplay_, QueuedAlready) > 0 || desktop_->HasQueued()) return false;
    pollfd fds[2] = {{ConnectionNumber(sdlDisplay_), POLLIN, 0}, {desktop_->ConnectionFd(), POLLIN, 0}};
    return poll(fds, 2, 0) == 0;
}

// A window that needs everything drawn again asks the layer for it once.
void SdlBackend::AskForRepaints() {
    for (auto& [id, w] : windows_) {
        if (!w.repaint || w.exposeSent || !w.visible || w.minimized || w.showPending) continue;
        Event out;
        out.type = Event::Type::Exposed;
        out.window = id;
        Push(out);
        w.exposeSent = true;
    }
}

// The window manager's own full-screen toggle (its key or its menu; SDL does
// not tell of it) is taken as the user's maximise is: undone, and sent as
// Maximize, so that the program decides (it switches its screen mode). It is
// judged once the window has settled after a change of our own, when the
// manager's state no longer lags behind what we asked.
void SdlBackend::CheckFullscreenState(HostWindow& w, WindowId id) {
    w.checkFullscreenState = false;
    // Full-screen by our own hand: no window manager keeps a state of it.
    // SDL leaves full-screen when the window is iconified and takes it again
    // on restore: what that changes (looked at again after the restore) is
    // no toggle of the window manager's.
    if (w.coverPlaced || w.minimized || InFullscreenState(desktop_->Connection(), w.xid) == w.fullscreen) return;
    AskFullscreenState(desktop_->Connection(), w.xid, w.fullscreen);
    Settle(w);
    w.repaint = true;
    if (static_cast<int32_t>(w.sdlFullscreenUntil - NowMs()) > 0) {
        w.checkFullscreenState = true;
        return;
    }
    Event out;
    out.type = Event::Type::Maximize;
    out.window = id;
    Push(out);
}

void SdlBackend::DisplayChanged() {
    // Natively only a change of the screen's output is one of the screen.
    if (wlDisplay_ && !ReadOutputs()) return;
    Event out;
    out.type = Event::Type::DisplayChanged;
    Push(out);
    const px::Rect primary = Primary();
    const bool moved = primary.left != primaryAt_.left || primary.top != primaryAt_.top;
    primaryAt_ = primary;
    for (auto& [id, w] : windows_) {
        w.repaint = true;
        if (w.coverPlaced) {
            Cover(w);
        } else if (w.fullscreen && w.xid && moved) {
            // The window manager keeps a full-screen window on the monitor
            // it was on (and follows that monitor's size itself): a primary
            // that moved gets it taken out and put on it again.
            SDL_SetWindowFullscreen(w.sdl, 0);
            SDL_SetWindowPosition(w.sdl, primary.left, primary.top);
            SDL_SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
            Settle(w);
        }
    }
}

// A point in the window as a point of the layer's picture: in full-screen
// through the scale and the bars (a point on a bar is outside, or with
// clamp the picture's nearest edge).
bool SdlBackend::ToClient(HostWindow& w, int x, int y, int* cx, int* cy, bool clamp) {
    if (!w.fullscreen || w.pixelsWidth <= 0) {
        *cx = x, *cy = y;
        // Natively a window may be larger than the picture (a tile): the
        // rest is no part of it.
        if (!w.surface || w.pixelsWidth <= 0 || (x < w.pixelsWidth && y < w.pixelsHeight)) return true;
        *cx = std::min(x, w.pixelsWidth - 1);
        *cy = std::min(y, w.pixelsHeight - 1);
        return clamp;
    }
    int sw = 0, sh = 0;
    DrawnSize(w, &sw, &sh);
    if (w.surface && w.bufferWidth > 0 && w.viewWidth > 0 && w.viewHeight > 0) {
        // SDL's points are the surface's; the picture lies in the buffer's.
        x = static_cast<int>(static_cast<int64_t>(x) * w.bufferWidth / w.viewWidth);
        y = static_cast<int>(static_cast<int64_t>(y) * w.bufferHeight / w.viewHeight);
        sw = w.bufferWidth;
        sh = w.bufferHeight;
    }
    const int iw = w.imageWidth > 0 ? w.imageWidth : w.pixelsWidth;
    const int ih = w.imageHeight > 0 ? w.imageHeight : w.pixelsHeight;
    bool inside = px::Fit(iw, ih, sw, sh).ToSource(x, y, iw, ih, cx, cy);
    if (!inside && clamp) {
        *cx = std::clamp(*cx, 0, iw - 1);
        *cy = std::clamp(*cy, 0, ih - 1);
    }
    return inside || clamp;
}

void SdlBackend::Translate(const SDL_Event& e) {
    WindowId id = 0;
    Event out;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A key SDL names no window for (its focus not yet told, as just
        // after a window maps) is still the program's: the layer gives it
        // to the window that has the focus when it is read.
        HostWindow* w = FindSdl(e.key.windowID, &id);
        uint32_t vk = VirtualKey(e.key.keysym);
        if (!vk) return;
        out.type = Event::Type::Key;
        out.window = w ? id : 0;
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

void SdlBackend::WindowEvent(HostWindow& w, WindowId id, const SDL_WindowEvent& e) {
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
        AfterRestore(w);
        out.type = Event::Type::Restored;
        Push(out);
        return;
    case SDL_WINDOWEVENT_MOVED: {
        if (w.fullscreen || (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_MAXIMIZED)) return;
        // Judged by where the window is now: notices of the window
        // manager's placement on the way to the layer's are stale.
        if (!w.xid) return;  // a native Wayland window has no position to tell
        int x = 0, y = 0;
        SDL_GetWindowPosition(w.sdl, &x, &y);
        x -= Primary().left;
        y -= Primary().top;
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
        // It may be the window manager's own full-screen toggle.
        if (!w.coverPlaced && w.xid) w.checkFullscreenState = true;
        if (w.fullscreen || (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_MAXIMIZED)) return;
        // A native window's size is the compositor's (a tile is not ours to
        // change): the picture stays at its top-left corner, the rest black.
        if (w.surface) return;
        if (e.data1 == w.client.Width() && e.data2 == w.client.Height()) return;
        if (Settling(w)) {
            Place(w);
            return;
        }
        int x = w.client.left, y = w.client.top;
        if (w.xid) {
            SDL_GetWindowPosition(w.sdl, &x, &y);
            x -= Primary().left;
            y -= Primary().top;
        }
        // The user drags an edge: the layer answers with the rect it keeps.
        out.type = Event::Type::ResizeDrag;
        out.rect = {x, y, x + e.data1, y + e.data2};
        out.edge = DraggedEdge(w.client, out.rect);
        Push(out);
        return;
    }
    case SDL_WINDOWEVENT_CLOSE:
        out.type = Event::Type::Close;
        Push(out);
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.type = Event::Type::FocusGained;
        Push(out);
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.type = Event::Type::FocusLost;
        Push(out);
        return;
    default: return;
    }
}

}  // namespace host::sdl
