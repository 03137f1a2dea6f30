// The message queue of the thread that owns the windows: posted messages
// (from any thread), input from the host routed to windows, and synthesised
// WM_PAINT; sending and dispatching.
#include <algorithm>
#include <deque>
#include <mutex>

#include "surface.h"

namespace user {
namespace {

struct PostedQueue {
    std::mutex mutex;
    std::deque<MSG> messages;
};
PostedQueue& Posted() {
    static PostedQueue q;
    return q;
}

// Input from the host in arrival order. A key names no window until it is
// taken from the queue: it goes to the window that has the focus then, as
// on Windows, so a key that comes before a dialog has shown reaches the
// dialog once it has.
struct InputMessage {
    MSG msg;
    bool key = false;         // hwnd still to be chosen
    host::WindowId from = 0;  // the host window the key came in, if any
};
std::deque<InputMessage>& Input() {
    static std::deque<InputMessage> q;
    return q;
}

bool keyState[256] = {};

DWORD Now() { return host::Get().NowMs(); }

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    if (filter) {
        Window* w = Find(m.hwnd);
        bool inside = false;
        for (Window* p = w; p; p = IsTopLevel(*p) ? nullptr : Find(p->parent))
            if (p->handle == filter) inside = true;
        if (!inside) return false;
    }
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

Window* HostWindowById(host::WindowId id) {
    for (HWND top : TopLevelWindows())
        if (Window* w = Find(top); w && HostIdOf(*w) == id) return w;
    return nullptr;
}

// The deepest visible child of w under a screen point.
Window* ChildAt(Window* w, POINT p) {
    for (;;) {
        Window* hit = nullptr;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
            Window* c = Find(*it);
            if (!c || !(c->style & WS_VISIBLE)) continue;
            RECT r = WindowRectOnScreen(*c);
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                hit = c;
                break;
            }
        }
        if (!hit) return w;
        w = hit;
    }
}

// Where a point of the host window lands: an owned popup drawn over it, or the window itself.
Window* WindowAt(Window* host, POINT p) {
    Window* target = host;
    for (HWND t : TopLevelWindows()) {
        Window* o = Find(t);
        if (!o || o->owner != host->handle || !(o->style & WS_VISIBLE)) continue;
        RECT r = WindowRectOnScreen(*o);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) target = o;
    }
    return ChildAt(target, p);
}

void QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
    Input().push_back(InputMessage{MSG{hwnd, message, wParam, lParam, Now(), pt}});
}

WPARAM MouseFlags() {
    WPARAM f = 0;
    if (keyState[VK_LBUTTON]) f |= MK_LBUTTON;
    if (keyState[VK_RBUTTON]) f |= MK_RBUTTON;
    if (keyState[VK_SHIFT]) f |= MK_SHIFT;
    if (keyState[VK_CONTROL]) f |= MK_CONTROL;
    return f;
}

// No implicit capture, as on Windows: a button's release goes to the window
// under the cursor, unless a window called SetCapture; off the host window's
// client area it reaches no window of ours.
void RouteMouse(Window* host, const host::Event& e) {
    RECT hc = ClientRectOnScreen(*host);
    POINT screen{hc.left + e.x, hc.top + e.y};
    const bool left = e.button == host::Button::Left;
    if (e.type == host::Event::Type::MouseButton) keyState[left ? VK_LBUTTON : VK_RBUTTON] = e.down;
    Window* target = Find(CaptureSlot());
    if (!target && screen.x >= hc.left && screen.x < hc.right && screen.y >= hc.top && screen.y < hc.bottom)
        target = WindowAt(host, screen);
    if (!target || !EnabledChain(*target)) {
        // A press on a disabled window goes to nobody and brings its modal popup forward.
        if (target && e.type == host::Event::Type::MouseButton && e.down)
            if (Window* top = TopLevelOf(target)) ActivateEnabledPopup(*top);
        return;
    }
    RECT tc = ClientRectOnScreen(*target);
    LPARAM pos = MAKELPARAM(screen.x - tc.left, screen.y - tc.top);
    if (e.type == host::Event::Type::MouseMove) {
        QueueInput(target->handle, WM_MOUSEMOVE, MouseFlags(), pos, screen);
        return;
    }
    UINT message = left ? (e.down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (e.down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    if (e.down)
        if (Window* top = TopLevelOf(target); top && ActiveSlot() != top->handle) ActiveSlot() = top->handle;
    QueueInput(target->handle, message, MouseFlags(), pos, screen);
}

void RouteKey(const host::Event& e) {
    const bool alt = (e.modifiers & host::kAlt) != 0;
    keyState[VK_SHIFT] = (e.modifiers & host::kShift) != 0;
    keyState[VK_CONTROL] = (e.modifiers & host::kCtrl) != 0;
    keyState[VK_MENU] = alt;
    const uint32_t vk = e.vk & 0xFF;
    const bool wasDown = keyState[vk];
    keyState[vk] = e.down;
    const bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    UINT message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1;
    if (alt) lParam |= 1L << 29;
    if (wasDown || !e.down) lParam |= 1L << 30;
    if (!e.down) lParam |= static_cast<LPARAM>(1u << 31);
    Input().push_back(InputMessage{MSG{nullptr, message, vk, lParam, Now(), POINT{0, 0}}, true, e.window});
}

// The window a queued key goes to now: the focus, else the active window,
// else the host window it came in. False when no enabled window takes it.
bool ChooseKeyTarget(InputMessage& in) {
    Window* target = Find(FocusSlot());
    if (!target) target = Find(ActiveSlot());
    if (!target) target = HostWindowById(in.from);
    if (!target || !EnabledChain(*target)) return false;
    in.msg.hwnd = target->handle;
    in.key = false;
    return true;
}

// The host's own commands to a disabled window are refused: a move or an
// edge drag is put back, maximise and close are dropped; minimise and
// restore are what the window manager has already done, so they stand. Each
// activates the enabled popup instead. True when the event is dealt with.
bool RefusedWhileDisabled(Window& w, const host::Event& e) {
    if (w.style & WS_DISABLED) {
        switch (e.type) {
        case host::Event::Type::Moved:
        case host::Event::Type::ResizeDrag: PutHostWindowBack(w); [[fallthrough]];
        case host::Event::Type::Maximize:
        case host::Event::Type::Close: ActivateEnabledPopup(w); return true;
        default: break;
        }
    }
    return false;
}

void HandleWindowEvent(Window* w, const host::Event& e) {
    HWND hwnd = w->handle;
    if (RefusedWhileDisabled(*w, e)) return;
    switch (e.type) {
    case host::Event::Type::Minimized:
        w->hostMinimized = true;
        if (!(w->style & WS_MINIMIZE)) SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case host::Event::Type::Restored:
        w->hostMinimized = false;
        if (w->style & WS_MINIMIZE) {
            w->style &= ~WS_MINIMIZE;
            NoteMinimized(*w, false);
            SendSize(*w);
            if (Window* again = Find(hwnd)) {
                InvalidateWindow(*again, nullptr, true, true);
                RepresentAll(*again);
            }
        }
        break;
    case host::Event::Type::Maximize: SendMessageA(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
    case host::Event::Type::Close: SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case host::Event::Type::ResizeDrag: {
        Insets in = FrameInsets(w->style, w->exStyle, false);
        RECT r{e.rect.left - in.left, e.rect.top - in.top, e.rect.right + in.right, e.rect.bottom + in.bottom};
        SendMessageA(hwnd, WM_SIZING, static_cast<WPARAM>(e.edge), reinterpret_cast<LPARAM>(&r));
        if (!Find(hwnd)) break;
        SetWindowRectInternal(*w, r);
        // The host takes the rectangle the program left, even when it equals the old one.
        TellHostClientRect(*w);
        break;
    }
    case host::Event::Type::Moved: {
        if (ShownFullscreen(*w)) break;
        Insets in = FrameInsets(w->style, w->exStyle, false);
        RECT r = w->rect;
        int width = r.right - r.left, height = r.bottom - r.top;
        r.left = e.x - in.left;
        r.top = e.y - in.top;
        r.right = r.left + width;
        r.bottom = r.top + height;
        if (r.left == w->rect.left && r.top == w->rect.top) break;
        NoteHostMoved(*w, RECT{e.x, e.y, e.x + (width - in.left - in.right), e.y + (height - in.top - in.bottom)});
        SetWindowRectInternal(*w, r);
        break;
    }
    case host::Event::Type::FocusGained:
        ActiveSlot() = hwnd;
        if (w->style & WS_DISABLED) ActivateEnabledPopup(*w);
        else if (!Find(FocusSlot())) SetFocus(hwnd);
        break;
    case host::Event::Type::FocusLost: break;
    case host::Event::Type::DisplayChanged: DesktopChanged(); break;
    case host::Event::Type::Exposed: RepresentAll(*w); break;
    default: break;
    }
    const bool iconicChange = e.type == host::Event::Type::Restored || e.type == host::Event::Type::Minimized;
    if (iconicChange && Find(hwnd) && (w->style & WS_DISABLED)) ActivateEnabledPopup(*w);
}

}  // namespace

bool KeyDown(int vk) { return vk >= 0 && vk < 256 && keyState[vk]; }
void SetKeyState(int vk, bool down) {
    if (vk >= 0 && vk < 256) keyState[vk] = down;
}

bool HasPendingMessages() {
    {
        PostedQueue& q = Posted();
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.messages.empty()) return true;
    }
    return !Input().empty() || NextWindowToPaint() != nullptr;
}

void PumpHostEvents() {
    host::Backend& hb = host::Get();
    host::Event e;
    while (hb.PollEvent(&e)) {
        Window* w = HostWindowById(e.window);
        switch (e.type) {
        case host::Event::Type::Key: RouteKey(e); break;
        case host::Event::Type::MouseMove:
        case host::Event::Type::MouseButton:
            if (w) RouteMouse(w, e);
            break;
        case host::Event::Type::DisplayChanged:
            if (w) {
                HandleWindowEvent(w, e);
            } else if (!TopLevelWindows().empty()) {
                if (Window* any = Find(TopLevelWindows().front())) HandleWindowEvent(any, e);
            }
            break;
        default:
            if (w) HandleWindowEvent(w, e);
            break;
        }
    }
}

void NoteWindowDestroyed(HWND window) {
    auto& in = Input();
    in.erase(std::remove_if(in.begin(), in.end(), [window](const InputMessage& m) { return m.msg.hwnd == window; }),
             in.end());
}

}  // namespace user

using namespace user;

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !Windows().Get(window)) return FALSE;
    PostedQueue& q = Posted();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.messages.push_back(MSG{window, message, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    PostedQueue& q = Posted();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.messages.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, POINT{0, 0}});
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) return FALSE;
    FlushPresents();
    PumpHostEvents();
    {
        PostedQueue& q = Posted();
        std::lock_guard<std::mutex> lock(q.mutex);
        for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
            if (it->message != WM_QUIT && !Matches(*it, window, filterMin, filterMax)) continue;
            if (it->message == WM_QUIT && window) continue;
            *msg = *it;
            msg->time = 0;
            if (remove & PM_REMOVE) q.messages.erase(it);
            return TRUE;
        }
    }
    auto& in = Input();
    for (auto it = in.begin(); it != in.end();) {
        if (it->key && !ChooseKeyTarget(*it)) {
            it = in.erase(it);  // nobody takes it, as nobody would have on Windows
            continue;
        }
        if (!Matches(it->msg, window, filterMin, filterMax)) {
            ++it;
            continue;
        }
        *msg = it->msg;
        if (remove & PM_REMOVE) in.erase(it);
        return TRUE;
    }
    if ((filterMin == 0 && filterMax == 0) || (WM_PAINT >= filterMin && WM_PAINT <= filterMax)) {
        if (Window* w = NextWindowToPaint()) {
            MSG m{w->handle, WM_PAINT, 0, 0, Now(), POINT{0, 0}};
            if (Matches(m, window, 0, 0)) {
                *msg = m;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) Sleep(5);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Windows().Get(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    Window* w = Find(msg->hwnd);
    if (!w) return 0;
    LRESULT r = SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A window that does not paint would be asked again at once.
        if (Window* again = Find(msg->hwnd); again && again->updatePending && !again->ncPending) {
            again->updatePending = false;
            again->update = RECT{0, 0, 0, 0};
        }
    }
    return r;
}
