// A recording: the real program (WinMain and everything under it) on the
// headless host and the virtual clock, fed the script's inputs at their
// instants, its screen captured at each frame's instant.
#pragma once

#include <cstdint>
#include <vector>

#include "output.h"
#include "platform/px/pixels.h"
#include "script.h"

namespace record {

struct Timing {
    uint64_t fromUs = 0;           // the program's time at the first frame
    uint64_t lengthUs = 10000000;  // how long the recording lasts
    int fps = 25;
    int scale = 1;
};

// The screen a recording shows: the main window's 640 x 480 client area.
constexpr int kScreenWidth = 640, kScreenHeight = 480;

// The instant of frame k, in the program's time, and its timestamp in the
// output (milliseconds from the first frame).
uint64_t FrameTimeUs(const Timing& timing, uint64_t k);
uint32_t FrameStampMs(const Timing& timing, uint64_t k);
uint64_t FrameCount(const Timing& timing);

// Once per process: the program's state is process-wide and the virtual
// clock stays on. Throws Failure when the program ends before the first frame.
void Record(const px::Buffer& desktop, const std::vector<Input>& inputs, const Timing& timing, Output& output);

}  // namespace record
