// libFuzzer target for the desktop portal's PNG reader: any bytes, as the
// file a portal named, and the same bytes with every chunk's CRC made right
// (else libpng, which the fuzzer cannot see into, throws away nearly every
// mutation of a header). Nothing may crash, read out of bounds, or allocate
// past the bound of the outputs' size; results are ignored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/sdl/portal_png.h"

namespace {

uint32_t Crc(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

void Decode(const uint8_t* data, size_t size) {
    px::OwnedBuffer picture;
    std::string why;
    host::sdl::DecodePortalPng(data, size, 1024, 1024, &picture, &why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Decode(data, size);
    std::vector<uint8_t> fixed(data, data + size);
    for (size_t at = 8; at + 12 <= fixed.size();) {
        const uint32_t length = (uint32_t{fixed[at]} << 24) | (fixed[at + 1] << 16) | (fixed[at + 2] << 8) |
                                fixed[at + 3];
        if (length > fixed.size() - at - 12) break;
        const uint32_t crc = Crc(&fixed[at + 4], length + 4);
        for (int i = 0; i < 4; ++i) fixed[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    Decode(fixed.data(), fixed.size());
    return 0;
}
