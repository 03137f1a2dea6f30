// res/: the embedded .res file, lookup by type, name and language, and
// bounds-checked parsers for string tables, accelerator tables, extended
// dialog templates, bitmaps, icon groups and the version block. Every parser
// checks every length and offset: damaged data gives false, never a crash.
#pragma once

#ifndef ZENTHOR_USES_RES
#error "res/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../win32.h"

namespace res {

struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// A resource type or name: an integer id or a string (matched without regard
// to case), as MAKEINTRESOURCE or a plain string gives it.
struct Name {
    bool isId = true;
    uint16_t id = 0;
    std::u16string text;                // upper-cased
    static Name From(LPCSTR nameOrId);  // also "#123" for id 123
    static Name Id(uint16_t id);
    static Name FromUtf16(const std::u16string& text);
    bool operator==(const Name& other) const {
        return isId == other.isId && (isId ? id == other.id : text == other.text);
    }
    bool operator!=(const Name& other) const { return !(*this == other); }
};

// UTF-16 (unpaired surrogates become U+FFFD) to UTF-8 and back.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);
// The name of a predefined control class atom (0x0080 "BUTTON" ... 0x0085
// "COMBOBOX"), or null.
const char* PredefinedClassName(uint16_t atom);

// The directory of a .res file.
class ResFile {
public:
    // False when the file is damaged.
    bool Parse(Span file);
    // The data of a resource; language 0 takes the first match of any language.
    bool Find(const Name& type, const Name& name, uint16_t language, Span* out) const;
    size_t Count() const { return entries_.size(); }

    struct Entry {
        Name type, name;
        uint16_t language = 0;
        Span data;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The program's own resources, embedded in the executable.
Span EmbeddedData();
const ResFile& Embedded();

// String tables: string id from the block of RT_STRING (id / 16 + 1), as UTF-8.
bool LoadString(const ResFile& file, UINT id, std::string* out);
bool ParseStringBlock(Span block, int index, std::u16string* out);

// Accelerator tables.
bool ParseAccelerators(Span data, std::vector<ACCEL>* out);

// Extended dialog templates (DLGTEMPLATEEX).
struct DialogItem {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    Name windowClass;       // an atom (0x0080 BUTTON, 0x0082 STATIC, ...) or a name
    std::string classUtf8;  // the atom's class name, or the name as written
    Name title;             // text, or an ordinal (a resource id)
    bool titleIsId = false;
    std::string titleUtf8;  // the text as written (empty for an ordinal)
    std::vector<uint8_t> creationData;
};
struct DialogTemplate {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    Name menu, windowClass;
    bool hasMenu = false, hasClass = false;
    std::string classUtf8;
    std::string caption;  // UTF-8
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::string face;  // UTF-8
    std::vector<DialogItem> items;
};
bool ParseDialogEx(Span data, DialogTemplate* out);

// A decoded picture: top-down, 0xAARRGGBB, alpha 0 where an icon's mask is
// transparent and 255 elsewhere.
struct Image {
    int width = 0, height = 0;
    int bitsPerPixel = 0;  // of the source
    std::vector<uint32_t> pixels;
};
// A DIB as stored in RT_BITMAP (BITMAPINFOHEADER, colour table, bits):
// 1, 4 and 8 bits with a colour table, 4- and 8-bit run-length encoding, 24
// and 32 bits.
bool DecodeBitmap(Span dib, Image* out);

// Icon groups (RT_GROUP_ICON) and their images (RT_ICON: a DIB of twice the
// height, colour bits then the AND mask).
struct IconEntry {
    int width = 0, height = 0, colourCount = 0, bitCount = 0;
    uint32_t bytes = 0;
    uint16_t id = 0;
};
bool ParseIconGroup(Span data, std::vector<IconEntry>* out);
bool DecodeIcon(Span data, Image* out);
// The entry of a group that best fits a size (0, 0: the first, the image's
// own size) and a monochrome wish.
int ChooseIcon(const std::vector<IconEntry>& entries, int width, int height, bool monochrome);

// The version block: VS_FIXEDFILEINFO and the string tables of
// "StringFileInfo", each named by its language and code page ("040504b0").
struct VersionInfo {
    uint32_t fileVersionMS = 0, fileVersionLS = 0, productVersionMS = 0, productVersionLS = 0;
    uint32_t flagsMask = 0, flags = 0, os = 0, type = 0, subtype = 0;
    struct StringTable {
        std::string language;
        std::vector<std::pair<std::string, std::string>> values;  // key, text (UTF-8)
    };
    std::vector<StringTable> tables;
    // The text of a key in the first table that has it, or null.
    const std::string* Find(const std::string& key) const;
};
bool ParseVersionInfo(Span data, VersionInfo* out);
// The program's own version block (VERSIONINFO 1 of the embedded resources);
// false when it is missing or damaged.
bool EmbeddedVersionInfo(VersionInfo* out);
// Its product version, dotted: "1.0.0.1".
std::string DottedProductVersion(const VersionInfo& info);
// Both at once, for what prints the version beside the program (the recorder).
bool ProductVersion(std::string* out);

}  // namespace res
