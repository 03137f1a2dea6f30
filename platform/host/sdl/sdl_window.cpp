// The windows' own operations: create, show, hide, minimise, place, frame,
// enable, icon and full-screen. What the layer does here is never reported
// back as an event; what the window manager does for a moment afterwards is
// undone (Settle). The layer's screen coordinates start at the primary
// monitor's top-left corner; full-screen covers that monitor alone. A native
// Wayland window has no position the compositor would tell or take: it is
// only sized, and full-screen is the compositor's on the output it chose.
// Not covered: a window manager that ignores requests other than a minimise.
#include <algorithm>

#include <wayland-client.h>

#include "sdl_host.h"
#include "x11_wm.h"
#include "xdg-shell-client-protocol.h"

namespace host::sdl {
namespace {

// How long a window manager has to iconify a window we asked it to (openbox
// takes a few milliseconds).
constexpr uint32_t kMinimizeWaitMs = 500;
// How long a restored window's full-screen state may lag without being
// taken for the window manager's own toggle.
constexpr uint32_t kRestoreFullscreenMs = 2000;

}  // namespace

WindowId SdlBackend::CreateWindow(const WindowDesc& desc) {
    Uint32 flags = SDL_WINDOW_HIDDEN | (desc.decorated ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS);
    const px::Rect primary = Primary();
    SDL_Window* sdl = SDL_CreateWindow(desc.title ? desc.title : "", primary.left + desc.client.left,
                                       primary.top + desc.client.top, std::max(1, desc.client.Width()),
                                       std::max(1, desc.client.Height()), flags);
    if (!sdl) return 0;
    WindowId id = nextId_++;
    HostWindow& w = windows_[id];
    w.sdl = sdl;
    w.client = desc.client;
    w.decorated = desc.decorated;
    w.askedWidth = std::max(1, desc.client.Width());
    w.askedHeight = std::max(1, desc.client.Height());
    if (HostWindow* over = Find(desc.above); over && over->xid && XWindowOf(sdl)) {
        // Transient for the window it is a box over: the window manager
        // keeps it above that one (in a full-screen window's layer too).
        SDL_SetWindowModalFor(sdl, over->sdl);
        w.modal = true;
    }
    if (wlPresenter_) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_WAYLAND) w.surface = info.info.wl.surface;
        if (w.surface) wlPresenter_->Add(w.surface);
    } else {
        w.xid = XWindowOf(sdl);
        // Still unmapped: the presenter hears of every change of its visibility.
        if (w.xid) presenter_->Add(w.xid);
    }
    bySdlId_[SDL_GetWindowID(sdl)] = id;
    if (probe_) {
        SDL_DestroyWindow(probe_);
        probe_ = nullptr;
    }
    if (desc.visible) Show(id, true);
    return id;
}

void SdlBackend::DestroyWindow(WindowId id) {
    HostWindow* w = Find(id);
    if (!w) return;
    bySdlId_.erase(SDL_GetWindowID(w->sdl));
    if (presenter_) presenter_->Remove(w->xid);
    if (wlPresenter_) wlPresenter_->Remove(w->surface);
    if (w->surface && w->everShown) {
        // SDL 2.26 leaves the libdecor frame of a destroyed Wayland window
        // behind (where the compositor draws no frames: weston, GNOME), and
        // the frame's next configure calls into the freed window. Hidden,
        // the window lives on until SDL ends.
        SDL_HideWindow(w->sdl);
        parked_.push_back(w->sdl);
    } else {
        SDL_DestroyWindow(w->sdl);
    }
    windows_.erase(id);
}

void SdlBackend::SetTitle(WindowId id, const char* title) {
    if (HostWindow* w = Find(id)) SDL_SetWindowTitle(w->sdl, title ? title : "");
}

void SdlBackend::SetClientRect(WindowId id, const px::Rect& client) {
    HostWindow* w = Find(id);
    if (!w) return;
    w->client = client;
    if (!w->fullscreen) Place(*w);
}

void SdlBackend::SetDecorated(WindowId id, bool decorated) {
    HostWindow* w = Find(id);
    if (!w || w->decorated == decorated) return;
    w->decorated = decorated;
    if (w->fullscreen) return;
    SDL_SetWindowBordered(w->sdl, decorated ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w->sdl, decorated && w->enabled ? SDL_TRUE : SDL_FALSE);
    Place(*w);  // a frame that comes or goes moves the client area
    Settle(*w);
}

void SdlBackend::Show(WindowId id, bool visible) {
    HostWindow* w = Find(id);
    if (!w || w->visible == visible) return;
    w->visible = visible;
    if (visible) w->everShown = true;
    if (visible && w->surface) {
        // Mapped at the next pump, once the layer is done with the window
        // for now: sway 1.7 answers a full-screen request that overtakes
        // its first configure only after a 200 ms timeout.
        w->showPending = true;
        w->repaint = true;
        return;
    }
    if (visible) {
        SDL_ShowWindow(w->sdl);
        if (!w->fullscreen) {
            // The window manager places the frame where the client was
            // asked for; once its frame is known SDL can place the client.
            for (int i = 0; w->decorated && w->xid && i < 40 && !FrameKnown(*w); ++i) {
                SDL_PumpEvents();
                SDL_Delay(5);
            }
            Place(*w);
            Settle(*w);
        } else if (w->coverPlaced) {
            TakeKeyboard(*w);
        }
        // The window manager may keep the keyboard where it was (a newer
        // key in the other window, or a busy manager that maps the frame
        // late): a modal box takes it itself once it is on the screen.
        if (w->modal) w->focusUntil = NowMs() + 2000;
        w->repaint = true;
    } else if (w->showPending) {
        w->showPending = false;
    } else {
        SDL_HideWindow(w->sdl);
        if (w->surface) wlPresenter_->Hidden(w->surface);
    }
}

void SdlBackend::Minimize(WindowId id) {
    HostWindow* w = Find(id);
    if (!w || w->minimized) return;
    // Only a window manager iconifies a window, and some ignore the request
    // (sway). A minimise nobody carries out would leave the window on the
    // screen while the layer dropped every frame for a restore that never
    // comes: the layer is told that the window was not minimised. Without a
    // manager that is known at once; a Wayland compositor never says what
    // it did (a hidden surface gets no frame callbacks, so drawing on costs
    // nothing); a manager is given a moment to do it.
    const bool native = w->surface != nullptr;
    if (native) SDL_MinimizeWindow(w->sdl);
    if (native || !HasWindowManager(desktop_->Connection())) {
        Event out;
        out.type = Event::Type::Restored;
        out.window = id;
        Push(out);
        return;
    }
    w->minimized = true;
    SDL_MinimizeWindow(w->sdl);
    w->minimizeCheck = true;
    w->minimizeCheckAt = NowMs() + kMinimizeWaitMs;
}

// The window manager's answer to our minimise: an iconic window, or else
// the layer hears that it was restored and goes on drawing.
void SdlBackend::CheckMinimized(HostWindow& w, WindowId id) {
    w.minimizeCheck = false;
    if (!w.minimized || IsIconic(desktop_->Connection(), w.xid)) return;
    w.minimized = false;
    w.repaint = true;
    Event out;
    out.type = Event::Type::Restored;
    out.window = id;
    Push(out);
}

void SdlBackend::Restore(WindowId id) {
    HostWindow* w = Find(id);
    if (!w || !w->minimized) return;
    w->minimized = false;
    SDL_RestoreWindow(w->sdl);
    AfterRestore(*w);
    w->repaint = true;
}

// An X window that was iconified full-screen: SDL took the state off and
// asks for it again now; the window manager's state is looked at once it
// has had the time to follow.
void SdlBackend::AfterRestore(HostWindow& w) {
    if (!w.xid || !w.fullscreen || w.coverPlaced) return;
    w.sdlFullscreenUntil = NowMs() + kRestoreFullscreenMs;
    w.checkFullscreenState = true;
    Settle(w);
}

void SdlBackend::Raise(WindowId id) {
    if (HostWindow* w = Find(id)) SDL_RaiseWindow(w->sdl);
}

void SdlBackend::SetIcon(WindowId id, const IconImage* images, int count) {
    HostWindow* w = Find(id);
    if (w && w->xid) SetWindowIcon(desktop_->Connection(), w->xid, images, count);
}

void SdlBackend::SetEnabled(WindowId id, bool enabled) {
    HostWindow* w = Find(id);
    if (!w || w->enabled == enabled) return;
    w->enabled = enabled;
    // A window of fixed size: the window manager offers no edge drag and no maximise.
    if (w->decorated && !w->fullscreen) {
        SDL_SetWindowResizable(w->sdl, enabled ? SDL_TRUE : SDL_FALSE);
        Settle(*w);
    }
}

void SdlBackend::SetFullscreen(WindowId id, bool on, int width, int height) {
    HostWindow* w = Find(id);
    if (!w) return;
    w->imageWidth = width;
    w->imageHeight = height;
    if (w->fullscreen == on) return;
    w->fullscreen = on;
    // Never the display's own mode: a borderless window over the primary
    // monitor. The window manager makes it so, on the monitor the window
    // stands on, which is made the primary first; on a bare X server
    // nobody would, so the window is put there by hand.
    if (on && desktop_ && !HasWindowManager(desktop_->Connection())) {
        w->coverPlaced = true;
        Cover(*w);
    } else if (w->surface) {
        if (!w->showPending && w->visible) AskNativeFullscreen(*w, on);
    } else if (!w->coverPlaced) {
        if (on && desktop_) {
            const px::Rect primary = Primary();
            SDL_SetWindowPosition(w->sdl, primary.left, primary.top);
        }
        SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    Settle(*w);  // the window manager's state follows in a moment
    if (!on) {
        w->coverPlaced = false;
        SDL_SetWindowBordered(w->sdl, w->decorated ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(w->sdl, w->decorated && w->enabled ? SDL_TRUE : SDL_FALSE);
        Place(*w);
        Settle(*w);
    }
    w->repaint = true;
}

// Natively the compositor puts a full-screen window on the output of its
// choice (sway: the focused one, where the window is and the keyboard
// stays), asked without naming one: SDL would name the output under the
// window's position, the first, and sway moves the window there without the
// keyboard. SDL follows the state the compositor then configures.
void SdlBackend::AskNativeFullscreen(HostWindow& w, bool on) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w.sdl, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.xdg_toplevel) {
        SDL_SetWindowFullscreen(w.sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    if (on) {
        // mutter takes a window whose minimum and maximum sizes are one
        // size out of full-screen again at once; SDL drops them for a
        // resizable window (leaving full-screen makes it fixed again). The
        // sizes wait for a commit and the request does not: committed first.
        SDL_SetWindowResizable(w.sdl, SDL_TRUE);
        if (w.surface) wl_surface_commit(w.surface);
        xdg_toplevel_set_fullscreen(info.info.wl.xdg_toplevel, nullptr);
    } else {
        xdg_toplevel_unset_fullscreen(info.info.wl.xdg_toplevel);
    }
    wl_display_flush(wlDisplay_);
}

// After a change of our own (shown, frame, un-maximised) the window
// manager rearranges the window for a moment; what it does then is
// undone, not reported.
void SdlBackend::Settle(HostWindow& w) { w.settleUntil = NowMs() + 500; }
bool SdlBackend::Settling(const HostWindow& w) { return static_cast<int32_t>(w.settleUntil - NowMs()) > 0; }

bool SdlBackend::FrameKnown(HostWindow& w) {
    int top = 0, left = 0, bottom = 0, right = 0;
    return SDL_GetWindowBordersSize(w.sdl, &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0);
}

// Full-screen without a window manager: borderless over the primary
// monitor, and the keyboard taken, since nobody else hands it over.
void SdlBackend::Cover(HostWindow& w) {
    const px::Rect primary = Primary();
    SDL_SetWindowBordered(w.sdl, SDL_FALSE);
    SDL_SetWindowResizable(w.sdl, SDL_FALSE);
    SDL_SetWindowPosition(w.sdl, primary.left, primary.top);
    SDL_SetWindowSize(w.sdl, primary.Width(), primary.Height());
    w.repaint = true;
    if (w.visible) TakeKeyboard(w);
}

void SdlBackend::TakeKeyboard(HostWindow& w) {
    SDL_RaiseWindow(w.sdl);
    SDL_SetWindowInputFocus(w.sdl);
}

void SdlBackend::FocusShownBoxes() {
    for (auto& [id, w] : windows_) {
        if (!w.focusUntil) continue;
        if (!w.visible || static_cast<int32_t>(w.focusUntil - NowMs()) <= 0 ||
            FocusWhenViewable(desktop_->Connection(), w.xid))
            w.focusUntil = 0;
    }
}

// Puts the client area where the layer wants it (SDL positions a window
// by its client area, taking the frame into account once it knows it).
// A native window is sized only when the layer wants another size: the
// compositor's own size (a tile) is kept.
void SdlBackend::Place(HostWindow& w) {
    int cw = std::max(1, w.client.Width()), ch = std::max(1, w.client.Height());
    int curW = 0, curH = 0;
    SDL_GetWindowSize(w.sdl, &curW, &curH);
    if (w.surface) {
        curW = w.askedWidth;
        curH = w.askedHeight;
        w.askedWidth = cw;
        w.askedHeight = ch;
    }
    if (curW != cw || curH != ch) {
        SDL_SetWindowSize(w.sdl, cw, ch);
        w.repaint = true;
    }
    if (w.xid) SDL_SetWindowPosition(w.sdl, Primary().left + w.client.left, Primary().top + w.client.top);
}

}  // namespace host::sdl
