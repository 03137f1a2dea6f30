/*
 * Implements the Win32 calls for sleeping, tick counts, threads and the module handle over the C++
 * standard library. Sleep, GetTickCount and CreateThread go through the virtual clock where it
 * applies and otherwise use real time and freely running threads. Thread objects sit in a handle
 * table until CloseHandle removes them.
 */
#include "kernel.h"

#include <chrono>
#include <thread>

#include "../host/host.h"

namespace kernel {
namespace {
constexpr uintptr_t kMainModule = 0x00400000;  // where a program's image loads
}
HINSTANCE MainModule() { return reinterpret_cast<HINSTANCE>(kMainModule); }
bool IsMainModule(HINSTANCE instance) {
    return instance == nullptr || reinterpret_cast<uintptr_t>(instance) == kMainModule;
}
}  // namespace kernel

void WINAPI Sleep(DWORD milliseconds) {
    // Widened before multiplying: in 32 bits, anything above 4,294,967 ms would wrap when turned
    // into microseconds.
    if (kernel::vclock::Sleep(uint64_t{milliseconds} * 1000)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD WINAPI GetTickCount() {
    using namespace std::chrono;
    // The cast wraps to 0 after 2^32 ms, about 49.7 days, so compare ticks by unsigned
    // subtraction.
    if (kernel::vclock::On()) return static_cast<DWORD>(kernel::vclock::NowUs() / 1000);
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) { return name ? nullptr : kernel::MainModule(); }

namespace {
thread_local DWORD lastError = 0;
struct ThreadObject {
    std::thread thread;
};
kernel::HandleTable<ThreadObject>& Threads() {
    static kernel::HandleTable<ThreadObject> table(kernel::kTagThread);
    return table;
}
}  // namespace

DWORD WINAPI GetLastError() { return lastError; }

HANDLE WINAPI CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD, LPDWORD threadId) {
    if (!start || host::Get().ShouldFail(host::Fault::ThreadStart)) {
        lastError = 8;  // ERROR_NOT_ENOUGH_MEMORY
        return nullptr;
    }
    auto object = std::make_unique<ThreadObject>();
    // Registered by the creator, before the thread exists, so that ties at one instant follow
    // creation order and not how soon the system starts each thread.
    kernel::vclock::Thread* turn = kernel::vclock::AddThread();
    try {
        object->thread = std::thread([start, param, turn] {
            if (turn) kernel::vclock::Enter(turn);
            start(param);
            if (turn) kernel::vclock::Leave();
        });
    } catch (...) {
        kernel::vclock::Cancel(turn);  // it never started: it must get no turn
        lastError = 8;
        return nullptr;
    }
    // The thread ends with the process or by itself; its handle never joins it.
    object->thread.detach();
    static DWORD nextId = 100;
    if (threadId) *threadId = nextId++;
    return Threads().Add<HANDLE>(std::move(object));
}

// Destroys only the std::thread object; being detached, the thread itself runs on.
BOOL WINAPI CloseHandle(HANDLE h) { return Threads().Remove(h) ? TRUE : FALSE; }
