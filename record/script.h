// The script of timed inputs: entries "TIME ACTION" separated by ';' or by
// lines, where TIME is in seconds of the program's time and ACTION is a key
// by name ("Return", "key 4", "Alt+Return") or a click at a point of the
// 640 x 480 screen ("click 300,200", "rclick 40,120").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace record {

struct Input {
    enum class Kind { Key, LeftClick, RightClick };
    uint64_t timeUs = 0;
    Kind kind = Kind::Key;
    uint32_t vk = 0;        // Windows virtual-key code
    uint8_t modifiers = 0;  // host::Modifier bits
    int x = 0, y = 0;
    std::string text;  // the entry as written, for messages
};

// Parses a script; sorted by time, equal times in the order written. Entries
// after endUs are refused, since they would never happen. Throws BadInput.
std::vector<Input> ParseScript(const std::string& script, uint64_t endUs);

// A key name (case does not matter, with optional Shift+, Ctrl+, Alt+);
// false when unknown.
bool ParseKey(const std::string& name, uint32_t* vk, uint8_t* modifiers);

// Parses a decimal number of seconds (no sign, no exponent) into
// microseconds; false when it is not one or exceeds maxUs.
bool ParseSeconds(const std::string& text, uint64_t maxUs, uint64_t* us);

}  // namespace record
