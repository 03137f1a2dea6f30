/*
 * Exposes the bytes between two external symbols as a resource file, parsed once on first use and
 * shared from then on.
 */
#include "res.h"

extern "C" const uint8_t zenthor_res_begin[];
extern "C" const uint8_t zenthor_res_end[];

namespace res {

Span EmbeddedData() { return Span{zenthor_res_begin, static_cast<size_t>(zenthor_res_end - zenthor_res_begin)}; }

const ResFile& Embedded() {
    static const ResFile file = [] {
        ResFile f;
        f.Parse(EmbeddedData());
        return f;
    }();
    return file;
}

}  // namespace res
