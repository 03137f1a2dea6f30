/*
 * Plays the part of a window system purely in memory: windows are map entries with a frame buffer,
 * and input is a queue that a test fills. The program's host thread calls PollEvent, which first
 * runs tasks queued by other threads and then hands out one event. Present copies pixels into a
 * window's frame, where Frame and FramePixel read them back. One mutex guards the changing state,
 * and one condition variable wakes the Wait functions, which test their condition again after each
 * wake.
 */
#include "headless.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace host::headless {
namespace {

// Red grows from 0 to 255 left to right, green top to bottom, and blue stays at 0x80, so
// neighbouring areas differ. Red sits in the low byte. The size tests avoid dividing by zero for a
// picture one pixel wide or high.
uint32_t Gradient(int x, int y, int w, int h) {
    uint32_t r = w > 1 ? static_cast<uint32_t>(x * 255 / (w - 1)) : 0;
    uint32_t g = h > 1 ? static_cast<uint32_t>(y * 255 / (h - 1)) : 0;
    return r | (g << 8) | (0x80u << 16);
}

// A task for the host thread; the waiter and the host thread share it.
struct Task {
    // A task goes from Pending to Running to Done, or from Pending to Dropped. Stages change under
    // the backend's mutex, and a Pending task that was queued is still in the queue.
    enum class Stage { Pending, Running, Done, Dropped };
    std::function<void()> fn;
    Stage stage = Stage::Pending;
};

struct HostWindow {
    WindowInfo info;
    px::OwnedBuffer frame;  // BGRX32
};

using Clock = std::chrono::steady_clock;

}  // namespace

struct Backend::State {
    // Not recursive: code that holds it must use Find and Push, not the public methods that lock
    // again.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;  // presents, windows, boxes, tasks

    Desktop desktop;
    px::OwnedBuffer desktopImage;  // in the desktop's format
    px::OwnedBuffer captured;      // host thread only: what CaptureDesktop returned
    std::vector<int> accepted;
    bool checkPresents = false;
    std::function<bool(const WindowInfo&)> comparisonPays;
    std::vector<int> depthQueries;

    int calls[static_cast<int>(Fault::Count)] = {};
    int failures[static_cast<int>(Fault::Count)] = {};
    bool failAlways[static_cast<int>(Fault::Count)] = {};
    // Numbers count from 1 and are matched against calls, which only grows.
    std::multiset<int> failAt[static_cast<int>(Fault::Count)];  // call numbers that fail

    std::deque<Event> events;
    std::map<WindowId, HostWindow> windows;  // ids grow, so this is creation order
    // Starts at 1 so that 0 can mean no window, in focused as in the results of the searches.
    WindowId nextId = 1;
    WindowId focused = 0;

    std::vector<MessageBoxInfo> boxes;
    // How many entries of boxes WaitForMessageBox has handed out; boxes itself never shrinks.
    size_t boxesReturned = 0;

    std::deque<std::shared_ptr<Task>> tasks;
    std::thread::id hostThread;
    bool hostThreadKnown = false;

    Clock::time_point start = Clock::now();
    std::function<uint32_t()> clock;

    // Redraws the desktop picture at the size and depth in desktop, so that must be set first. An
    // empty function gives the gradient. Apart from the constructor, callers hold the mutex, so
    // colorref must not call back into the backend.
    void Resample(const std::function<uint32_t(int, int)>& colorref) {
        desktopImage.Reset(desktop.width, desktop.height, px::FormatForBits(desktop.bitsPerPixel));
        const px::Buffer& b = desktopImage.view();
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                px::SetColorref(b, x, y, colorref ? colorref(x, y) : Gradient(x, y, b.width, b.height));
    }
    // Returns null for an unknown id. The caller holds the mutex, and the pointer is good only
    // until the window is erased.
    HostWindow* Find(WindowId id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    const HostWindow* Find(WindowId id) const {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    // The caller holds the mutex; InjectEvent is the variant that takes it.
    void Push(const Event& e) {
        events.push_back(e);
        changed.notify_all();
    }
};

Backend::Backend(const Config& config) : s_(std::make_unique<State>()) {
    s_->desktop = {config.width, config.height, config.bitsPerPixel};
    s_->accepted = config.acceptedDepths;
    s_->clock = config.clock;
    s_->checkPresents = config.checkPresents;
    s_->comparisonPays = config.comparisonPays;
    s_->Resample(config.desktop);
}

Backend::~Backend() {
    // Whoever still waits for a task gets a "did not run".
    std::lock_guard<std::mutex> lock(s_->mutex);
    for (auto& t : s_->tasks) t->stage = Task::Stage::Dropped;
    s_->tasks.clear();
    s_->changed.notify_all();
}

// ---------------------------------------------------------------- desktop

void Backend::SetDesktopImage(std::function<uint32_t(int x, int y)> colorref) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->Resample(colorref);
}

// Takes the size from the image but keeps the desktop's depth. No event is posted;
// InjectDisplayChange is the one that tells the program.
void Backend::SetDesktopImage(const px::Buffer& image) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->desktop.width = image.width;
    s_->desktop.height = image.height;
    s_->desktopImage.Reset(image.width, image.height, px::FormatForBits(s_->desktop.bitsPerPixel));
    px::Copy(s_->desktopImage.view(), 0, 0, image, 0, 0, image.width, image.height);
}

void Backend::SetAcceptedDepths(std::vector<int> depths) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->accepted = std::move(depths);
}

std::vector<int> Backend::DepthQueries() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->depthQueries;
}

Desktop Backend::GetDesktop() {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->desktop;
}

// Each question is logged before it is answered, refused and repeated ones too, so DepthQueries
// shows the order in which depths were tried.
bool Backend::AcceptsFullscreenDepth(int bitsPerPixel) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->depthQueries.push_back(bitsPerPixel);
    return std::find(s_->accepted.begin(), s_->accepted.end(), bitsPerPixel) != s_->accepted.end();
}

// Hands out a copy, so the caller can read it after the lock is gone even if a test changes the
// desktop meanwhile. The next capture overwrites it.
const px::Buffer* Backend::CaptureDesktop() {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const px::Buffer& src = s_->desktopImage.view();
    s_->captured.Reset(src.width, src.height, src.format);
    px::Copy(s_->captured.view(), 0, 0, src, 0, 0, src.width, src.height);
    return &s_->captured.view();
}

// ---------------------------------------------------------------- faults

void Backend::FailNext(Fault fault, int skip) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    int f = static_cast<int>(fault);
    // With 3 calls made and a skip of 2 the entry is 6: calls 4 and 5 pass and the 6th fails. A
    // negative skip counts as 0.
    s_->failAt[f].insert(s_->calls[f] + std::max(skip, 0) + 1);
}

void Backend::FailAlways(Fault fault, bool on) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->failAlways[static_cast<int>(fault)] = on;
}

int Backend::Calls(Fault fault) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->calls[static_cast<int>(fault)];
}

int Backend::Failures(Fault fault) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->failures[static_cast<int>(fault)];
}

// Counts the call first, so numbers in failAt compare with this very call. A planned failure is
// used up even while failAlways is on, and the two together count as one failure. A value outside
// the enum is neither counted nor failed.
bool Backend::ShouldFail(Fault fault) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    int f = static_cast<int>(fault);
    if (f < 0 || f >= static_cast<int>(Fault::Count)) return false;
    int n = ++s_->calls[f];
    bool fail = s_->failAlways[f];
    auto it = s_->failAt[f].find(n);
    if (it != s_->failAt[f].end()) {
        s_->failAt[f].erase(it);
        fail = true;
    }
    if (fail) ++s_->failures[f];
    return fail;
}

// ---------------------------------------------------------------- events

void Backend::InjectEvent(const Event& event) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->Push(event);
}

void Backend::InjectKey(WindowId id, uint32_t vk, bool down, uint8_t modifiers) {
    Event e;
    e.type = Event::Type::Key;
    e.window = id;
    e.vk = vk;
    e.down = down;
    e.modifiers = modifiers;
    InjectEvent(e);
}

// Down and up are two separate injections, so an event from another thread can land between them.
void Backend::InjectKeyPress(WindowId id, uint32_t vk, uint8_t modifiers) {
    InjectKey(id, vk, true, modifiers);
    InjectKey(id, vk, false, modifiers);
}

void Backend::InjectMouse(WindowId id, int x, int y, Button button, bool down) {
    Event e;
    e.type = Event::Type::MouseButton;
    e.window = id;
    e.button = button;
    e.down = down;
    e.x = x;
    e.y = y;
    InjectEvent(e);
}

// The move goes first, so the pointer has already arrived when the press is polled.
void Backend::InjectClick(WindowId id, int x, int y, Button button) {
    InjectMove(id, x, y);
    InjectMouse(id, x, y, button, true);
    InjectMouse(id, x, y, button, false);
}

void Backend::InjectMove(WindowId id, int x, int y) {
    Event e;
    e.type = Event::Type::MouseMove;
    e.window = id;
    e.x = x;
    e.y = y;
    InjectEvent(e);
}

void Backend::InjectWindowEvent(WindowId id, Event::Type type) {
    Event e;
    e.type = type;
    e.window = id;
    {
        // What the host itself would have done to the window.
        std::lock_guard<std::mutex> lock(s_->mutex);
        if (HostWindow* w = s_->Find(id)) {
            if (type == Event::Type::Minimized) w->info.minimized = true;
            if (type == Event::Type::Restored) w->info.minimized = false;
        }
        if (type == Event::Type::FocusGained) s_->focused = id;
        // Only the holder can lose the focus: if window 2 gained it before window 1 reports its
        // loss, 2 keeps it.
        if (type == Event::Type::FocusLost && s_->focused == id) s_->focused = 0;
        s_->Push(e);
    }
}

// Only proposes a size: the window's client rectangle stays as it is until the program calls
// SetClientRect.
void Backend::InjectResizeDrag(WindowId id, const px::Rect& proposedClient, int edge) {
    Event e;
    e.type = Event::Type::ResizeDrag;
    e.window = id;
    e.rect = proposedClient;
    e.edge = edge;
    InjectEvent(e);
}

void Backend::InjectMoved(WindowId id, int x, int y) {
    Event e;
    e.type = Event::Type::Moved;
    e.window = id;
    e.x = x;
    e.y = y;
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) {
        px::Rect& r = w->info.client;
        // The right side is built in full before it is assigned, so Width and Height still measure
        // the old rectangle: {10, 10, 110, 60} moved to 30, 40 becomes {30, 40, 130, 90}.
        r = {x, y, x + r.Width(), y + r.Height()};
    }
    s_->Push(e);
}

void Backend::InjectDisplayChange(const Desktop& desktop, std::function<uint32_t(int x, int y)> colorref) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (!colorref) {
        // Keep the old picture, stretched nearest-neighbour to the new size.
        px::OwnedBuffer old;
        // A real copy is needed, because Resample resets desktopImage before it asks for the first
        // pixel.
        const px::Buffer& o = s_->desktopImage.view();
        old.Reset(o.width, o.height, o.format);
        px::Copy(old.view(), 0, 0, o, 0, 0, o.width, o.height);
        int nw = desktop.width, nh = desktop.height;
        // std::function needs a callable that can be copied; the shared pointer allows that
        // without copying pixels. From 640 to 1280 wide, x 1279 reads column 639. The function
        // runs only for pixels inside the new size, so nw and nh are not 0 when it divides.
        colorref = [old = std::make_shared<px::OwnedBuffer>(std::move(old)), nw, nh](int x, int y) {
            const px::Buffer& b = old->view();
            if (b.width == 0 || b.height == 0) return 0u;
            return px::GetColorref(b, x * b.width / nw, y * b.height / nh);
        };
    }
    s_->desktop = desktop;
    s_->Resample(colorref);
    Event e;
    e.type = Event::Type::DisplayChanged;
    s_->Push(e);
}

size_t Backend::PendingEvents() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->events.size();
}

// Runs the waiting tasks, including those that a task itself adds, then takes at most one event.
// It does not wait: with no event queued it returns false and leaves *event alone.
bool Backend::PollEvent(Event* event) {
    // Tasks of the test first, outside the lock, so they may call the backend.
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard<std::mutex> lock(s_->mutex);
            // Whoever polls counts as the host thread; RunAndWait compares against this to avoid
            // waiting for itself.
            s_->hostThread = std::this_thread::get_id();
            s_->hostThreadKnown = true;
            if (s_->tasks.empty()) break;
            task = s_->tasks.front();
            s_->tasks.pop_front();
            // Set under the same lock as the removal from the queue, so a waiter that times out
            // never sees a Pending task that is already gone from it.
            task->stage = Task::Stage::Running;
        }
        task->fn();
        // A fresh lock, released at the end of each round before the next task runs.
        std::lock_guard<std::mutex> lock(s_->mutex);
        task->stage = Task::Stage::Done;
        s_->changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (s_->events.empty()) return false;
    *event = s_->events.front();
    s_->events.pop_front();
    s_->changed.notify_all();
    return true;
}

// ---------------------------------------------------------------- windows

WindowId Backend::CreateWindow(const WindowDesc& desc) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    WindowId id = s_->nextId++;
    HostWindow& w = s_->windows[id];
    w.info.id = id;
    w.info.title = desc.title ? desc.title : "";
    w.info.client = desc.client;
    w.info.decorated = desc.decorated;
    w.info.visible = desc.visible;
    w.info.above = desc.above;
    s_->changed.notify_all();
    return id;
}

// The frame and the counters go with the window; noted message boxes remain. An unknown id does no
// harm.
void Backend::DestroyWindow(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->windows.erase(id);
    if (s_->focused == id) s_->focused = 0;
    s_->changed.notify_all();
}

void Backend::SetTitle(WindowId id, const char* title) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.title = title ? title : "";
    // WaitForWindow searches by title, so a new title can end its wait just as a new window can.
    s_->changed.notify_all();
}

// Only records the rectangle and posts no event. The frame keeps its size, as Present fits it to
// the pixels it gets.
void Backend::SetClientRect(WindowId id, const px::Rect& client) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.client = client;
}

void Backend::SetDecorated(WindowId id, bool decorated) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.decorated = decorated;
}

void Backend::Show(WindowId id, bool visible) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.visible = visible;
    s_->changed.notify_all();
}

void Backend::Minimize(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.minimized = true;
}

void Backend::Restore(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.minimized = false;
}

// Moves the focus without posting FocusGained or FocusLost; a test that wants those uses
// InjectWindowEvent.
void Backend::Raise(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (s_->Find(id)) s_->focused = id;
}

void Backend::SetIcon(WindowId id, const IconImage* images, int count) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    HostWindow* w = s_->Find(id);
    if (!w) return;
    // The new set replaces the old one, so a count of 0 removes the icons. Images without size or
    // pixels are skipped. The rest are copied as width * height values with no gap between rows.
    w->info.icons.clear();
    for (int i = 0; i < count; ++i) {
        const IconImage& im = images[i];
        if (im.width <= 0 || im.height <= 0 || !im.pixels) continue;
        w->info.icons.push_back(
            IconInfo{im.width, im.height, std::vector<uint32_t>(im.pixels, im.pixels + im.width * im.height)});
    }
}

void Backend::SetEnabled(WindowId id, bool enabled) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.enabled = enabled;
}

void Backend::SetFullscreen(WindowId id, bool on, int width, int height) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) {
        w->info.fullscreen = on;
        // The size is meaningful only while full-screen is on, so turning it off resets it to 0.
        w->info.fullscreenWidth = on ? width : 0;
        w->info.fullscreenHeight = on ? height : 0;
    }
}

bool Backend::ComparisonPays(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const HostWindow* w = s_->Find(id);
    // Without a callback, or for an unknown window, the answer is yes. The callback runs with the
    // mutex held and must not call the backend.
    return !w || !s_->comparisonPays || s_->comparisonPays(w->info);
}

// Updates the frame as a real window would: first the moves on what is already shown, then the
// dirty rectangles from pixels. Moves must come first, since they carry old content that the dirty
// parts then overwrite. A call with no dirty rectangles still counts as a present.
void Backend::Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount,
                      const px::Move* moves, int moveCount) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    HostWindow* w = s_->Find(id);
    if (!w) return;
    px::OwnedBuffer& f = w->frame;
    const bool resized = f.view().width != pixels.width || f.view().height != pixels.height;
    if (resized) f.Reset(pixels.width, pixels.height, px::Format::BGRX32);
    px::Rect all{0, 0, pixels.width, pixels.height};
    // After a size change the frame holds nothing worth moving, so the moves are skipped and the
    // whole picture is copied; a null dirty asks for the same.
    if (!dirty || resized) {
        dirty = &all;
        dirtyCount = 1;
    } else {
        // As a window that scrolls: the blocks move on what it shows.
        for (int i = 0; moves && i < moveCount; ++i) {
            const px::Move& m = moves[i];
            px::Rect to{m.from.left + m.dx, m.from.top + m.dy, m.from.right + m.dx, m.from.bottom + m.dy};
            // Both the target and its source, to minus the offset, must lie inside the frame. At
            // width 100 and dx 10, a block from 0 to 100 would land on 10 to 110; it is cut to 10
            // to 100 and reads 0 to 90.
            to.left = std::max(to.left, std::max(0, m.dx));
            to.top = std::max(to.top, std::max(0, m.dy));
            to.right = std::min(to.right, std::min(pixels.width, pixels.width + m.dx));
            to.bottom = std::min(to.bottom, std::min(pixels.height, pixels.height + m.dy));
            if (to.Width() <= 0 || to.Height() <= 0) continue;
            // Source and target are the same frame and may overlap, so this relies on px::Copy
            // coping with that. A later move sees the result of the earlier ones.
            px::Copy(f.view(), to.left, to.top, f.view(), to.left - m.dx, to.top - m.dy, to.Width(), to.Height());
            w->info.movedPixels += static_cast<uint64_t>(to.Width()) * to.Height();
            ++w->info.moves;
        }
    }
    for (int i = 0; i < dirtyCount; ++i) {
        px::Rect r = dirty[i];
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, pixels.width);
        r.bottom = std::min(r.bottom, pixels.height);
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        px::Copy(f.view(), r.left, r.top, pixels, r.left, r.top, r.Width(), r.Height());
        // Overlapping rectangles are counted each time, so the sum measures work done, not area
        // covered.
        w->info.presentedPixels += static_cast<uint64_t>(r.Width()) * r.Height();
    }
    // The window must show exactly what it was handed, however little was sent.
    if (s_->checkPresents) {
        const px::Buffer& shown = f.view();
        bool same = true;
        for (int y = 0; y < pixels.height && same; ++y) {
            // Rows of the frame's own format are compared whole, fourth byte included; other
            // formats go pixel by pixel on the 24 colour bits.
            if (pixels.format == px::Format::BGRX32) {
                same = std::memcmp(shown.Row(y), pixels.Row(y), static_cast<size_t>(pixels.width) * 4) == 0;
                continue;
            }
            for (int x = 0; x < pixels.width && same; ++x)
                same = (px::GetColorref(shown, x, y) & 0xFFFFFF) == (px::GetColorref(pixels, x, y) & 0xFFFFFF);
        }
        // Adds at most 1 per call, however many pixels differ.
        w->info.wrongPresents += !same;
    }
    ++w->info.presents;
    s_->changed.notify_all();
}

std::vector<WindowInfo> Backend::Windows() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    std::vector<WindowInfo> out;
    for (auto& [id, w] : s_->windows) out.push_back(w.info);
    return out;
}

std::optional<WindowInfo> Backend::Window(WindowId id) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (const HostWindow* w = s_->Find(id)) return w->info;
    return std::nullopt;
}

WindowId Backend::FindWindow(const std::string& title) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // Newest first, so of several windows with the same title the latest wins.
    for (auto it = s_->windows.rbegin(); it != s_->windows.rend(); ++it)
        if (it->second.info.title == title) return it->first;
    return 0;
}

WindowId Backend::WaitForWindow(const std::string& title, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(s_->mutex);
    WindowId found = 0;
    // The condition is tested before the first wait, so an existing window returns at once. The
    // mutex is free during the wait, which lets the host thread create the window. On timeout
    // found is still 0.
    s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (auto it = s_->windows.rbegin(); it != s_->windows.rend(); ++it)
            if (it->second.info.title == title) return (found = it->first) != 0;
        return false;
    });
    return found;
}

WindowId Backend::FocusedWindow() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->focused;
}

// Returns a copy that can be read without the lock, or an empty buffer if the window is unknown or
// has shown nothing yet.
px::OwnedBuffer Backend::Frame(WindowId id) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    px::OwnedBuffer copy;
    const HostWindow* w = s_->Find(id);
    if (!w || w->frame.empty()) return copy;
    const px::Buffer& f = w->frame.view();
    copy.Reset(f.width, f.height, f.format);
    px::Copy(copy.view(), 0, 0, f, 0, 0, f.width, f.height);
    return copy;
}

uint32_t Backend::FramePixel(WindowId id, int x, int y) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const HostWindow* w = s_->Find(id);
    // 0xFFFFFFFF means there is no such pixel: unknown window, nothing presented yet, or a point
    // outside the frame.
    if (!w || w->frame.empty() || !w->frame.view().Contains(x, y)) return 0xFFFFFFFFu;
    return px::GetColorref(w->frame.view(), x, y);
}

uint64_t Backend::PresentCount(WindowId id) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const HostWindow* w = s_->Find(id);
    return w ? w->info.presents : 0;
}

bool Backend::WaitForPresents(WindowId id, uint64_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(s_->mutex);
    const HostWindow* w = s_->Find(id);
    // Counts from now: with 5 presents so far and n = 2 it waits for 7. An unknown window starts
    // at 0, so the wait may begin before it is created. If the window is destroyed the condition
    // stays false until the timeout.
    const uint64_t target = (w ? w->info.presents : 0) + n;
    return s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const HostWindow* now = s_->Find(id);
        return now && now->info.presents >= target;
    });
}

// ---------------------------------------------------------------- message boxes

void Backend::NoteMessageBox(WindowId id, const char* caption, const char* text) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->boxes.push_back({id, caption ? caption : "", text ? text : ""});
    s_->changed.notify_all();
}

std::vector<MessageBoxInfo> Backend::MessageBoxes() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->boxes;
}

// Hands out each box once, in the order noted, and at once if one came before the call.
// MessageBoxes lists them without using them up.
std::optional<MessageBoxInfo> Backend::WaitForMessageBox(int timeoutMs) {
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (!s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return s_->boxes.size() > s_->boxesReturned; }))
        return std::nullopt;
    return s_->boxes[s_->boxesReturned++];
}

// ---------------------------------------------------------------- host thread

void Backend::RunOnHostThread(std::function<void()> fn) {
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->tasks.push_back(std::move(task));
}

bool Backend::RunAndWait(std::function<void()> fn, int timeoutMs) {
    auto task = std::make_shared<Task>();
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        // On the host thread itself a wait could not end well, as this thread is the one that runs
        // tasks. The emptied pointer marks that case, and fn then runs directly, outside the lock,
        // so it may call the backend.
        if (s_->hostThreadKnown && s_->hostThread == std::this_thread::get_id()) {
            task.reset();
        } else {
            task->fn = std::move(fn);
            s_->tasks.push_back(task);
        }
    }
    if (!task) {
        fn();
        return true;
    }
    std::unique_lock<std::mutex> lock(s_->mutex);
    s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return task->stage != Task::Stage::Pending; });
    if (task->stage == Task::Stage::Pending) {
        // Too late: it must never run now, its captures may be gone.
        s_->tasks.erase(std::find(s_->tasks.begin(), s_->tasks.end(), task));
        task->stage = Task::Stage::Dropped;
        return false;
    }
    // Started: it runs to its end, whatever the timeout.
    s_->changed.wait(lock, [&] { return task->stage != Task::Stage::Running; });
    return task->stage == Task::Stage::Done;
}

// Takes no lock, since clock and start are set at construction and only read afterwards; a
// supplied clock may therefore call the backend. The value wraps after 2^32 ms, about 49.7 days,
// so compare times by unsigned difference.
uint32_t Backend::NowMs() {
    if (s_->clock) return s_->clock();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_->start).count());
}

// ---------------------------------------------------------------- installation

Backend* Install(const Config& config) {
    auto backend = std::make_unique<Backend>(config);
    // Taken before the move, which leaves backend empty. The host owns the object from then on;
    // the returned pointer is only for access.
    Backend* raw = backend.get();
    host::Install(std::move(backend));
    return raw;
}

Backend* Current() {
    if (!host::Installed()) return nullptr;
    // Gives null if the installed backend is of another kind.
    return dynamic_cast<Backend*>(&host::Get());
}

}  // namespace host::headless
