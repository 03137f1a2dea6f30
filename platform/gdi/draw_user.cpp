// The USER calls that draw through GDI: FillRect, DrawText, DrawIcon(Ex),
// and the system colours with their brushes (the classic 3D scheme).
#include <cstring>
#include <string>
#include <vector>

#include "font.h"

namespace gdi {
namespace {

// COLORREF values of the classic Windows scheme, by COLOR_* index.
const COLORREF kSysColours[31] = {
    0xC0C0C0,  // 0 COLOR_SCROLLBAR
    0x808000,  // 1 COLOR_BACKGROUND (teal)
    0x800000,  // 2 COLOR_ACTIVECAPTION (navy)
    0x808080,  // 3 COLOR_INACTIVECAPTION
    0xC0C0C0,  // 4 COLOR_MENU
    0xFFFFFF,  // 5 COLOR_WINDOW
    0x000000,  // 6 COLOR_WINDOWFRAME
    0x000000,  // 7 COLOR_MENUTEXT
    0x000000,  // 8 COLOR_WINDOWTEXT
    0xFFFFFF,  // 9 COLOR_CAPTIONTEXT
    0xC0C0C0,  // 10 COLOR_ACTIVEBORDER
    0xC0C0C0,  // 11 COLOR_INACTIVEBORDER
    0x808080,  // 12 COLOR_APPWORKSPACE
    0x800000,  // 13 COLOR_HIGHLIGHT
    0xFFFFFF,  // 14 COLOR_HIGHLIGHTTEXT
    0xC0C0C0,  // 15 COLOR_BTNFACE
    0x808080,  // 16 COLOR_BTNSHADOW
    0x808080,  // 17 COLOR_GRAYTEXT
    0x000000,  // 18 COLOR_BTNTEXT
    0xC0C0C0,  // 19 COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,  // 20 COLOR_BTNHIGHLIGHT
    0x000000,  // 21 COLOR_3DDKSHADOW
    0xC0C0C0,  // 22 COLOR_3DLIGHT
    0x000000,  // 23 COLOR_INFOTEXT
    0xE1FFFF,  // 24 COLOR_INFOBK
    0xB5B5B5,  // 25 (unused)
    0x800000,  // 26 COLOR_HOTLIGHT
    0xD08410,  // 27 COLOR_GRADIENTACTIVECAPTION
    0xB5B5B5,  // 28 COLOR_GRADIENTINACTIVECAPTION
    0x800000,  // 29 COLOR_MENUHILIGHT
    0xC0C0C0,  // 30 COLOR_MENUBAR
};
// Must equal the length of kSysColours: it bounds the index checks and decides which small brush
// values FillRect reads as colour numbers.
constexpr int kSysColourCount = 31;

px::Rect DeviceRect(const DC& d, const RECT& r) {
    return {d.DevX(r.left), d.DevY(r.top), d.DevX(r.right), d.DevY(r.bottom)};
}

struct Line {
    // Byte offsets into the UTF-8 text, not character counts.
    int start, length;
};

// Breaks [start, end) of text into lines no wider than `limit`, at blanks
// where it can and inside a word only when the word alone is too wide.
void WrapParagraph(FontImpl& font, const std::string& text, int start, int end, int limit, std::vector<Line>* out) {
    // Each turn of the outer loop emits one line and moves pos to the cut. With advances of 10 and
    // a limit of 35, "aa bb" overflows at the first b (30 + 10), is cut at the blank, gives "aa",
    // then skips the blank and gives "bb".
    int pos = start;
    while (true) {
        while (pos < end && text[pos] == ' ') ++pos;  // a wrapped line starts at its word
        // A paragraph of blanks alone emits no line; DrawTextA notices this and adds an empty one.
        if (pos >= end) break;
        int lineStart = pos, lastBreak = -1, width = 0, i = pos;
        bool broke = false;
        while (i < end) {
            // NextCodepoint moves i past the character, so its first byte is kept here; a cut at
            // this place cannot split a multi-byte sequence.
            const int at = i;
            if (text[at] == ' ') lastBreak = at;
            const int advance = font.Get(NextCodepoint(text.data(), end, &i)).advance;
            // The test on lineStart lets a line take at least one character even when that is
            // wider than the limit; without it pos would not advance and the loop would not end.
            if (width + advance > limit && at > lineStart) {
                // A blank after the line's start is the preferred cut. Without one the word itself
                // is split just before the character that did not fit.
                const int cut = lastBreak > lineStart ? lastBreak : at;
                int lineEnd = cut;
                while (lineEnd > lineStart && text[lineEnd - 1] == ' ') --lineEnd;
                out->push_back({lineStart, lineEnd - lineStart});
                pos = cut;
                broke = true;
                break;
            }
            width += advance;
        }
        if (!broke) {
            int lineEnd = end;
            while (lineEnd > lineStart && text[lineEnd - 1] == ' ') --lineEnd;
            out->push_back({lineStart, lineEnd - lineStart});
            break;
        }
    }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

DWORD WINAPI GetSysColor(int index) { return index >= 0 && index < kSysColourCount ? kSysColours[index] : 0; }

HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColourCount) return nullptr;
    // Built on the first call, and the language makes that initialization run once even with
    // several threads. The array lives until the process ends, so repeated calls return the same
    // handles.
    static HBRUSH* brushes = [] {
        auto* b = new HBRUSH[kSysColourCount];
        for (int i = 0; i < kSysColourCount; ++i) {
            b[i] = CreateSolidBrush(kSysColours[i]);
            Brushes().Get(b[i])->stock = true;  // not deletable, like the stock objects
        }
        return b;
    }();
    return brushes[index];
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DC* d = FindDC(dc);
    if (!d || !rect || !brush) return 0;
    COLORREF colour;
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // Tested before the table lookup because these values are colour numbers, not handles. A brush
    // value of 6 selects index 5, COLOR_WINDOW, which is 0xFFFFFF.
    if (value >= 1 && value <= kSysColourCount) {
        colour = kSysColours[value - 1];  // COLOR_* + 1 stands for that colour's brush
    } else {
        Brush* b = Brushes().Get(brush);
        if (!b) return 0;
        // A null brush paints nothing, but the call still counts as a success, as does an empty
        // rectangle below.
        if (b->null) return 1;
        colour = b->colour;
    }
    const px::Rect r = DeviceRect(*d, *rect);
    if (!px::Empty(r)) FillDevice(*d, r, colour);
    return 1;
}

// Works in four passes: strip the '&' marks, split into lines, measure them, then draw.
// DT_CALCRECT stops after measuring. Lengths are in bytes, and a negative one means the text ends
// at its null.
int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    DC* d = FindDC(dc);
    if (!d || !rect || !text) return 0;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    // Holding a shared pointer keeps the font, and the metrics referred to below, alive for the
    // whole call.
    std::shared_ptr<FontImpl> font = CurrentFont(*d);
    const TEXTMETRICA& tm = font->Metrics();

    // '&' marks the next character for an underline; "&&" is a plain '&'.
    std::string shown;
    shown.reserve(length);
    // Byte index in shown, not in text, of the character to underline; -1 means none. "&File && x"
    // becomes "File & x" with underline 0.
    int underline = -1;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < length && text[i + 1] == '&') {
                shown.push_back('&');
                ++i;
            } else if (i + 1 < length && underline < 0) {
                underline = static_cast<int>(shown.size());
            }
            continue;
        }
        shown.push_back(c);
    }

    const int boxWidth = rect->right - rect->left;
    std::vector<Line> lines;
    {
        // Wrapping asks the font for advances, which may load glyphs into a cache shared by equal
        // fonts, so the font's mutex is held.
        std::lock_guard<std::mutex> lock(font->Mutex());
        const int n = static_cast<int>(shown.size());
        if (format & DT_SINGLELINE) {
            lines.push_back({0, n});
        } else {
            int start = 0;
            // Running to n inclusive closes the last paragraph, which has no newline after it.
            // "a\n" therefore gives two lines, {0, 1} and an empty {2, 0}.
            for (int i = 0; i <= n; ++i) {
                if (i < n && shown[i] != '\n') continue;
                int end = i;
                // Takes the carriage return of a "\r\n" pair out of the line so that it is neither
                // measured nor drawn.
                if (end > start && shown[end - 1] == '\r') --end;
                if (format & DT_WORDBREAK) {
                    const size_t before = lines.size();
                    WrapParagraph(*font, shown, start, end, boxWidth, &lines);
                    if (lines.size() == before) lines.push_back({start, 0});  // an empty line still takes its height
                } else {
                    lines.push_back({start, end - start});
                }
                start = i + 1;
            }
        }
    }

    const int lineHeight = tm.tmHeight;
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    std::vector<int> widths(lines.size());
    int widest = 0;
    {
        std::lock_guard<std::mutex> lock(font->Mutex());
        for (size_t k = 0; k < lines.size(); ++k) {
            widths[k] = font->Measure(shown.data() + lines[k].start, lines[k].length);
            if (widths[k] > widest) widest = widths[k];
        }
    }
    if (format & DT_CALCRECT) {
        // Left and top stay put. The new width is that of the widest line, which may be narrower
        // than the box used for wrapping.
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        // With top 10, bottom 40 and a line height of 16, the line starts at 10 + (30 - 16) / 2 =
        // 17. Vertical alignment applies to single-line text alone.
        if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
    }
    const px::Rect limit = DeviceRect(*d, *rect);
    for (size_t k = 0; k < lines.size(); ++k) {
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (boxWidth - widths[k]) / 2;
        else if (format & DT_RIGHT) x = rect->right - widths[k];
        const Line& line = lines[k];
        // Turns the index into one relative to this line; lines that do not hold the marked
        // character get -1.
        const int mark = underline >= line.start && underline < line.start + line.length ? underline - line.start : -1;
        DrawTextLine(*d, *font, d->DevX(x), d->DevY(top + lineHeight * static_cast<int>(k)), shown.data() + line.start,
                     line.length, (format & DT_NOCLIP) ? nullptr : &limit, mark);
    }
    // For aligned single lines the result is the distance from the rectangle's top to the line's
    // bottom: in the example above, 17 - 10 + 16 = 23.
    if (format & DT_SINGLELINE && format & (DT_VCENTER | DT_BOTTOM)) return top - rect->top + lineHeight;
    return textHeight;
}

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags) {
    DC* d = FindDC(dc);
    Icon* ic = icon ? Icons().Get(icon) : nullptr;
    if (!d || !ic) return FALSE;
    // With neither bit of DI_NORMAL set there is nothing to paint, and that is not an error.
    if (!(flags & DI_NORMAL)) return TRUE;
    const res::Image& img = ic->image;
    // A size of zero or less means the image's own; DrawIcon relies on this by passing zeros.
    if (width <= 0) width = img.width;
    if (height <= 0) height = img.height;
    const int dx0 = d->DevX(x), dy0 = d->DevY(y);
    const px::Rect box{dx0, dy0, dx0 + width, dy0 + height};
    Touched(*d, box);
    for (const px::Rect& c : d->clips) {
        const px::Rect r = px::Intersect(box, c);
        for (int py = r.top; py < r.bottom; ++py) {
            // Nearest-pixel scaling: an image 32 high drawn 16 high takes source row 5 * 32 / 16 =
            // 10 for row 5. Since r lies inside box, the result stays below img.height, and the
            // 64-bit product cannot overflow.
            const int sy = static_cast<int>(static_cast<int64_t>(py - dy0) * img.height / height);
            for (int pxl = r.left; pxl < r.right; ++pxl) {
                const int sx = static_cast<int>(static_cast<int64_t>(pxl - dx0) * img.width / width);
                const uint32_t argb = img.pixels[static_cast<size_t>(sy) * img.width + sx];
                const uint32_t a = argb >> 24;
                if (a == 0) continue;
                const COLORREF c0 = PackedFromColorref(argb & 0xFFFFFF);  // 0xRRGGBB to 0x00BBGGRR
                if (a == 255) {
                    px::SetColorref(d->target, pxl, py, c0);
                    continue;
                }
                const COLORREF under = px::GetColorref(d->target, pxl, py);
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t s = (c0 >> shift) & 0xFF, u = (under >> shift) & 0xFF;
                    // Blends one channel, with 127 added so that the division rounds to nearest.
                    // Source 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
                    out |= ((s * a + u * (255 - a) + 127) / 255) << shift;
                }
                px::SetColorref(d->target, pxl, py, out);
            }
        }
    }
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}
