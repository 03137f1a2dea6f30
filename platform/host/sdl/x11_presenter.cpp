#include "x11_presenter.h"

#include <algorithm>
#include <cstdlib>

#include "x11_shm.h"

namespace host::sdl {

struct X11Presenter::Impl {
    Display* display = nullptr;
    bool shmAvailable = false;
    int completionType = -1;

    struct Win {
        GC gc = nullptr;
        GC quiet = nullptr;  // copies that the server answers with nothing
        Visual* visual = nullptr;
        int depth = 0;
        bool unobscured = false;  // no copy is safe until the server says so
        // Unmapped or fully obscured: what the window shows is undefined
        // once it comes out of that, until everything is drawn again.
        bool hidden = true;
        bool lost = false;
        // Full-screen: the window lies wholly on the screen, so unobscured every
        // pixel of it is there to copy and a copy needs no answer. The answer
        // (NoExpose) costs the server more than a small copy, and the program
        // its read.
        bool fullscreen = false;
        bool clipped = false;       // the quiet copies' clip is set
        int width = 0, height = 0;  // as the server last told it
    };
    std::map<Window, Win> windows;

    // The staging image: what a frame sends is converted into it first.
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    SpareSegment spare;  // the desktop capture's, mapped already
    bool shared = false;
    Visual* imageVisual = nullptr;
    int imageDepth = 0;
    bool busy = false;  // the server may still read the shared segment

    int copiesUnanswered = 0;  // each copy ends in a NoExpose or a last GraphicsExpose
    uint32_t lastSentMs = 0;   // 0: a frame went out since Poll last looked

    std::vector<XRectangle> bars, clip;
    std::vector<px::Rect> draw;          // the dirty rects and the moves that could not be copied
    std::vector<px::Rect> shown;         // staging rects to put
    std::vector<px::ScaledCopy> copies;  // a frame's moves, placed
    std::vector<char> placed;

    void Handle(const XEvent& e) {
        if (e.type == completionType) {
            busy = false;
            return;
        }
        switch (e.type) {
        case VisibilityNotify: {
            auto it = windows.find(e.xvisibility.window);
            if (it == windows.end()) return;
            Win& win = it->second;
            const bool unobscured = e.xvisibility.state == VisibilityUnobscured;
            // A quiet copy sent before this notice was read may have copied
            // from what now covers the window: everything goes again.
            if (win.unobscured && !unobscured && win.fullscreen) win.lost = true;
            win.unobscured = unobscured;
            const bool hidden = e.xvisibility.state == VisibilityFullyObscured;
            if (win.hidden && !hidden) win.lost = true;
            win.hidden = hidden;
            return;
        }
        case UnmapNotify: {
            auto it = windows.find(e.xunmap.window);
            if (it != windows.end()) it->second.hidden = true, it->second.unobscured = false;
            return;
        }
        case ConfigureNotify: {
            auto it = windows.find(e.xconfigure.window);
            if (it != windows.end()) it->second.width = e.xconfigure.width, it->second.height = e.xconfigure.height;
            return;
        }
        case GraphicsExpose: {
            auto it = windows.find(e.xgraphicsexpose.drawable);
            if (it != windows.end()) it->second.lost = true;
            if (e.xgraphicsexpose.count == 0 && copiesUnanswered > 0) --copiesUnanswered;
            return;
        }
        case NoExpose:
            if (copiesUnanswered > 0) --copiesUnanswered;
            return;
        default: return;
        }
    }

    void TakeQueued() {
        while (XEventsQueued(display, QueuedAlready) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            Handle(e);
        }
    }
    // What the socket has (one read) and what the connection holds.
    void ReadEvents() {
        if (XEventsQueued(display, QueuedAfterReading) > 0) TakeQueued();
    }

    // The staging image is written again only once the server read the last
    // frame's (long done, normally: its notice came with the last read).
    void WaitIdle() {
        while (busy) {
            XEvent e;
            XNextEvent(display, &e);
            Handle(e);
        }
    }

    void FreeImage() {
        if (!image) return;
        WaitIdle();
        if (shared) {
            DestroySharedImage(display, image, &shm);
        } else {
            XDestroyImage(image);  // and its memory
        }
        image = nullptr;
    }

    // A staging image of at least w x h in the window's format.
    bool EnsureImage(const Win& win, int w, int h) {
        if (image && imageVisual == win.visual && imageDepth == win.depth && image->width >= w && image->height >= h)
            return true;
        if (image && imageVisual == win.visual && imageDepth == win.depth) {
            w = std::max(w, image->width);
            h = std::max(h, image->height);
        }
        FreeImage();
        if (shmAvailable) {
            // A spare segment is as big as the desktop: made whole, the
            // image in it serves every later size too.
            int sw = 0, sh = 0;
            if (spare.Fits(w, h, &sw, &sh)) w = sw, h = sh;
            image = CreateSharedImage(display, win.visual, win.depth, w, h, true, &shm, &spare);
            shared = image != nullptr;
            if (!image) shmAvailable = false;  // and from now on ordinary memory
        }
        if (!image) {
            image = XCreateImage(display, win.visual, static_cast<unsigned>(win.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
            if (!image) return false;
            image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), h));
            if (!image->data) {
                XDestroyImage(image);
                image = nullptr;
                return false;
            }
        }
        imageVisual = win.visual;
        imageDepth = win.depth;
        return true;
    }

    px::Target TargetOf(const XImage& im, const px::Rect& area) const {
        px::Target t;
        t.bits = reinterpret_cast<uint8_t*>(im.data);
        t.pitch = im.bytes_per_line;
        t.width = area.Width();
        t.height = area.Height();
        t.bytesPerPixel = im.bits_per_pixel / 8;
        t.rMask = static_cast<uint32_t>(im.red_mask);
        t.gMask = static_cast<uint32_t>(im.green_mask);
        t.bMask = static_cast<uint32_t>(im.blue_mask);
        return t;
    }
};

std::unique_ptr<X11Presenter> X11Presenter::Open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<X11Presenter> p(new X11Presenter);
    p->x_ = std::make_unique<Impl>();
    p->x_->display = display;
    p->x_->shmAvailable = XShmQueryExtension(display);
    if (p->x_->shmAvailable) p->x_->completionType = XShmGetEventBase(display) + ShmCompletion;
    return p;
}

X11Presenter::~X11Presenter() {
    if (!x_ || !x_->display) return;
    for (auto& [window, win] : x_->windows) {
        XFreeGC(x_->display, win.gc);
        XFreeGC(x_->display, win.quiet);
    }
    x_->FreeImage();
    XCloseDisplay(x_->display);
}

bool X11Presenter::CanShow(unsigned long window, int* depth) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_->display, window, &a) || !a.visual) return false;
    *depth = a.depth;
    // SDL may pick a DirectColor visual, whose colour map it keeps linear.
    const bool direct = a.visual->c_class == TrueColor || a.visual->c_class == DirectColor;
    // Depth 15 (5-5-5 in 16 bits) takes the layer's 16-bit pixels through its masks.
    if (!direct || (a.depth != 15 && a.depth != 16 && a.depth != 24 && a.depth != 32)) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(x_->display, &count);
    bool ok = false;
    for (int i = 0; i < count; ++i) {
        const int bpp = formats[i].bits_per_pixel;
        if (formats[i].depth == a.depth) ok = bpp == 16 || bpp == 24 || bpp == 32;
    }
    if (formats) XFree(formats);
    return ok && ImageByteOrder(x_->display) == LSBFirst;
}

void X11Presenter::Add(unsigned long window) {
    Impl& x = *x_;
    if (x.windows.count(window)) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x.display, window, &a)) return;
    Impl::Win win;
    win.visual = a.visual;
    win.depth = a.depth;
    win.width = a.width;
    win.height = a.height;
    XGCValues values;
    values.graphics_exposures = True;
    values.foreground = 0;  // black, in any direct-colour visual
    win.gc = XCreateGC(x.display, window, GCGraphicsExposures | GCForeground, &values);
    values.graphics_exposures = False;
    win.quiet = XCreateGC(x.display, window, GCGraphicsExposures | GCForeground, &values);
    // Event masks are per client: this leaves SDL's own selection alone.
    // The window's size is the server's, not SDL's: SDL does not hear of
    // every size the window manager gives a full-screen window (one it
    // resizes while the window is minimised, after a change of the desktop).
    // Synced: a map that another connection sends next must find the
    // selection in place, or its visibility is never heard of and every move
    // is drawn rather than copied.
    XSelectInput(x.display, window, VisibilityChangeMask | StructureNotifyMask);
    XSync(x.display, False);
    x.windows[window] = win;
}

void X11Presenter::Remove(unsigned long window) {
    Impl& x = *x_;
    auto it = x.windows.find(window);
    if (it == x.windows.end()) return;
    XFreeGC(x.display, it->second.gc);
    XFreeGC(x.display, it->second.quiet);
    x.windows.erase(it);
    // Everything sent to the window is done before another connection destroys it.
    XSync(x.display, False);
    x.copiesUnanswered = 0;
    x.busy = false;
}

void X11Presenter::Present(unsigned long window, int width, int height, const px::Placement& at, const px::Buffer& src,
                           const px::Rect* dirty, int dirtyCount, const px::Move* moves, int moveCount, bool fullscreen,
                           px::MoveParts parts) {
    Impl& x = *x_;
    auto it = x.windows.find(window);
    if (it == x.windows.end() || width <= 0 || height <= 0) return;
    Impl::Win& win = it->second;
    win.fullscreen = fullscreen;
    x.ReadEvents();
    // Back from unmapped or fully obscured: the window's contents are
    // undefined (until SDL's Expose, which may come later), so this frame
    // draws everything, not only what changed.
    if (win.lost) {
        win.lost = false;
        dirty = nullptr;
    }
    const px::Rect windowRect{0, 0, width, height};
    const px::Rect area = px::PlaceRect({0, 0, src.width, src.height}, at, windowRect);

    x.draw.clear();
    if (!dirty) {
        // Black around the image.
        x.bars.clear();
        auto bar = [&](int l, int t, int r, int b) {
            if (r > l && b > t)
                x.bars.push_back({static_cast<short>(l), static_cast<short>(t), static_cast<unsigned short>(r - l),
                                  static_cast<unsigned short>(b - t)});
        };
        if (px::Empty(area)) {
            bar(0, 0, width, height);
        } else {
            bar(0, 0, width, area.top);
            bar(0, area.bottom, width, height);
            bar(0, area.top, area.left, area.bottom);
            bar(area.right, area.top, width, area.bottom);
        }
        if (!x.bars.empty()) XFillRectangles(x.display, window, win.gc, x.bars.data(), static_cast<int>(x.bars.size()));
        x.draw.push_back({0, 0, src.width, src.height});
    } else {
        // Once one move is drawn rather than copied, a later one might copy
        // what it should have left: those are drawn too.
        bool copying = win.unobscured;
        GC gc = fullscreen ? win.quiet : win.gc;
        x.copies.resize(static_cast<size_t>(moveCount));
        x.placed.resize(static_cast<size_t>(moveCount));
        for (int i = 0; i < moveCount; ++i)
            x.placed[static_cast<size_t>(i)] = px::PlaceMove(moves[i], at, area, &x.copies[static_cast<size_t>(i)]);
        auto source = [](const px::ScaledCopy& c) { return px::Rect{c.sx, c.sy, c.sx + c.w, c.sy + c.h}; };
        auto dest = [](const px::ScaledCopy& c) { return px::Rect{c.dx, c.dy, c.dx + c.w, c.dy + c.h}; };
        for (int i = 0; i < moveCount;) {
            const px::Move& m = moves[i];
            const px::ScaledCopy& c = x.copies[static_cast<size_t>(i)];
            copying = copying && x.placed[static_cast<size_t>(i)];
            if (!copying) {
                // Not all of it is there to copy: drawn where it went.
                x.draw.push_back({m.from.left + m.dx, m.from.top + m.dy, m.from.right + m.dx, m.from.bottom + m.dy});
                ++i;
                continue;
            }
            if (c.w <= 0 || c.h <= 0) {
                ++i;
                continue;
            }
            // Full-screen, the moves by one offset that follow go as one copy
            // clipped to their destinations, where copying them all at once
            // is the same as one after the other: none reads what one before
            // it wrote. A request costs the server more than a small block.
            int end = i + 1;
            px::Rect from = source(c), to = dest(c);
            int64_t pixels = int64_t{c.w} * c.h;
            bool rowAbove = c.dy - 1 >= area.top;
            for (; fullscreen && end < moveCount && x.placed[static_cast<size_t>(end)]; ++end) {
                const px::ScaledCopy& n = x.copies[static_cast<size_t>(end)];
                if (n.w <= 0 || n.h <= 0 || n.dx - n.sx != c.dx - c.sx || n.dy - n.sy != c.dy - c.sy) break;
                bool clean = true;
                for (int j = i; j < end && clean; ++j)
                    clean = px::Empty(px::Intersect(source(n), dest(x.copies[static_cast<size_t>(j)])));
                if (!clean) break;
                from = px::Union(from, source(n));
                to = px::Union(to, dest(n));
                pixels += int64_t{n.w} * n.h;
                rowAbove = rowAbove && n.dy - 1 >= area.top;
            }
            // The copy's clip costs the server no request more: it follows the
            // parts that change where they are known.
            const bool byParts = fullscreen && parts.rects;
            // Two forward copies by way of the row above beat the server's
            // backward copy while both stay in its cache; more is copied once.
            // Not by parts: the first would write the row above each part,
            // and they are known only where the comparison pays, at scales
            // where one backward copy costs the same.
            constexpr int64_t kTwoCopiesMaxPixels = 2 * 1024 * 1024;
            bool twice = c.dy == c.sy && c.dx > c.sx && rowAbove && pixels <= kTwoCopiesMaxPixels && !byParts;
            // The rows above are drawn again after the moves: no later move may copy from them.
            for (int j = end; j < moveCount && twice; ++j)
                for (int k = i; k < end && twice; ++k) {
                    const px::ScaledCopy& g = x.copies[static_cast<size_t>(k)];
                    twice = px::Empty(px::Intersect(source(x.copies[static_cast<size_t>(j)]),
                                                    px::Rect{g.dx, g.dy - 1, g.dx + g.w, g.dy}));
                }
            const bool clip = end - i > 1 || byParts;
            if (clip) {
                x.clip.clear();
                auto add = [&](const px::Rect& r) {
                    if (!px::Empty(r))
                        x.clip.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                                          static_cast<unsigned short>(r.Width()),
                                          static_cast<unsigned short>(r.Height())});
                };
                for (int k = i; k < end; ++k) {
                    const px::Rect to = dest(x.copies[static_cast<size_t>(k)]);
                    if (!byParts) {
                        add(to);
                        continue;
                    }
                    const int s = at.scale;
                    for (int p = k ? parts.ends[k - 1] : 0; p < parts.ends[k]; ++p) {
                        const px::Rect& r = parts.rects[p];
                        add(px::Intersect(to, px::Rect{at.offsetX + r.left * s, at.offsetY + r.top * s,
                                                       at.offsetX + r.right * s, at.offsetY + r.bottom * s}));
                    }
                }
            }
            // Clipped to the destinations, moved up a row where the first of two copies goes.
            auto clipTo = [&](int up) {
                if (clip) {
                    XSetClipRectangles(x.display, gc, 0, -up, x.clip.data(), static_cast<int>(x.clip.size()), Unsorted);
                    win.clipped = true;
                } else if (win.clipped && gc == win.quiet) {
                    XSetClipMask(x.display, gc, None);
                    win.clipped = false;
                }
            };
            const unsigned w = static_cast<unsigned>(to.Width()), h = static_cast<unsigned>(to.Height());
            if (twice) {
                // To the right along the same rows the server copies backwards.
                clipTo(1);
                XCopyArea(x.display, window, window, gc, from.left, from.top, w, h, to.left, to.top - 1);
                clipTo(0);
                XCopyArea(x.display, window, window, gc, to.left, to.top - 1, w, h, to.left, to.top);
                if (!fullscreen) x.copiesUnanswered += 2;
                for (int k = i; k < end; ++k) {
                    const px::ScaledCopy& g = x.copies[static_cast<size_t>(k)];
                    const int row = (g.dy - 1 - at.offsetY) / at.scale;
                    x.draw.push_back({(g.dx - at.offsetX) / at.scale, row,
                                      (g.dx + g.w - at.offsetX + at.scale - 1) / at.scale, row + 1});
                }
            } else {
                clipTo(0);
                XCopyArea(x.display, window, window, gc, from.left, from.top, w, h, to.left, to.top);
                if (!fullscreen) ++x.copiesUnanswered;
            }
            i = end;
        }
        x.draw.insert(x.draw.end(), dirty, dirty + dirtyCount);
    }

    if (!x.draw.empty() && !px::Empty(area)) {
        x.WaitIdle();
        if (x.EnsureImage(win, area.Width(), area.Height())) {
            const px::Target t = x.TargetOf(*x.image, area);
            px::Placement p = at;
            p.offsetX -= area.left;
            p.offsetY -= area.top;
            x.shown.clear();
            for (const px::Rect& r : x.draw) {
                const px::Rect s = px::Blit(t, p, src, r);
                if (!px::Empty(s)) x.shown.push_back(s);
            }
            for (size_t i = 0; i < x.shown.size(); ++i) {
                const px::Rect& s = x.shown[i];
                const unsigned w = static_cast<unsigned>(s.Width()), h = static_cast<unsigned>(s.Height());
                if (x.shared) {
                    // Only the last of a frame asks for word that the segment is free again.
                    const bool last = i + 1 == x.shown.size();
                    XShmPutImage(x.display, window, win.gc, x.image, s.left, s.top, s.left + area.left,
                                 s.top + area.top, w, h, last ? True : False);
                    if (last) x.busy = true;
                } else {
                    XPutImage(x.display, window, win.gc, x.image, s.left, s.top, s.left + area.left, s.top + area.top,
                              w, h);
                }
            }
        }
    }
    // Ends the frame where a watcher of the protocol sees it (tools/measure-cpu); costs the server nothing.
    XNoOp(x.display);
    XFlush(x.display);
    x.lastSentMs = 0;
}

void X11Presenter::Poll(uint32_t nowMs) {
    Impl& x = *x_;
    // Copies whose answer did not come with the next frame (the last frame
    // before a still picture) are read once a little later; later than the
    // slowest effect's next frame, which reads them anyway.
    if (x.copiesUnanswered > 0) {
        if (x.lastSentMs == 0) x.lastSentMs = nowMs | 1;
        if (nowMs - x.lastSentMs >= 100) {
            x.ReadEvents();
            x.lastSentMs = nowMs | 1;
        }
    }
    x.TakeQueued();
}

bool X11Presenter::Size(unsigned long window, int* width, int* height) {
    x_->ReadEvents();
    auto it = x_->windows.find(window);
    if (it == x_->windows.end() || it->second.width <= 0 || it->second.height <= 0) return false;
    *width = it->second.width;
    *height = it->second.height;
    return true;
}

SpareSegment* X11Presenter::Spare() { return &x_->spare; }

bool X11Presenter::TakeLost(unsigned long window) {
    auto it = x_->windows.find(window);
    if (it == x_->windows.end() || !it->second.lost) return false;
    it->second.lost = false;
    return true;
}

}  // namespace host::sdl
