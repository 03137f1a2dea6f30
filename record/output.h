// Where the frames go: an animated WebP (lossless), an animated GIF, or a
// folder of numbered PNG frames. Each writes under a staging name beside the
// output (staging.h) and takes the output's name only once it is complete,
// so a failed or interrupted recording leaves nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/px/pixels.h"

namespace record {

enum class OutputKind { WebP, Gif, Frames };

// By the extension: .webp, .gif, or none (a folder). Throws BadInput for any
// other extension, a folder that exists and is not empty, or a folder's name
// that is taken by something else (a file, a device).
OutputKind CheckOutput(const std::string& path);

class Output {
public:
    virtual ~Output() = default;
    // The picture shown from timestampMs (since the recording began) on. same:
    // it equals the previous one, which the animations simply make longer.
    virtual void Add(const px::Buffer& frame, uint32_t timestampMs, bool same) = 0;
    // The recording ends at endMs: complete the output and give it its name.
    // Throws Failure (code 1) when it cannot be written.
    virtual void Finish(uint32_t endMs) = 0;
};

// compact: spend more time for a smaller file (WebP). jobs: the threads
// that encode WebP or GIF frames (1: the caller's alone); the bytes do not
// depend on it.
std::unique_ptr<Output> MakeOutput(OutputKind kind, const std::string& path, int width, int height,
                                   bool compact = false, int jobs = 1);

}  // namespace record
