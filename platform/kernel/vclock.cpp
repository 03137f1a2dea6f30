// The virtual clock: a scheduler that runs the threads taking part one at a
// time and moves time only when all of them sleep.
#include <atomic>
#include <condition_variable>
#include <limits>
#include <vector>

#include "kernel.h"

namespace kernel::vclock {

struct Thread {
    uint64_t order = 0;  // ties: lower wakes first; the observer is the highest
    uint64_t wakeUs = 0;
    bool waiting = true;  // asleep or not yet started: a candidate to run
    std::condition_variable turn;
};

namespace {

struct Scheduler {
    std::mutex mutex;
    std::vector<Thread*> threads;
    Thread* running = nullptr;
    uint64_t nextOrder = 0;
};

std::atomic<bool> on{false};
std::atomic<uint64_t> now{0};
thread_local Thread* self = nullptr;

// Never destroyed: threads still wait on it while the process exits.
Scheduler& S() {
    static Scheduler* s = new Scheduler;
    return *s;
}

// With the lock held: give the turn to the earliest waiting thread (the
// caller may be that thread) and wait until the caller's turn comes again.
// A caller that leaves (self null) just hands over.
void Schedule(std::unique_lock<std::mutex>& lock, Thread* caller) {
    Scheduler& s = S();
    Thread* next = nullptr;
    for (Thread* t : s.threads)
        if (t->waiting && (!next || t->wakeUs < next->wakeUs || (t->wakeUs == next->wakeUs && t->order < next->order)))
            next = t;
    if (!next) {
        s.running = nullptr;
        return;
    }
    if (next->wakeUs > now.load(std::memory_order_relaxed)) now.store(next->wakeUs, std::memory_order_relaxed);
    next->waiting = false;
    s.running = next;
    if (next != caller) next->turn.notify_one();
    if (caller) caller->turn.wait(lock, [&] { return s.running == caller; });
}

void Remove(Thread* t) {
    auto& v = S().threads;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == t) {
            v.erase(it);
            return;
        }
}

}  // namespace

void Begin() {
    Scheduler& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (on.load()) return;
    auto* observer = new Thread;
    observer->order = std::numeric_limits<uint64_t>::max();
    observer->waiting = false;
    s.threads.push_back(observer);
    s.running = observer;
    self = observer;
    now.store(0);
    on.store(true);
}

bool On() { return on.load(std::memory_order_relaxed); }

uint64_t NowUs() {
    // Written under the scheduler's lock by the thread that hands the turn
    // over, so the thread that runs always reads the time of its own turn.
    return now.load(std::memory_order_relaxed);
}

Thread* AddThread() {
    if (!On()) return nullptr;
    Scheduler& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* t = new Thread;
    t->order = s.nextOrder++;
    t->wakeUs = now.load(std::memory_order_relaxed);
    s.threads.push_back(t);
    return t;
}

void Cancel(Thread* t) {
    if (!t) return;
    Scheduler& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Remove(t);
    }
    delete t;
}

void Enter(Thread* t) {
    Scheduler& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    self = t;
    t->turn.wait(lock, [&] { return s.running == t; });
}

void Leave() {
    Thread* t = self;
    if (!t) return;
    Scheduler& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    Remove(t);
    self = nullptr;
    Schedule(lock, nullptr);
    lock.unlock();
    delete t;
}

bool Sleep(uint64_t us) {
    Thread* t = self;
    if (!t) return false;
    Scheduler& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    t->wakeUs = now.load(std::memory_order_relaxed) + us;
    t->waiting = true;
    Schedule(lock, t);
    return true;
}

void SleepUntilUs(uint64_t t) {
    // At the instant itself too: the threads due now run before the observer.
    const uint64_t n = NowUs();
    if (t >= n) Sleep(t - n);
}

}  // namespace kernel::vclock
