/*
 * Compares two frames row by row and grows one rectangle, with right and bottom exclusive, around
 * the pixels that differ.
 */
#include "changed_rect.h"

#include <algorithm>
#include <cstring>

namespace record {

ChangedRect FindChangedRect(const px::Buffer& frame, const px::Buffer* previous) {
    if (!previous) return {0, 0, frame.width, frame.height};
    constexpr uint32_t kColour = 0x00FFFFFFu;
    // Starts inside out so the first differing row sets every edge; a bottom still 0 after the
    // loop means none did.
    ChangedRect r{frame.width, frame.height, 0, 0};
    const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* a = reinterpret_cast<const uint32_t*>(frame.Row(y));
        const uint32_t* b = reinterpret_cast<const uint32_t*>(previous->Row(y));
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        int x0 = 0, x1 = frame.width;
        while (x0 < x1 && ((a[x0] ^ b[x0]) & kColour) == 0) ++x0;
        // A row differing only in its fourth byte stops here; otherwise pixel x0 differs and
        // bounds the scan from the right.
        if (x0 == x1) continue;
        while (((a[x1 - 1] ^ b[x1 - 1]) & kColour) == 0) --x1;
        r.top = std::min(r.top, y);
        r.bottom = y + 1;
        r.left = std::min(r.left, x0);
        r.right = std::max(r.right, x1);
    }
    if (r.bottom == 0) return {0, 0, 1, 1};
    return r;
}

}  // namespace record
