// web/: the host of the page. The program runs on a worker (WinMain, its
// modal loops and the tick thread all as on Linux); the page's main thread
// owns the canvas and the DOM. The two meet in the module's shared memory:
// the page pushes input into a queue the program polls, and the program's
// presents leave converted rectangles in a staging image that the page puts
// on the canvas at its next animation frame.
#pragma once

#ifndef ZENTHOR_USES_HOST_WEB
#error "host/web/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <memory>

#include "../host.h"

namespace host::web {

// The desktop the page was given, as RGBA rows top-down (what a canvas's
// getImageData reads). Copied; must come before the backend is made.
void SetDesktop(const uint8_t* rgba, int width, int height);

// The backend over the page. Null when no desktop was set.
std::unique_ptr<host::Backend> CreateBackend();

}  // namespace host::web
