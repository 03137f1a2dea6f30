// Fonts: a LOGFONT resolved through fontconfig to a face file, opened with
// FreeType at the size the request means, with the metrics Windows would
// report for it. Requested heights: negative is the em in pixels, positive the
// cell (ascent + descent from the face's Windows metrics). A fixed-pitch
// request without a face name gets a monospace face fitted to its cell: the
// advance and the cell height come out exactly as asked and the glyphs are
// rendered monochrome, as on a text-mode screen.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <map>

namespace gdi {
namespace {

// FreeType's library object must not be used from two threads at once
// (opening and closing faces); fontconfig is guarded with it too.
struct Library {
    // Stays null when FreeType cannot start; fonts then have no face and live on fallback numbers.
    FT_Library ft = nullptr;
    std::mutex mutex;
};
Library& Lib() {
    // Not destroyed at exit, because a FontImpl destructor may still need the mutex then.
    static Library* lib = [] {
        auto* l = new Library;
        if (FT_Init_FreeType(&l->ft) != 0) l->ft = nullptr;
        FcInit();
        return l;
    }();
    return *lib;
}

struct Match {
    std::string file;
    // Selects the face inside a file that holds several, such as a TrueType collection.
    int index = 0;
    std::string family;
};

// Asks fontconfig for the closest scalable font, with families in order of preference. The result
// may be a substitute of another family, so the real name is returned in out. The caller holds the
// Library mutex.
bool MatchFont(const char* const* families, int count, int weight, bool italic, bool mono, Match* out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    for (int i = 0; i < count; ++i)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(families[i]));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitution steps must come before FcFontMatch, which expects a pattern already
    // completed by the configuration and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        // The strings belong to match, so they are copied before it is destroyed below.
        out->file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            out->family = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(match);
    return ok;
}

// Weights of the lowercase letters and the space in the classic definition
// of a font's average character width (per thousand).
const int kAverageWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

bool AnyFontFace() {
    // Fetching the library first makes sure FcInit has run before the font set is asked for.
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    return fonts && fonts->nfont > 0;
}

// Finds and opens a face, takes its vertical metrics in font units, derives the em sizes, then
// fills in the text metrics. A missing face is no error: the numbers set as defaults still give
// usable metrics, and Load yields blank glyphs with an advance.
FontImpl::FontImpl(const LOGFONTA& request) : request_(request), low_(kLow) {
    // Ends the name by force, since a caller's array may be filled to its last byte and is read as
    // a C string from here on.
    request_.lfFaceName[LF_FACESIZE - 1] = 0;
    const bool noFace = request_.lfFaceName[0] == 0;
    // The low two bits hold the pitch and the high four the family. FF_MODERN implies a fixed
    // pitch only when no face is named.
    const bool fixedPitch = (request_.lfPitchAndFamily & 3) == FIXED_PITCH ||
                            (noFace && (request_.lfPitchAndFamily & 0xF0) == FF_MODERN);
    const bool fitted = noFace && fixedPitch;
    mono_ = fitted || request_.lfQuality == NONANTIALIASED_QUALITY;
    const int weight = request_.lfWeight > 0 ? request_.lfWeight : FW_NORMAL;

    const char* monoFaces[] = {"DejaVu Sans Mono", "Liberation Mono", "monospace"};
    const char* sansFaces[] = {"Liberation Sans", "sans-serif"};
    const char* named[] = {request_.lfFaceName};
    Match match;
    FT_Face face = nullptr;
    Library& lib = Lib();
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        bool found = fitted   ? MatchFont(monoFaces, 3, weight, request_.lfItalic, true, &match)
                     : noFace ? MatchFont(sansFaces, 2, weight, request_.lfItalic, false, &match)
                              : MatchFont(named, 1, weight, request_.lfItalic, fixedPitch, &match);
        if (found && lib.ft && FT_New_Face(lib.ft, match.file.c_str(), match.index, &face) != 0) face = nullptr;
    }
    faceName_ = match.family;

    // Vertical metrics in font units: the Windows ones, or for a fitted cell
    // the typographic ones (they fill a small cell better).
    double upem = 2048, asc = 1854, desc = 434, lineGap = 67;
    double hheaAsc = asc, hheaDesc = desc;
    if (face) {
        upem = face->units_per_EM ? face->units_per_EM : 2048;
        hheaAsc = face->ascender;
        // FreeType counts the descender as negative below the baseline; here desc is a positive
        // distance. The typographic one is flipped for the same reason.
        hheaDesc = -face->descender;
        asc = hheaAsc;
        desc = hheaDesc;
        lineGap = face->height - (hheaAsc + hheaDesc);
        // FreeType marks a missing OS/2 table with version 0xFFFF; the ascender and descender from
        // the face are then kept.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
            if (fitted && os2->sTypoAscender > 0) {
                asc = os2->sTypoAscender;
                desc = -os2->sTypoDescender;
            } else if (os2->usWinAscent + os2->usWinDescent > 0) {
                asc = os2->usWinAscent;
                desc = os2->usWinDescent;
            }
        }
    }
    int cell = 0;
    double em;
    if (request_.lfHeight > 0) {
        cell = request_.lfHeight;
        em = cell * upem / (asc + desc);
    } else if (request_.lfHeight < 0) {
        // A negative height is the em itself, so cell stays 0 and the descent is not adjusted
        // later.
        em = -static_cast<double>(request_.lfHeight);
    } else {
        cell = 16;
        em = cell * upem / (asc + desc);
    }

    // Horizontal size: the em, or the one that gives the requested width.
    auto unscaledAdvance = [&](uint32_t cp) -> double {
        FT_Fixed a = 0;
        // Half an em stands in for an unknown advance, which also keeps the divisions by an
        // advance below from meeting zero when there is no face.
        if (!face) return upem / 2;
        FT_UInt gi = FT_Get_Char_Index(face, cp);
        if (FT_Get_Advances(face, gi, 1, FT_LOAD_NO_SCALE, &a) != 0) return upem / 2;
        return static_cast<double>(a);
    };
    auto weightedAverage = [&]() {
        double sum = 0;
        for (int i = 0; i < 26; ++i) sum += kAverageWeights[i] * unscaledAdvance('a' + i);
        sum += kAverageWeights[26] * unscaledAdvance(' ');
        // The weights add up to 1000, so a font whose letters and space all advance by 600 units
        // averages exactly 600.
        return sum / 1000.0;
    };
    double emX = em;
    if (fitted) {
        fixedAdvance_ = request_.lfWidth > 0 ? request_.lfWidth : Round(unscaledAdvance('0') * em / upem);
        if (fixedAdvance_ < 1) fixedAdvance_ = 1;
        // Width is scaled apart from height so that '0' fills the cell. For a cell 8 wide and an
        // advance of 1024 in 2048 units, emX is 8 * 2048 / 1024 = 16, whatever em is.
        emX = fixedAdvance_ * upem / unscaledAdvance('0');
    } else if (request_.lfWidth > 0) {
        emX = request_.lfWidth * upem / weightedAverage();
    }
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so em passes through as pixels.
    // On failure the face is closed and the font carries on without one.
    if (face && FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                                 static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) {
        std::lock_guard<std::mutex> lock(lib.mutex);
        FT_Done_Face(face);
        face = nullptr;
    }
    face_ = face;

    TEXTMETRICA& tm = metrics_;
    tm.tmAscent = Round(asc * em / upem);
    tm.tmDescent = Round(desc * em / upem);
    if (cell > 0) tm.tmDescent = cell - tm.tmAscent;  // the cell asked for, exactly
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // With the fallback numbers and a height of -16, ascent rounds to 14 and descent to 3, so the
    // height is 17 and the internal leading 1.
    tm.tmInternalLeading = tm.tmHeight - Round(em) > 0 ? tm.tmHeight - Round(em) : 0;
    const double external = (hheaAsc + hheaDesc + lineGap) - (asc + desc);
    tm.tmExternalLeading = external > 0 && !fitted ? Round(external * em / upem) : 0;
    tm.tmAveCharWidth = fitted ? fixedAdvance_ : Round(weightedAverage() * emX / upem);
    tm.tmMaxCharWidth = fitted ? fixedAdvance_
                        : face ? Round(face->max_advance_width * emX / upem)
                               : tm.tmAveCharWidth * 2;
    tm.tmWeight = face && (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : weight;
    tm.tmItalic = request_.lfItalic ? 1 : 0;
    // TMPF_FIXED_PITCH (1) set means a variable pitch; 6 is vector and TrueType.
    tm.tmPitchAndFamily = static_cast<BYTE>((fixedPitch ? FF_MODERN : (1 | FF_SWISS)) | 6);
    tm.tmCharSet = request_.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : request_.lfCharSet;
    arena_.reserve(16384);
}

FontImpl::~FontImpl() {
    if (face_) {
        // The closing of a face changes the shared FT_Library, hence the library's lock and not
        // the font's own.
        std::lock_guard<std::mutex> lock(Lib().mutex);
        FT_Done_Face(static_cast<FT_Face>(face_));
    }
}

// Loads a glyph on first use and answers from the cache afterwards. Callers sharing the font must
// hold its Mutex(), as DrawTextA does, since a miss changes the cache.
const Glyph& FontImpl::Get(uint32_t codepoint) {
    if (codepoint < kLow) {
        Glyph& g = low_[codepoint];
        if (!g.loaded) Load(codepoint, &g);
        return g;
    }
    auto it = high_.find(codepoint);
    if (it != high_.end()) return it->second;
    Glyph& g = high_[codepoint];
    Load(codepoint, &g);
    return g;
}

void FontImpl::Load(uint32_t codepoint, Glyph* out) {
    *out = Glyph();
    // Set before anything can fail, together with a default advance, so a glyph that cannot be
    // rendered is cached as a blank and not tried again on each call.
    out->loaded = true;
    out->advance = static_cast<int16_t>(fixedAdvance_ > 0 ? fixedAdvance_ : metrics_.tmAveCharWidth);
    FT_Face face = static_cast<FT_Face>(face_);
    if (!face) return;
    // A character the face lacks gives index 0, and so the face's own missing-glyph shape.
    const FT_UInt gi = FT_Get_Char_Index(face, codepoint);
    const FT_Int32 flags = FT_LOAD_DEFAULT | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, gi, flags) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    // The advance is in 1/64 pixel and is rounded to nearest: 7.5 pixels is 480, and (480 + 32) >>
    // 6 = 8.
    const int natural = static_cast<int>((slot->advance.x + 32) >> 6);
    out->left = static_cast<int16_t>(slot->bitmap_left);
    out->top = static_cast<int16_t>(slot->bitmap_top);
    out->advance = static_cast<int16_t>(natural);
    if (fixedAdvance_ > 0) {
        // Centres the glyph in the fixed cell: a natural advance of 6 in a cell of 8 moves it
        // right by 1.
        out->left = static_cast<int16_t>(out->left + (fixedAdvance_ - natural) / 2);
        out->advance = static_cast<int16_t>(fixedAdvance_);
    }
    // A space ends here, with its advance set but no pixels.
    if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return;
    out->width = static_cast<uint16_t>(bm.width);
    out->height = static_cast<uint16_t>(bm.rows);
    // An offset and not a pointer, because the arena may move when a later glyph makes it grow.
    out->offset = static_cast<uint32_t>(arena_.size());
    arena_.resize(arena_.size() + static_cast<size_t>(bm.width) * bm.rows);
    uint8_t* dst = arena_.data() + out->offset;
    for (unsigned y = 0; y < bm.rows; ++y) {
        // FreeType's pitch can exceed the width and can be negative, so the step is computed as a
        // signed value.
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x) {
            uint8_t v;
            // Monochrome rows hold eight pixels a byte, leftmost in the high bit: x = 10 is byte
            // 1, shift 5. Widening to 0 or 255 gives both render modes one coverage format.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            else v = row[x];
            dst[static_cast<size_t>(y) * bm.width + x] = v;
        }
    }
}

// A plain sum of advances, without kerning. It can load glyphs through Get, so the lock rule of
// Get holds here too.
int FontImpl::Measure(const char* text, int length) {
    int width = 0;
    for (int i = 0; i < length;) width += Get(NextCodepoint(text, length, &i)).advance;
    return width;
}

// Decodes one UTF-8 character and moves i past it. A byte that does not start a complete sequence
// is returned as its own value with i moved by one, so callers' loops go forward on malformed
// text. length is the end index in text, not the count remaining.
uint32_t NextCodepoint(const char* text, int length, int* i) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    const uint8_t c = s[*i];
    const int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (extra == 0 || *i + extra >= length) {
        ++*i;
        return c;
    }
    // The mask keeps the lead byte's payload. For E2 82 AC, extra is 2, so cp starts as 2, then
    // becomes 0x82 and finally 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const uint8_t cc = s[*i + k];
        if ((cc & 0xC0) != 0x80) {
            ++*i;
            return c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    *i += extra + 1;
    return cp;
}

std::shared_ptr<FontImpl> ResolveFont(FontData& data) {
    // Runs once per FontData, so after the first call the result is read without touching the
    // cache.
    std::call_once(data.once, [&data] {
        // Equal requests share one face and one glyph cache.
        static std::mutex mutex;
        static auto* cache = new std::map<std::string, std::shared_ptr<FontImpl>>;
        LOGFONTA key = data.request;
        key.lfFaceName[LF_FACESIZE - 1] = 0;
        const size_t used = std::strlen(key.lfFaceName);
        // The key is compared as raw bytes, so leftovers after the name's end would make equal
        // requests look different.
        std::memset(key.lfFaceName + used, 0, LF_FACESIZE - used);
        std::string k(reinterpret_cast<const char*>(&key), sizeof key);
        std::lock_guard<std::mutex> lock(mutex);
        auto& slot = (*cache)[k];
        // Built with the cache locked, so two threads asking for the same font cannot both create
        // it. The map keeps its own reference, so a font stays loaded after the DCs using it are
        // gone.
        if (!slot) slot = std::make_shared<FontImpl>(key);
        data.impl = slot;
    });
    return data.impl;
}

std::shared_ptr<FontImpl> CurrentFont(DC& dc) {
    // A DC with no font selected takes the system font on first use and keeps it.
    if (!dc.fontData) {
        if (Font* f = Fonts().Get(StockFont(SYSTEM_FONT))) dc.fontData = f->data;
    }
    return ResolveFont(*dc.fontData);
}

}  // namespace gdi

// fontconfig loses a few bytes while it parses its configuration files; that
// is the library's, not ours, so LeakSanitizer is told to let it pass.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
