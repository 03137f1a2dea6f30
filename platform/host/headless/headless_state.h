// Private to host/headless/: the backend's state, which every file of the
// backend reaches through Backend::s_, under its one mutex.
//
// Files, by concern:
//   headless_backend.cpp  construction and end, the desktop and its depths,
//                         the clock, installation
//   headless_windows.cpp  host windows, presentation and the frames read back
//   headless_events.cpp   injected input and window events, PollEvent and
//                         the tasks it runs on the host thread
//   headless_faults.cpp   injected faults and the message boxes shown
#pragma once

#include <algorithm>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "headless.h"

namespace host::headless {

inline uint32_t Gradient(int x, int y, int w, int h) {
    uint32_t r = w > 1 ? static_cast<uint32_t>(x * 255 / (w - 1)) : 0;
    uint32_t g = h > 1 ? static_cast<uint32_t>(y * 255 / (h - 1)) : 0;
    return r | (g << 8) | (0x80u << 16);
}

// A task for the host thread; the waiter and the host thread share it.
struct Task {
    enum class Stage { Pending, Running, Done, Dropped };
    std::function<void()> fn;
    Stage stage = Stage::Pending;
};

struct HostWindow {
    WindowInfo info;
    px::OwnedBuffer frame;  // BGRX32
    px::OwnedBuffer moved;  // a move's source, read at once as a server's copy reads it
};

using Clock = std::chrono::steady_clock;

struct Backend::State {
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
    std::multiset<int> failAt[static_cast<int>(Fault::Count)];  // call numbers that fail

    std::deque<Event> events;
    std::map<WindowId, HostWindow> windows;  // ids grow, so this is creation order
    WindowId nextId = 1;
    WindowId focused = 0;

    std::vector<MessageBoxInfo> boxes;
    size_t boxesReturned = 0;

    std::deque<std::shared_ptr<Task>> tasks;
    std::thread::id hostThread;
    bool hostThreadKnown = false;

    Clock::time_point start = Clock::now();
    std::function<uint32_t()> clock;

    void Resample(const std::function<uint32_t(int, int)>& colorref) {
        desktopImage.Reset(desktop.width, desktop.height, px::FormatForBits(desktop.bitsPerPixel));
        const px::Buffer& b = desktopImage.view();
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                px::SetColorref(b, x, y, colorref ? colorref(x, y) : Gradient(x, y, b.width, b.height));
    }
    HostWindow* Find(WindowId id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    const HostWindow* Find(WindowId id) const {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    void Push(const Event& e) {
        events.push_back(e);
        changed.notify_all();
    }
};

}  // namespace host::headless
