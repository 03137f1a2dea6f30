/*
 * Keeps the process's one backend and hands it out by reference. Install has to run before Get,
 * which aborts on an empty slot; Installed asks without that risk. Printable shares none of this
 * state.
 */
#include "host.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}
}  // namespace

Backend& Get() {
    if (!Slot()) {
        std::fprintf(stderr, "zenthor: no host backend installed\n");
        std::abort();
    }
    return *Slot();
}

// Replacing a backend destroys the old one, so references from an earlier Get dangle.
void Install(std::unique_ptr<Backend> backend) { Slot() = std::move(backend); }

bool Installed() { return Slot() != nullptr; }

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // U+0080..U+009F, two bytes in UTF-8: some terminals act on them too.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            char hex[8];
            // The ++i takes the second byte too: C2 9B comes out as \x9b.
            std::snprintf(hex, sizeof hex, "\\x%02x", c1 ? static_cast<unsigned char>(text[++i]) : c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace host
