// Window classes, creation and destruction, styles, position, visibility,
// focus and the frame metrics.
#include "window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "surface.h"

namespace user {

// The table takes ownership of each window in CreateWindowInternal and gives it up on the last
// step of DestroyWindow. The rest of the code names windows by handle and looks them up here, so a
// handle kept too long finds nothing instead of reaching freed memory. Being a local static, the
// table is built on first use.
kernel::HandleTable<Window>& Windows() {
    static kernel::HandleTable<Window> table(kernel::kTagWindow);
    return table;
}

// Null, a handle of another kind and a window past its WM_NCDESTROY all give null. Handlers of
// WM_DESTROY and WM_NCDESTROY still find their window, since destroying is set after both. Any
// message sent may end in DestroyWindow, so code that goes on afterwards should look the handle up
// again.
Window* Find(HWND window) {
    if (!window || !Windows().Owns(window)) return nullptr;
    Window* w = Windows().Get(window);
    return w && !w->destroying ? w : nullptr;
}

bool IsWindowHandle(HWND window) { return Find(window) != nullptr; }

// Defined here because surface.h makes Surface a complete type, which destroying the surface a
// window owns requires.
Window::~Window() = default;

namespace {

// Classes are held through pointers so that their addresses stay put when the vector grows: each
// window keeps a plain pointer to its class.
std::vector<std::unique_ptr<WindowClass>>& Classes() {
    static std::vector<std::unique_ptr<WindowClass>> classes;
    return classes;
}

// These three hold bare handles. DestroyWindow clears whichever name the window going away, and
// readers still pass them through Find.
HWND focusWindow = nullptr;
HWND activeWindow = nullptr;
HWND captureWindow = nullptr;
std::vector<HWND> topLevelOrder;  // creation order of top-level windows

void EnsureSystemClasses() {
    static bool registered = false;
    if (!registered) {
        // Set before the call, so a FindClass reached from inside the registration does not start
        // it again.
        registered = true;
        RegisterSystemClasses();
    }
}

}  // namespace

std::vector<HWND>& TopLevelWindows() { return topLevelOrder; }
HWND& FocusSlot() { return focusWindow; }
HWND& ActiveSlot() { return activeWindow; }
HWND& CaptureSlot() { return captureWindow; }

// Stores a copy of wc. Names compare without case, so "Button" is refused with null once "BUTTON"
// is there.
WindowClass* RegisterClassInternal(const WindowClass& wc) {
    for (auto& c : Classes())
        if (strcasecmp(c->name.c_str(), wc.name.c_str()) == 0) return nullptr;
    Classes().push_back(std::make_unique<WindowClass>(wc));
    return Classes().back().get();
}

// An integer atom in place of a name finds nothing. Even a name that matches no class has the
// effect of registering the system classes, which RegisterClassA relies on.
const WindowClass* FindClass(const char* name) {
    EnsureSystemClasses();
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    for (auto& c : Classes())
        if (strcasecmp(c->name.c_str(), name) == 0) return c.get();
    return nullptr;
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask must match: a
// window with a border alone has no caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// One base frame is chosen, the sizing frame before the dialog frame before the thin border, and
// the edge styles add to it. A WS_CAPTION style contains WS_DLGFRAME, so with WS_EX_CLIENTEDGE and
// no WS_THICKFRAME it gets kDialogFrame + kEdge on each side, and kCaptionHeight more at the top.
Insets FrameInsets(DWORD style, DWORD exStyle, bool child) {
    int f = 0;
    if (style & WS_THICKFRAME) f = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) f = kDialogFrame;
    else if (style & WS_BORDER) f = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) f += kEdge;
    if (exStyle & WS_EX_STATICEDGE) f += kBorder;
    Insets in{f, f, f, f};
    if (HasCaption(style)) in.top += kCaptionHeight;
    (void)child;
    return in;
}

// A window with WS_CHILD but no parent counts as top-level too. That can come about when
// SetWindowLongPtrA writes the style, which leaves parent alone.
bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD) || !w.parent; }

bool HasHostWindow(const Window& w) { return IsTopLevel(w) && !w.owner; }

// Starts with w itself, so a top-level window gives itself. Null when a parent on the way up can
// no longer be found.
Window* TopLevelOf(Window* w) {
    while (w && !IsTopLevel(*w)) w = Find(w->parent);
    return w;
}

// A child's rect is relative to its parent's client area, so this and ClientRectOnScreen call each
// other up the chain. With the parent's client area at (100, 120), a child at {10, 5, 60, 25} lies
// at {110, 125, 160, 145} on the screen.
RECT WindowRectOnScreen(const Window& w) {
    if (IsTopLevel(w)) return w.rect;
    Window* parent = Find(w.parent);
    if (!parent) return w.rect;
    RECT pc = ClientRectOnScreen(*parent);
    return Offset(w.rect, pc.left, pc.top);
}

RECT ClientRectOnScreen(const Window& w) {
    RECT r = WindowRectOnScreen(w);
    Insets in = FrameInsets(w.style, w.exStyle, !IsTopLevel(w));
    RECT c{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
    // A window smaller than its frame gets an empty client area, not a negative one. From 100 to
    // 104 with insets of 3, left becomes 103 and right 101, so right is raised to 103.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

HostGeometry HostGeometryOf(const Window& w) {
    HostGeometry g;
    // Holding the display is not enough: the window counts as full-screen only while a display
    // mode is set, and then it loses its decoration whatever its style says.
    g.fullscreen = InDisplayMode() && ExclusiveWindow() == w.handle;
    g.decorated = HasCaption(w.style) && !g.fullscreen;
    g.client = ClientRectOnScreen(w);
    g.screenWidth = ScreenWidth();
    g.screenHeight = ScreenHeight();
    return g;
}

// Each window up to the top level needs WS_VISIBLE. A chain broken by a missing parent counts as
// hidden.
bool IsVisibleChain(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE)) return false;
        if (IsTopLevel(*p)) return true;
        p = Find(p->parent);
    }
    return false;
}

void SendSize(Window& w) {
    // Minimised is tested first because both bits can be set at once: a maximised window keeps
    // WS_MAXIMIZE while minimised. Its size is then sent as 0 by 0, although rect is unchanged.
    WPARAM kind = (w.style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    RECT c = ClientRectOnScreen(w);
    LPARAM size = (kind == SIZE_MINIMIZED) ? 0 : MAKELPARAM(c.right - c.left, c.bottom - c.top);
    SendMessageA(w.handle, WM_SIZE, kind, size);
}

// Builds the window hidden, enters it in the table and its parent's or the top-level list, then
// sends WM_NCCREATE, WM_CREATE and WM_SIZE before showing it. Null for an unknown class, a parent
// that is not a window, a child without a parent, or a refusal by the window procedure.
HWND CreateWindowInternal(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    const WindowClass* cls = FindClass(className);
    if (!cls) return nullptr;
    Window* parentWindow = nullptr;
    if (parent) {
        parentWindow = Find(parent);
        if (!parentWindow) return nullptr;
    }
    if ((style & WS_CHILD) && !parentWindow) return nullptr;

    auto object = std::make_unique<Window>();
    Window* w = object.get();
    w->cls = cls;
    w->proc = cls->proc;
    // WS_VISIBLE is held back so that the ShowWindow at the end sees a hidden window and goes
    // through the whole change, WM_SHOWWINDOW included.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // The low style bits mean different things to different control classes, so DS_MODALFRAME is
    // not read on a child.
    if (HasCaption(style) && !(style & WS_CHILD) && (style & DS_MODALFRAME)) w->exStyle |= WS_EX_DLGMODALFRAME;
    w->instance = instance;
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the menu argument carries its control id, as on Windows.
        w->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
    } else if (parentWindow) {
        // The owner of a top-level window is always a top-level window.
        Window* top = TopLevelOf(parentWindow);
        w->owner = top ? top->handle : nullptr;
    }
    // CW_USEDEFAULT is the lowest int, which would overflow the sums for rect. Each of the four
    // values is replaced by 0 on its own.
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (width == CW_USEDEFAULT) width = 0;
    if (height == CW_USEDEFAULT) height = 0;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // The table now owns the object; w stays usable until the window is destroyed.
    HWND handle = Windows().Add<HWND>(std::move(object));
    w->handle = handle;
    if (w->parent) parentWindow->children.push_back(handle);
    else topLevelOrder.push_back(handle);

    // The program sees the style it asked for, WS_VISIBLE included, and a negative size as given,
    // while rect holds that size as 0.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A zero from WM_NCCREATE ends the creation without WM_CREATE being sent. If the procedure has
    // already destroyed the window, DestroyWindow finds nothing and returns.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The procedure may have destroyed the window and still reported success; w would then point
    // to nothing.
    if (!Find(handle)) return nullptr;
    SendSize(*w);
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

}  // namespace user

using namespace user;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) return 0;
    if (host::Get().ShouldFail(host::Fault::RegisterWindowClass)) return 0;
    // Called only for its effect: with the system classes in place, a program's class of the same
    // name is refused as a duplicate.
    FindClass("");  // the system classes first
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    static ATOM nextAtom = 0xC000;
    // The counter moves only when the class was stored, so a refused name uses up no atom.
    return RegisterClassInternal(c) ? nextAtom++ : 0;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (host::Get().ShouldFail(host::Fault::CreateWindow)) return nullptr;
    return CreateWindowInternal(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance,
                                param);
}

// The window can be found while WM_DESTROY, the destruction of its children and WM_NCDESTROY run,
// so their handlers can still call functions on it. After that it is taken out of the shared slots
// and lists, and the object goes last.
BOOL WINAPI DestroyWindow(HWND window) {
    Window* w = Find(window);
    if (!w) return FALSE;
    // Owned windows go first, then the window, then its children.
    for (HWND other : std::vector<HWND>(TopLevelWindows())) {
        // The loop runs over a copy because each destruction edits the list. A handle in the copy
        // may be gone by its turn, hence the lookup.
        Window* o = Find(other);
        if (o && o->owner == window) DestroyWindow(other);
    }
    // Hidden before its messages go out, and a child has its top-level window repaint what it
    // covered.
    if (w->style & WS_VISIBLE) {
        w->style &= ~WS_VISIBLE;
        if (Window* top = TopLevelOf(w); top && top != w) InvalidateWindow(*top, nullptr, true, true);
    }
    SendMessageA(window, WM_DESTROY, 0, 0);
    // A copy again: each child removes itself from children as it goes.
    for (HWND child : std::vector<HWND>(w->children)) DestroyWindow(child);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    // From here Find returns null for this handle, so a nested DestroyWindow on it does nothing. w
    // itself stays valid until Remove.
    w->destroying = true;
    if (FocusSlot() == window) FocusSlot() = nullptr;
    if (ActiveSlot() == window) ActiveSlot() = nullptr;
    if (CaptureSlot() == window) CaptureSlot() = nullptr;
    if (ExclusiveWindow() == window) SetExclusiveWindow(nullptr);
    ReleaseHostWindow(*w);
    if (Window* parent = Windows().Get(w->parent)) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), window), c.end());
    }
    auto& tops = TopLevelWindows();
    tops.erase(std::remove(tops.begin(), tops.end(), window), tops.end());
    NoteWindowDestroyed(window);
    // An owned popup was drawn over its owner's store, so the owner presents that area again
    // without it.
    if (Window* owner = Find(w->owner)) {
        RECT r = w->rect;
        MarkDirtyOnScreen(*owner, r);
    }
    Windows().Remove(window);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return Find(window) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND window) {
    Window* w = Find(window);
    return w && IsVisibleChain(*w) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
    Window* w = Find(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    Window* w = Find(window);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (!enable) {
        // The focus leaves a window that can take no input.
        for (Window* f = Find(FocusSlot()); f; f = IsTopLevel(*f) ? nullptr : Find(f->parent))
            if (f == w) {
                // The walk starts at the focus and goes up, so a focused control inside the
                // disabled window loses the focus as well.
                SetFocus(nullptr);
                break;
            }
        if (CaptureSlot() == window) ReleaseCapture();
    }
    if (HostIdOf(*w)) UpdateHostWindow(*w);  // the host refuses its own commands to a disabled window
    // Equal values mean the state changed: disabled before and enabled now (both true), or enabled
    // before and disabled now (both false). Enabling an enabled window sends nothing.
    if (static_cast<bool>(wasDisabled) == static_cast<bool>(enable)) {
        SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
        InvalidateWindow(*w, nullptr, true, true);
    }
    return wasDisabled;
}

BOOL WINAPI IsIconic(HWND window) {
    Window* w = Find(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND window) {
    Window* w = Find(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// A child gives its parent, any other window its owner, which is null when it has none.
HWND WINAPI GetParent(HWND window) {
    Window* w = Find(window);
    if (!w) return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

namespace {

void Activate(Window& w) {
    if (!IsTopLevel(w)) return;
    ActiveSlot() = w.handle;
    if (HostIdOf(w)) host::Get().Raise(HostIdOf(w));
    Window* f = Find(FocusSlot());
    // A disabled window hands activation to an enabled popup it owns, such as its modal dialog.
    // Otherwise the focus moves only when it lies outside w, so a focused control keeps it when
    // its own window is activated.
    if (w.style & WS_DISABLED) ActivateEnabledPopup(w);
    else if (!f || TopLevelOf(f) != &w) SetFocus(w.handle);
}

// The one place where a move or resize takes effect. r is in the coordinates of w.rect: the screen
// for a top-level window, the parent's client area for a child. With notify false the caller sends
// what messages it wants.
void ApplyRect(Window& w, const RECT& r, bool notify) {
    RECT old = w.rect;
    RECT oldClient = ClientRectOnScreen(w);
    w.rect = r;
    RECT client = ClientRectOnScreen(w);
    bool sized = (old.right - old.left != r.right - r.left) || (old.bottom - old.top != r.bottom - r.top) ||
                 (oldClient.right - oldClient.left != client.right - client.left) ||
                 (oldClient.bottom - oldClient.top != client.bottom - client.top);
    bool moved = old.left != r.left || old.top != r.top;
    if (IsTopLevel(w)) UpdateHostWindow(w);
    // A new size needs a fitting store and a full repaint. A top-level window that only moved
    // keeps its pixels, as its store moves with it; a moved child lands elsewhere in its top-level
    // window's store and must paint again.
    if (sized) {
        ResizeStore(w);
        InvalidateWindow(w, nullptr, true, true);
    } else if (moved && !IsTopLevel(w)) {
        InvalidateWindow(w, nullptr, true, true);
    }
    // The parent repaints the place the child left.
    if ((sized || moved) && !IsTopLevel(w)) {
        if (Window* parent = Find(w.parent)) InvalidateWindow(*parent, nullptr, true, false);
    }
    if (moved && w.owner) {
        if (Window* owner = Find(w.owner)) InvalidateWindow(*owner, nullptr, true, true);
    }
    if (!notify) return;
    if (moved) {
        // WM_MOVE carries the client origin on the screen for a top-level window, but a child's
        // position in its parent.
        RECT c = IsTopLevel(w) ? client : RECT{r.left, r.top, 0, 0};
        SendMessageA(w.handle, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    }
    if (sized) SendSize(w);
}

}  // namespace

namespace user {
void SetWindowRectInternal(Window& w, const RECT& r) { ApplyRect(w, r, true); }

// A disabled ancestor disables everything inside it. The walk stops at the top-level window and
// does not go on to its owner.
bool EnabledChain(const Window& w) {
    for (const Window* p = &w; p; p = IsTopLevel(*p) ? nullptr : Find(p->parent))
        if (p->style & WS_DISABLED) return false;
    return true;
}

// The last match in creation order wins: with two enabled, visible popups the newer one is
// activated. With none, nothing changes.
void ActivateEnabledPopup(Window& owner) {
    Window* popup = nullptr;
    for (HWND t : TopLevelWindows())
        if (Window* o = Find(t); o && o->owner == owner.handle && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
            popup = o;
    if (!popup) return;
    ActiveSlot() = popup->handle;
    Window* f = Find(FocusSlot());
    if (!f || TopLevelOf(f) != popup) SetFocus(popup->handle);
}
}  // namespace user

BOOL WINAPI ShowWindow(HWND window, int command) {
    Window* w = Find(window);
    if (!w) return FALSE;
    // The result reports the window's own style bit, so a child inside a hidden parent can still
    // count as visible.
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command != SW_HIDE) PaintsMayWait();
    switch (command) {
    case SW_HIDE:
        // Hidden by its style alone, the window still has its host window up: it goes now.
        if (!wasVisible && HostWindowShown(*w)) UpdateHostWindow(*w, true);
        if (wasVisible) {
            // Sent while the style still says visible, the reverse of showing only in direction:
            // there too the message comes before the bit changes.
            SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
            w->style &= ~WS_VISIBLE;
            if (IsTopLevel(*w)) UpdateHostWindow(*w, true);
            if (Window* top = TopLevelOf(w); top && top != w) InvalidateWindow(*top, nullptr, true, true);
            if (Window* owner = Find(w->owner)) InvalidateWindow(*owner, nullptr, true, true);
            // The focus does not stay on a hidden window or on anything inside it.
            if (Window* f = Find(FocusSlot()))
                for (Window* p = f; p; p = IsTopLevel(*p) ? nullptr : Find(p->parent))
                    if (p == w) {
                        SetFocus(nullptr);
                        break;
                    }
        }
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!wasVisible) {
            SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
            w->style |= WS_VISIBLE;
        }
        // Minimising twice does the work once. The style bit goes first so that SendSize reports
        // SIZE_MINIMIZED.
        if (!(w->style & WS_MINIMIZE)) {
            w->style |= WS_MINIMIZE;
            if (IsTopLevel(*w)) {
                UpdateHostWindow(*w);
                if (HostIdOf(*w) && !w->hostMinimized) host::Get().Minimize(HostIdOf(*w));
                w->hostMinimized = true;
                NoteMinimized(*w, true);
            }
            SendSize(*w);
        }
        return wasVisible;
    case SW_MAXIMIZE:
        if (!wasVisible) {
            SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
            w->style |= WS_VISIBLE;
        }
        if (w->style & WS_MINIMIZE) {
            w->style &= ~WS_MINIMIZE;
            NoteMinimized(*w, false);
        }
        if (!(w->style & WS_MAXIMIZE)) {
            // Saved only on entering the maximised state; saving on a second maximise would
            // overwrite the old place with the maximised one.
            w->restoreRect = w->rect;
            w->style |= WS_MAXIMIZE;
            Insets in = FrameInsets(w->style, w->exStyle, false);
            // The frame is pushed off the screen so that the client area fills it. On a 640 x 480
            // screen, insets of 3 and a top of 22 give {-3, -22, 643, 483}, whose client area is
            // {0, 0, 640, 480}.
            RECT r{-in.left, -in.top, ScreenWidth() + in.right, ScreenHeight() + in.bottom};
            // Without notification, so that the SendSize below is the only WM_SIZE.
            ApplyRect(*w, r, false);
            SendSize(*w);
        }
        if (IsTopLevel(*w)) {
            UpdateHostWindow(*w);
            Activate(*w);
        }
        InvalidateWindow(*w, nullptr, true, true);
        return wasVisible;
    default: {  // SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWNA, SW_SHOWNOACTIVATE
        if (!wasVisible) {
            SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
            w->style |= WS_VISIBLE;
        }
        bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL;
        // One step per call: a window that was maximised before it was minimised comes back
        // maximised, with SIZE_MAXIMIZED, and a second restore takes it to restoreRect.
        if (restore && (w->style & WS_MINIMIZE)) {
            w->style &= ~WS_MINIMIZE;
            if (HostIdOf(*w) && w->hostMinimized) host::Get().Restore(HostIdOf(*w));
            w->hostMinimized = false;
            NoteMinimized(*w, false);
            SendSize(*w);
        } else if (restore && (w->style & WS_MAXIMIZE)) {
            w->style &= ~WS_MAXIMIZE;
            ApplyRect(*w, w->restoreRect, true);
        }
        if (IsTopLevel(*w)) UpdateHostWindow(*w);
        // A plain SW_SHOW of a window already visible repaints nothing.
        if (!wasVisible || restore) InvalidateWindow(*w, nullptr, true, true);
        if (IsTopLevel(*w) && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) Activate(*w);
        return wasVisible;
    }
    }
}

BOOL WINAPI UpdateWindow(HWND window) {
    Window* w = Find(window);
    if (!w) return FALSE;
    // Paints the window and its children now, without the queue.
    std::vector<Window*> stack{w};
    // A parent paints before its children, which draw on top of it. Children are pushed last to
    // first so that the first one is taken off the stack first.
    while (!stack.empty()) {
        Window* p = stack.back();
        stack.pop_back();
        if (p->updatePending && IsVisibleChain(*p)) SendMessageA(p->handle, WM_PAINT, 0, 0);
        if (!Find(p->handle)) continue;
        for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
            if (Window* c = Find(*it)) stack.push_back(c);
    }
    // What was painted reaches the host before the call returns.
    FlushPresents();
    return TRUE;
}

// The window to insert after is ignored, so the stacking order is not changed here. With both the
// show and the hide flag the window ends up hidden.
BOOL WINAPI SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Find(window);
    if (!w) return FALSE;
    RECT r = w->rect;
    // The move shifts all four edges and must come before the size, which is measured from the new
    // corner. {10, 10, 110, 60} moved to (30, 20) is {30, 20, 130, 70}; sized to 50 x 40 it
    // becomes {30, 20, 80, 60}.
    if (!(flags & SWP_NOMOVE)) {
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    ApplyRect(*w, r, true);
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    if (flags & SWP_FRAMECHANGED) InvalidateWindow(*w, nullptr, true, true);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    Window* w = Find(window);
    if (!w || !rect) return FALSE;
    *rect = WindowRectOnScreen(*w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    Window* w = Find(window);
    if (!w || !rect) return FALSE;
    RECT c = ClientRectOnScreen(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// The reverse of ClientRectOnScreen, through the same FrameInsets, so a window created with the
// result has the client size asked for. The menu argument adds no height.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) return FALSE;
    Insets in = FrameInsets(style, exStyle, (style & WS_CHILD) != 0);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    Window* w = Find(window);
    if (!w || !point) return FALSE;
    RECT c = ClientRectOnScreen(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
    Window* w = Find(window);
    if (!w || !point) return FALSE;
    RECT c = ClientRectOnScreen(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

// The frame metrics are the constants FrameInsets uses, so a program that adds up its window size
// by hand gets the same result. An unknown index gives 0.
int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return ScreenWidth();
    case SM_CYSCREEN: return ScreenHeight();
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

// Styles pass through a signed LONG, so one with the top bit set, such as WS_POPUP, comes back
// negative. An unknown index and an unknown window both give 0.
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
    Window* w = Find(window);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_ID: return w->id;
    case GWL_USERDATA: return w->userData;
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case DWLP_MSGRESULT: return w->isDialog ? w->msgResult : 0;
    default: return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    Window* w = Find(window);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWL_STYLE: {
        DWORD oldStyle = w->style;
        // Taken before the style changes, because the frame, and with it the client area, follows
        // from the style.
        RECT oldClient = ClientRectOnScreen(*w);
        // Whether a window takes input is EnableWindow's to change, with
        // WM_ENABLE and the focus leaving it: a write of the whole style (a
        // switch of frame) keeps it. Else the owner of a modal dialog,
        // restyled under the dialog, would take the input and, once shown
        // again, the keyboard.
        w->style = (static_cast<DWORD>(value) & ~WS_DISABLED) | (oldStyle & WS_DISABLED);
        if ((oldStyle ^ w->style) & (WS_VISIBLE | WS_MINIMIZE)) PaintsMayWait();
        if ((oldStyle & WS_VISIBLE) && !(w->style & WS_VISIBLE) && !IsTopLevel(*w))
            if (Window* top = TopLevelOf(w)) InvalidateWindow(*top, nullptr, true, true);
        RECT client = ClientRectOnScreen(*w);
        if (IsTopLevel(*w)) UpdateHostWindow(*w);
        // The window rect stays the same, but a new frame can change the client area inside it:
        // dropping the caption alone makes it kCaptionHeight taller, and the store has to follow.
        if (client.right - client.left != oldClient.right - oldClient.left ||
            client.bottom - client.top != oldClient.bottom - oldClient.top) {
            ResizeStore(*w);
        }
        InvalidateWindow(*w, nullptr, true, true);
        break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    case GWL_USERDATA: w->userData = value; break;
    // The previous procedure is returned, so a program that puts its own in front can pass
    // messages on to it.
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case DWLP_MSGRESULT:
        if (w->isDialog) w->msgResult = value;
        break;
    default: return 0;
    }
    return old;
}

LONG WINAPI GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
    // Styles are unsigned bit sets: keep the top bit as a bit, not a sign.
    LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                              : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrA(window, index, v));
}

// The text is asked for by message, so the window's procedure decides what it is.
int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int max) {
    return static_cast<int>(
        SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    return Find(window) ? static_cast<BOOL>(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                        : FALSE;
}

// Returns the previous focus. Null for a window that is missing or disabled, itself or through an
// ancestor, and the focus then stays where it was.
HWND WINAPI SetFocus(HWND window) {
    HWND old = FocusSlot();
    if (window) {
        Window* w = Find(window);
        if (!w || !EnabledChain(*w)) return nullptr;  // a disabled window takes no focus
        if (old == window) return old;
        // Changed before the messages, so a handler of WM_KILLFOCUS already sees the new focus.
        FocusSlot() = window;
        if (old && Find(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
        // The handler of WM_KILLFOCUS may have destroyed the window or moved the focus on; this
        // call then neither activates it nor sends WM_SETFOCUS.
        if (Find(window) && FocusSlot() == window) {
            if (Window* top = TopLevelOf(Find(window))) ActiveSlot() = top->handle;
            SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        }
    } else {
        // Dropping the focus leaves the active window as it is.
        FocusSlot() = nullptr;
        if (old && Find(old)) SendMessageA(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
}

HWND WINAPI GetFocus() { return Find(FocusSlot()) ? FocusSlot() : nullptr; }
HWND WINAPI GetActiveWindow() { return Find(ActiveSlot()) ? ActiveSlot() : nullptr; }

// A handle that is no window leaves the capture unchanged.
HWND WINAPI SetCapture(HWND window) {
    HWND old = CaptureSlot();
    if (Find(window)) CaptureSlot() = window;
    return old;
}

BOOL WINAPI ReleaseCapture() {
    HWND old = CaptureSlot();
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no capture
    // and the calls do not go round.
    CaptureSlot() = nullptr;
    if (old && Find(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() { return Find(CaptureSlot()) ? CaptureSlot() : nullptr; }
