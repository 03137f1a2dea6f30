// libFuzzer target for the resource parsers. The input is read as a whole
// .res file, each resource then goes to the parser of its type, and the raw
// input also goes to every parser directly. Nothing may crash, hang or read
// out of bounds; results are ignored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/res/res.h"

namespace {

void AllParsers(res::Span span) {
    std::u16string text;
    for (int i = 0; i < 16; ++i) res::ParseStringBlock(span, i, &text);
    std::vector<ACCEL> table;
    res::ParseAccelerators(span, &table);
    res::DialogTemplate dialog;
    res::ParseDialogEx(span, &dialog);
    res::Image image;
    res::DecodeBitmap(span, &image);
    res::DecodeIcon(span, &image);
    res::VersionInfo version;
    res::ParseVersionInfo(span, &version);
    std::vector<res::IconEntry> entries;
    if (res::ParseIconGroup(span, &entries)) {
        res::ChooseIcon(entries, 0, 0, false);
        res::ChooseIcon(entries, 16, 16, true);
    }
}

void ByType(const res::ResFile& file, const res::ResFile::Entry& e) {
    if (!e.type.isId) return;
    res::Image image;
    switch (e.type.id) {
    case 2: res::DecodeBitmap(e.data, &image); break;
    case 3: res::DecodeIcon(e.data, &image); break;
    case 5: {
        res::DialogTemplate dialog;
        res::ParseDialogEx(e.data, &dialog);
        break;
    }
    case 6:
        if (e.name.isId && e.name.id > 0) {
            std::string utf8;
            for (int i = 0; i < 16; ++i) res::LoadString(file, (e.name.id - 1u) * 16 + i, &utf8);
        }
        break;
    case 9: {
        std::vector<ACCEL> table;
        res::ParseAccelerators(e.data, &table);
        break;
    }
    case 14: {
        std::vector<res::IconEntry> entries;
        if (res::ParseIconGroup(e.data, &entries)) {
            int chosen = res::ChooseIcon(entries, 0, 0, true);
            res::Span icon;
            if (chosen >= 0 && file.Find(res::Name::Id(3), res::Name::Id(entries[chosen].id), 0, &icon))
                res::DecodeIcon(icon, &image);
        }
        break;
    }
    case 16: {
        res::VersionInfo version;
        res::ParseVersionInfo(e.data, &version);
        break;
    }
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy, so that a read past the end is a read past a heap block.
    std::vector<uint8_t> copy(data, data + size);
    res::Span span{copy.empty() ? nullptr : copy.data(), copy.size()};
    res::ResFile file;
    if (file.Parse(span)) {
        for (const auto& e : file.entries()) ByType(file, e);
    }
    AllParsers(span);
    // Names from text, as LoadIcon and friends get them.
    std::string name(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    res::Name::From(name.c_str());
    res::Utf8ToUtf16(name);
    return 0;
}
