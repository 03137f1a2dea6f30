// SDL keys as Windows virtual-key codes.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "../host.h"

namespace host::sdl {

// 0 for a key the program has no code for.
uint32_t VirtualKey(const SDL_Keysym& key);
uint8_t Modifiers(uint16_t sdlMod);

}  // namespace host::sdl
