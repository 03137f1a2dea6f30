// The page's fontconfig: the handful of calls gdi/font.cpp makes, answered
// over the fonts the page embeds (at /fonts, see tools/web.cmake), so that
// text is drawn by FreeType from the same files as on a Debian desktop.
//
// The faces are those fontconfig picks there for what the program asks:
// Arial and sans-serif are Liberation Sans (regular or bold), a fixed-pitch
// request is DejaVu Sans Mono. No italic face is embedded (the program asks
// for none): an italic request gets the upright one. The declarations are
// fontconfig's own header, so the signatures are checked against it.
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <string>
#include <vector>

struct _FcPattern {
    std::vector<std::string> families;
    int weight = FC_WEIGHT_REGULAR;
    int spacing = FC_PROPORTIONAL;
    std::string file;  // a match's answer
    std::string family;
};

namespace {

struct Face {
    const char* file;
    const char* family;
    bool mono;
    bool bold;
};
const Face kFaces[] = {
    {"/fonts/LiberationSans-Regular.ttf", "Liberation Sans", false, false},
    {"/fonts/LiberationSans-Bold.ttf", "Liberation Sans", false, true},
    {"/fonts/DejaVuSansMono.ttf", "DejaVu Sans Mono", true, false},
};

bool IsMonoFamily(const std::string& f) {
    return f == "monospace" || f.find("Mono") != std::string::npos || f.find("Courier") != std::string::npos ||
           f == "Fixedsys" || f == "Terminal";
}

}  // namespace

extern "C" {

FcBool FcInit(void) { return FcTrue; }

FcPattern* FcPatternCreate(void) { return new FcPattern; }
void FcPatternDestroy(FcPattern* p) { delete p; }

FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s) {
    if (!p || !s) return FcFalse;
    if (std::strcmp(object, FC_FAMILY) == 0) p->families.emplace_back(reinterpret_cast<const char*>(s));
    return FcTrue;
}
FcBool FcPatternAddInteger(FcPattern* p, const char* object, int i) {
    if (!p) return FcFalse;
    if (std::strcmp(object, FC_WEIGHT) == 0) p->weight = i;
    if (std::strcmp(object, FC_SPACING) == 0) p->spacing = i;
    return FcTrue;
}
FcBool FcPatternAddBool(FcPattern* p, const char*, FcBool) { return p ? FcTrue : FcFalse; }

FcBool FcConfigSubstitute(FcConfig*, FcPattern*, FcMatchKind) { return FcTrue; }
void FcDefaultSubstitute(FcPattern*) {}

FcPattern* FcFontMatch(FcConfig*, FcPattern* p, FcResult* result) {
    bool mono = p->spacing == FC_MONO;
    if (!p->families.empty() && IsMonoFamily(p->families.front())) mono = true;
    const bool bold = p->weight >= FC_WEIGHT_DEMIBOLD;
    const Face* face = &kFaces[0];
    for (const Face& f : kFaces)
        if (f.mono == mono && (mono || f.bold == bold)) face = &f;
    auto* match = new FcPattern;
    match->file = face->file;
    match->family = face->family;
    if (result) *result = FcResultMatch;
    return match;
}

FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
    if (!p || n != 0) return FcResultNoMatch;
    const std::string* v = std::strcmp(object, FC_FILE) == 0     ? &p->file
                           : std::strcmp(object, FC_FAMILY) == 0 ? &p->family
                                                                 : nullptr;
    if (!v || v->empty()) return FcResultNoMatch;
    *s = reinterpret_cast<FcChar8*>(const_cast<char*>(v->c_str()));
    return FcResultMatch;
}
FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int n, int* i) {
    if (!p || n != 0 || std::strcmp(object, FC_INDEX) != 0) return FcResultNoMatch;
    *i = 0;
    return FcResultMatch;
}

// Only the count is read (is there any face at all).
FcFontSet* FcConfigGetFonts(FcConfig*, FcSetName) {
    static FcFontSet set = {static_cast<int>(sizeof kFaces / sizeof kFaces[0]), 0, nullptr};
    return &set;
}

// fontconfig's mapping of the OpenType weights (100 ... 900) onto its own scale.
int FcWeightFromOpenType(int ot) {
    static const struct {
        int ot, fc;
    } map[] = {
        {0, FC_WEIGHT_THIN},          {100, FC_WEIGHT_THIN}, {200, FC_WEIGHT_EXTRALIGHT}, {300, FC_WEIGHT_LIGHT},
        {350, FC_WEIGHT_DEMILIGHT},   {380, FC_WEIGHT_BOOK}, {400, FC_WEIGHT_REGULAR},    {500, FC_WEIGHT_MEDIUM},
        {600, FC_WEIGHT_DEMIBOLD},    {700, FC_WEIGHT_BOLD}, {800, FC_WEIGHT_EXTRABOLD},  {900, FC_WEIGHT_BLACK},
        {1000, FC_WEIGHT_EXTRABLACK},
    };
    if (ot < 0) return -1;
    if (ot > 1000) ot = 1000;
    int i = 1;
    while (ot > map[i].ot) ++i;
    if (ot == map[i].ot) return map[i].fc;
    // Between two points, linearly, as fontconfig does.
    return map[i - 1].fc + (ot - map[i - 1].ot) * (map[i].fc - map[i - 1].fc) / (map[i].ot - map[i - 1].ot);
}

}  // extern "C"
