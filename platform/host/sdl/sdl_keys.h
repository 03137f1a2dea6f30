// SDL keys as Windows virtual-key codes, for the keys the program and its
// dialogs know. Punctuation, the system keys (Windows, Num Lock, Print
// Screen) and F13 on have no code, and left and right modifiers are one.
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
// SDL's modifier state as the layer's Shift, Ctrl and Alt.
uint8_t Modifiers(uint16_t sdlMod);

}  // namespace host::sdl
