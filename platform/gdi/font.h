// Private to gdi/: a font resolved through fontconfig and rasterised by
// FreeType, with its Windows-style metrics and a glyph cache. Glyphs are
// rasterised once per font into one coverage arena (0..255 per pixel; a
// monochrome font stores only 0 and 255), so drawing text allocates nothing
// once its glyphs have been seen.
#pragma once

#ifndef ZENTHOR_USES_GDI
#error "gdi/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi_internal.h"

namespace gdi {

struct Glyph {
    int16_t left = 0;  // from the pen position to the first column
    int16_t top = 0;   // from the baseline up to the first row
    uint16_t width = 0, height = 0;
    int16_t advance = 0;  // whole pixels
    uint32_t offset = 0;  // into the coverage arena
    bool loaded = false;
};

class FontImpl {
public:
    // Resolves and opens the face; a font with no face found still answers
    // with plausible metrics and draws nothing.
    explicit FontImpl(const LOGFONTA& request);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    const TEXTMETRICA& Metrics() const { return metrics_; }
    const std::string& FaceName() const { return faceName_; }
    const LOGFONTA& Request() const { return request_; }
    bool Monochrome() const { return mono_; }
    // A fitted fixed-pitch font: every character takes exactly the cell.
    bool FixedCell() const { return fixedAdvance_ > 0; }

    // Lock while using glyphs: FreeType faces are not thread-safe.
    std::mutex& Mutex() { return mutex_; }
    // The glyph of a code point (loaded on first use). The coverage pointer
    // stays valid until the next Get.
    const Glyph& Get(uint32_t codepoint);
    const uint8_t* Coverage(const Glyph& g) const { return arena_.data() + g.offset; }

    // Width of UTF-8 text in pixels (sum of advances).
    int Measure(const char* text, int length);

private:
    void Load(uint32_t codepoint, Glyph* out);

    LOGFONTA request_{};
    std::string faceName_;
    void* face_ = nullptr;  // FT_Face
    bool mono_ = false;
    int fixedAdvance_ = 0;
    TEXTMETRICA metrics_{};
    std::mutex mutex_;
    std::vector<Glyph> low_;  // code points below kLow
    std::unordered_map<uint32_t, Glyph> high_;
    std::vector<uint8_t> arena_;
    static constexpr uint32_t kLow = 0x250;
};

// Decodes one UTF-8 character at text[*i] (i < length) and advances *i; a
// byte that starts no valid sequence stands for itself (Latin-1).
uint32_t NextCodepoint(const char* text, int length, int* i);

// Draws UTF-8 text with its top-left cell corner at device (x, y), in the
// DC's text colour; with OPAQUE the cell box is filled with the background
// colour first. Clipped to the DC and, when given, to `limit`. Returns the
// width drawn. Positions of '&'-underlines are given as character indexes
// (byte offsets) in `underline` (-1: none).
int DrawTextLine(DC& dc, FontImpl& font, int x, int y, const char* text, int length, const px::Rect* limit,
                 int underline = -1);

}  // namespace gdi
