// libFuzzer target for the recorder's PNG reader (the --desktop picture).
// A file is read or refused with a reason; a picture read is within the
// size the reader allows, with nothing in its fourth byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "record/failure.h"
#include "record/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy, so that a read past the end is a read past a heap block.
    std::vector<uint8_t> copy(data, data + size);
    try {
        const px::OwnedBuffer picture = record::ReadPngBytes(copy.data(), copy.size(), "fuzz");
        const px::Buffer& b = picture.view();
        if (b.width < 1 || b.height < 1 || b.width > record::kMaxDesktopSide || b.height > record::kMaxDesktopSide)
            std::abort();
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if (b.Row(y)[x * 4 + 3] != 0) std::abort();
    } catch (const record::Failure& f) {
        if (f.code != 2) std::abort();
    }
    return 0;
}
