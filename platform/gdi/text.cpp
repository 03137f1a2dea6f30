// Text output and measurement. The text is UTF-8; its cell box starts at the
// given point (top-left alignment, the DC default) and, in OPAQUE mode, is
// filled with the background colour before the glyphs are drawn. Coverage is
// blended onto the destination; a monochrome font only ever writes the text
// colour itself.
#include <cstring>

#include "font.h"

namespace gdi {
namespace {

// Draws and measures text with the DC's font. TextOutA passes device coordinates to DrawTextLine,
// which fills the background, fetches the glyphs one by one and hands each visible piece to
// BlendGlyph to mix into the pixels. Drawing and GetTextExtentPoint32A both take their width from
// Measure, so they agree. The font's mutex must be held while its glyphs are in use.
void BlendGlyph(DC& dc, const px::Rect& area, const uint8_t* coverage, int gx, int gy, int gw, COLORREF colour,
                uint32_t native) {
    const px::Buffer& t = dc.target;
    const uint32_t tr = colour & 0xFF, tg = (colour >> 8) & 0xFF, tb = (colour >> 16) & 0xFF;
    for (int y = area.top; y < area.bottom; ++y) {
        // The area must lie inside the glyph's box. With gw 8, two rows down and two columns in,
        // reading starts at 2 * 8 + 2 = 18.
        const uint8_t* cov = coverage + static_cast<size_t>(y - gy) * gw + (area.left - gx);
        for (int x = area.left; x < area.right; ++x, ++cov) {
            const uint32_t a = *cov;
            if (a == 0) continue;
            // Full coverage needs no mixing, so the ready-made native value is stored.
            if (a == 255) {
                px::StoreNative(t, x, y, native);
                continue;
            }
            const COLORREF d = px::GetColorref(t, x, y);
            // Adding 127 rounds to nearest: black text at coverage 128 over 200 gives (200 * 127 +
            // 127) / 255 = 100, not 99.
            const uint32_t r = ((d & 0xFF) * (255 - a) + tr * a + 127) / 255;
            const uint32_t g = (((d >> 8) & 0xFF) * (255 - a) + tg * a + 127) / 255;
            const uint32_t b = (((d >> 16) & 0xFF) * (255 - a) + tb * a + 127) / 255;
            px::SetColorref(t, x, y, r | (g << 8) | (b << 16));
        }
    }
}

}  // namespace

// Takes the font's mutex itself, so the caller must not already hold it: std::mutex is not
// recursive.
int DrawTextLine(DC& dc, FontImpl& font, int x, int y, const char* text, int length, const px::Rect* limit,
                 int underline) {
    std::lock_guard<std::mutex> lock(font.Mutex());
    const TEXTMETRICA& tm = font.Metrics();
    const int width = font.Measure(text, length);
    const px::Rect box{x, y, x + width, y + tm.tmHeight};
    if (dc.bkMode == OPAQUE) FillDevice(dc, limit ? px::Intersect(box, *limit) : box, dc.bkColour);

    // A fitted cell font stays inside its cells; other text only inside the limit.
    px::Rect bound = font.FixedCell() ? box : px::Rect{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    if (limit) bound = px::Intersect(bound, *limit);
    const COLORREF colour = dc.textColour;
    const uint32_t native = px::ToNative(dc.target.format, colour);
    const int baseline = y + tm.tmAscent;
    int pen = x, underlineX = 0, underlineW = 0;
    for (int i = 0; i < length;) {
        // Taken before decoding advances i, because underline is a byte offset. An offset inside a
        // multi-byte character matches nothing.
        const int at = i;
        const Glyph& g = font.Get(NextCodepoint(text, length, &i));
        if (at == underline) {
            underlineX = pen;
            underlineW = g.advance;
        }
        // A glyph without pixels, such as a space, still moves the pen below.
        if (g.width > 0) {
            const px::Rect glyph{pen + g.left, baseline - g.top, pen + g.left + g.width, baseline - g.top + g.height};
            const px::Rect visible = px::Intersect(glyph, bound);
            if (!px::Empty(visible)) {
                // Fetched after Get and used up before the next one, which may move the arena.
                const uint8_t* coverage = font.Coverage(g);
                Touched(dc, visible);
                for (const px::Rect& c : dc.clips) {
                    const px::Rect area = px::Intersect(visible, c);
                    if (!px::Empty(area))
                        BlendGlyph(dc, area, coverage, glyph.left, glyph.top, g.width, colour, native);
                }
            }
        }
        pen += g.advance;
    }
    if (underlineW > 0) {
        // The underline sits one row below the baseline, or on the cell's last row if that would
        // fall outside: ascent 12 in a 12-row cell gives row 11.
        const int uy = baseline + 1 < box.bottom ? baseline + 1 : box.bottom - 1;
        const px::Rect line = px::Intersect(px::Rect{underlineX, uy, underlineX + underlineW, uy + 1}, bound);
        if (!px::Empty(line)) FillDevice(dc, line, colour);
    }
    return width;
}

}  // namespace gdi

using namespace gdi;

// Null text is accepted when the length is 0. The local shared_ptr keeps the font alive during the
// call.
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    DC* d = FindDC(dc);
    if (!d || length < 0 || (length > 0 && !text)) return FALSE;
    std::shared_ptr<FontImpl> font = CurrentFont(*d);
    DrawTextLine(*d, *font, d->DevX(x), d->DevY(y), text, length, nullptr);
    return TRUE;
}

// Locks here because Measure does not lock for itself; DrawTextLine calls it with the mutex
// already held.
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
    DC* d = FindDC(dc);
    if (!d || !size || length < 0 || (length > 0 && !text)) return FALSE;
    std::shared_ptr<FontImpl> font = CurrentFont(*d);
    std::lock_guard<std::mutex> lock(font->Mutex());
    size->cx = font->Measure(text, length);
    size->cy = font->Metrics().tmHeight;
    return TRUE;
}

// Reports the resolved font rather than the request, so this call may be what first opens the
// face.
BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    DC* d = FindDC(dc);
    if (!d || !metrics) return FALSE;
    *metrics = CurrentFont(*d)->Metrics();
    return TRUE;
}
