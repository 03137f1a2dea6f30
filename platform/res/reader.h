// A bounds-checked cursor over little-endian bytes, private to res/. Every
// read says whether it fit; once a read fails the reader stays failed, so a
// parser can read a group of fields and test once.
#pragma once

#ifndef ZENTHOR_USES_RES
#error "res/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <string>

#include "res.h"

namespace res {

class Reader {
public:
    explicit Reader(Span span) : data_(span.data), size_(span.data ? span.size : 0) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t size() const { return size_; }
    size_t left() const { return ok_ ? size_ - pos_ : 0; }
    const uint8_t* here() const { return data_ + pos_; }

    bool Seek(size_t offset) {
        if (!ok_ || offset > size_) return ok_ = false;
        pos_ = offset;
        return true;
    }
    bool Skip(size_t n) { return Need(n) && (pos_ += n, true); }
    // Moves to the next multiple of `align` from the start of the span.
    bool Align(size_t align) {
        size_t pad = (align - pos_ % align) % align;
        return Skip(pad);
    }

    uint8_t U8() { return Need(1) ? data_[pos_++] : 0; }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
                     static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    int32_t S32() { return static_cast<int32_t>(U32()); }

    // A NUL-terminated UTF-16 string.
    bool Utf16z(std::u16string* out) {
        out->clear();
        for (;;) {
            uint16_t c = U16();
            if (!ok_) return false;
            if (c == 0) return true;
            out->push_back(static_cast<char16_t>(c));
        }
    }
    // A sz_Or_Ord field: 0x0000 (none), 0xFFFF + ordinal, or a string.
    // `present` says whether there was anything.
    bool NameOrOrdinal(Name* out, bool* present) {
        uint16_t first = U16();
        if (!ok_) return false;
        if (first == 0) {
            *out = Name{};
            *present = false;
            return true;
        }
        *present = true;
        if (first == 0xFFFF) {
            *out = Name::Id(U16());
            return ok_;
        }
        pos_ -= 2;
        std::u16string text;
        if (!Utf16z(&text)) return false;
        *out = Name::FromUtf16(text);
        return true;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || n > size_ - pos_) return ok_ = false;
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace res
