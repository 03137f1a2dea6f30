/*
 * Runs jobs on a fixed set of threads fed from one queue. Start numbers a job and queues it, Loop
 * takes the oldest, runs it with the mutex released and puts its ticket in finished_, where Wait
 * looks for it.
 */
#include "workers.h"

#include <sched.h>

#include <algorithm>

namespace record {

int AvailableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

Workers::Workers(int threads) {
    if (threads <= 1) return;
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

Workers::~Workers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

Workers::Ticket Workers::Start(std::function<void()> job) {
    if (threads_.empty()) {
        // Run before its ticket is handed out, so a later Wait for it returns at once.
        job();
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.insert(next_);
        return next_++;
    }
    Ticket t;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        t = next_++;
        queue_.emplace_back(t, std::move(job));
    }
    work_.notify_one();
    return t;
}

void Workers::Wait(Ticket ticket) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_.count(ticket) != 0; });
    // Taking the ticket out keeps the set small, but a second Wait for it would never return.
    finished_.erase(ticket);
}

void Workers::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::pair<Ticket, std::function<void()>> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        job.second();
        lock.lock();
        finished_.insert(job.first);
        // Waiters for different tickets share done_, so all are woken and each checks for its own.
        done_.notify_all();
    }
}

}  // namespace record
