// sdl/: the real display. Host windows are SDL2 windows that our own X
// presenter draws into (no GPU renderer, no vsync); the desktop is read from
// the X server's root window with Xlib (MIT-SHM when the server has it).
// Only this folder sees SDL or Xlib: this header is all the rest of the
// layer includes (the backend's class is in sdl_host.h).
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <memory>

#include "../host.h"

namespace host::sdl {

// The SDL host, or null (after one line on stderr saying why) when no display
// can be opened.
std::unique_ptr<host::Backend> CreateBackend();

}  // namespace host::sdl
