// The desktop portal's picture: a PNG file the portal names, decoded into
// BGRX32 (any depth, palette or alpha of the file). Its size is bounded by
// what the outputs could show: a tiny header may claim 32768 x 32768.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <string>

#include "../../px/pixels.h"

namespace host::sdl {

// Decodes the PNG in data into *out, refusing one wider than maxWidth or
// higher than maxHeight; on failure *why says why in a few words.
bool DecodePortalPng(const uint8_t* data, size_t size, int maxWidth, int maxHeight, px::OwnedBuffer* out,
                     std::string* why);

// The same from a file.
bool ReadPortalPng(const char* path, int maxWidth, int maxHeight, px::OwnedBuffer* out, std::string* why);

}  // namespace host::sdl
