/*
 * Turns what SDL reports of a key press into the numbers the layer's Key events carry. Both
 * functions are pure lookups with no state; the event pump's Translate calls them for each key
 * event, and the modifier one for mouse events too.
 */
#include "sdl_keys.h"

namespace host::sdl {

// The first match wins, so the tests by position must stay ahead of the letter test.
uint32_t VirtualKey(const SDL_Keysym& key) {
    // The digit row by position, as Windows keeps VK_0..VK_9 on every layout.
    const SDL_Scancode sc = key.scancode;
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return 0x31 + (sc - SDL_SCANCODE_1);
    // Zero needs its own test because SDL numbers it after 9, not before 1.
    if (sc == SDL_SCANCODE_0) return 0x30;
    // Num Lock makes no difference here: keypad 3 is 0x63 either way.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 0x61 + (sc - SDL_SCANCODE_KP_1);
    if (sc == SDL_SCANCODE_KP_0) return 0x60;
    // Letters by what the layout prints on them, else by position.
    const SDL_Keycode k = key.sym;
    // On a French layout the key in the Q position reports SDLK_a and gives 'A'; a Cyrillic letter
    // fails this test and falls to its position.
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 0x70 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x0D;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x12;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    // Translate drops the event on 0.
    default: return 0;
    }
}

uint8_t Modifiers(uint16_t mod) {
    uint8_t m = 0;
    // Each KMOD mask covers the left and right key, so either one sets the bit; Caps Lock and Num
    // Lock are left out.
    if (mod & KMOD_SHIFT) m |= kShift;
    if (mod & KMOD_CTRL) m |= kCtrl;
    if (mod & KMOD_ALT) m |= kAlt;
    return m;
}

}  // namespace host::sdl
