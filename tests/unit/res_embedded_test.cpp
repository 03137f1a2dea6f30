// The program's own compiled resources, read through the parsers: every
// resource is there in Czech and holds exactly what the program relies on.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/res/res.h"
#include "res/resource.h"
#include "res/version.h"

namespace {

// Windows language identifier: the low ten bits hold the primary language (0x05) and the bits
// above hold the sublanguage (1), so 1 << 10 | 5 = 0x0405.
constexpr uint16_t kCzech = 0x0405;

// Looks up a resource in the embedded set. A function that returns a value can't use ASSERT, so a
// failed lookup is recorded as a test failure and the caller still gets the span as Find left it.
// The callers' own ASSERT on parsing or size is what stops the test then.
res::Span Get(LPCSTR type, LPCSTR name, uint16_t language = kCzech) {
    res::Span span;
    // The type is printed as a number because the RT_ constants are small integers cast to
    // pointers; streaming one as a string would read from that address.
    EXPECT_TRUE(res::Embedded().Find(res::Name::From(type), res::Name::From(name), language, &span))
        << "type " << reinterpret_cast<uintptr_t>(type);
    return span;
}

// Reads four bytes in host order, which matches the little-endian resource format on Windows.
// memcpy is used because the offset may be unaligned for a uint32_t. When fewer than four bytes
// remain the result is 0: with a size of 92, offset 88 reads the last value and offset 89 gives 0.
// Since 0 can also be a stored value, check the size first where the difference matters.
uint32_t Dword(res::Span s, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= s.size) std::memcpy(&v, s.data + at, 4);
    return v;
}

// Parses the raw data afresh instead of going through Embedded(), so Parse itself is under test.
// The count at the end ties the table to the data: 16 rows plus 2 + 1 + 1 + 1 icon images make 21,
// and adding or removing a resource means changing both the rows and that number.
TEST(ResEmbedded, FileParsesAndHoldsEveryResourceInCzech) {
    res::ResFile file;
    ASSERT_TRUE(file.Parse(res::EmbeddedData()));
    // The name of a string resource is its block number, id / 16 + 1: ids 0 to 15 are in block 1,
    // and id 96 is in block 96 / 16 + 1 = 7.
    struct Row {
        LPCSTR type;
        LPCSTR name;
    } rows[] = {
        {RT_ACCELERATOR, "ZENTHOR"},
        {RT_BITMAP, MAKEINTRESOURCE(118)},
        {RT_BITMAP, MAKEINTRESOURCE(120)},
        {RT_BITMAP, MAKEINTRESOURCE(121)},
        {RT_BITMAP, MAKEINTRESOURCE(125)},
        {RT_BITMAP, MAKEINTRESOURCE(126)},
        {RT_BITMAP, MAKEINTRESOURCE(131)},
        {RT_DIALOG, "IDD_VIR"},
        {RT_DIALOG, "IDD_HELP"},
        {RT_GROUP_ICON, "ZENTHOR"},
        {RT_GROUP_ICON, MAKEINTRESOURCE(122)},
        {RT_GROUP_ICON, MAKEINTRESOURCE(123)},
        {RT_GROUP_ICON, MAKEINTRESOURCE(124)},
        {RT_STRING, MAKEINTRESOURCE(1)},  // ids 0-15
        {RT_STRING, MAKEINTRESOURCE(7)},  // ids 96-111
        {RT_VERSION, MAKEINTRESOURCE(1)},
    };
    for (const Row& row : rows) {
        // A name may be an integer in a pointer, so it is turned into digits first; building a
        // std::string straight from it would read an invalid address.
        SCOPED_TRACE(IS_INTRESOURCE(row.name) ? std::to_string(reinterpret_cast<uintptr_t>(row.name)) : row.name);
        res::Span span;
        EXPECT_TRUE(file.Find(res::Name::From(row.type), res::Name::From(row.name), kCzech, &span));
        EXPECT_GT(span.size, 0u);
        // 0x0409 is US English. A language other than 0 has to match exactly, with no fallback to
        // the Czech entry. The null output pointer asks just whether the resource exists.
        EXPECT_FALSE(file.Find(res::Name::From(row.type), res::Name::From(row.name), 0x0409, nullptr));
    }
    // The rows above plus the five icon images; nothing in another language.
    EXPECT_EQ(file.Count(), 21u);
    for (const auto& e : file.entries()) EXPECT_EQ(e.language, kCzech);
}

// Language 0 accepts an entry of any language, as the stored ones are all Czech. Names are
// compared whole, so one extra letter fails. "#118" means the integer id 118, while "118" is a
// text name and must not find the bitmap with that id.
TEST(ResEmbedded, NamesMatchWithoutRegardToCase) {
    EXPECT_TRUE(res::Embedded().Find(res::Name::From(RT_GROUP_ICON), res::Name::From("Zenthor"), 0, nullptr));
    EXPECT_TRUE(res::Embedded().Find(res::Name::From(RT_DIALOG), res::Name::From("idd_help"), 0, nullptr));
    EXPECT_TRUE(res::Embedded().Find(res::Name::From(RT_BITMAP), res::Name::From("#118"), 0, nullptr));
    EXPECT_FALSE(res::Embedded().Find(res::Name::From(RT_DIALOG), res::Name::From("IDD_VIRX"), 0, nullptr));
    EXPECT_FALSE(res::Embedded().Find(res::Name::From(RT_BITMAP), res::Name::From("118"), 0, nullptr));
}

TEST(ResEmbedded, StringTableTexts) {
    struct Row {
        UINT id;
        const char* text;
    } rows[] = {
        {IDS_ERR_DIRECTDRAW, "Nepodařilo se inicializovat objekt DirectDraw."},
        {IDS_ERR_REGISTERCLASS, "Nepodařilo se zaregistrovat třídu okna."},
        {IDS_ERR_CREATEWINDOW, "Nepodařilo se vytvořit okno."},
        {IDS_ERR_FULLSCREEN, "Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce."},
        {IDS_ERR_PRIMARY, "Nepodařilo se vytvořit primární povrch."},
        {IDS_ERR_PANEL, "Nepodařilo se vytvořit dialog IDD_VIR"},
        {IDS_ERR_SURFACE, "Chyba při vytváření povrchu."},
        {IDS_ERR_CLIPPER, "Chyba při vytváření objeku CLIPPER."},
        {IDS_ERR_THREAD, "Nepodařilo se vytvořit nové vlakno."},
        {IDS_ERR_GRAB, "Nepodařilo se grabnout desktop."},
        {IDS_BSOD_TITLE, " Error Reading Disk in Drive C:"},
        {IDS_BSOD_LINE1, "Please Insert Disk DATA"},
        {IDS_BSOD_LINE2, "With Serial Number 0000-0000 in Drive C:"},
        {IDS_BSOD_LINE3, "Press ENTER for OK or ESC to Cancel: OK"},
    };
    // The comparison is byte for byte in UTF-8, so accents, punctuation and leading spaces all
    // count.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        std::string text;
        ASSERT_TRUE(res::LoadString(res::Embedded(), row.id, &text));
        EXPECT_EQ(text, row.text);
    }
    // Ids that fail in different ways: 0 to 15 and 99, 104 are empty slots in blocks that exist (1
    // and 7), 16 and 65535 fall in blocks that don't exist (2 and 4096), and 70000 doesn't fit in
    // 16 bits. Cut to 16 bits it would become 4464 and ask for another string.
    for (UINT missing : {0u, 4u, 7u, 13u, 15u, 16u, 99u, 104u, 65535u, 70000u}) {
        SCOPED_TRACE(missing);
        // A marker value, to prove that a failed load leaves the caller's string as it was.
        std::string text = "untouched";
        EXPECT_FALSE(res::LoadString(res::Embedded(), missing, &text));
        EXPECT_EQ(text, "untouched");
    }
}

TEST(ResEmbedded, AcceleratorTable) {
    std::vector<ACCEL> table;
    ASSERT_TRUE(res::ParseAccelerators(Get(RT_ACCELERATOR, "ZENTHOR"), &table));
    // The parsed flags are expected without the 0x80 end marker, so the parser has to strip it
    // from the last entry: stored 0x93, returned 0x13 (FVIRTKEY 1, FNOINVERT 2, FALT 0x10).
    const BYTE plain = FVIRTKEY | FNOINVERT, alt = FVIRTKEY | FNOINVERT | FALT;
    const ACCEL expected[] = {
        {plain, 0x31, IDC_STRESS},        {plain, 0x32, IDC_BLUR},        {plain, 0x33, IDC_WATER},
        {plain, 0x34, IDC_WORM},          {plain, 0x35, IDC_SPLIT},       {plain, 0x36, IDC_BLUEDEATH},
        {plain, VK_ESCAPE, IDM_EXIT},     {plain, VK_F1, IDC_HELPBUTTON}, {plain, VK_F5, IDM_MINIMIZE},
        {alt, VK_RETURN, IDM_SCREENMODE}, {alt, 0x58, IDM_EXIT},
    };
    // Has to stop the test on a mismatch, because the loop below indexes expected by the size of
    // table.
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].fVirt, expected[i].fVirt);
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].cmd, expected[i].cmd);
    }
    // The end marker is on the last entry only.
    res::Span raw = Get(RT_ACCELERATOR, "ZENTHOR");
    // A stored entry takes 8 bytes, two of them padding, while an ACCEL in memory has 6; the raw
    // data therefore can't be read as an array of ACCEL. The flags come first, so the last entry's
    // marker is in byte 10 * 8 = 80.
    ASSERT_EQ(raw.size, 11u * 8);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ((raw.data[i * 8] & 0x80) != 0, i == 10) << i;
}

// The expected values of one dialog control. Positions and sizes are in dialog units, not pixels,
// and text is UTF-8. The id is 32 bits wide, as in the extended template, so a control without an
// id of its own has DWORD(-1).
struct ItemRow {
    DWORD id;
    const char* cls;
    const char* text;
    DWORD style, exStyle;
    short x, y, cx, cy;
};

// Compares the controls in template order, which is also their creation and tab order, so swapping
// two rows is a failure. The ASSERT on the count leaves this helper and not the calling test, but
// it does keep the loop from indexing past either list.
void ExpectItems(const res::DialogTemplate& t, const ItemRow* rows, size_t count) {
    ASSERT_EQ(t.items.size(), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("item " + std::to_string(i + 1));
        const res::DialogItem& item = t.items[i];
        EXPECT_EQ(item.id, rows[i].id);
        // The template stores a number for a predefined class; the parser supplies the upper-case
        // name compared here, and windowClass keeps the number.
        EXPECT_EQ(item.classUtf8, rows[i].cls);
        EXPECT_TRUE(item.windowClass.isId);  // a predefined class atom
        EXPECT_FALSE(item.titleIsId);
        EXPECT_EQ(item.titleUtf8, rows[i].text);
        EXPECT_EQ(item.style, rows[i].style);
        EXPECT_EQ(item.exStyle, rows[i].exStyle);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_EQ(item.x, rows[i].x);
        EXPECT_EQ(item.y, rows[i].y);
        EXPECT_EQ(item.cx, rows[i].cx);
        EXPECT_EQ(item.cy, rows[i].cy);
        EXPECT_TRUE(item.creationData.empty());
    }
}

TEST(ResEmbedded, PanelTemplate) {
    res::DialogTemplate t;
    ASSERT_TRUE(res::ParseDialogEx(Get(RT_DIALOG, "IDD_VIR"), &t));
    // The whole style is compared, so an extra bit fails as well as a missing one. DS_SETFONT
    // matters to the parser too: the font fields checked below are present in a template only when
    // it is set.
    EXPECT_EQ(t.style, DWORD(WS_CHILD | WS_VISIBLE | DS_SETFONT));
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_FALSE(t.hasMenu);
    EXPECT_FALSE(t.hasClass);
    EXPECT_EQ(t.caption, "");
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 58);
    EXPECT_EQ(t.cy, 170);
    EXPECT_EQ(t.face, "Arial");
    EXPECT_EQ(t.pointSize, 10);
    EXPECT_EQ(t.weight, 0);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, 1);
    // Shared by the six effect buttons, which have no WS_TABSTOP. The "?" button has that bit and
    // shows text, so its row spells out its own style.
    const DWORD bitmapButton = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP;
    const ItemRow rows[] = {
        {1000, "BUTTON", "Stress", bitmapButton, WS_EX_DLGMODALFRAME, 5, 20, 33, 18},
        {1001, "BUTTON", "Blur", bitmapButton, WS_EX_DLGMODALFRAME, 5, 45, 33, 18},
        {1002, "BUTTON", "Water", bitmapButton, WS_EX_DLGMODALFRAME, 5, 70, 33, 19},
        {1003, "BUTTON", "Worm", bitmapButton, WS_EX_DLGMODALFRAME, 5, 95, 33, 18},
        {1004, "BUTTON", "Split", bitmapButton, WS_EX_DLGMODALFRAME, 5, 120, 33, 18},
        {1005, "BUTTON", "BlueDeath", bitmapButton, WS_EX_DLGMODALFRAME, 5, 145, 33, 18},
        {9, "BUTTON", "?", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 15, 5, 15, 10},
    };
    ExpectItems(t, rows, std::size(rows));
}

TEST(ResEmbedded, HelpTemplate) {
    res::DialogTemplate t;
    ASSERT_TRUE(res::ParseDialogEx(Get(RT_DIALOG, "IDD_HELP"), &t));
    EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_SYSMODAL));
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_FALSE(t.hasMenu);
    EXPECT_FALSE(t.hasClass);
    EXPECT_EQ(t.caption, "Zenthor ");
    EXPECT_EQ(t.x, 20);
    EXPECT_EQ(t.y, 20);
    EXPECT_EQ(t.cx, 213);
    EXPECT_EQ(t.cy, 164);
    EXPECT_EQ(t.face, "Arial");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.weight, 0);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, 1);
    const DWORD text = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER;
    // Must come before items[3] is read below.
    ASSERT_EQ(t.items.size(), 8u);
    // Taken from the parsed template and put back into the expected rows, so that row's text is
    // compared with itself; the real checks are that it isn't empty and is under 60 bytes, where
    // an accented letter counts as two. The string has to outlive rows, which keeps its c_str().
    const std::string credits = t.items[3].titleUtf8;  // our own line: any short text
    EXPECT_FALSE(credits.empty());
    EXPECT_LT(credits.size(), 60u);
    const ItemRow rows[] = {
        {IDOK, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 83, 143, 50, 14},
        {1018, "STATIC", "Zenthor pro Windows ver. 1.00", text, 0, 7, 10, 199, 15},
        {DWORD(-1), "STATIC", "ZENTHOR", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 5, 5, 21, 20},
        {DWORD(-1), "STATIC", credits.c_str(), text, 0, 7, 126, 199, 9},
        {1020, "STATIC",
         "Zenthor je program sloužící k simulaci projevů některých virů.V levé časti najdete tlačítka s výběrem "
         "efektů. Rádi bychom upozornili,že některé projevy nemusí být přímo projevem virů - mohou být způsobeny i "
         "jinými problémy (např. uvedená modrá obrazovka).",
         text, WS_EX_CLIENTEDGE, 7, 36, 199, 44},
        {DWORD(-1), "STATIC",
         "Levým tlačítkem si vyberete způsob projevu možného viru, pravým můžete označit i více projevů zároveň.", text,
         WS_EX_CLIENTEDGE, 7, 96, 199, 20},
        {DWORD(-1), "STATIC", "O Programu:", text, 0, 7, 27, 199, 9},
        {DWORD(-1), "STATIC", "Ovládání:", text, 0, 7, 87, 199, 8},
    };
    ExpectItems(t, rows, std::size(rows));
}

TEST(ResEmbedded, BitmapsDecodeAtTheirSizeDepthAndCompression) {
    // A pixel to check, counted from the top left corner, with its colour as 0xRRGGBB.
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    // Compression is the value in the DIB header: 0 for plain rows, 1 for RLE8.
    struct Row {
        int id, width, height, bits;
        uint32_t compression;
        Probe probes[2];
    } rows[] = {
        {IDB_STRESS, 56, 30, 8, 1, {{40, 14, 0x094DAF}, {40, 20, 0xC0C0C0}}},
        {IDB_BLUR, 55, 29, 8, 0, {{0, 0, 0}, {0, 0, 0}}},
        {IDB_WATER, 55, 29, 8, 1, {{0, 0, 0x000848}, {0, 28, 0x001C78}}},
        {IDB_WORM, 53, 29, 4, 0, {{26, 14, 0x0000FF}, {40, 20, 0xA000C8}}},
        {IDB_SPLIT, 58, 27, 4, 0, {{0, 26, 0x808080}, {40, 14, 0x000000}}},
        {IDB_BLUEDEATH, 53, 29, 4, 0, {{0, 0, 0x0000AA}, {40, 14, 0xFAFAFA}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        res::Span dib = Get(RT_BITMAP, MAKEINTRESOURCE(row.id));
        // The stored header: the compression and the full colour table.
        EXPECT_EQ(Dword(dib, 0), 40u);
        EXPECT_EQ(Dword(dib, 16), row.compression);
        // A colour count of 0 stands for the full table of the depth, so both 0 and 1 << bits are
        // accepted: 256 for 8 bits, 16 for 4.
        uint32_t used = Dword(dib, 32);
        EXPECT_TRUE(used == 0 || used == (1u << row.bits)) << used;
        res::Image image;
        ASSERT_TRUE(res::DecodeBitmap(dib, &image));
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
        EXPECT_EQ(image.bitsPerPixel, row.bits);
        ASSERT_EQ(image.pixels.size(), size_t(row.width) * row.height);
        // This bitmap is checked by comparing colour channels, not by exact values, so the zeros
        // in its row are never used as probes. The centre of 55 x 29 is x = 27, y = 14, which is
        // index 14 * 55 + 27 = 797.
        if (row.id == IDB_BLUR) {
            // Leaves: green above all, and a reddish blot in the middle.
            uint32_t centre = image.pixels[14 * 55 + 27];
            EXPECT_GT((centre >> 16) & 0xFF, (centre >> 8) & 0xFF);
            uint32_t corner = image.pixels[0];
            EXPECT_GT((corner >> 8) & 0xFF, (corner >> 16) & 0xFF);
            continue;
        }
        for (const Probe& p : row.probes) {
            // Rows are stored top-down without padding: the first probe of IDB_STRESS, (40, 14) at
            // width 56, is index 14 * 56 + 40 = 824. The decoder sets the alpha byte to 0xFF,
            // which the probe colours leave out.
            EXPECT_EQ(image.pixels[size_t(p.y) * row.width + p.x], 0xFF000000u | p.rgb) << p.x << "," << p.y;
        }
    }
}

// Follows the path a program takes to an icon: the group lists sizes and ids, and an id names the
// RT_ICON resource with the image itself. The two are stored apart, so size, depth and byte count
// are checked on both sides.
TEST(ResEmbedded, IconGroupsAndImages) {
    struct Image {
        int width, height, bits;
    };
    struct Row {
        LPCSTR name;
        std::vector<Image> images;
        // -1 marks the program icon, which has no glyph and goes through the colour check instead.
        int opaqueX, opaqueY;  // a glyph pixel, black in every glyph
    } rows[] = {
        {"ZENTHOR", {{48, 48, 8}, {16, 16, 4}}, -1, -1},
        {MAKEINTRESOURCE(IDI_MINIMIZE), {{10, 10, 8}}, 2, 7},
        {MAKEINTRESOURCE(IDI_CLOSE), {{10, 10, 8}}, 1, 1},
        {MAKEINTRESOURCE(IDI_RESTORE), {{10, 10, 8}}, 3, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(IS_INTRESOURCE(row.name) ? std::to_string(reinterpret_cast<uintptr_t>(row.name)) : row.name);
        std::vector<res::IconEntry> entries;
        ASSERT_TRUE(res::ParseIconGroup(Get(RT_GROUP_ICON, row.name), &entries));
        ASSERT_EQ(entries.size(), row.images.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(entries[i].width, row.images[i].width);
            EXPECT_EQ(entries[i].height, row.images[i].height);
            EXPECT_EQ(entries[i].bitCount, row.images[i].bits);
            res::Span data = Get(RT_ICON, MAKEINTRESOURCE(entries[i].id));
            EXPECT_EQ(entries[i].bytes, data.size);
            res::Image image;
            ASSERT_TRUE(res::DecodeIcon(data, &image));
            EXPECT_EQ(image.width, row.images[i].width);
            // The header inside an icon stores twice the height, because the colour rows and the
            // mask rows are counted together; the decoded image must have the single height that
            // the group states.
            EXPECT_EQ(image.height, row.images[i].height);
            EXPECT_EQ(image.bitsPerPixel, row.images[i].bits);
            // Transparent in the corner, opaque in the glyph.
            EXPECT_EQ(image.pixels[0] >> 24, 0u);
            if (row.opaqueX >= 0) {
                EXPECT_EQ(image.pixels[size_t(row.opaqueY) * image.width + row.opaqueX], 0xFF000000u);
                int transparent = 0;
                for (uint32_t p : image.pixels) transparent += (p >> 24) == 0;
                EXPECT_GT(transparent, 50);  // black on a transparent ground
                // Nothing but opaque black and full transparency may occur, so partial alpha or a
                // stray colour fails. The colour bits of a transparent pixel are free.
                for (uint32_t p : image.pixels) EXPECT_TRUE(p == 0xFF000000u || (p >> 24) == 0);
            } else {
                // The face: opaque and green in the middle of the cheek.
                uint32_t cheek = image.pixels[size_t(image.height / 2) * image.width + image.width / 8];
                EXPECT_EQ(cheek >> 24, 0xFFu);
                EXPECT_GT((cheek >> 8) & 0xFF, (cheek >> 16) & 0xFF);
            }
        }
    }
}

TEST(ResEmbedded, VersionBlockNamesItsLanguage) {
    // The offsets below are fixed because the root key is: 6 bytes of lengths and type plus 16
    // UTF-16 units, terminator included, make 38, padded to 40. The fixed block that follows is 52
    // bytes long, and the size check covers it before Dword could return 0 for a missing value.
    res::Span v = Get(RT_VERSION, MAKEINTRESOURCE(1));
    // VS_FIXEDFILEINFO follows the root key "VS_VERSION_INFO" and its padding.
    ASSERT_GE(v.size, 40u + 52);
    EXPECT_EQ(Dword(v, 40), 0xFEEF04BDu);  // signature
    // The macro has to expand to a comma-separated list of at least four numbers. They are packed
    // two to a DWORD, the first in the high half: 1, 0 gives 0x00010000.
    constexpr uint32_t parts[] = {ZENTHOR_VERSION};
    EXPECT_EQ(Dword(v, 48), parts[0] << 16 | parts[1]);  // file version A.B ...
    EXPECT_EQ(Dword(v, 52), parts[2] << 16 | parts[3]);  // ... .C.D
    EXPECT_EQ(Dword(v, 64), 0x3Fu);                      // flags mask
    EXPECT_EQ(Dword(v, 68), 0u);                         // flags
    EXPECT_EQ(Dword(v, 72), 0x00040004u);                // VOS_NT_WINDOWS32
    EXPECT_EQ(Dword(v, 76), 1u);                         // VFT_APP
    // Views the whole block as UTF-16 text and searches it, so the test doesn't depend on the
    // order or place of the strings. The search is case-sensitive.
    std::u16string all(reinterpret_cast<const char16_t*>(v.data), v.size / 2);
    // The key of the string table: language 0405 followed by code page 04b0, which is 1200,
    // Unicode.
    EXPECT_NE(all.find(u"040504b0"), std::u16string::npos);
    EXPECT_NE(all.find(u"  Zenthor"), std::u16string::npos);
    EXPECT_NE(all.find(u"Zenthor.exe"), std::u16string::npos);
}

// The result is an index into the group, not an icon id: the monochrome entry has id 3 and is
// returned as 2. The wish for monochrome outranks size, so 16 x 16 with mono gives the 32 x 32
// image despite an exact colour match. A wish of 40 is 8 away from both 48 and the monochrome 32,
// and entry 0 must win.
TEST(ResEmbedded, ChooseIcon) {
    std::vector<res::IconEntry> group = {{48, 48, 0, 8, 0, 1}, {16, 16, 16, 4, 0, 2}, {32, 32, 2, 1, 0, 3}};
    struct Row {
        int width, height;
        bool mono;
        int expected;
    } rows[] = {
        {0, 0, false, 0},                     // own size: the first
        {16, 16, false, 1},                   // exact size
        {20, 20, false, 1},                   // nearest size
        {40, 40, false, 0}, {0, 0, true, 2},  // a monochrome image exists: take it
        {16, 16, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + (row.mono ? " mono" : ""));
        EXPECT_EQ(res::ChooseIcon(group, row.width, row.height, row.mono), row.expected);
    }
    // An empty group gives -1, so a caller has to test the result before using it as an index.
    EXPECT_EQ(res::ChooseIcon({}, 0, 0, false), -1);
    // No monochrome image: the wish is ignored.
    EXPECT_EQ(res::ChooseIcon({{10, 10, 0, 8, 0, 1}}, 0, 0, true), 0);
}

}  // namespace
