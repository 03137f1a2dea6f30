// Threads for work that does not depend on what comes before it (encoding
// one frame), whose results the caller takes back in its own order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace record {

// The cores this process may run on (as taskset or a cgroup leaves them).
int AvailableCores();

class Workers {
public:
    // With one thread or none, each job runs at once on the caller's thread.
    explicit Workers(int threads);
    // Waits for the jobs that are running; those not begun are dropped.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    using Ticket = uint64_t;
    // job must not throw; it reports a failure in what it writes.
    Ticket Start(std::function<void()> job);
    // Returns once that job has run. Each ticket is waited for once.
    void Wait(Ticket ticket);
    int threads() const { return static_cast<int>(threads_.size()); }

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::pair<Ticket, std::function<void()>>> queue_;
    std::unordered_set<Ticket> finished_;
    Ticket next_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace record
