// libFuzzer target for the recorder's script of timed inputs. A script is
// parsed or refused with a reason; what is parsed keeps the script's own
// promises: sorted by time, none after the end, clicks on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "record/failure.h"
#include "record/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The end from the first bytes, so that "after the end" is reached too.
    const uint64_t endUs = size ? uint64_t{data[0]} * 1000000 : 10000000;
    try {
        const std::vector<record::Input> inputs = record::ParseScript(text, endUs);
        for (size_t i = 0; i < inputs.size(); ++i) {
            const record::Input& in = inputs[i];
            if (in.timeUs > endUs || (i && inputs[i - 1].timeUs > in.timeUs)) std::abort();
            if (in.kind != record::Input::Kind::Key && (in.x < 0 || in.x >= 640 || in.y < 0 || in.y >= 480))
                std::abort();
            if (in.kind == record::Input::Kind::Key && (in.vk == 0 || in.vk > 0xFF)) std::abort();
        }
    } catch (const record::Failure& f) {
        if (f.code != 2) std::abort();
    }
    uint32_t vk = 0;
    uint8_t modifiers = 0;
    record::ParseKey(text.substr(0, 64), &vk, &modifiers);
    uint64_t us = 0;
    if (record::ParseSeconds(text.substr(0, 32), 3600000000, &us) && us > 3600000000) std::abort();
    return 0;
}
