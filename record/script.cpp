/*
 * Turns the text of a script into inputs sorted by time. ParseScript cuts the text into entries,
 * and ParseEntry splits each into a time, a verb and the rest, leaving numbers and key names to
 * the smaller parsers. Those answer false on malformed text, and ParseEntry words that as a
 * BadInput which quotes the entry. No state is kept between calls.
 */
#include "script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "failure.h"
#include "platform/host/host.h"

namespace record {
namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct NamedKey {
    const char* name;
    uint32_t vk;
};
// Names as X11 spells them, and the common other spellings.
constexpr NamedKey kKeys[] = {
    {"return", 0x0D},    {"enter", 0x0D},  {"escape", 0x1B},   {"esc", 0x1B},     {"space", 0x20}, {"tab", 0x09},
    {"backspace", 0x08}, {"delete", 0x2E}, {"insert", 0x2D},   {"home", 0x24},    {"end", 0x23},   {"prior", 0x21},
    {"pageup", 0x21},    {"next", 0x22},   {"pagedown", 0x22}, {"left", 0x25},    {"up", 0x26},    {"right", 0x27},
    {"down", 0x28},      {"shift", 0x10},  {"ctrl", 0x11},     {"control", 0x11}, {"alt", 0x12},
};

// Takes digits only, so a result is never negative, and at most six of them, so it cannot overflow
// an int. ParsePoint and ParseKey rely on both.
bool ParseInt(const std::string& s, int* value) {
    if (s.empty() || s.size() > 6) return false;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// "X,Y" with optional blanks around the comma.
bool ParsePoint(const std::string& s, int* x, int* y) {
    // Splits at the first comma; a second one lands in the Y part, where ParseInt refuses it.
    size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    return ParseInt(Trim(s.substr(0, comma)), x) && ParseInt(Trim(s.substr(comma + 1)), y);
}

std::string Seconds(uint64_t us) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3g s", static_cast<double>(us) / 1e6);
    return b;
}

Input ParseEntry(const std::string& entry, uint64_t endUs) {
    Input in;
    in.text = entry;
    const std::string where = "input \"" + entry + "\": ";
    size_t space = entry.find_first_of(" \t");
    const std::string time = entry.substr(0, space);
    const std::string action = space == std::string::npos ? "" : Trim(entry.substr(space));
    // The limit is set far beyond a real recording so that a late time gets the clearer message
    // below instead of "not a time". UINT64_MAX / 2 still leaves ParseSeconds room to compute
    // without overflow.
    if (!ParseSeconds(time, UINT64_MAX / 2, &in.timeUs))
        throw BadInput(where + "\"" + time + "\" is not a time in seconds");
    // A time equal to the end is accepted.
    if (in.timeUs > endUs) throw BadInput(where + "it comes after the end of the recording (" + Seconds(endUs) + ")");
    if (action.empty()) throw BadInput(where + "a key or a click must follow the time");

    size_t arg = action.find_first_of(" \t");
    const std::string verb = Lower(action.substr(0, arg));
    const std::string rest = arg == std::string::npos ? "" : Trim(action.substr(arg));
    if (verb == "click" || verb == "rclick") {
        in.kind = verb == "click" ? Input::Kind::LeftClick : Input::Kind::RightClick;
        if (!ParsePoint(rest, &in.x, &in.y)) throw BadInput(where + "a click needs a point X,Y");
        // Upper bounds are enough, since ParseInt gives no negative numbers: X runs from 0 to 639,
        // Y from 0 to 479.
        if (in.x >= kScreenWidth || in.y >= kScreenHeight)
            throw BadInput(where + rest + " is outside the 640 x 480 screen");
        return in;
    }
    // Without the verb "key" the action must be a single word: "Return" is a key, while "Return
    // now" leaves key empty and is refused.
    const std::string key = verb == "key" ? rest : (arg == std::string::npos ? action : "");
    if (key.empty()) throw BadInput(where + "\"" + action + "\" is neither a key nor a click");
    if (!ParseKey(key, &in.vk, &in.modifiers)) throw BadInput(where + "unknown key \"" + key + "\"");
    return in;
}

}  // namespace

bool ParseSeconds(const std::string& text, uint64_t maxUs, uint64_t* us) {
    uint64_t whole = 0, fraction = 0;
    size_t i = 0, digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checked after each digit, so a long row of digits is refused before whole can overflow.
        // The extra 1 makes this a rough bound; the exact one is the test of total.
        if (whole > maxUs / 1000000 + 1) return false;
    }
    int places = 0;
    if (i < text.size() && text[i] == '.') {
        // digits counts both sides of the point, so "5." and ".5" are accepted and "." alone is
        // not.
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
            if (places == 6) return false;  // finer than a microsecond
            fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
            ++places;
        }
    }
    if (i != text.size() || digits == 0) return false;
    // Scales the fraction to microseconds: "0.5" arrives as 5 with one place, and five more steps
    // make it 500000.
    for (; places < 6; ++places) fraction *= 10;
    const uint64_t total = whole * 1000000 + fraction;
    if (total > maxUs) return false;
    *us = total;
    return true;
}

bool ParseKey(const std::string& name, uint32_t* vk, uint8_t* modifiers) {
    std::string k = Lower(name);
    uint8_t mods = 0;
    for (;;) {
        size_t plus = k.find('+');
        // A '+' at the very end separates nothing. It stays in k, which then matches no key and is
        // refused.
        if (plus == std::string::npos || plus + 1 == k.size()) break;
        const std::string m = k.substr(0, plus);
        if (m == "shift") mods |= host::kShift;
        else if (m == "ctrl" || m == "control") mods |= host::kCtrl;
        else if (m == "alt") mods |= host::kAlt;
        else return false;
        k = k.substr(plus + 1);
    }
    uint32_t code = 0;
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) {
        // The virtual-key codes of letters and digits are their upper-case ASCII codes, so "a"
        // gives 0x41 and "4" gives 0x34. A lone "f" is the letter, not a function key.
        code = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(k[0])));
    } else if (k.size() >= 2 && k[0] == 'f' && std::isdigit(static_cast<unsigned char>(k[1]))) {
        int n = 0;
        if (!ParseInt(k.substr(1), &n) || n < 1 || n > 12) return false;
        // F1 is 0x70 and the codes run on without a gap, so F12 is 0x7B.
        code = 0x70 + static_cast<uint32_t>(n - 1);
    } else {
        for (const NamedKey& named : kKeys)
            if (k == named.name) code = named.vk;
    }
    if (!code) return false;
    *vk = code;
    *modifiers = mods;
    return true;
}

std::vector<Input> ParseScript(const std::string& script, uint64_t endUs) {
    std::vector<Input> inputs;
    size_t start = 0;
    // start may equal the size, where substr still gives an empty string; the last pass sets it
    // one beyond, which ends the loop.
    while (start <= script.size()) {
        size_t end = script.find_first_of(";\n", start);
        if (end == std::string::npos) end = script.size();
        std::string entry = Trim(script.substr(start, end - start));
        // Blank entries are skipped. A '#' comment is itself an entry, so it ends at a ';' as well
        // as at the end of its line.
        if (!entry.empty() && entry[0] != '#') inputs.push_back(ParseEntry(entry, endUs));
        start = end + 1;
    }
    // The sort has to be stable to keep inputs of equal time in the order written.
    std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.timeUs < b.timeUs; });
    return inputs;
}

}  // namespace record
