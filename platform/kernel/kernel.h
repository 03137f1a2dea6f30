// kernel/: threads, Sleep, the module handle. Also the handle table that
// every room uses for its objects, and the virtual clock that recordings run
// on. The process entry that calls WinMain is entry/'s.
#pragma once

#ifndef ZENTHOR_USES_KERNEL
#error "kernel/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "../win32.h"

namespace kernel {

// The module handle of the program (its resources are the embedded ones).
HINSTANCE MainModule();
bool IsMainModule(HINSTANCE instance);

// A table of objects behind opaque handles. A handle carries a tag of its
// kind in its top bits, so a stale or foreign handle finds nothing. The table
// owns its objects. Safe to use from several threads.
template <typename T>
class HandleTable {
public:
    explicit HandleTable(uint32_t tag) : tag_(tag << 24) {}

    template <typename H>
    H Add(std::unique_ptr<T> object) {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t id = tag_ | (next_++ & 0xFFFFFF);
        if ((next_ & 0xFFFFFF) == 0) next_ = 1;
        objects_[id] = std::move(object);
        return reinterpret_cast<H>(static_cast<uintptr_t>(id));
    }
    template <typename H>
    T* Get(H handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = objects_.find(Key(handle));
        return it == objects_.end() ? nullptr : it->second.get();
    }
    template <typename H>
    bool Remove(H handle) {
        std::unique_ptr<T> doomed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = objects_.find(Key(handle));
            if (it == objects_.end()) return false;
            doomed = std::move(it->second);
            objects_.erase(it);
        }
        return true;
    }
    template <typename H>
    bool Owns(H handle) const {
        return (Key(handle) & 0xFF000000u) == tag_;
    }
    template <typename F>
    void ForEach(F&& f) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, object] : objects_) f(id, object.get());
    }

private:
    template <typename H>
    static uint32_t Key(H handle) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    }
    uint32_t tag_;
    uint32_t next_ = 1;
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, std::unique_ptr<T>> objects_;
};

// The virtual clock. Off (the default), Sleep and GetTickCount follow real
// time. Begin() turns it on for good: from then on the calling thread (the
// observer) and every thread that CreateThread starts run one at a time, each
// until it sleeps. When all of them sleep, time jumps to the earliest
// wake-up; at equal times the older thread wakes first and the observer last,
// so it sees everything that happened at that instant. Nothing depends on the
// machine's speed: the same inputs give the same run, and an hour of the
// program's time passes as fast as its work allows.
namespace vclock {
void Begin();  // call once, before any other thread takes part
bool On();
uint64_t NowUs();               // microseconds since Begin
void SleepUntilUs(uint64_t t);  // the observer's wait for an instant, after all due then

// For the thread functions of this room.
struct Thread;
Thread* AddThread();      // a thread about to start takes part; null when the clock is off
void Cancel(Thread* t);   // it could not be started after all (null: nothing)
void Enter(Thread* t);    // the new thread's first act: wait for its turn
void Leave();             // the last act of a thread that takes part
bool Sleep(uint64_t us);  // false (and no wait) when the caller takes no part
}  // namespace vclock

// Tags of the handle kinds.
enum Tag : uint32_t {
    kTagWindow = 0x11,
    kTagDC = 0x21,
    kTagPen = 0x22,
    kTagBrush = 0x23,
    kTagFont = 0x24,
    kTagBitmap = 0x25,
    kTagIcon = 0x26,
    kTagAccel = 0x31,
    kTagThread = 0x41,
};

}  // namespace kernel
