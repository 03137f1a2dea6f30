// Keys and clicks for native Wayland windows, for the Wayland tests: a
// virtual keyboard (with the US keymap, so that a key's code is the one a
// real keyboard sends for it) and a virtual pointer on sway's seat, or
// KWin's fake input where those are missing (KWin lets only a program whose
// desktop entry asks for it use that), driven by lines on stdin:
//   key NAME[+NAME...]    xdotool's names: "Return", "4", "alt+Return"
//   click X Y [BUTTON]    at output pixel (X, Y); BUTTON 1 (left) or 3 (right)
// Each line is answered with "ok" once the compositor has it, or "error: ...".
//   wlinput WIDTH HEIGHT  (the output's size, for absolute pointer positions)
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#ifdef WLINPUT_FAKE_INPUT
#include "fake-input-client-protocol.h"
#endif

namespace {

// Turns lines on stdin into key and button events on a Wayland compositor, and answers each line
// on stdout. Global fills these pointers during main's first roundtrip, and main then chooses
// between the virtual devices and fake input. Keyboard finds key codes in a US keymap of its own,
// which it also uploads when it has a virtual device, so that both sides agree on the codes.
// Roundtrips between the events make sure that the compositor has handled one step before the next
// is sent.
wl_seat* g_seat = nullptr;
zwp_virtual_keyboard_manager_v1* g_keyboards = nullptr;
zwlr_virtual_pointer_manager_v1* g_pointers = nullptr;
#ifdef WLINPUT_FAKE_INPUT
org_kde_kwin_fake_input* g_fake = nullptr;
#endif

// Runs once for each global the compositor announces. The first seat is kept if there are several;
// whatever is not announced leaves its pointer null, which main checks.
void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (!std::strcmp(interface, wl_seat_interface.name) && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        g_keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        g_pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
#ifdef WLINPUT_FAKE_INPUT
    else if (!std::strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
        g_fake = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
#endif
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemoved};

// Milliseconds on a clock that never runs backwards, cut to the protocol's 32 bits; the value
// wraps after about 49.7 days.
uint32_t Now() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A null device means that keys go through fake input. The keymap serves CodeOf either way, while
// state follows the pressed modifiers for the virtual device only.
struct Keyboard {
    zwp_virtual_keyboard_v1* device = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;

    // The evdev code of the first key whose first level gives the keysym.
    bool CodeOf(const std::string& name, uint32_t* code) {
        static const char* const kAliases[][2] = {
            {"alt", "Alt_L"}, {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"super", "Super_L"}};
        std::string sym = name;
        for (const auto& a : kAliases)
            if (name == a[0]) sym = a[1];
        // The exact name goes first because case tells keysyms apart, "a" from "A"; the second try
        // lets "return" find Return.
        xkb_keysym_t want = xkb_keysym_from_name(sym.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (want == XKB_KEY_NoSymbol) want = xkb_keysym_from_name(sym.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        if (want == XKB_KEY_NoSymbol) return false;
        for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
            const xkb_keysym_t* syms = nullptr;
            // Only the unshifted level of the first layout is searched, so "A" finds no key and
            // has to be written "shift+a".
            if (xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &syms) > 0 && syms[0] == want) {
                *code = k - 8;
                return true;
            }
        }
        return false;
    }

    void Send(uint32_t code, bool down) {
#ifdef WLINPUT_FAKE_INPUT
        if (!device) {
            org_kde_kwin_fake_input_keyboard_key(g_fake, code,
                                                 down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            return;
        }
#endif
        zwp_virtual_keyboard_v1_key(device, Now(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        // The virtual keyboard protocol leaves modifiers to the client. After Alt goes down the
        // state reports it as depressed, and without the request below Return would arrive without
        // Alt. The 8 taken off in CodeOf is added back for XKB.
        xkb_state_update_key(state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(device, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    }
};

// Fills k, and returns false if the keymap cannot be built or written to its file. Without a
// virtual keyboard manager the device stays null, which is what sends Send to fake input.
bool MakeKeyboard(Keyboard* k) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    k->keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!k->keymap) return false;
    k->state = xkb_state_new(k->keymap);
    if (!g_keyboards) return true;  // fake input: codes only
    char* text = xkb_keymap_get_as_string(k->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The terminating null byte is part of the size sent.
    const size_t size = std::strlen(text) + 1;
    // The compositor maps the keymap into memory, so it needs a descriptor that can be mapped,
    // which a pipe cannot.
    const int fd = memfd_create("wlinput-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) return false;
    std::free(text);
    k->device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_keyboards, g_seat);
    // Must come before the first key: the protocol makes a key without a keymap an error.
    zwp_virtual_keyboard_v1_keymap(k->device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
    // libwayland duplicates the descriptor when it queues the request, so this one need not wait
    // for the flush.
    close(fd);
    return true;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wlinput WIDTH HEIGHT\n");
        return 2;
    }
    const uint32_t width = static_cast<uint32_t>(std::atoi(argv[1]));
    const uint32_t height = static_cast<uint32_t>(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wlinput: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    // The globals arrive during this roundtrip; before it all the pointers are null.
    wl_display_roundtrip(display);
    bool fake = false;
#ifdef WLINPUT_FAKE_INPUT
    // Fake input steps in if either manager is missing. Clicks then go through it, but keys still
    // use the virtual keyboard where that manager exists.
    fake = g_fake && (!g_keyboards || !g_pointers);
    if (fake) org_kde_kwin_fake_input_authenticate(g_fake, "wlinput", "the tests' keys and clicks");
#endif
    if (!fake && (!g_seat || !g_keyboards || !g_pointers)) {
        std::fprintf(stderr, "wlinput: the compositor offers no seat, virtual keyboard or virtual pointer\n");
        return 1;
    }
    Keyboard keyboard;
    if (!MakeKeyboard(&keyboard)) {
        std::fprintf(stderr, "wlinput: cannot make the US keymap\n");
        return 1;
    }
    // Null with fake input, whose click branch ends before the pointer is used.
    zwlr_virtual_pointer_v1* pointer = fake
                                           ? nullptr
                                           : zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_pointers, g_seat);
    // Lets the compositor take in the devices and the keymap before "ready" invites the first
    // command.
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        std::string error;
        if (verb == "key") {
            std::string combo;
            in >> combo;
            std::vector<uint32_t> codes;
            // "alt+Return" gives "alt" from 0 to 3 and "Return" from 4 to 10; start is then 11,
            // past the size, and the loop ends. An empty combo still runs once, with an empty
            // name.
            for (size_t start = 0; start <= combo.size();) {
                size_t plus = combo.find('+', start);
                if (plus == std::string::npos) plus = combo.size();
                uint32_t code = 0;
                const std::string name = combo.substr(start, plus - start);
                if (!keyboard.CodeOf(name, &code)) error = "no key gives " + name;
                codes.push_back(code);
                start = plus + 1;
            }
            // All names are looked up before a key goes down, so an unknown one cannot leave the
            // others held.
            if (error.empty()) {
                for (uint32_t c : codes) keyboard.Send(c, true), wl_display_roundtrip(display), Pause(20);
                // Held as a hand holds it: a window switcher looks once it is up.
                if (codes.size() > 1) Pause(300);
                // Releases in reverse, so that in "alt+Return" Alt is still down when Return comes
                // up. The test lowers i before the body uses it, giving 1 and then 0 for two keys.
                for (size_t i = codes.size(); i-- > 0;)
                    keyboard.Send(codes[i], false), wl_display_roundtrip(display), Pause(20);
            }
        } else if (verb == "click") {
            uint32_t x = 0, y = 0, button = 1;
            in >> x >> y;
            // A failed read stores 0 in button, so the default has to be set again.
            if (!(in >> button)) button = 1;
            const uint32_t code = button == 3 ? BTN_RIGHT : BTN_LEFT;
#ifdef WLINPUT_FAKE_INPUT
            if (fake) {
                // Takes the position itself, without the output's size.
                org_kde_kwin_fake_input_pointer_motion_absolute(g_fake, wl_fixed_from_int(static_cast<int>(x)),
                                                                wl_fixed_from_int(static_cast<int>(y)));
                wl_display_roundtrip(display);
                Pause(30);
                org_kde_kwin_fake_input_button(g_fake, code, WL_POINTER_BUTTON_STATE_PRESSED);
                wl_display_roundtrip(display);
                Pause(30);
                org_kde_kwin_fake_input_button(g_fake, code, WL_POINTER_BUTTON_STATE_RELEASED);
                if (wl_display_roundtrip(display) < 0) error = "the compositor is gone";
                std::printf("%s\n", error.empty() ? "ok" : ("error: " + error).c_str());
                std::fflush(stdout);
                // This branch has already answered; going on would print a second line for the
                // same command.
                continue;
            }
#endif
            // The position is sent as a fraction of the output: x 960 with width 1920 is the
            // middle. The frame after it closes the group of pointer events.
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            Pause(30);
            zwlr_virtual_pointer_v1_button(pointer, Now(), code, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            Pause(30);
            zwlr_virtual_pointer_v1_button(pointer, Now(), code, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else {
            error = "unknown command " + verb;
        }
        // Waits until the compositor has handled everything sent for this line, which is what "ok"
        // promises. A lost connection replaces an earlier error.
        if (wl_display_roundtrip(display) < 0) error = "the compositor is gone";
        std::printf("%s\n", error.empty() ? "ok" : ("error: " + error).c_str());
        std::fflush(stdout);
    }
    return 0;
}
