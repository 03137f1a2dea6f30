// The .res directory: a run of RESOURCEHEADER records, each followed by its
// data and padded to a DWORD, the first one an empty 32-byte marker.
#include <cstring>

#include "reader.h"
#include "res.h"

namespace res {
namespace {

// Folds ASCII letters only, so names that differ in the case of an accented letter stay distinct.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// One record at `offset`; `next` is where the following one begins.
bool ParseRecord(Span file, size_t offset, ResFile::Entry* entry, size_t* next) {
    Reader r(file);
    if (!r.Seek(offset)) return false;
    uint32_t dataSize = r.U32();
    uint32_t headerSize = r.U32();
    // 24 bytes are the two sizes (8) plus the fixed fields after the names (16). Type and name
    // come on top of that; a header too short to hold them fails in the reads through h.
    if (!r.ok() || headerSize < 16 + 8 || (headerSize & 3) != 0) return false;
    // Header and data must both lie in the file (no overflow: sizes are 32 bits).
    uint64_t headerEnd = static_cast<uint64_t>(offset) + headerSize;
    uint64_t dataEnd = headerEnd + dataSize;
    if (dataEnd > file.size) return false;

    // A reader confined to the header makes a name without a terminator fail instead of running on
    // into the data.
    Reader h(Span{file.data + offset, headerSize});
    h.Skip(8);
    bool present = false;
    if (!h.NameOrOrdinal(&entry->type, &present) || !present) return false;
    if (!h.NameOrOrdinal(&entry->name, &present) || !present) return false;
    // The names vary in length, so the fixed fields start at the next DWORD: an ordinal type (4
    // bytes) and the name "AB" (6 bytes) end at 18, and reading resumes at 20.
    h.Align(4);
    h.U32();  // data version
    h.U16();  // memory flags
    entry->language = h.U16();
    h.U32();  // version
    h.U32();  // characteristics
    if (!h.ok()) return false;

    // The entry borrows the file's bytes, so they must outlive it and each Span that Find hands
    // out.
    entry->data = Span{file.data + headerEnd, dataSize};
    size_t end = static_cast<size_t>(dataEnd);
    // Rounds up to a multiple of 4: 45 becomes 48, and 48 stays.
    size_t padded = (end + 3) & ~static_cast<size_t>(3);
    *next = padded <= file.size ? padded : end;  // the last record may stop unpadded
    return true;
}

}  // namespace

Name Name::Id(uint16_t id) {
    Name n;
    n.isId = true;
    n.id = id;
    return n;
}

// Folding here, once, lets operator== compare the texts directly; the original spelling is lost.
Name Name::FromUtf16(const std::u16string& text) {
    Name n;
    n.isId = false;
    n.text.reserve(text.size());
    for (char16_t c : text) n.text.push_back(Upper(c));
    return n;
}

Name Name::From(LPCSTR nameOrId) {
    // This test comes first because an integer id is no readable address.
    if (IS_INTRESOURCE(nameOrId)) return Id(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(nameOrId)));
    if (nameOrId[0] == '#' && nameOrId[1] != '\0') {
        // The loop stops once value passes 0xFFFF, so it cannot overflow. "#65536" and "#12a" both
        // fail the test after it and are kept as string names.
        uint32_t value = 0;
        const char* p = nameOrId + 1;
        while (*p >= '0' && *p <= '9' && value <= 0xFFFF) value = value * 10 + static_cast<uint32_t>(*p++ - '0');
        if (*p == '\0' && value <= 0xFFFF) return Id(static_cast<uint16_t>(value));
    }
    return FromUtf16(Utf8ToUtf16(nameOrId));
}

bool ResFile::Parse(Span file) {
    entries_.clear();
    if (!file.data || file.size < 32) return false;
    // The marker record: no data, a 32-byte header, type and name ordinal 0.
    static const uint8_t kMarker[16] = {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    if (std::memcmp(file.data, kMarker, sizeof kMarker) != 0) return false;

    // Records gather in a local list, so one damaged record rejects the whole file and leaves the
    // object empty rather than half filled.
    std::vector<Entry> entries;
    size_t offset = 32;
    while (offset < file.size) {
        Entry entry;
        size_t next = 0;
        if (!ParseRecord(file, offset, &entry, &next)) return false;
        // Further empty markers may appear where files were concatenated.
        if (!(entry.type.isId && entry.type.id == 0 && entry.data.size == 0)) entries.push_back(std::move(entry));
        offset = next;
    }
    entries_ = std::move(entries);
    return true;
}

// Scans in file order, so the first of several matches wins. `out` may be null to test for
// existence, and is left alone when nothing matches.
bool ResFile::Find(const Name& type, const Name& name, uint16_t language, Span* out) const {
    for (const Entry& e : entries_) {
        if (e.type == type && e.name == name && (language == 0 || e.language == language)) {
            if (out) *out = e.data;
            return true;
        }
    }
    return false;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i consumes
            // the second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0, n = text.size();
    // Checks the bound too, so a sequence cut off by the end of the text matches no branch below
    // and its bytes become one U+FFFD each.
    auto cont = [&](size_t k) { return k < n && (static_cast<uint8_t>(text[k]) & 0xC0) == 0x80; };
    while (i < n) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
            c = (b & 0x1Fu) << 6 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            len = 2;
            // Refuses overlong forms: C1 81 would decode to 0x41, which has a one-byte form.
            if (c < 0x80) c = 0xFFFD;
        } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            c = (b & 0x0Fu) << 12 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 6 |
                (static_cast<uint8_t>(text[i + 2]) & 0x3Fu);
            len = 3;
            // Encoded surrogates are refused as well, or they would put unpaired units into the
            // output.
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = (b & 0x07u) << 18 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 12 |
                (static_cast<uint8_t>(text[i + 2]) & 0x3Fu) << 6 | (static_cast<uint8_t>(text[i + 3]) & 0x3Fu);
            len = 4;
            if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
        }
        if (c >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600: the upper bits, 0x3D, give 0xD83D and the low ten,
            // 0x200, give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

}  // namespace res
