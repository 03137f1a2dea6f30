// Update regions, WM_PAINT, device contexts of windows, backing stores and
// their presentation through the host, and blits onto the screen.
//
// A top-level window with a host window keeps a store of its client area; its
// children paint into it, clipped to themselves. An owned popup keeps a store
// of its whole window and is drawn over its owner's store when presented.
#include <algorithm>
#include <cstring>

#include "../gdi/gdi.h"
#include "../res/res.h"
#include "window.h"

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
    if (!s || s->store.empty()) return nullptr;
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
    return gdi::CreateBufferDC(s->store.view(), base.left - origin.x, base.top - origin.y, local.data(),
                               static_cast<int>(local.size()));
}

Window* PresentationHost(Window& s) { return HasHostWindow(s) ? &s : Find(s.owner); }

void AddDirty(Window& h, RECT r) {
    h.dirty.Add(r.left, r.top, r.right, r.bottom);
}

// Window DCs and paints under way: their drawing reaches the store before
// its marks do, so a move of the store now would carry unmarked pixels.
int& PaintsOpen() {
    static int open = 0;
    return open;
}

// Carries a source's moves out on h's store, where the copied area of the
// source (source coordinates) lies at offset (ox, oy), and records them for
// the host. A destination part whose source lies outside the area goes into
// fill (source coordinates, carried along by later moves) to be copied from
// the source itself. False when fill grows past a few rects: then only a
// full comparison makes the store right.
bool ApplyMoves(Window& h, int ox, int oy, const px::Rect& area, const std::vector<px::Move>& moves,
                std::vector<px::Rect>* fill) {
    constexpr size_t kMaxFill = 64;
    static std::vector<px::Rect> next;
    next.reserve(kMaxFill * 5 + 4);
    fill->reserve(kMaxFill * 5 + 4);
    const px::Buffer& store = h.store.view();
    fill->clear();
    for (const px::Move& m : moves) {
        const px::Rect dest = px::Intersect(px::Shifted(m.from, m.dx, m.dy), area);
        if (px::Empty(dest)) continue;
        const px::Rect ok = px::Intersect(dest, px::Shifted(area, m.dx, m.dy));  // its source lies in the area
        next.clear();
        const auto keep = [](const px::Rect& r) { next.push_back(r); };
        for (const px::Rect& f : *fill) {
            px::CutOut(f, px::Intersect(f, dest), keep);
            const px::Rect to = px::Intersect(px::Shifted(f, m.dx, m.dy), ok);
            if (!px::Empty(to)) next.push_back(to);
        }
        px::CutOut(dest, ok, keep);
        if (!px::Empty(ok)) {
            const px::Rect at = px::Shifted(ok, ox, oy);
            px::Copy(store, at.left, at.top, store, at.left - m.dx, at.top - m.dy, at.Width(), at.Height());
            h.dirty.AddMove(px::Shifted(at, -m.dx, -m.dy), m.dx, m.dy);
        }
        fill->swap(next);
        if (fill->size() > kMaxFill) return false;
    }
    return true;
}

// Copies the width x height block at (sx, sy) of src to (dx, dy) of h's store,
// source tile by source tile: tiles hint leaves clean are skipped, tiles it
// marks "maybe" (or every tile, without a hint) are compared first. Runs of
// tiles to copy along a tile row go as one block.
void CopyTiles(Window& h, int dx, int dy, const px::Buffer& src, int sx, int sy, int width, int height,
               const px::Damage* hint) {
    constexpr int T = px::Damage::kTile;
    const px::Buffer& store = h.store.view();
    const bool comparable = src.format == store.format;
    const size_t bpp = static_cast<size_t>(px::BytesPerPixel(src.format));
    const int c0 = sx / T, c1 = (sx + width - 1) / T, r0 = sy / T, r1 = (sy + height - 1) / T;
    for (int row = r0; row <= r1; ++row) {
        const int y0 = std::max(row * T, sy), y1 = std::min((row + 1) * T, sy + height);
        int run = -1;  // first source x of the run being gathered
        for (int col = c0; col <= c1 + 1; ++col) {
            bool copy = false;
            int x0 = 0, x1 = 0;
            if (col <= c1) {
                x0 = std::max(col * T, sx);
                x1 = std::min((col + 1) * T, sx + width);
                const px::Damage::State state = hint && col < hint->columns() && row < hint->rows()
                                                    ? hint->At(col, row) : px::Damage::kMaybe;
                copy = state != px::Damage::kClean;
                if (copy && !(state & px::Damage::kChanged) && comparable) {
                    copy = false;
                    const size_t bytes = static_cast<size_t>(x1 - x0) * bpp;
                    for (int y = y0; y < y1 && !copy; ++y)
                        copy = std::memcmp(src.At(x0, y), store.At(dx + x0 - sx, dy + y - sy), bytes) != 0;
                }
            }
            if (copy && run < 0) run = x0;
            if (!copy && run >= 0) {
                const int end = std::min(col * T, sx + width);
                px::Copy(store, dx + run - sx, dy + y0 - sy, src, run, y0, end - run, y1 - y0);
                AddDirty(h, RECT{dx + run - sx, dy + y0 - sy, dx + end - sx, dy + y1 - sy});
                run = -1;
            }
        }
    }
}

// Copies r (source coordinates) of src to the store at offset (ox, oy); a
// mark of state "maybe" is compared tile by tile, and only what differs goes.
void CopyMark(Window& h, int ox, int oy, const px::Buffer& src, const px::Rect& r, px::Damage::State state) {
    if (px::Empty(r)) return;
    if (!(state & px::Damage::kChanged)) {
        CopyTiles(h, r.left + ox, r.top + oy, src, r.left, r.top, r.Width(), r.Height(), nullptr);
        return;
    }
    px::Copy(h.store.view(), r.left + ox, r.top + oy, src, r.left, r.top, r.Width(), r.Height());
    AddDirty(h, RECT{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy});
}

// Copies the width x height block at (sx, sy) of src to (dx, dy) of h's store.
// With a hint: first the fill rects, then what the hint marked, exactly
// where it kept its marks exactly, else by its tiles. Without one every tile
// is compared.
void CopyChanged(Window& h, int dx, int dy, const px::Buffer& src, int sx, int sy, int width, int height,
                 const px::Damage* hint, const std::vector<px::Rect>* fill) {
    if (hint) {
        const px::Rect area{sx, sy, sx + width, sy + height};
        if (fill)
            for (const px::Rect& f : *fill) CopyMark(h, dx - sx, dy - sy, src, px::Intersect(f, area), px::Damage::kChanged);
        if (const std::vector<px::Damage::Mark>* marks = hint->ExactMarks()) {
            for (const px::Damage::Mark& m : *marks) CopyMark(h, dx - sx, dy - sy, src, px::Intersect(m.rect, area), m.state);
            return;
        }
    }
    CopyTiles(h, dx, dy, src, sx, sy, width, height, hint);
}

bool HasVisiblePopups(const Window& h) {
    for (HWND t : TopLevelWindows())
        if (Window* p = Find(t); p && p->owner == h.handle && (p->style & WS_VISIBLE)) return true;
    return false;
}

void Compose(Window& h) {
    const px::Buffer& s = h.store.view();
    if (h.compose.empty() || h.compose.view().width != s.width || h.compose.view().height != s.height ||
        h.compose.view().format != s.format) {
        // A host may draw all of it at any time: a new one is composed whole.
        h.compose.Reset(s.width, s.height, s.format);
        h.dirty.AddAll();
        h.dirty.Rects(&h.presentRects);
    }
    const px::Buffer& c = h.compose.view();
    RECT hc = ClientRectOnScreen(h);
    for (const px::Rect& d : h.presentRects) px::Copy(c, d.left, d.top, s, d.left, d.top, d.Width(), d.Height());
    for (HWND t : TopLevelWindows()) {
        Window* p = Find(t);
        if (!p || p->owner != h.handle || !(p->style & WS_VISIBLE) || p->store.empty()) continue;
        RECT pr = Offset(WindowRectOnScreen(*p), -hc.left, -hc.top);
        for (const px::Rect& d : h.presentRects) {
            RECT r = px::Intersect(pr, RECT{d.left, d.top, d.right, d.bottom});
            if (px::Empty(r)) continue;
            const px::Buffer& ps = p->store.view();
            int w = std::min<int>(r.right - r.left, ps.width - (r.left - pr.left));
            int hgt = std::min<int>(r.bottom - r.top, ps.height - (r.top - pr.top));
            px::Copy(c, r.left, r.top, ps, r.left - pr.left, r.top - pr.top, w, hgt);
        }
    }
}

}  // namespace

void ResizeStore(Window& w) {
    int width = 0, height = 0;
    if (HasHostWindow(w)) {
        RECT c = ClientRectOnScreen(w);
        width = c.right - c.left;
        height = c.bottom - c.top;
    } else if (IsTopLevel(w)) {
        RECT r = WindowRectOnScreen(w);
        width = r.right - r.left;
        height = r.bottom - r.top;
    } else {
        return;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    const px::Buffer& b = w.store.view();
    if (!w.store.empty() && b.width == width && b.height == height && b.format == ScreenFormat()) return;
    w.store.Reset(width, height, ScreenFormat());
    w.dirty.Reset(width, height);
    PaintsMayWait();  // a window without a store is never painted
    if (Window* h = PresentationHost(w)) MarkDirtyOnScreen(*h, WindowRectOnScreen(w));
}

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
        if (!t || !(t->style & WS_VISIBLE) || (t->style & WS_MINIMIZE) || t->store.empty()) continue;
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

void MarkDirtyOnScreen(Window& s, const RECT& screenRect) {
    Window* h = PresentationHost(s);
    if (!h || h->store.empty()) return;
    RECT hc = ClientRectOnScreen(*h);
    AddDirty(*h, Offset(screenRect, -hc.left, -hc.top));
}

void FlushPresents() {
    for (HWND top : TopLevelWindows()) {
        Window* h = Find(top);
        if (!h || !h->hostId || h->dirty.Empty() || !h->hostState.visible) continue;
        const bool popups = HasVisiblePopups(*h);
        // Popups drawn over the store, now or in what the host shows: a
        // block moved there would carry their pixels, or miss them.
        if (popups || h->composedLast) h->dirty.MovesToMarks();
        h->dirty.Rects(&h->presentRects);
        if (popups) Compose(*h);
        static const px::Rect none{0, 0, 0, 0};  // no rects, yet not "everything"
        const std::vector<px::Move>& moves = h->dirty.Moves();
        host::Get().Present(h->hostId, popups ? h->compose.view() : h->store.view(),
                            h->presentRects.empty() ? &none : h->presentRects.data(),
                            static_cast<int>(h->presentRects.size()), moves.data(), static_cast<int>(moves.size()));
        h->composedLast = popups;
        h->dirty.Clear();
    }
}

namespace {

// The host window shows the class icon, in every size the icon has.
void GiveClassIcon(const Window& w) {
    std::vector<const res::Image*> images;
    if (!w.cls || !w.cls->icon || !gdi::IconImages(w.cls->icon, &images)) return;
    std::vector<host::IconImage> out;
    for (const res::Image* i : images) out.push_back(host::IconImage{i->width, i->height, i->pixels.data()});
    host::Get().SetIcon(w.hostId, out.data(), static_cast<int>(out.size()));
}

}  // namespace

void UpdateHostWindow(Window& w) {
    if (!IsTopLevel(w)) return;
    if (!HasHostWindow(w)) {
        // An owned popup shows through its owner's host window.
        ResizeStore(w);
        if (Window* owner = Find(w.owner)) MarkDirtyOnScreen(*owner, ClientRectOnScreen(*owner));
        return;
    }
    Window::HostState& hs = w.hostState;
    // As on Windows, a style without WS_VISIBLE leaves the pixels on the
    // screen; only ShowWindow takes the window away.
    const bool visible = (w.style & WS_VISIBLE) != 0 || (hs.visible && !w.hideRequested);
    if (!w.hostId && !visible) return;
    const bool fullscreen = InDisplayMode() && ExclusiveWindow() == w.handle;
    const bool decorated = HasCaption(w.style) && !fullscreen;
    RECT c = ClientRectOnScreen(w);
    host::Backend& hb = host::Get();
    if (!w.hostId) {
        host::WindowDesc d;
        d.title = w.text.c_str();
        d.client = px::Rect{c.left, c.top, c.right, c.bottom};
        d.decorated = decorated;
        d.visible = false;
        w.hostId = hb.CreateWindow(d);
        if (!w.hostId) return;
        hs = Window::HostState{};
        hs.decorated = decorated;
        hs.client = c;
        hs.title = w.text;
        GiveClassIcon(w);
    }
    if (hs.enabled != !(w.style & WS_DISABLED)) {
        hs.enabled = !(w.style & WS_DISABLED);
        hb.SetEnabled(w.hostId, hs.enabled);
    }
    ResizeStore(w);
    if (hs.title != w.text) {
        hb.SetTitle(w.hostId, w.text.c_str());
        hs.title = w.text;
    }
    if (hs.fullscreen != fullscreen || (fullscreen && (hs.fullWidth != ScreenWidth() || hs.fullHeight != ScreenHeight()))) {
        hb.SetFullscreen(w.hostId, fullscreen, ScreenWidth(), ScreenHeight());
        hs.fullscreen = fullscreen;
        hs.fullWidth = ScreenWidth();
        hs.fullHeight = ScreenHeight();
    }
    if (hs.decorated != decorated) {
        hb.SetDecorated(w.hostId, decorated);
        hs.decorated = decorated;
    }
    if (!fullscreen && (hs.client.left != c.left || hs.client.top != c.top || hs.client.right != c.right ||
                        hs.client.bottom != c.bottom)) {
        hb.SetClientRect(w.hostId, px::Rect{c.left, c.top, c.right, c.bottom});
    }
    hs.client = c;
    if (hs.visible != visible) {
        hb.Show(w.hostId, visible);
        hs.visible = visible;
        if (visible) w.dirty.AddAll();
    }
}

void ReleaseHostWindow(Window& w) {
    if (w.hostId) host::Get().DestroyWindow(w.hostId);
    w.hostId = 0;
}

// The whole client area of a host window needs presenting again (the host lost it).
void RepresentAll(Window& w) {
    if (w.store.empty()) return;
    w.dirty.AddAll();
}

HDC WindowDCFor(Window& w) {
    RECT touched{};
    HDC dc = MakeDC(w, WindowRectOnScreen(w), false, &touched);
    if (dc) OpenDCs().push_back(WindowDC{dc, w.handle, touched});
    return dc;
}

bool BlitToScreen(HWND clipWindow, const RECT& dst, const px::Buffer& src, int srcX, int srcY,
                  const SourceChanges* changes, bool* taken) {
    if (taken) *taken = false;
    Window* t = InDisplayMode() ? Find(ExclusiveWindow()) : Find(clipWindow);
    if (!t || !HasHostWindow(*t)) return false;
    if (!(t->style & WS_VISIBLE) || (t->style & WS_MINIMIZE) || t->store.empty()) return true;
    RECT client = ClientRectOnScreen(*t);
    RECT r = px::Intersect(dst, client);
    if (!InDisplayMode()) r = px::Intersect(r, RECT{0, 0, ScreenWidth(), ScreenHeight()});
    if (px::Empty(r)) return true;
    int sx = srcX + (r.left - dst.left), sy = srcY + (r.top - dst.top);
    int w = std::min<int>(r.right - r.left, src.width - sx);
    int h = std::min<int>(r.bottom - r.top, src.height - sy);
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0) return true;
    const RECT local{r.left - client.left, r.top - client.top, r.left - client.left + w, r.top - client.top + h};
    Window::ScreenCopy& last = t->lastCopy;
    const bool same = changes && changes->damage && last.surface == changes->surface &&
                      last.version == changes->since && last.storeVersion == t->dirty.Version() &&
                      last.srcX == sx && last.srcY == sy && last.dst.left == local.left &&
                      last.dst.top == local.top && last.dst.right == local.right && last.dst.bottom == local.bottom;
    if (!same || changes->damage->Version() != changes->since) {
        const px::Damage* hint = same ? changes->damage : nullptr;
        static std::vector<px::Rect> fill;
        fill.clear();
        if (hint && !hint->Moves().empty() &&
            (!OpenDCs().empty() || PaintsOpen() > 0 ||
             !ApplyMoves(*t, local.left - sx, local.top - sy, px::Rect{sx, sy, sx + w, sy + h}, hint->Moves(), &fill))) {
            hint = nullptr;  // compared whole: the store is right wherever it ends up
        }
        CopyChanged(*t, local.left, local.top, src, sx, sy, w, h, hint, &fill);
    }
    if (changes) {
        last = Window::ScreenCopy{changes->surface, changes->damage ? changes->damage->Version() : 0,
                                  t->dirty.Version(), local, sx, sy};
        if (taken) *taken = true;
    } else {
        last = Window::ScreenCopy{};
    }
    FlushPresents();
    return true;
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
    if (dc && erase) paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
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
