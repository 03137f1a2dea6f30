// Update regions, WM_PAINT and the device contexts of windows: which window
// paints next, and where its drawing lands, the store of its top-level
// window's surface (surface.cpp), clipped to the window and to every
// ancestor's client area. What reaches a store is marked for presentation
// when its DC goes back, not while it draws.
//
// An update region is kept as one rectangle, the bounds of everything
// invalidated, so a window may be asked to repaint more than was invalidated;
// ValidateRect validates the whole window, whatever rectangle it is given.
#include <vector>

#include "../gdi/gdi.h"
#include "surface.h"

namespace user {
namespace {

// False once a look found no window it may paint waiting for WM_PAINT; an
// invalidation, or a window that shows (PaintsMayWait), makes one wait
// again. Spares the main loop a walk of every window on each pass.
bool paintsMayWait = true;

// The window that owns the store a window paints into, and where the store's
// (0, 0) lies on the screen.
Window* StoreOwner(Window& w, POINT* origin) {
    Window* s = TopLevelOf(&w);
    if (!s) return nullptr;
    RECT r = HasHostWindow(*s) ? ClientRectOnScreen(*s) : WindowRectOnScreen(*s);
    origin->x = r.left;
    origin->y = r.top;
    return s;
}

// The screen area a window may paint in: its rect, cut by every ancestor's client area.
RECT VisibleArea(Window& w, bool client) {
    RECT r = client ? ClientRectOnScreen(w) : WindowRectOnScreen(w);
    for (Window* p = IsTopLevel(w) ? nullptr : Find(w.parent); p; p = IsTopLevel(*p) ? nullptr : Find(p->parent))
        r = px::Intersect(r, ClientRectOnScreen(*p));
    return r;
}

struct WindowDC {
    HDC dc;
    HWND window;
    RECT screen;  // what it may have touched
};
std::vector<WindowDC>& OpenDCs() {
    static std::vector<WindowDC> dcs;
    return dcs;
}

// A DC over the store of w's top-level window, clipped to area (screen
// coordinates) and, for WS_CLIPCHILDREN, outside the children.
HDC MakeDC(Window& w, const RECT& area, bool client, RECT* touched) {
    POINT origin{};
    Window* s = StoreOwner(w, &origin);
    if (!s || !HasStore(*s)) return nullptr;
    RECT clip = px::Intersect(area, VisibleArea(w, client));
    std::vector<RECT> rects{clip};
    if (client && (w.style & WS_CLIPCHILDREN)) {
        for (HWND ch : w.children) {
            Window* c = Find(ch);
            if (!c || !(c->style & WS_VISIBLE)) continue;
            std::vector<RECT> next;
            for (const RECT& r : rects)
                px::Subtract(r, WindowRectOnScreen(*c), [&](const RECT& piece) { next.push_back(piece); });
            rects.swap(next);
        }
    }
    std::vector<RECT> local;
    for (const RECT& r : rects)
        if (!px::Empty(r)) local.push_back(Offset(r, -origin.x, -origin.y));
    RECT base = client ? ClientRectOnScreen(w) : WindowRectOnScreen(w);
    if (touched) *touched = clip;
    if (local.empty()) local.push_back(RECT{0, 0, 0, 0});
    return gdi::CreateBufferDC(s->surface->store.view(), base.left - origin.x, base.top - origin.y, local.data(),
                               static_cast<int>(local.size()));
}

// Window DCs and paints under way: their drawing reaches the store before
// its marks do, so a move of the store now would carry unmarked pixels.
int& PaintsOpen() {
    static int open = 0;
    return open;
}

}  // namespace

void InvalidateWindow(Window& w, const RECT* clientRect, bool erase, bool children) {
    RECT c = ClientRectOnScreen(w);
    RECT full{0, 0, c.right - c.left, c.bottom - c.top};
    RECT r = clientRect ? px::Intersect(*clientRect, full) : full;
    if (!clientRect && (!HasHostWindow(w))) {
        Insets in = FrameInsets(w.style, w.exStyle, !IsTopLevel(w));
        if (in.left || in.top || in.right || in.bottom) w.ncPending = true;
    }
    if (!px::Empty(r) || !clientRect) {
        w.update = px::Union(w.update, r);
        w.updatePending = w.updatePending || !px::Empty(r) || w.ncPending;
        if (w.updatePending) paintsMayWait = true;
        if (erase) w.erasePending = true;
    }
    if (!children && (w.style & WS_CLIPCHILDREN)) return;
    RECT screen = Offset(r, c.left, c.top);
    for (HWND ch : w.children) {
        Window* cw = Find(ch);
        if (!cw) continue;
        RECT cr = ClientRectOnScreen(*cw);
        RECT hit = px::Intersect(screen, WindowRectOnScreen(*cw));
        if (px::Empty(hit)) continue;
        if (!clientRect) {
            InvalidateWindow(*cw, nullptr, erase, true);
        } else {
            RECT local = Offset(hit, -cr.left, -cr.top);
            InvalidateWindow(*cw, &local, erase, true);
            cw->ncPending = true;
        }
    }
}

Window* NextWindowToPaint() {
    if (!paintsMayWait) return nullptr;
    static std::vector<Window*> stack;
    for (HWND top : TopLevelWindows()) {
        Window* t = Find(top);
        if (!t || !(t->style & WS_VISIBLE) || (t->style & WS_MINIMIZE) || !HasStore(*t)) continue;
        stack.assign(1, t);
        while (!stack.empty()) {
            Window* w = stack.back();
            stack.pop_back();
            if (!(w->style & WS_VISIBLE)) continue;
            if (w->updatePending) return w;
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
                if (Window* c = Find(*it)) stack.push_back(c);
        }
    }
    // A hidden or minimised window that waits is looked for again once it
    // shows, not on every pass until then.
    paintsMayWait = false;
    return nullptr;
}

void PaintsMayWait() { paintsMayWait = true; }

bool DrawingOpen() { return !OpenDCs().empty() || PaintsOpen() > 0; }

HDC WindowDCFor(Window& w) {
    RECT touched{};
    HDC dc = MakeDC(w, WindowRectOnScreen(w), false, &touched);
    if (dc) OpenDCs().push_back(WindowDC{dc, w.handle, touched});
    return dc;
}

}  // namespace user

using namespace user;

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (!window) {
        // Every window of the program; nothing outside it.
        for (HWND top : std::vector<HWND>(TopLevelWindows()))
            if (Window* w = Find(top)) InvalidateWindow(*w, nullptr, erase != FALSE, true);
        return TRUE;
    }
    Window* w = Find(window);
    if (!w) return FALSE;
    InvalidateWindow(*w, rect, erase != FALSE, false);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT*) {
    Window* w = Find(window);
    if (!w) return FALSE;
    w->updatePending = false;
    w->erasePending = false;
    w->update = RECT{0, 0, 0, 0};
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* w = Find(window);
    if (!w || !paint) return nullptr;
    if (w->ncPending) {
        w->ncPending = false;
        SendMessageA(window, WM_NCPAINT, 1, 0);
        if (!Find(window)) return nullptr;
    }
    RECT c = ClientRectOnScreen(*w);
    RECT area = Offset(w->update, c.left, c.top);
    *paint = PAINTSTRUCT{};
    paint->rcPaint = w->update;
    bool erase = w->erasePending;
    w->updatePending = false;
    w->erasePending = false;
    w->update = RECT{0, 0, 0, 0};
    RECT touched{};
    HDC dc = MakeDC(*w, area, true, &touched);
    w->paintRect = touched;
    if (dc) ++PaintsOpen();
    paint->hdc = dc;
    if (dc && erase)
        paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    Window* w = Find(window);
    if (paint && paint->hdc) {
        gdi::ReleaseBufferDC(paint->hdc);
        if (PaintsOpen() > 0) --PaintsOpen();
    }
    if (!w) return FALSE;
    if (Window* s = TopLevelOf(w)) MarkDirtyOnScreen(*s, w->paintRect);
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    if (!window) return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    Window* w = Find(window);
    if (!w) return nullptr;
    RECT touched{};
    HDC dc = MakeDC(*w, ClientRectOnScreen(*w), true, &touched);
    if (dc) OpenDCs().push_back(WindowDC{dc, window, touched});
    return dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    if (!dc) return 0;
    auto& open = OpenDCs();
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->dc != dc) continue;
        WindowDC d = *it;
        open.erase(it);
        gdi::ReleaseBufferDC(dc);
        if (Window* w = Find(d.window))
            if (Window* s = TopLevelOf(w)) MarkDirtyOnScreen(*s, d.screen);
        return 1;
    }
    if (!window) return DeleteDC(dc) ? 1 : 0;
    return 0;
}
