// The virtual clock: who wakes when, and in which order at equal instants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/kernel/kernel.h"

namespace zt {
namespace {

std::vector<std::string> wakes;  // written only by the thread whose turn it is

struct Sleeper {
    const char* name;
    DWORD ms;
    int times;
};

DWORD WINAPI SleepLoop(LPVOID p) {
    const Sleeper& s = *static_cast<Sleeper*>(p);
    for (int i = 0; i < s.times; ++i) {
        Sleep(s.ms);
        wakes.push_back(std::string(s.name) + "@" + std::to_string(GetTickCount()));
    }
    return 0;
}

TEST(VirtualClock, ThreadsWakeInTimeOrderOlderFirstObserverLast) {
    host::headless::Install();  // CreateThread asks the host whether to fail
    kernel::vclock::Begin();
    Sleeper main{"main", 10, 5}, tick{"tick", 20, 3}, slow{"slow", 3600000, 1};
    ASSERT_NE(CreateThread(nullptr, 0, SleepLoop, &main, 0, nullptr), nullptr);
    ASSERT_NE(CreateThread(nullptr, 0, SleepLoop, &tick, 0, nullptr), nullptr);
    ASSERT_NE(CreateThread(nullptr, 0, SleepLoop, &slow, 0, nullptr), nullptr);
    EXPECT_EQ(kernel::vclock::NowUs(), 0u);  // nobody ran yet: the observer has the turn

    kernel::vclock::SleepUntilUs(40000);
    wakes.push_back("observer@" + std::to_string(GetTickCount()));
    kernel::vclock::SleepUntilUs(3600000000ull);  // an hour of sleeping, at once
    wakes.push_back("observer@" + std::to_string(GetTickCount()));
    const std::vector<std::string> expected = {
        "main@10",     "main@20", "tick@20", "main@30",      "main@40",          "tick@40",
        "observer@40", "main@50", "tick@60", "slow@3600000", "observer@3600000",
    };
    EXPECT_EQ(wakes, expected);
}

TEST(VirtualClock, OffByDefaultSoSleepIsReal) {
    EXPECT_FALSE(kernel::vclock::On());
    const DWORD before = GetTickCount();
    Sleep(20);
    EXPECT_GE(GetTickCount() - before, 15u);  // the machine's clock moved
}

}  // namespace
}  // namespace zt
