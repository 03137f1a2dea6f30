// Injected input and window events, handed out by PollEvent, and the tasks it
// runs on the host thread first.
#include "headless_state.h"

namespace host::headless {

// ---------------------------------------------------------------- events

void Backend::InjectEvent(const Event& event) {
    // Push also wakes the threads waiting on the condition variable. Any event is taken as it is,
    // without a check that its window exists.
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

// Each half takes the lock by itself, so an event injected by another thread may land between down
// and up.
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

void Backend::InjectClick(WindowId id, int x, int y, Button button) {
    // The pointer is moved first, so the program has seen it at this place before the button goes
    // down.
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

// Changes the recorded window state and queues the event under one lock, so the program cannot
// receive the event while the state still shows the old value.
void Backend::InjectWindowEvent(WindowId id, Event::Type type) {
    Event e;
    e.type = type;
    e.window = id;
    {
        // What the host itself would have done to the window.
        std::lock_guard<std::mutex> lock(s_->mutex);
        // An unknown id changes no window, but its event is still queued.
        if (HostWindow* w = s_->Find(id)) {
            if (type == Event::Type::Minimized) w->info.minimized = true;
            if (type == Event::Type::Restored) w->info.minimized = false;
        }
        if (type == Event::Type::FocusGained) s_->focused = id;
        // Only the window that holds the focus can lose it. If B gains it before A's loss is
        // injected, the focus stays with B.
        if (type == Event::Type::FocusLost && s_->focused == id) s_->focused = 0;
        s_->Push(e);
    }
}

// The rectangle is only a proposal carried by the event. The window's recorded client rectangle
// changes when the layer calls SetClientRect.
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
        // Keeps the size and moves the corner: a client of 100,100 to 740,580 moved to 20,30
        // becomes 20,30 to 660,510.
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
        // std::function needs a callable that can be copied, so the old picture sits behind a
        // shared_ptr and the copies share it.
        colorref = [old = std::make_shared<px::OwnedBuffer>(std::move(old)), nw, nh](int x, int y) {
            const px::Buffer& b = old->view();
            if (b.width == 0 || b.height == 0) return 0u;
            // Maps a new pixel to the old one by integer division: from 1024 to 640 wide, x = 320
            // reads column 512 and x = 639 reads column 1022.
            return px::GetColorref(b, x * b.width / nw, y * b.height / nh);
        };
    }
    // Must come before Resample, which sizes the new picture by it.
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

// Runs every queued task, including those queued by a running task, then hands out at most one
// event. It never waits for an event: with none queued it returns false and leaves *event
// untouched.
bool Backend::PollEvent(Event* event) {
    // Tasks of the test first, outside the lock, so they may call the backend.
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard<std::mutex> lock(s_->mutex);
            // Noted on each call, so RunAndWait can tell when it is called from this thread.
            s_->hostThread = std::this_thread::get_id();
            s_->hostThreadKnown = true;
            if (s_->tasks.empty()) break;
            task = s_->tasks.front();
            s_->tasks.pop_front();
            // Set under the same lock that takes the task off the queue. A waiter whose time runs
            // out therefore finds it either Pending and queued, or already started.
            task->stage = Task::Stage::Running;
        }
        task->fn();
        // The stage is written under the lock because the waiter's predicate reads it there.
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

// ---------------------------------------------------------------- host thread

void Backend::RunOnHostThread(std::function<void()> fn) {
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    std::lock_guard<std::mutex> lock(s_->mutex);
    // No notification is needed: the host thread finds the task at its next PollEvent.
    s_->tasks.push_back(std::move(task));
}

bool Backend::RunAndWait(std::function<void()> fn, int timeoutMs) {
    auto task = std::make_shared<Task>();
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        // Queued from the host thread, the task could not start, since this very thread would be
        // waiting for it. Before the first PollEvent the host thread is unknown and every caller
        // queues.
        if (s_->hostThreadKnown && s_->hostThread == std::this_thread::get_id()) {
            task.reset();
        } else {
            task->fn = std::move(fn);
            s_->tasks.push_back(task);
        }
    }
    if (!task) {
        // Called after the lock is released, so fn may use the backend. It was not moved from on
        // this path.
        fn();
        return true;
    }
    std::unique_lock<std::mutex> lock(s_->mutex);
    // The predicate is tested before the first wait, so a task that has already finished is not
    // missed.
    s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return task->stage != Task::Stage::Pending; });
    // Pending means the task is still in the queue, so the search below finds it.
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

}  // namespace host::headless
