// The surfaces of top-level windows: their stores, the composition of owned
// popups over their owner's store, the damage that waits for the host, the
// host windows themselves, and the blits onto the screen (the DirectDraw
// primary surface), which land in a store.
//
// A top-level window with a host window keeps a store of its client area; its
// children paint into it, clipped to themselves (paint.cpp). An owned popup
// keeps a store of its whole window and is drawn over its owner's store when
// presented. Nothing here draws: the pixels come from window DCs and blits.
#include "surface.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "../gdi/gdi.h"
#include "../res/res.h"

namespace user {
namespace {

// The surface of a top-level window, made the first time it is asked for.
Surface& SurfaceOf(Window& w) {
    if (!w.surface) w.surface = std::make_unique<Surface>();
    return *w.surface;
}

// The window whose host window shows the store of s: s itself, or the owner
// of an owned popup.
Window* PresentationHost(Window& s) { return HasHostWindow(s) ? &s : Find(s.owner); }

void AddDirty(Surface& h, RECT r) { h.dirty.Add(r.left, r.top, r.right, r.bottom); }

// Carries a source's moves out on h's store, where the copied area of the
// source (source coordinates) lies at offset (ox, oy), and records them for
// the host. A destination part whose source lies outside the area goes into
// fill (source coordinates, carried along by later moves) to be copied from
// the source itself. False when fill grows past a few rects: then only a
// full comparison makes the store right.
bool ApplyMoves(Surface& h, int ox, int oy, const px::Rect& area, const std::vector<px::Move>& moves,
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
void CopyTiles(Surface& h, int dx, int dy, const px::Buffer& src, int sx, int sy, int width, int height,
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
                                                    ? hint->At(col, row)
                                                    : px::Damage::kMaybe;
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
void CopyMark(Surface& h, int ox, int oy, const px::Buffer& src, const px::Rect& r, px::Damage::State state) {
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
void CopyChanged(Surface& h, int dx, int dy, const px::Buffer& src, int sx, int sy, int width, int height,
                 const px::Damage* hint, const std::vector<px::Rect>* fill) {
    if (hint) {
        const px::Rect area{sx, sy, sx + width, sy + height};
        if (fill)
            for (const px::Rect& f : *fill)
                CopyMark(h, dx - sx, dy - sy, src, px::Intersect(f, area), px::Damage::kChanged);
        if (const std::vector<px::Damage::Mark>* marks = hint->ExactMarks()) {
            for (const px::Damage::Mark& m : *marks)
                CopyMark(h, dx - sx, dy - sy, src, px::Intersect(m.rect, area), m.state);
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

// Draws h's store, and the stores of its visible owned popups over it, into
// h's composition, where h's presentRects say. Popups are not clipped to one
// another: the one created last lands on top.
void Compose(Window& h) {
    Surface& f = *h.surface;
    const px::Buffer& s = f.store.view();
    if (f.compose.empty() || f.compose.view().width != s.width || f.compose.view().height != s.height ||
        f.compose.view().format != s.format) {
        // A host may draw all of it at any time: a new one is composed whole.
        f.compose.Reset(s.width, s.height, s.format);
        f.dirty.AddAll();
        f.dirty.Rects(&f.presentRects);
    }
    const px::Buffer& c = f.compose.view();
    RECT hc = ClientRectOnScreen(h);
    for (const px::Rect& d : f.presentRects) px::Copy(c, d.left, d.top, s, d.left, d.top, d.Width(), d.Height());
    for (HWND t : TopLevelWindows()) {
        Window* p = Find(t);
        if (!p || p->owner != h.handle || !(p->style & WS_VISIBLE) || !HasStore(*p)) continue;
        RECT pr = Offset(WindowRectOnScreen(*p), -hc.left, -hc.top);
        const px::Buffer& ps = p->surface->store.view();
        for (const px::Rect& d : f.presentRects) {
            RECT r = px::Intersect(pr, RECT{d.left, d.top, d.right, d.bottom});
            if (px::Empty(r)) continue;
            int w = std::min<int>(r.right - r.left, ps.width - (r.left - pr.left));
            int hgt = std::min<int>(r.bottom - r.top, ps.height - (r.top - pr.top));
            px::Copy(c, r.left, r.top, ps, r.left - pr.left, r.top - pr.top, w, hgt);
        }
    }
}

// The host window shows the class icon, in every size the icon has.
void GiveClassIcon(const Window& w) {
    std::vector<const res::Image*> images;
    if (!w.cls || !w.cls->icon || !gdi::IconImages(w.cls->icon, &images)) return;
    std::vector<host::IconImage> out;
    for (const res::Image* i : images) out.push_back(host::IconImage{i->width, i->height, i->pixels.data()});
    host::Get().SetIcon(HostIdOf(w), out.data(), static_cast<int>(out.size()));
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
    Surface& s = SurfaceOf(w);
    const px::Buffer& b = s.store.view();
    if (!s.store.empty() && b.width == width && b.height == height && b.format == ScreenFormat()) return;
    s.store.Reset(width, height, ScreenFormat());
    s.dirty.Reset(width, height);
    PaintsMayWait();  // a window without a store is never painted
    if (Window* h = PresentationHost(w)) MarkDirtyOnScreen(*h, WindowRectOnScreen(w));
}

void MarkDirtyOnScreen(Window& s, const RECT& screenRect) {
    Window* h = PresentationHost(s);
    if (!h || !HasStore(*h)) return;
    RECT hc = ClientRectOnScreen(*h);
    AddDirty(*h->surface, Offset(screenRect, -hc.left, -hc.top));
}

void RepresentAll(Window& w) {
    if (!HasStore(w)) return;
    w.surface->dirty.AddAll();
    w.surface->shown.Forget();
}

void FlushPresents() {
    for (HWND top : TopLevelWindows()) {
        Window* h = Find(top);
        Surface* f = h ? h->surface.get() : nullptr;
        if (!f || !f->hostId || f->dirty.Empty() || !f->hostState.visible) continue;
        const bool popups = HasVisiblePopups(*h);
        // Popups drawn over the store, now or in what the host shows: a
        // block moved there would carry their pixels, or miss them.
        if (popups || f->composedLast) f->dirty.MovesToMarks();
        f->dirty.Rects(&f->presentRects);
        if (popups) Compose(*h);
        const px::Buffer& pixels = popups ? f->compose.view() : f->store.view();
        const std::vector<px::Move>& moves = f->dirty.Moves();
        px::MoveParts parts;
        if (!host::Get().ComparisonPays(f->hostId)) {
            // Not compared, the host's pixels are no longer known here.
            f->shown.Forget();
            f->sendRects = f->presentRects;
            f->sendMoves = moves;
        } else if (!f->shown.Take(pixels, f->presentRects.data(), static_cast<int>(f->presentRects.size()),
                                  moves.data(), static_cast<int>(moves.size()), &f->sendRects, &f->sendMoves)) {
            f->sendRects.assign(1, px::Rect{0, 0, pixels.width, pixels.height});  // the host's pixels are unknown
        } else {
            parts = {f->shown.MovedParts().data(), f->shown.MovedPartEnds().data()};
        }
        f->composedLast = popups;
        f->dirty.Clear();
        // A frame that changes nothing on the screen is not sent.
        if (f->sendRects.empty() && f->sendMoves.empty()) continue;
        static const px::Rect none{0, 0, 0, 0};  // no rects, yet not "everything"
        host::Get().Present(f->hostId, pixels, f->sendRects.empty() ? &none : f->sendRects.data(),
                            static_cast<int>(f->sendRects.size()), f->sendMoves.data(),
                            static_cast<int>(f->sendMoves.size()), parts);
    }
}

// A dialog with a host window of its own (no owner: a message box at
// start-up, or over the exclusive window) stands over the active window,
// else over the first other shown one, as the thread's modal box.
static host::WindowId BoxStandsAbove(const Window& w) {
    if (!w.isDialog) return 0;
    auto candidate = [&](HWND h) -> host::WindowId {
        Window* o = Find(h);
        if (!o || o == &w || !HasHostWindow(*o) || !(o->style & WS_VISIBLE)) return 0;
        return HostIdOf(*o);
    };
    if (Window* active = Find(ActiveSlot()))
        if (Window* top = TopLevelOf(active))
            if (host::WindowId id = candidate(top->handle)) return id;
    for (HWND t : TopLevelWindows())
        if (host::WindowId id = candidate(t)) return id;
    return 0;
}

void UpdateHostWindow(Window& w, bool hide) {
    if (!IsTopLevel(w)) return;
    if (!HasHostWindow(w)) {
        // An owned popup shows through its owner's host window.
        ResizeStore(w);
        if (Window* owner = Find(w.owner)) MarkDirtyOnScreen(*owner, ClientRectOnScreen(*owner));
        return;
    }
    const bool visible = (w.style & WS_VISIBLE) != 0 || (HostWindowShown(w) && !hide);
    if (!HostIdOf(w) && !visible) return;
    Surface& s = SurfaceOf(w);
    Surface::HostState& hs = s.hostState;
    const HostGeometry g = HostGeometryOf(w);
    const bool fullscreen = g.fullscreen;
    const bool decorated = g.decorated;
    const RECT c = g.client;
    host::Backend& hb = host::Get();
    if (!s.hostId) {
        host::WindowDesc d;
        d.title = w.text.c_str();
        d.client = px::Rect{c.left, c.top, c.right, c.bottom};
        d.decorated = decorated;
        d.visible = false;
        d.above = BoxStandsAbove(w);
        s.hostId = hb.CreateWindow(d);
        if (!s.hostId) return;
        hs = Surface::HostState{};
        hs.decorated = decorated;
        hs.client = c;
        hs.title = w.text;
        GiveClassIcon(w);
    }
    if (hs.enabled != !(w.style & WS_DISABLED)) {
        hs.enabled = !(w.style & WS_DISABLED);
        hb.SetEnabled(s.hostId, hs.enabled);
    }
    ResizeStore(w);
    if (hs.title != w.text) {
        hb.SetTitle(s.hostId, w.text.c_str());
        hs.title = w.text;
    }
    if (hs.fullscreen != fullscreen ||
        (fullscreen && (hs.fullWidth != g.screenWidth || hs.fullHeight != g.screenHeight))) {
        hb.SetFullscreen(s.hostId, fullscreen, g.screenWidth, g.screenHeight);
        hs.fullscreen = fullscreen;
        hs.fullWidth = g.screenWidth;
        hs.fullHeight = g.screenHeight;
    }
    if (hs.decorated != decorated) {
        hb.SetDecorated(s.hostId, decorated);
        hs.decorated = decorated;
    }
    if (!fullscreen && (hs.client.left != c.left || hs.client.top != c.top || hs.client.right != c.right ||
                        hs.client.bottom != c.bottom)) {
        hb.SetClientRect(s.hostId, px::Rect{c.left, c.top, c.right, c.bottom});
    }
    hs.client = c;
    if (hs.visible != visible) {
        hb.Show(s.hostId, visible);
        hs.visible = visible;
        if (visible) s.dirty.AddAll(), s.shown.Forget();
    }
}

void ReleaseHostWindow(Window& w) {
    if (!w.surface) return;
    if (w.surface->hostId) host::Get().DestroyWindow(w.surface->hostId);
    w.surface->hostId = 0;
}

bool ShownFullscreen(const Window& w) { return w.surface && w.surface->hostState.fullscreen; }

void PutHostWindowBack(Window& w) {
    if (!HostIdOf(w) || ShownFullscreen(w)) return;
    const RECT& c = w.surface->hostState.client;
    host::Get().SetClientRect(w.surface->hostId, px::Rect{c.left, c.top, c.right, c.bottom});
}

void TellHostClientRect(Window& w) {
    if (!HostIdOf(w) || ShownFullscreen(w)) return;
    RECT c = ClientRectOnScreen(w);
    host::Get().SetClientRect(w.surface->hostId, px::Rect{c.left, c.top, c.right, c.bottom});
    w.surface->hostState.client = c;
}

void NoteHostMoved(Window& w, const RECT& client) {
    if (w.surface) w.surface->hostState.client = client;
}

bool BlitToScreen(HWND clipWindow, const RECT& dst, const px::Buffer& src, int srcX, int srcY,
                  const SourceChanges* changes, bool* taken) {
    if (taken) *taken = false;
    Window* t = InDisplayMode() ? Find(ExclusiveWindow()) : Find(clipWindow);
    if (!t || !HasHostWindow(*t)) return false;
    if (!(t->style & WS_VISIBLE) || (t->style & WS_MINIMIZE) || !HasStore(*t)) return true;
    Surface& f = *t->surface;
    RECT client = ClientRectOnScreen(*t);
    RECT r = px::Intersect(dst, client);
    if (!InDisplayMode()) r = px::Intersect(r, RECT{0, 0, ScreenWidth(), ScreenHeight()});
    if (px::Empty(r)) return true;
    int sx = srcX + (r.left - dst.left), sy = srcY + (r.top - dst.top);
    int w = std::min<int>(r.right - r.left, src.width - sx);
    int h = std::min<int>(r.bottom - r.top, src.height - sy);
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0) return true;
    const RECT local{r.left - client.left, r.top - client.top, r.left - client.left + w, r.top - client.top + h};
    Surface::ScreenCopy& last = f.lastCopy;
    const bool same = changes && changes->damage && last.surface == changes->surface &&
                      last.version == changes->since && last.storeVersion == f.dirty.Version() && last.srcX == sx &&
                      last.srcY == sy && last.dst.left == local.left && last.dst.top == local.top &&
                      last.dst.right == local.right && last.dst.bottom == local.bottom;
    if (!same || changes->damage->Version() != changes->since) {
        const px::Damage* hint = same ? changes->damage : nullptr;
        static std::vector<px::Rect> fill;
        fill.clear();
        // Drawing still open on the store has reached it before its marks
        // have: a move now would carry pixels the host was never told of.
        if (hint && !hint->Moves().empty() &&
            (DrawingOpen() ||
             !ApplyMoves(f, local.left - sx, local.top - sy, px::Rect{sx, sy, sx + w, sy + h}, hint->Moves(), &fill))) {
            hint = nullptr;  // compared whole: the store is right wherever it ends up
        }
        CopyChanged(f, local.left, local.top, src, sx, sy, w, h, hint, &fill);
    }
    if (changes) {
        last = Surface::ScreenCopy{
            changes->surface, changes->damage ? changes->damage->Version() : 0, f.dirty.Version(), local, sx, sy};
        if (taken) *taken = true;
    } else {
        last = Surface::ScreenCopy{};
    }
    FlushPresents();
    return true;
}

}  // namespace user
