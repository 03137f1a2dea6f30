// SDL keys as Windows virtual-key codes.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <SDL.h>

#include <cstdint>

#include "../host.h"

namespace host::sdl {

// 0 for a key the program has no code for.
uint32_t VirtualKey(const SDL_Keysym& key);
uint8_t Modifiers(uint16_t sdlMod);

}  // namespace host::sdl
