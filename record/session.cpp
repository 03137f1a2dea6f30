/*
 * Plays the program's WinMain on its own thread against the headless host and the virtual clock,
 * and turns its window into a series of frames. Record installs the host and begins the clock
 * before it starts the program, then walks the frames in time order: due inputs go in first, then
 * the window is captured and handed to the Output. Frame instants and stamps are worked out from
 * the frame number in whole numbers, so rounding never adds up.
 */
#include "session.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "failure.h"
#include "platform/host/headless/headless.h"
#include "platform/kernel/kernel.h"

namespace record {
namespace {

std::atomic<bool> programEnded{false};

DWORD WINAPI ProgramThread(LPVOID) {
    WinMain(kernel::MainModule(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    programEnded = true;
    return 0;
}

// The main window's last presented pixels (BGRX32), on a black 640 x 480
// screen unless they are that already.
void Capture(host::headless::Backend& host, host::WindowId id, px::OwnedBuffer* screen) {
    px::OwnedBuffer shown = host.Frame(id);
    const px::Buffer& s = shown.view();
    if (s.width == kScreenWidth && s.height == kScreenHeight && s.pitch == kScreenWidth * 4) {
        *screen = std::move(shown);
        return;
    }
    // After Record's swap this buffer still holds an older frame, so it is blacked out before a
    // smaller or missing picture goes over it. From a larger picture only the top left part is
    // kept.
    const px::Buffer& d = screen->view();
    px::Fill(d, 0, 0, d.width, d.height, 0);
    if (!shown.empty()) px::Copy(d, 0, 0, s, 0, 0, std::min(s.width, d.width), std::min(s.height, d.height));
}

// Both buffers must have the same size. Comparing row by row, width * 4 bytes at a time, leaves
// out any padding the pitch adds.
bool SamePixels(const px::Buffer& a, const px::Buffer& b) {
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.width) * 4) != 0) return false;
    return true;
}

// Widens each source row once, then copies the finished row scale - 1 times. At scale 3 the pixel
// at (2, 1) fills columns 6 to 8 of rows 3 to 5, so dst must be scale times as large as src.
void Enlarge(const px::Buffer& src, int scale, const px::Buffer& dst) {
    for (int y = 0; y < src.height; ++y) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src.Row(y));
        uint32_t* d = reinterpret_cast<uint32_t*>(dst.Row(y * scale));
        for (int x = 0; x < src.width; ++x)
            for (int i = 0; i < scale; ++i) d[x * scale + i] = s[x];
        for (int i = 1; i < scale; ++i)
            std::memcpy(dst.Row(y * scale + i), dst.Row(y * scale), static_cast<size_t>(dst.width) * 4);
    }
}

void Inject(host::headless::Backend& host, host::WindowId id, const Input& in) {
    switch (in.kind) {
    case Input::Kind::Key: host.InjectKeyPress(id, in.vk, in.modifiers); break;
    case Input::Kind::LeftClick: host.InjectClick(id, in.x, in.y, host::Button::Left); break;
    case Input::Kind::RightClick: host.InjectClick(id, in.x, in.y, host::Button::Right); break;
    }
}

}  // namespace

uint64_t FrameTimeUs(const Timing& t, uint64_t k) {
    // Adding half of fps before dividing rounds to the nearest microsecond: at 30 fps, frame 2
    // falls at 2000015 / 30 = 66667 after fromUs.
    return t.fromUs + (k * 1000000 + static_cast<uint64_t>(t.fps) / 2) / static_cast<uint64_t>(t.fps);
}

uint32_t FrameStampMs(const Timing& t, uint64_t k) {
    return static_cast<uint32_t>((k * 1000 + static_cast<uint64_t>(t.fps) / 2) / static_cast<uint64_t>(t.fps));
}

uint64_t FrameCount(const Timing& t) {
    // Rounded to the nearest frame, and at least one: 10 ms at 25 fps gives 750000 / 1000000 = 0,
    // which becomes 1.
    const uint64_t n = (t.lengthUs * static_cast<uint64_t>(t.fps) + 500000) / 1000000;
    return n ? n : 1;
}

void Record(const px::Buffer& desktop, const std::vector<Input>& inputs, const Timing& timing, Output& output) {
    auto picture = std::make_shared<px::OwnedBuffer>(desktop.width, desktop.height, px::Format::BGRX32);
    px::Copy(picture->view(), 0, 0, desktop, 0, 0, desktop.width, desktop.height);
    host::headless::Config config;
    config.width = desktop.width;
    config.height = desktop.height;
    config.bitsPerPixel = 32;
    // The lambda shares ownership of the copied picture, so the pixels last as long as the host
    // keeps the callback.
    config.desktop = [picture](int x, int y) { return px::GetColorref(picture->view(), x, y); };
    config.clock = [] { return static_cast<uint32_t>(kernel::vclock::NowUs() / 1000); };
    host::headless::Backend* host = host::headless::Install(config);

    // On the virtual clock the program's threads and this one take turns and
    // never run together: on one core a turn passes by a context switch,
    // where across cores each is a wake-up on another core, which costs more
    // than the program's own work when the cores are busy encoding. The
    // encoding threads, started before, keep every core.
    cpu_set_t one;
    CPU_ZERO(&one);
    const int here = sched_getcpu();
    // Without a known core the affinity stays as it was. Pinning comes before CreateThread because
    // a new thread inherits its creator's mask.
    if (here >= 0) {
        CPU_SET(here, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    kernel::vclock::Begin();
    if (!CreateThread(nullptr, 0, ProgramThread, nullptr, 0, nullptr))
        throw Failure(1, "the program could not be started");

    px::OwnedBuffer previous(kScreenWidth, kScreenHeight, px::Format::BGRX32);
    px::OwnedBuffer current(kScreenWidth, kScreenHeight, px::Format::BGRX32);
    px::OwnedBuffer scaled;
    if (timing.scale > 1) scaled.Reset(kScreenWidth * timing.scale, kScreenHeight * timing.scale, px::Format::BGRX32);

    const uint64_t frames = FrameCount(timing);
    uint32_t endMs = static_cast<uint32_t>((timing.lengthUs + 500) / 1000);
    size_t next = 0;
    uint64_t k = 0;
    for (; k < frames; ++k) {
        const uint64_t at = FrameTimeUs(timing, k);
        // Inputs must be sorted by time. One due exactly at a frame's instant goes in before that
        // frame is captured, and those before fromUs all go in ahead of frame 0.
        for (; next < inputs.size() && inputs[next].timeUs <= at; ++next) {
            kernel::vclock::SleepUntilUs(inputs[next].timeUs);
            if (host::WindowId id = host->FindWindow("Zenthor")) Inject(*host, id, inputs[next]);
        }
        kernel::vclock::SleepUntilUs(at);
        const host::WindowId id = programEnded ? 0 : host->FindWindow("Zenthor");
        if (!id) {
            endMs = FrameStampMs(timing, k);  // the screen is gone: so is the recording
            break;
        }
        Capture(*host, id, &current);
        // On the first frame previous holds no captured picture yet, so nothing can count as the
        // same.
        const bool same = k > 0 && SamePixels(current.view(), previous.view());
        // For an unchanged frame, scaled still holds the enlargement of the same pixels and can be
        // passed on again.
        if (timing.scale > 1 && !same) Enlarge(current.view(), timing.scale, scaled.view());
        output.Add(timing.scale > 1 ? scaled.view() : current.view(), FrameStampMs(timing, k), same);
        std::swap(previous, current);
    }
    // FrameCount is never 0, so k is still 0 only when the loop broke off at the first frame.
    if (k == 0) {
        char when[32];
        std::snprintf(when, sizeof when, "%g", static_cast<double>(timing.fromUs) / 1e6);
        throw Failure(1, std::string("the program ended before the recording began (at ") + when + " s)");
    }
    output.Finish(endMs);
}

}  // namespace record
