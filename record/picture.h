// Pictures in and out: the desktop PNG, the built-in test desktop, PNG files
// of frames, and the whole-number enlargement of a frame.
#pragma once

#include <string>

#include "platform/px/pixels.h"

namespace record {

constexpr int kMaxDesktopSide = 8192;

// A PNG of any kind as BGRX32, transparency laid on black. Throws BadInput
// with the reason when the file is missing, unreadable or too large.
px::OwnedBuffer ReadPng(const std::string& path);
// The same from the bytes of a PNG; `what` begins the message.
px::OwnedBuffer ReadPngBytes(const void* data, size_t size, const std::string& what);

// Writes BGRX32 (or any format) pixels as an 8-bit RGB PNG; false on
// failure, with the reason in *why (libpng prints nothing of its own).
bool WritePng(const std::string& path, const px::Buffer& pixels, std::string* why = nullptr);

// A desktop of flat shapes (a wallpaper, two windows, icons, a taskbar) at
// any size, drawn to a 1024 x 768 design and stretched.
px::OwnedBuffer BuiltinDesktop(int width, int height);

// The picture stretched (nearest pixel) to width x height, as BGRX32.
px::OwnedBuffer Stretch(const px::Buffer& picture, int width, int height);

}  // namespace record
