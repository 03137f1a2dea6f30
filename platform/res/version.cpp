// The version block (RT_VERSION): a tree of nodes, each a WORD length, a
// WORD value length, a WORD type (1 text, 0 binary), a NUL-terminated UTF-16
// key, the value and the children, every part DWORD-aligned. The root
// "VS_VERSION_INFO" holds VS_FIXEDFILEINFO; its child "StringFileInfo" holds
// one table of key and text pairs for each language.
#include "reader.h"
#include "res.h"

namespace res {
namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr size_t kFixedSize = 52;

struct Node {
    std::u16string key;
    bool text = false;
    size_t value = 0, valueBytes = 0;  // the value: offset and size in bytes
    size_t children = 0, end = 0;      // the children: from `children` to `end`
};

// The node at `offset`, which must end by `limit`.
bool ReadNode(Span data, size_t offset, size_t limit, Node* out) {
    Reader r(data);
    if (!r.Seek(offset)) return false;
    uint16_t length = r.U16();
    uint16_t valueLength = r.U16();
    uint16_t type = r.U16();
    if (!r.ok() || length < 8 || length > limit - offset || type > 1) return false;
    size_t end = offset + length;
    Reader n(Span{data.data, end});  // reads stop at the node's end
    n.Seek(offset + 6);
    if (!n.Utf16z(&out->key)) return false;
    auto aligned = [end](size_t at) { return ((at + 3) & ~size_t(3)) < end ? (at + 3) & ~size_t(3) : end; };
    out->text = type == 1;
    out->value = aligned(n.pos());
    out->valueBytes = out->text ? size_t(valueLength) * 2 : valueLength;
    if (out->valueBytes > end - out->value) {
        if (!out->text) return false;
        out->valueBytes = end - out->value;  // text lengths are loosely kept
    }
    out->children = aligned(out->value + out->valueBytes);
    out->end = end;
    return true;
}

// Calls f(node) for each child of `parent`; false when one is damaged.
template <typename F>
bool EachChild(Span data, const Node& parent, F&& f) {
    size_t at = parent.children;
    while (at < parent.end) {
        Node child;
        if (!ReadNode(data, at, parent.end, &child) || !f(child)) return false;
        at = (child.end + 3) & ~size_t(3);
    }
    return true;
}

std::string TextValue(Span data, const Node& node) {
    std::u16string text;
    for (size_t i = 0; i + 1 < node.valueBytes; i += 2) {
        char16_t c = static_cast<char16_t>(data.data[node.value + i] | data.data[node.value + i + 1] << 8);
        if (c == 0) break;
        text.push_back(c);
    }
    return Utf16ToUtf8(text);
}

}  // namespace

const std::string* VersionInfo::Find(const std::string& key) const {
    for (const StringTable& table : tables)
        for (const auto& [k, v] : table.values)
            if (k == key) return &v;
    return nullptr;
}

bool ParseVersionInfo(Span data, VersionInfo* out) {
    if (!data.data) return false;
    Node root;
    if (!ReadNode(data, 0, data.size, &root) || root.key != u"VS_VERSION_INFO" || root.text) return false;
    VersionInfo info;
    if (root.valueBytes != 0) {
        if (root.valueBytes != kFixedSize) return false;
        Reader r(data);
        r.Seek(root.value);
        uint32_t signature = r.U32();
        r.U32();  // structure version
        info.fileVersionMS = r.U32();
        info.fileVersionLS = r.U32();
        info.productVersionMS = r.U32();
        info.productVersionLS = r.U32();
        info.flagsMask = r.U32();
        info.flags = r.U32();
        info.os = r.U32();
        info.type = r.U32();
        info.subtype = r.U32();
        if (!r.ok() || signature != kFixedSignature) return false;
    }
    bool ok = EachChild(data, root, [&](const Node& block) {
        if (block.key != u"StringFileInfo") return true;  // VarFileInfo and others
        return EachChild(data, block, [&](const Node& table) {
            VersionInfo::StringTable strings;
            strings.language = Utf16ToUtf8(table.key);
            bool fine = EachChild(data, table, [&](const Node& value) {
                strings.values.emplace_back(Utf16ToUtf8(value.key), TextValue(data, value));
                return true;
            });
            info.tables.push_back(std::move(strings));
            return fine;
        });
    });
    if (!ok) return false;
    *out = std::move(info);
    return true;
}

bool EmbeddedVersionInfo(VersionInfo* out) {
    Span data;
    return Embedded().Find(Name::From(RT_VERSION), Name::Id(1), 0, &data) && ParseVersionInfo(data, out);
}

std::string DottedProductVersion(const VersionInfo& info) {
    return std::to_string(info.productVersionMS >> 16) + "." + std::to_string(info.productVersionMS & 0xFFFF) + "." +
           std::to_string(info.productVersionLS >> 16) + "." + std::to_string(info.productVersionLS & 0xFFFF);
}

bool ProductVersion(std::string* out) {
    VersionInfo info;
    if (!EmbeddedVersionInfo(&info)) return false;
    *out = DottedProductVersion(info);
    return true;
}

}  // namespace res
