// Host windows, what the layer presents into them, and what the test reads back.
#include "headless_state.h"

#include <cstring>

namespace host::headless {

// ---------------------------------------------------------------- windows

WindowId Backend::CreateWindow(const WindowDesc& desc) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // Ids start at 1 and are not reused, so 0 can mean no window and the map's key order is the
    // order of creation.
    WindowId id = s_->nextId++;
    HostWindow& w = s_->windows[id];
    w.info.id = id;
    w.info.title = desc.title ? desc.title : "";
    w.info.client = desc.client;
    w.info.decorated = desc.decorated;
    w.info.visible = desc.visible;
    w.info.above = desc.above;
    // Wakes WaitForWindow, which may be looking for this title.
    s_->changed.notify_all();
    return id;
}

// An unknown id is ignored. The window's frame and counters go with it, so Frame is empty and
// PresentCount is 0 afterwards.
void Backend::DestroyWindow(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->windows.erase(id);
    if (s_->focused == id) s_->focused = 0;
    s_->changed.notify_all();
}

void Backend::SetTitle(WindowId id, const char* title) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.title = title ? title : "";
    // A new title may be the one WaitForWindow is looking for.
    s_->changed.notify_all();
}

// Records the rectangle only. The frame keeps its old size until a Present brings pixels of
// another size, and no event is queued.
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

// Sets the flag without queuing an event; InjectWindowEvent is the way to do both.
void Backend::Minimize(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.minimized = true;
}

void Backend::Restore(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (HostWindow* w = s_->Find(id)) w->info.minimized = false;
}

void Backend::Raise(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // An unknown id leaves the focus where it was.
    if (s_->Find(id)) s_->focused = id;
}

void Backend::SetIcon(WindowId id, const IconImage* images, int count) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    HostWindow* w = s_->Find(id);
    if (!w) return;
    // Each call replaces the whole set, so a count of 0 removes the icons.
    w->info.icons.clear();
    for (int i = 0; i < count; ++i) {
        const IconImage& im = images[i];
        if (im.width <= 0 || im.height <= 0 || !im.pixels) continue;
        // Copies width * height pixels, taken as rows without padding, so the caller may free its
        // array afterwards.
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
        // The size is kept only while full screen is on; leaving it resets both to 0.
        w->info.fullscreenWidth = on ? width : 0;
        w->info.fullscreenHeight = on ? height : 0;
    }
}

// Answers true for an unknown window or when the config gave no function. The function runs with
// the mutex held, so it must not call the backend.
bool Backend::ComparisonPays(WindowId id) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const HostWindow* w = s_->Find(id);
    return !w || !s_->comparisonPays || s_->comparisonPays(w->info);
}

// Brings the window's frame up to date in a fixed order: moves within the old frame, then dirty
// rectangles from the new pixels, then the optional check, then the count. For an unknown window
// nothing happens and nothing is counted.
void Backend::Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount,
                      const px::Move* moves, int moveCount, px::MoveParts parts) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    HostWindow* w = s_->Find(id);
    if (!w) return;
    px::OwnedBuffer& f = w->frame;
    // Also true for the first Present of a window, whose frame is still empty.
    const bool resized = f.view().width != pixels.width || f.view().height != pixels.height;
    if (resized) f.Reset(pixels.width, pixels.height, px::Format::BGRX32);
    px::Rect all{0, 0, pixels.width, pixels.height};
    // Without a dirty list, or with a frame of another size, the whole picture is copied and the
    // moves are ignored: after a reset there are no old pixels to move.
    if (!dirty || resized) {
        dirty = &all;
        dirtyCount = 1;
    } else {
        // As a window that scrolls: the blocks move on what it shows.
        for (int i = 0; moves && i < moveCount; ++i) {
            const px::Move& m = moves[i];
            // The destination is the source block shifted by dx, dy.
            px::Rect to{m.from.left + m.dx, m.from.top + m.dy, m.from.right + m.dx, m.from.bottom + m.dy};
            // Clips so that both the destination and its source lie inside the frame. With a width
            // of 640 and dx = 10, a block 0 to 640 lands on 10 to 640 and reads 0 to 630; with dx
            // = -10 it lands on 0 to 630 and reads 10 to 640.
            to.left = std::max(to.left, std::max(0, m.dx));
            to.top = std::max(to.top, std::max(0, m.dy));
            to.right = std::min(to.right, std::min(pixels.width, pixels.width + m.dx));
            to.bottom = std::min(to.bottom, std::min(pixels.height, pixels.height + m.dy));
            if (to.Width() <= 0 || to.Height() <= 0) continue;
            if (!parts.rects) {
                px::Copy(f.view(), to.left, to.top, f.view(), to.left - m.dx, to.top - m.dy, to.Width(), to.Height());
            } else {
                // Only the parts: the check below sees whether the rest was right already.
                px::OwnedBuffer& src = w->moved;
                // The scratch buffer stays with the window and is reset only when the size
                // changes.
                if (src.view().width != pixels.width || src.view().height != pixels.height)
                    src.Reset(pixels.width, pixels.height, px::Format::BGRX32);
                // The whole source is read before any part is written, already placed at its
                // destination coordinates. Otherwise an earlier part could overwrite pixels that a
                // later part still has to read.
                px::Copy(src.view(), to.left, to.top, f.view(), to.left - m.dx, to.top - m.dy, to.Width(), to.Height());
                // ends[i] is the index just past move i's last rectangle. With ends of 2 and 5,
                // move 0 uses rectangles 0 and 1, and move 1 uses 2 to 4.
                for (int p = i ? parts.ends[i - 1] : 0; p < parts.ends[i]; ++p) {
                    // The parts are in destination coordinates, so they are clipped against the
                    // destination.
                    const px::Rect r = px::Intersect(parts.rects[p], to);
                    if (!px::Empty(r))
                        px::Copy(f.view(), r.left, r.top, src.view(), r.left, r.top, r.Width(), r.Height());
                }
            }
            // Counts the full clipped destination, even when only parts of it were copied.
            w->info.movedPixels += static_cast<uint64_t>(to.Width()) * to.Height();
            ++w->info.moves;
        }
    }
    // Dirty rectangles come after the moves, so fresh pixels replace whatever a move put there.
    for (int i = 0; i < dirtyCount; ++i) {
        px::Rect r = dirty[i];
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, pixels.width);
        r.bottom = std::min(r.bottom, pixels.height);
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        px::Copy(f.view(), r.left, r.top, pixels, r.left, r.top, r.Width(), r.Height());
        // Counted after clipping, but overlapping rectangles count their shared pixels each time.
        w->info.presentedPixels += static_cast<uint64_t>(r.Width()) * r.Height();
    }
    // The window must show exactly what it was handed, however little was sent.
    if (s_->checkPresents) {
        const px::Buffer& shown = f.view();
        bool same = true;
        for (int y = 0; y < pixels.height && same; ++y) {
            if (pixels.format == px::Format::BGRX32) {
                // The frame has the same format here, so rows are compared byte by byte, including
                // the fourth byte of each pixel.
                same = std::memcmp(shown.Row(y), pixels.Row(y), static_cast<size_t>(pixels.width) * 4) == 0;
                continue;
            }
            // Other formats are compared as colours, by their low 24 bits. The loop stops at the
            // first difference.
            for (int x = 0; x < pixels.width && same; ++x)
                same = (px::GetColorref(shown, x, y) & 0xFFFFFF) == (px::GetColorref(pixels, x, y) & 0xFFFFFF);
        }
        w->info.wrongPresents += !same;
    }
    // Raised once the frame is complete and still under the lock, so a thread woken by
    // WaitForPresents reads the finished picture.
    ++w->info.presents;
    s_->changed.notify_all();
}

std::vector<WindowInfo> Backend::Windows() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    std::vector<WindowInfo> out;
    for (auto& [id, w] : s_->windows) out.push_back(w.info);
    return out;
}

// Returns a copy, a snapshot that later calls do not change.
std::optional<WindowInfo> Backend::Window(WindowId id) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (const HostWindow* w = s_->Find(id)) return w->info;
    return std::nullopt;
}

WindowId Backend::FindWindow(const std::string& title) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // Goes from the highest id down, so the newest of several windows with the same title wins.
    for (auto it = s_->windows.rbegin(); it != s_->windows.rend(); ++it)
        if (it->second.info.title == title) return it->first;
    return 0;
}

WindowId Backend::WaitForWindow(const std::string& title, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(s_->mutex);
    WindowId found = 0;
    // The search is repeated here because FindWindow would lock the mutex this thread already
    // holds. On a timeout found is still 0.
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

// The copy belongs to the caller and stays as it is while the program goes on presenting. An
// unknown window gives an empty buffer, as does one without a Present.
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
    if (!w || w->frame.empty() || !w->frame.view().Contains(x, y)) return 0xFFFFFFFFu;
    return px::GetColorref(w->frame.view(), x, y);
}

uint64_t Backend::PresentCount(WindowId id) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const HostWindow* w = s_->Find(id);
    // An unknown window reads as 0, the same as one not yet presented.
    return w ? w->info.presents : 0;
}

bool Backend::WaitForPresents(WindowId id, uint64_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(s_->mutex);
    const HostWindow* w = s_->Find(id);
    // Fixed at the time of the call: with 5 presents so far and n = 2 the wait ends at 7. For an
    // id that does not exist yet it counts from 0.
    const uint64_t target = (w ? w->info.presents : 0) + n;
    return s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Looked up again on each wake, because the window may have been destroyed while the wait
        // had released the lock. A destroyed window makes the call run to its timeout and return
        // false.
        const HostWindow* now = s_->Find(id);
        return now && now->info.presents >= target;
    });
}

}  // namespace host::headless
