// The writers behind MakeOutput, one file each: webp_writer.cpp,
// gif_writer.cpp, png_frames.cpp.
#pragma once

#include <memory>
#include <string>

#include "output.h"

namespace record {

std::unique_ptr<Output> MakeWebpOutput(const std::string& path, int width, int height, bool compact, int jobs);
std::unique_ptr<Output> MakeGifOutput(const std::string& path, int width, int height, int jobs);
std::unique_ptr<Output> MakePngFrames(const std::string& path);

}  // namespace record
