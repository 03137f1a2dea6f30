#include "web_backend.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "../../px/shown.h"
#include "page.h"

namespace host::web {
namespace {

// What the page set before the program started; read once by the backend.
px::OwnedBuffer& GivenDesktop() {
    static px::OwnedBuffer desktop;
    return desktop;
}

// The input the page pushed and the program has not yet polled. The page's
// main thread holds the lock only to append one event.
struct InputQueue {
    std::mutex mutex;
    std::deque<Event> events;
};
InputQueue& Input() {
    static InputQueue queue;
    return queue;
}

// The program's state of each host window, as the page needs it.
struct WindowState {
    WindowId id = 0;
    bool visible = false;
    bool minimized = false;
};

// Converts rows of layer pixels into RGBA with full alpha, as ImageData holds them.
void ToRgba(const px::Buffer& src, const px::Rect& r, uint8_t* rgba, int stagingWidth) {
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(rgba) + static_cast<size_t>(y) * stagingWidth + r.left;
        if (src.format == px::Format::BGRX32) {
            const uint8_t* in = src.Row(y) + static_cast<size_t>(r.left) * 4;
            const int w = r.Width();
            int x = 0;
            // Two pixels a step: the module's integers are 64 bits wide.
            for (; x + 2 <= w; x += 2) {
                uint64_t v;
                std::memcpy(&v, in + x * 4, 8);
                v = ((v & 0x000000FF000000FFull) << 16) | (v & 0x0000FF000000FF00ull) |
                    ((v >> 16) & 0x000000FF000000FFull) | 0xFF000000FF000000ull;
                std::memcpy(out + x, &v, 8);
            }
            for (; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, in + x * 4, 4);
                out[x] = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF) | 0xFF000000u;
            }
        } else {
            // A COLORREF is 0x00BBGGRR: RGBA in memory once the alpha is set.
            for (int x = 0; x < r.Width(); ++x) out[x] = px::GetColorref(src, r.left + x, y) | 0xFF000000u;
        }
    }
}

// Set by the page's tests: each present then holds the whole staging image
// against the window's pixels and counts those that differ.
std::atomic<bool> g_checking{false};
std::atomic<int> g_wrongPresents{0};

class Backend final : public host::Backend {
public:
    explicit Backend(px::OwnedBuffer desktop) : desktop_(std::move(desktop)) {}

    Desktop GetDesktop() override {
        const px::Buffer& d = desktop_.view();
        return Desktop{d.width, d.height, 32};
    }
    // The page has no display modes: full-screen is the browser's and takes
    // any depth, when the browser grants it.
    bool AcceptsFullscreenDepth(int bitsPerPixel) override {
        if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
        return BrowserGrantsFullscreen();
    }
    const px::Buffer* CaptureDesktop() override { return &desktop_.view(); }

    WindowId CreateWindow(const WindowDesc& desc) override {
        windows_.push_back(WindowState{nextId_, false, false});
        if (desc.visible) Show(nextId_, true);
        return nextId_++;
    }
    void DestroyWindow(WindowId id) override {
        windows_.erase(
            std::remove_if(windows_.begin(), windows_.end(), [&](const WindowState& w) { return w.id == id; }),
            windows_.end());
        if (id == shown_) PickShown();
    }
    void SetTitle(WindowId, const char*) override {}  // the page keeps its own title
    void SetClientRect(WindowId, const px::Rect&) override {}
    void SetDecorated(WindowId, bool) override {}
    void Show(WindowId id, bool visible) override {
        if (WindowState* w = Find(id)) w->visible = visible;
        if (visible && id != shown_) {
            shown_ = id;
            Shown();
        } else if (!visible && id == shown_) {
            PickShown();
        }
    }
    void Minimize(WindowId id) override {
        if (WindowState* w = Find(id)) w->minimized = true;
        if (id == shown_) zenthor_page_minimized(1);
    }
    void Restore(WindowId id) override {
        if (WindowState* w = Find(id)) w->minimized = false;
        if (id == shown_) zenthor_page_minimized(0);
    }
    void Raise(WindowId id) override {
        if (id != shown_ && Find(id)) {
            shown_ = id;
            Shown();
        }
    }
    void SetIcon(WindowId, const IconImage*, int) override {}  // the page has its own icon
    void SetEnabled(WindowId, bool) override {}                // the page offers no edge drag nor maximise
    void SetFullscreen(WindowId id, bool on, int, int) override {
        if (id == shown_) zenthor_page_fullscreen(on ? 1 : 0);
    }

    void Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount, const px::Move* moves,
                 int moveCount, px::MoveParts = {}) override {
        if (id != shown_) return;
        page::Staging& s = page::TheStaging();
        const px::Rect whole{0, 0, pixels.width, pixels.height};
        page::Lock(s);
        if (s.width != pixels.width || s.height != pixels.height || !s.rgba) {
            s.width = pixels.width;
            s.height = pixels.height;
            staging_.assign(static_cast<size_t>(pixels.width) * pixels.height * 4, 0);
            s.rgba = staging_.data();
            s.count = 0;
            dirty = nullptr;  // a new size: everything
        }
        // The canvas could scroll itself, but a copy of the moved block from
        // the pixels costs the page no more than a scroll and keeps one path.
        auto put = [&](const px::Rect& r) {
            const px::Rect c = px::Intersect(r, whole);
            if (px::Empty(c)) return;
            ToRgba(pixels, c, s.rgba, s.width);
            page::AddRect(s, c);
        };
        if (!dirty) {
            put(whole);
        } else {
            // Each pixel once: moves may land on one another.
            parts_.clear();
            for (int i = 0; i < moveCount; ++i) parts_.push_back(px::Shifted(moves[i].from, moves[i].dx, moves[i].dy));
            parts_.insert(parts_.end(), dirty, dirty + dirtyCount);
            px::Disjoint(parts_.data(), static_cast<int>(parts_.size()), &disjoint_, &edges_, &spans_, &last_);
            for (const px::Rect& r : disjoint_) put(r);
        }
        if (g_checking.load(std::memory_order_relaxed)) {
            check_.resize(staging_.size());
            ToRgba(pixels, whole, check_.data(), s.width);
            if (check_ != staging_) g_wrongPresents.fetch_add(1);
        }
        const bool wake = s.count != 0 && !s.posted;
        if (wake) s.posted = 1;
        page::Unlock(s);
        if (wake) zenthor_page_wake();
    }

    bool PollEvent(Event* event) override {
        InputQueue& q = Input();
        std::lock_guard<std::mutex> lock(q.mutex);
        while (!q.events.empty()) {
            *event = q.events.front();
            q.events.pop_front();
            if (event->window == 0 && event->type != Event::Type::DisplayChanged) {
                if (!shown_) continue;  // input before any window: nobody to take it
                event->window = shown_;
            }
            if ((event->type == Event::Type::Key || event->type == Event::Type::MouseButton) && event->down)
                refused_ = false;
            if (event->type == Event::Type::Minimized || event->type == Event::Type::Restored)
                if (WindowState* w = Find(event->window)) w->minimized = event->type == Event::Type::Minimized;
            return true;
        }
        return false;
    }

    uint32_t NowMs() override { return static_cast<uint32_t>(emscripten_get_now()); }

private:
    // The browser grants full-screen only shortly after the person's click
    // or key, and says so later: the program's switch waits here for the
    // answer, so that a refusal is the failed mode switch the program
    // reports and recovers from, not a full-screen it only believes in. It
    // tries its depths in turn: without a new click or key of the person's
    // the browser's answer stays no, and is not asked again.
    bool BrowserGrantsFullscreen() {
        constexpr uint32_t kAnswerWaitMs = 5000;
        if (refused_) return false;
        __atomic_store_n(&fullscreenAnswer_, 0, __ATOMIC_SEQ_CST);
        zenthor_page_ask_fullscreen(&fullscreenAnswer_);
        const uint32_t asked = NowMs();
        int32_t answer = 0;
        while ((answer = __atomic_load_n(&fullscreenAnswer_, __ATOMIC_SEQ_CST)) == 0 && NowMs() - asked < kAnswerWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // No answer in time counts as a refusal; a grant after it is given back by the page.
        int32_t waiting = 0;
        if (answer == 0 &&
            __atomic_compare_exchange_n(&fullscreenAnswer_, &waiting, 3, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            answer = 3;
        else if (answer == 0) answer = waiting;
        refused_ = answer != 1;
        return answer == 1;
    }

    WindowState* Find(WindowId id) {
        for (WindowState& w : windows_)
            if (w.id == id) return &w;
        return nullptr;
    }
    // The canvas shows one window: the one last shown or raised. When it
    // goes, the newest visible one takes its place.
    void PickShown() {
        shown_ = 0;
        for (const WindowState& w : windows_)
            if (w.visible) shown_ = w.id;
        if (shown_) Shown();
    }
    // A window new on the canvas has none of its pixels there yet.
    void Shown() {
        Event e;
        e.type = Event::Type::Exposed;
        e.window = shown_;
        std::lock_guard<std::mutex> lock(Input().mutex);
        Input().events.push_back(e);
    }

    px::OwnedBuffer desktop_;
    std::vector<WindowState> windows_;
    WindowId nextId_ = 1;
    WindowId shown_ = 0;
    std::vector<uint8_t> staging_, check_;
    std::vector<px::Rect> parts_, disjoint_;
    std::vector<int> edges_;
    std::vector<std::pair<int, int>> spans_, last_;
    int32_t fullscreenAnswer_ = 0;      // written by the page (zenthor_page_ask_fullscreen)
    std::atomic<bool> refused_{false};  // until the person's next key or click
};

}  // namespace

void SetDesktop(const uint8_t* rgba, int width, int height) {
    px::OwnedBuffer& d = GivenDesktop();
    d.Reset(width, height, px::Format::BGRX32);
    const px::Buffer& b = d.view();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rgba + static_cast<size_t>(y) * width * 4;
        uint8_t* out = b.Row(y);
        for (int x = 0; x < width; ++x) {
            // Transparency laid on black, as the recorder reads a picture.
            const unsigned a = in[x * 4 + 3];
            out[x * 4 + 0] = static_cast<uint8_t>(in[x * 4 + 2] * a / 255);
            out[x * 4 + 1] = static_cast<uint8_t>(in[x * 4 + 1] * a / 255);
            out[x * 4 + 2] = static_cast<uint8_t>(in[x * 4 + 0] * a / 255);
            out[x * 4 + 3] = 0;
        }
    }
}

std::unique_ptr<host::Backend> CreateBackend() {
    if (GivenDesktop().empty()) return nullptr;
    return std::make_unique<Backend>(std::move(GivenDesktop()));
}

}  // namespace host::web

// The page's side of the queue: one event, from the page's main thread.
extern "C" EMSCRIPTEN_KEEPALIVE void zenthor_web_event(int type, int vk, int down, int modifiers, int x, int y,
                                                       int button) {
    host::Event e;
    e.type = static_cast<host::Event::Type>(type);
    e.vk = static_cast<uint32_t>(vk);
    e.down = down != 0;
    e.modifiers = static_cast<uint8_t>(modifiers);
    e.x = x;
    e.y = y;
    e.button = button == 2 ? host::Button::Right : host::Button::Left;
    std::lock_guard<std::mutex> lock(host::web::Input().mutex);
    host::web::Input().events.push_back(e);
}

namespace host::web::page {
Staging& TheStaging() {
    static Staging staging;
    return staging;
}
}  // namespace host::web::page

extern "C" EMSCRIPTEN_KEEPALIVE void zenthor_web_check(int on) { host::web::g_checking.store(on != 0); }
extern "C" EMSCRIPTEN_KEEPALIVE int zenthor_web_wrong_presents() { return host::web::g_wrongPresents.load(); }

// Where the page finds the staging image.
extern "C" EMSCRIPTEN_KEEPALIVE host::web::page::Staging* zenthor_web_staging() {
    return &host::web::page::TheStaging();
}
