// What the recorder writes is what the program presents on the headless host
// at the same instant of the virtual clock: this process runs the program
// itself on that clock, feeds it the same inputs at the same instants and
// compares each presented frame with the recorder's PNG of that instant.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "integration/harness.h"
#include "platform/kernel/kernel.h"
#include "record/picture.h"
#include "run_support.h"

namespace zt {
namespace {

struct Step {
    uint64_t us;
    bool key;
    uint32_t vk;
    int x, y;
    host::Button button;
};

DWORD WINAPI RunProgram(LPVOID) {
    WinMain(kernel::MainModule(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    return 0;
}

TEST(RecorderFrames, EqualTheProgramsFramesAtTheSameInstants) {
    const std::string dir = ScratchDir();
    const host::headless::Config desktop = QuadrantDesktop(800, 600);
    px::OwnedBuffer picture(800, 600, px::Format::BGRX32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) px::SetColorref(picture.view(), x, y, desktop.desktop(x, y));
    ASSERT_TRUE(record::WritePng(dir + "/desktop.png", picture.view()));

    // The help dialog, then Worm, Blur beside it (a right click on its
    // button), Water alone, and a click in the window that stops it all.
    const POINT blur{40, 101};
    const std::string script = "0.25 Return; 0.5 key 4; 0.8 rclick 40,101; 1.3 key 3; 1.9 click 300,300";
    const std::vector<Step> steps = {
        {250000, true, VK_RETURN, 0, 0, host::Button::Left},     {500000, true, '4', 0, 0, host::Button::Left},
        {800000, false, 0, blur.x, blur.y, host::Button::Right}, {1300000, true, '3', 0, 0, host::Button::Left},
        {1900000, false, 0, 300, 300, host::Button::Left},
    };
    const RecorderRun run = RunRecorder(
        {"--desktop", dir + "/desktop.png", "--input", script, "--seconds", "2.2", "--fps", "10", dir + "/frames"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Entries(dir + "/frames").size(), 22u);

    host::headless::Config config = desktop;
    config.clock = [] { return static_cast<uint32_t>(kernel::vclock::NowUs() / 1000); };
    host::headless::Backend* host = host::headless::Install(config);
    kernel::vclock::Begin();
    ASSERT_NE(CreateThread(nullptr, 0, RunProgram, nullptr, 0, nullptr), nullptr);

    size_t next = 0;
    int differing = 0;
    px::OwnedBuffer first;
    for (int k = 0; k < 22; ++k) {
        const uint64_t at = static_cast<uint64_t>(k) * 100000;
        for (; next < steps.size() && steps[next].us <= at; ++next) {
            const Step& s = steps[next];
            kernel::vclock::SleepUntilUs(s.us);
            const host::WindowId id = host->FindWindow("Zenthor");
            if (s.key) host->InjectKeyPress(id, s.vk);
            else host->InjectClick(id, s.x, s.y, s.button);
        }
        kernel::vclock::SleepUntilUs(at);
        px::OwnedBuffer shown = host->Frame(host->FindWindow("Zenthor"));
        char name[32];
        std::snprintf(name, sizeof name, "/frames/%05d.png", k);
        px::OwnedBuffer recorded = record::ReadPng(dir + name);
        const px::Buffer& r = recorded.view();
        ASSERT_EQ(r.width, 640);
        ASSERT_EQ(r.height, 480);
        int wrong = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const uint32_t expected = shown.empty() ? 0 : px::GetColorref(shown.view(), x, y);
                wrong += px::GetColorref(r, x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "frame " << k << " at " << at / 1000 << " ms";
        if (k == 0) first = std::move(recorded);
        else differing += std::memcmp(first.view().bits, r.bits, static_cast<size_t>(r.pitch) * r.height) != 0;
    }
    EXPECT_GT(differing, 15);  // the frames show a run, not one still picture
}

}  // namespace
}  // namespace zt
