#include "wayland_presenter.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "viewporter-client-protocol.h"

namespace host::sdl {

struct Surface;

namespace {

// Beyond this many rects a list becomes their union: a frame of many small
// changes costs one larger copy instead of a long list for the compositor.
constexpr size_t kMaxRects = 32;
// Two buffers take turns; a third is made only while the compositor holds both.
constexpr size_t kMaxBuffers = 3;

// Rects in the source's coordinates, or everything (the bars too).
struct RectList {
    std::vector<px::Rect> rects;
    bool all = false;

    void Add(const px::Rect& r) {
        if (all || px::Empty(r)) return;
        if (rects.size() < kMaxRects) {
            rects.push_back(r);
            return;
        }
        px::Rect u = r;
        for (const px::Rect& x : rects) u = px::Union(u, x);
        rects.assign(1, u);
    }
    void All() {
        all = true;
        rects.clear();
    }
    void Clear() {
        all = false;
        rects.clear();
    }
    bool None() const { return !all && rects.empty(); }
};

struct ShmBuffer {
    Surface* surface = nullptr;  // whose buffer it is
    wl_buffer* buffer = nullptr;
    uint8_t* bits = nullptr;
    size_t bytes = 0;
    int width = 0, height = 0;
    bool busy = false;  // the compositor holds it
    RectList behind;    // what it lacks of the picture now shown

    ~ShmBuffer() {
        if (buffer) wl_buffer_destroy(buffer);
        if (bits) munmap(bits, bytes);
    }
};

}  // namespace

struct Surface {
    WaylandPresenter::Impl* presenter = nullptr;
    wl_surface* surface = nullptr;
    wl_surface* wrapper = nullptr;  // the surface on our queue, for its frame callbacks
    std::vector<std::unique_ptr<ShmBuffer>> buffers;
    wl_callback* frame = nullptr;                 // the last frame's callback, until it is done
    wp_viewport* viewport = nullptr;              // made once the buffer is first shown at another size
    int viewWidth = 0, viewHeight = 0;            // what the buffer is shown at
    int shownViewWidth = 0, shownViewHeight = 0;  // as the compositor was last told
    bool waiting = false;                         // a frame is due once the compositor is ready
    RectList damage;                              // changed since the last commit
    px::Buffer src;                               // the layer's pixels of the last Present
    px::Placement at;
    int width = 0, height = 0;

    ~Surface() {
        buffers.clear();
        if (frame) wl_callback_destroy(frame);
        if (viewport) wp_viewport_destroy(viewport);
        if (wrapper) wl_proxy_wrapper_destroy(wrapper);
    }
};

struct WaylandPresenter::Impl {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr;
    bool xrgb = false;
    bool lost = false;
    std::map<wl_surface*, std::unique_ptr<Surface>> surfaces;

    ~Impl() {
        surfaces.clear();
        if (shm) wl_shm_destroy(shm);
        if (viewporter) wp_viewporter_destroy(viewporter);
        if (registry) wl_registry_destroy(registry);
        if (queue) wl_event_queue_destroy(queue);
    }

    std::unique_ptr<ShmBuffer> NewBuffer(Surface& s, int width, int height);
    void Draw(Surface& s);
};

namespace {

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* w = static_cast<WaylandPresenter::Impl*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !w->shm)
        w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !w->viewporter)
        w->viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

void Format(void* data, wl_shm*, uint32_t format) {
    if (format == WL_SHM_FORMAT_XRGB8888) static_cast<WaylandPresenter::Impl*>(data)->xrgb = true;
}
const wl_shm_listener kShmListener = {Format};

}  // namespace

std::unique_ptr<WaylandPresenter> WaylandPresenter::Open(wl_display* display) {
    if (!display) return nullptr;
    std::unique_ptr<WaylandPresenter> p(new WaylandPresenter);
    p->w_ = std::make_unique<Impl>();
    Impl& w = *p->w_;
    w.display = display;
    w.queue = wl_display_create_queue(display);
    // The registry through a wrapper of the display set to our queue: what
    // it makes (wl_shm, its pools and buffers) answers on our queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), w.queue);
    w.registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(w.registry, &kRegistryListener, &w);
    if (wl_display_roundtrip_queue(display, w.queue) < 0 || !w.shm) return nullptr;
    wl_shm_add_listener(w.shm, &kShmListener, &w);
    if (wl_display_roundtrip_queue(display, w.queue) < 0 || !w.xrgb) return nullptr;
    return p;
}

WaylandPresenter::~WaylandPresenter() = default;

FullscreenLayout LayOutFullscreen(int sw, int sh, int outputWidth, int outputHeight, int logicalWidth, int iw, int ih,
                                  bool scales) {
    FullscreenLayout l;
    l.bufferWidth = l.viewWidth = sw;
    l.bufferHeight = l.viewHeight = sh;
    if (scales && logicalWidth > 0 && outputWidth > logicalWidth && outputHeight > 0) {
        // Scales come in 120ths.
        const long scale120 = std::lround(120.0 * outputWidth / logicalWidth);
        auto physical = [&](int logical) { return static_cast<int>((logical * scale120 + 60) / 120); };
        auto whole = [&](int logical) { return logical * scale120 % 120 == 0; };
        l.bufferWidth = std::min(physical(sw), outputWidth);
        l.bufferHeight = std::min(physical(sh), outputHeight);
        const int k = px::Fit(iw, ih, l.bufferWidth, l.bufferHeight).scale;
        if (!whole(sw) && sw > 1 && whole(sw - 1) && physical(sw - 1) >= iw * k)
            l.bufferWidth = physical(l.viewWidth = sw - 1);
        if (!whole(sh) && sh > 1 && whole(sh - 1) && physical(sh - 1) >= ih * k)
            l.bufferHeight = physical(l.viewHeight = sh - 1);
    }
    const px::Placement fit = px::Fit(iw, ih, l.bufferWidth, l.bufferHeight);
    int c = scales ? fit.scale : 1;
    while (c > 1 && (fit.scale % c || l.bufferWidth % c || l.bufferHeight % c || fit.offsetX % c || fit.offsetY % c))
        --c;
    l.bufferWidth /= c;
    l.bufferHeight /= c;
    l.at = {fit.scale / c, fit.offsetX / c, fit.offsetY / c};
    return l;
}

bool WaylandPresenter::Scales() const { return w_->viewporter != nullptr; }

void WaylandPresenter::Add(wl_surface* surface) {
    if (!surface || w_->surfaces.count(surface)) return;
    auto s = std::make_unique<Surface>();
    s->presenter = w_.get();
    s->surface = surface;
    s->wrapper = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s->wrapper), w_->queue);
    w_->surfaces[surface] = std::move(s);
}

void WaylandPresenter::Remove(wl_surface* surface) {
    auto it = w_->surfaces.find(surface);
    if (it == w_->surfaces.end()) return;
    // Nothing of ours stays attached to a surface SDL goes on using.
    if (it->second->viewport) {
        wp_viewport_destroy(it->second->viewport);
        it->second->viewport = nullptr;
    }
    wl_surface_attach(surface, nullptr, 0, 0);
    wl_surface_commit(surface);
    w_->surfaces.erase(it);
    wl_display_flush(w_->display);
}

namespace {

// A frame that found every buffer held is drawn as soon as one comes back:
// the next Present may be long in coming (a still picture).
void Released(void* data, wl_buffer*) {
    auto* b = static_cast<ShmBuffer*>(data);
    b->busy = false;
    Surface& s = *b->surface;
    if (s.waiting && !s.frame) s.presenter->Draw(s);
}
const wl_buffer_listener kBufferListener = {Released};

}  // namespace

void WaylandPresenter::Hidden(wl_surface* surface) {
    auto it = w_->surfaces.find(surface);
    if (it == w_->surfaces.end()) return;
    Surface& s = *it->second;
    if (s.frame) wl_callback_destroy(s.frame);
    s.frame = nullptr;
    s.waiting = false;
    s.damage.All();
    for (auto& b : s.buffers) b->behind.All();
}

std::unique_ptr<ShmBuffer> WaylandPresenter::Impl::NewBuffer(Surface& s, int width, int height) {
    auto b = std::make_unique<ShmBuffer>();
    b->surface = &s;
    const int stride = width * 4;
    b->bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("zenthor-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* bits = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bits == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    b->bits = static_cast<uint8_t*>(bits);
    // One pool a buffer: a buffer of another size replaces it whole.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(b->bytes));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
    b->width = width;
    b->height = height;
    b->behind.All();
    return b;
}

namespace {

void FrameDone(void* data, wl_callback* callback, uint32_t);
const wl_callback_listener kFrameListener = {FrameDone};

}  // namespace

void WaylandPresenter::Impl::Draw(Surface& s) {
    if (s.frame) {
        s.waiting = true;  // drawn when the compositor asks for the next frame
        return;
    }
    ShmBuffer* buffer = nullptr;
    for (auto& b : s.buffers) {
        if (b->busy) continue;
        if (b->width != s.width || b->height != s.height) {
            std::unique_ptr<ShmBuffer> fresh = NewBuffer(s, s.width, s.height);
            if (!fresh) return;  // no memory for it: the frame waits for the next Present
            b = std::move(fresh);
        }
        buffer = b.get();
        break;
    }
    if (!buffer) {
        if (s.buffers.size() >= kMaxBuffers) {
            s.waiting = true;  // drawn when a buffer comes back
            return;
        }
        std::unique_ptr<ShmBuffer> b = NewBuffer(s, s.width, s.height);
        if (!b) return;
        buffer = b.get();
        s.buffers.push_back(std::move(b));
    }
    s.waiting = false;

    const px::Target target{buffer->bits, buffer->width * 4, buffer->width, buffer->height, 4};
    const px::Rect whole{0, 0, s.src.width, s.src.height};
    if (buffer->behind.all) {
        px::FillOutside(target, s.at, s.src.width, s.src.height);
        px::Blit(target, s.at, s.src, whole);
    } else {
        for (const px::Rect& r : buffer->behind.rects) px::Blit(target, s.at, s.src, r);
    }
    buffer->behind.Clear();

    wl_surface_attach(s.surface, buffer->buffer, 0, 0);
    const bool scaled = s.viewWidth != buffer->width || s.viewHeight != buffer->height;
    if (s.viewWidth != s.shownViewWidth || s.viewHeight != s.shownViewHeight) {
        if (!s.viewport && scaled && viewporter) s.viewport = wp_viewporter_get_viewport(viewporter, s.surface);
        if (s.viewport) wp_viewport_set_destination(s.viewport, scaled ? s.viewWidth : -1, scaled ? s.viewHeight : -1);
        s.shownViewWidth = s.viewWidth;
        s.shownViewHeight = s.viewHeight;
    }
    const px::Rect area{0, 0, buffer->width, buffer->height};
    // damage_buffer came with wl_surface 4; before it, surface coordinates
    // are the buffer's unless it is scaled: then the whole surface.
    const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.surface)) >= 4;
    auto damage = [&](const px::Rect& r) {
        if (px::Empty(r)) return;
        if (inBuffer) wl_surface_damage_buffer(s.surface, r.left, r.top, r.Width(), r.Height());
        else if (scaled) wl_surface_damage(s.surface, 0, 0, s.viewWidth, s.viewHeight);
        else wl_surface_damage(s.surface, r.left, r.top, r.Width(), r.Height());
    };
    if (s.damage.all) damage(area);
    for (const px::Rect& r : s.damage.rects) damage(px::PlaceRect(r, s.at, area));
    s.damage.Clear();
    s.frame = wl_surface_frame(s.wrapper);
    wl_callback_add_listener(s.frame, &kFrameListener, &s);
    wl_surface_commit(s.surface);
    buffer->busy = true;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) lost = true;
}

namespace {

void FrameDone(void* data, wl_callback* callback, uint32_t) {
    Surface& s = *static_cast<Surface*>(data);
    wl_callback_destroy(callback);
    s.frame = nullptr;
    if (s.waiting) s.presenter->Draw(s);
}

}  // namespace

void WaylandPresenter::Present(wl_surface* surface, int width, int height, int viewWidth, int viewHeight,
                               const px::Placement& at, const px::Buffer& src, const px::Rect* dirty, int dirtyCount,
                               const px::Move* moves, int moveCount) {
    auto it = w_->surfaces.find(surface);
    if (it == w_->surfaces.end() || width <= 0 || height <= 0 || src.width <= 0 || src.height <= 0) return;
    Surface& s = *it->second;
    const bool all = !dirty || width != s.width || height != s.height || at.scale != s.at.scale ||
                     at.offsetX != s.at.offsetX || at.offsetY != s.at.offsetY || src.width != s.src.width ||
                     src.height != s.src.height || viewWidth != s.viewWidth || viewHeight != s.viewHeight;
    s.src = src;
    s.at = at;
    s.width = width;
    s.height = height;
    // Without the viewporter a buffer is shown at its own size.
    s.viewWidth = w_->viewporter ? viewWidth : width;
    s.viewHeight = w_->viewporter ? viewHeight : height;
    auto mark = [&](const px::Rect& r) {
        s.damage.Add(r);
        for (auto& b : s.buffers) b->behind.Add(r);
    };
    if (all) {
        s.damage.All();
        for (auto& b : s.buffers) b->behind.All();
    } else {
        // A move's destination is drawn from the pixels, which already hold
        // it: the buffer at hand is two frames old, not the one shown.
        for (int i = 0; i < moveCount; ++i) mark(px::Shifted(moves[i].from, moves[i].dx, moves[i].dy));
        for (int i = 0; i < dirtyCount; ++i) mark(dirty[i]);
    }
    if (s.damage.None() && !s.waiting) return;
    w_->Draw(s);
}

bool WaylandPresenter::Poll() {
    Impl& w = *w_;
    if (w.lost) return false;
    // Reads what waits on the connection (for SDL's queue too) without
    // blocking, then runs our own queue's answers.
    while (wl_display_prepare_read_queue(w.display, w.queue) != 0) {
        if (wl_display_dispatch_queue_pending(w.display, w.queue) < 0) return !(w.lost = true);
    }
    if (wl_display_flush(w.display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(w.display);
        return !(w.lost = true);
    }
    pollfd fd{wl_display_get_fd(w.display), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) {
        if (wl_display_read_events(w.display) < 0) return !(w.lost = true);
    } else {
        wl_display_cancel_read(w.display);
    }
    if (wl_display_dispatch_queue_pending(w.display, w.queue) < 0) return !(w.lost = true);
    return wl_display_get_error(w.display) == 0 || !(w.lost = true);
}

}  // namespace host::sdl
