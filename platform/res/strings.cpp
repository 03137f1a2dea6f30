// String tables and accelerator tables.
#include "reader.h"
#include "res.h"

namespace res {

// A block holds strings 16 * (block id - 1) to 16 * (block id - 1) + 15,
// each a WORD count followed by that many UTF-16 units (no terminator).
bool ParseStringBlock(Span block, int index, std::u16string* out) {
    if (index < 0 || index > 15) return false;
    Reader r(block);
    for (int i = 0; i <= index; ++i) {
        uint16_t length = r.U16();
        if (!r.ok()) return false;
        if (i < index) {
            if (!r.Skip(static_cast<size_t>(length) * 2)) return false;
            continue;
        }
        out->clear();
        out->reserve(length);
        for (uint16_t k = 0; k < length; ++k) out->push_back(static_cast<char16_t>(r.U16()));
        return r.ok();
    }
    return false;
}

bool LoadString(const ResFile& file, UINT id, std::string* out) {
    if (id > 0xFFFF) return false;
    Span block;
    if (!file.Find(Name::From(RT_STRING), Name::Id(static_cast<uint16_t>(id / 16 + 1)), 0, &block)) return false;
    std::u16string text;
    if (!ParseStringBlock(block, static_cast<int>(id % 16), &text) || text.empty()) return false;
    *out = Utf16ToUtf8(text);
    return true;
}

// ACCELTABLEENTRY: flags, key, command, padding (WORDs); the last entry has
// flag 0x80.
bool ParseAccelerators(Span data, std::vector<ACCEL>* out) {
    Reader r(data);
    std::vector<ACCEL> table;
    for (;;) {
        uint16_t flags = r.U16();
        uint16_t key = r.U16();
        uint16_t cmd = r.U16();
        r.U16();
        if (!r.ok()) return false;
        table.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
        if (flags & 0x80) break;
    }
    *out = std::move(table);
    return true;
}

const char* PredefinedClassName(uint16_t atom) {
    switch (atom) {
    case 0x0080: return "BUTTON";
    case 0x0081: return "EDIT";
    case 0x0082: return "STATIC";
    case 0x0083: return "LISTBOX";
    case 0x0084: return "SCROLLBAR";
    case 0x0085: return "COMBOBOX";
    default: return nullptr;
    }
}

}  // namespace res
