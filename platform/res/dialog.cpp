// Extended dialog templates (DLGTEMPLATEEX and DLGITEMTEMPLATEEX).
#include "reader.h"
#include "res.h"

namespace res {
namespace {

std::string ClassText(const Name& name) {
    if (!name.isId) return Utf16ToUtf8(name.text);
    const char* predefined = PredefinedClassName(name.id);
    return predefined ? predefined : std::string();
}

// A string field kept as written (Name upper-cases its text).
bool Text(Reader& r, std::string* out) {
    std::u16string text;
    if (!r.Utf16z(&text)) return false;
    *out = Utf16ToUtf8(text);
    return true;
}

bool ParseItem(Reader& r, DialogItem* item) {
    if (!r.Align(4)) return false;
    item->helpId = r.U32();
    item->exStyle = r.U32();
    item->style = r.U32();
    item->x = r.S16();
    item->y = r.S16();
    item->cx = r.S16();
    item->cy = r.S16();
    item->id = r.U32();
    if (!r.ok()) return false;

    bool present = false;
    if (!r.NameOrOrdinal(&item->windowClass, &present) || !present) return false;
    item->classUtf8 = ClassText(item->windowClass);

    // The title: an ordinal (a resource id, e.g. of an icon), a string, or empty.
    size_t titleAt = r.pos();
    if (!r.NameOrOrdinal(&item->title, &present)) return false;
    item->titleIsId = present && item->title.isId;
    item->titleUtf8.clear();
    if (present && !item->title.isId) {
        Reader again = r;
        again.Seek(titleAt);
        if (!Text(again, &item->titleUtf8)) return false;
    }

    uint16_t extra = r.U16();
    if (!r.ok() || extra > r.left()) return false;
    item->creationData.assign(r.here(), r.here() + extra);
    return r.Skip(extra);
}

}  // namespace

bool ParseDialogEx(Span data, DialogTemplate* out) {
    Reader r(data);
    uint16_t version = r.U16();
    uint16_t signature = r.U16();
    if (!r.ok() || version != 1 || signature != 0xFFFF) return false;

    DialogTemplate t;
    t.helpId = r.U32();
    t.exStyle = r.U32();
    t.style = r.U32();
    uint16_t count = r.U16();
    t.x = r.S16();
    t.y = r.S16();
    t.cx = r.S16();
    t.cy = r.S16();
    if (!r.ok()) return false;
    if (!r.NameOrOrdinal(&t.menu, &t.hasMenu)) return false;
    if (!r.NameOrOrdinal(&t.windowClass, &t.hasClass)) return false;
    if (t.hasClass) t.classUtf8 = ClassText(t.windowClass);
    if (!Text(r, &t.caption)) return false;

    // DS_SETFONT (or DS_SHELLFONT, which includes it) adds the font block.
    if (t.style & DS_SETFONT) {
        t.pointSize = r.U16();
        t.weight = r.U16();
        t.italic = r.U8();
        t.charset = r.U8();
        if (!r.ok() || !Text(r, &t.face)) return false;
    }

    // Each item takes at least 24 bytes: a count beyond that is damage, and
    // reserving for it would only waste memory.
    if (static_cast<size_t>(count) * 24 > r.left() + 3) return false;
    t.items.resize(count);
    for (DialogItem& item : t.items) {
        if (!ParseItem(r, &item)) return false;
    }
    *out = std::move(t);
    return true;
}

}  // namespace res
