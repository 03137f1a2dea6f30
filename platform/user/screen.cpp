// The screen: the desktop in windowed mode, or 640 x 480 at a depth while a
// window holds the display exclusively. Nothing here changes the machine's
// real display mode; the host shows the exclusive window full-screen.
#include <atomic>

#include "surface.h"

namespace user {
namespace {

struct Screen {
    HWND exclusive = nullptr;
    bool modeSet = false;
    bool offDesktop = false;  // the desktop shrank under the mode (known at each desktop change)
    int width = 0, height = 0;
    px::Format format = px::Format::BGRX32;
    std::atomic<uint32_t> lossCount{0};
};

Screen& State() {
    static Screen s;
    return s;
}

void BroadcastDisplayChange() {
    LPARAM size = MAKELPARAM(ScreenWidth(), ScreenHeight());
    WPARAM bits = static_cast<WPARAM>(px::BitsPerPixel(ScreenFormat()));
    for (HWND top : std::vector<HWND>(TopLevelWindows()))
        if (Find(top)) SendMessageA(top, WM_DISPLAYCHANGE, bits, size);
}

// Every top-level store follows the screen's format.
void ReformatStores() {
    for (HWND top : TopLevelWindows())
        if (Window* w = Find(top)) {
            ResizeStore(*w);
            InvalidateWindow(*w, nullptr, true, true);
        }
}

// A desktop that shrank may leave a window standing off it, where nobody can
// reach it: each visible top-level window is moved just far enough to stand
// on it again (its top left corner first where it is the larger). This runs
// after WM_DISPLAYCHANGE, so a window the program placed itself stays where
// the program put it. It does not keep an owned popup inside its owner.
void KeepWindowsOnDesktop() {
    const int width = ScreenWidth(), height = ScreenHeight();
    for (HWND top : std::vector<HWND>(TopLevelWindows())) {
        Window* w = Find(top);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
        RECT r = w->rect;
        int dx = 0, dy = 0;
        if (r.right > width) dx = width - r.right;
        if (r.left + dx < 0) dx = -r.left;
        if (r.bottom > height) dy = height - r.bottom;
        if (r.top + dy < 0) dy = -r.top;
        if (dx || dy) SetWindowRectInternal(*w, Offset(r, dx, dy));
    }
}

}  // namespace

// In a window the program draws in the desktop's own format (an X depth of 24
// is 32 bits per pixel, 16 is RGB565).
px::Format ScreenFormat() {
    return State().modeSet ? State().format : px::FormatForBits(host::Get().GetDesktop().bitsPerPixel);
}

int ScreenWidth() { return State().modeSet ? State().width : host::Get().GetDesktop().width; }

int ScreenHeight() { return State().modeSet ? State().height : host::Get().GetDesktop().height; }

void SetExclusiveWindow(HWND window) {
    Screen& s = State();
    if (s.exclusive == window) return;
    if (s.modeSet && !window) RestoreDisplayMode();
    s.exclusive = window;
}

HWND ExclusiveWindow() { return Find(State().exclusive) ? State().exclusive : nullptr; }

bool SetDisplayMode(int width, int height, int bitsPerPixel) {
    Screen& s = State();
    Window* w = Find(s.exclusive);
    if (!w || width <= 0 || height <= 0) return false;
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    // The screen is shown whole or not at all: a smaller display has no such mode.
    const host::Desktop desktop = host::Get().GetDesktop();
    if (width > desktop.width || height > desktop.height) return false;
    if (!host::Get().AcceptsFullscreenDepth(bitsPerPixel)) return false;
    s.modeSet = true;
    s.offDesktop = false;  // a mode is only set where the desktop holds it
    s.width = width;
    s.height = height;
    s.format = static_cast<px::Format>(bitsPerPixel);
    s.lossCount.fetch_add(1, std::memory_order_relaxed);
    // The exclusive window covers the new screen, as the system arranges it.
    SetWindowRectInternal(*w, RECT{0, 0, width, height});
    UpdateHostWindow(*w);
    ReformatStores();
    BroadcastDisplayChange();
    return true;
}

void RestoreDisplayMode() {
    Screen& s = State();
    if (!s.modeSet) return;
    s.modeSet = false;
    s.offDesktop = false;
    s.lossCount.fetch_add(1, std::memory_order_relaxed);
    if (Window* w = Find(s.exclusive)) UpdateHostWindow(*w);
    ReformatStores();
    BroadcastDisplayChange();
}

bool InDisplayMode() { return State().modeSet; }

// The desktop shrank under the display mode: the mode no longer fits on it.
static bool ModeOffDesktop() {
    const Screen& s = State();
    if (!s.modeSet) return false;
    const host::Desktop desktop = host::Get().GetDesktop();
    return desktop.width < s.width || desktop.height < s.height;
}

void DesktopChanged() {
    // The exclusive window's screen is its own, while the desktop can hold
    // it. One that can no longer takes the mode from the window, as another
    // program's change of the display mode does on Windows: the video
    // surfaces are lost and the window is minimised. They can be restored
    // once the desktop holds the mode again and the window is restored (the
    // program's own path back); restored on a desktop still too small, they
    // stay lost. In a window, the stores take the desktop's new format.
    if (InDisplayMode()) {
        State().offDesktop = ModeOffDesktop();
        if (State().offDesktop) {
            State().lossCount.fetch_add(1, std::memory_order_relaxed);
            if (Window* w = Find(State().exclusive); w && !(w->style & WS_MINIMIZE)) ShowWindow(w->handle, SW_MINIMIZE);
        }
        return;
    }
    ReformatStores();
    BroadcastDisplayChange();
    KeepWindowsOnDesktop();
}

bool DisplayLost() {
    Window* w = Find(State().exclusive);
    return State().modeSet && w && ((w->style & WS_MINIMIZE) || State().offDesktop);
}

uint32_t DisplayLossCount() { return State().lossCount.load(std::memory_order_relaxed); }

void NoteMinimized(Window& w, bool minimized) {
    if (minimized && w.handle == State().exclusive && State().modeSet)
        State().lossCount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace user
