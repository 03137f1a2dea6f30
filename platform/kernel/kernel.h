// kernel/: threads, Sleep, the module handle and the process entry that calls
// WinMain. Also the handle table that every room uses for its objects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "../win32.h"

namespace kernel {

// The module handle of the program (its resources are the embedded ones).
HINSTANCE MainModule();
bool IsMainModule(HINSTANCE instance);

// Answers --help and --version on `out` without opening any display; every
// other argument is ignored. True when one was answered, with the process's
// exit code (1 when the answer could not be written).
bool AnswerCommandLine(int argc, char** argv, std::FILE* out, int* exitCode);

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
