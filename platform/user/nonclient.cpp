// Frames that the layer draws itself: the edges of child windows
// (WS_EX_DLGMODALFRAME, WS_EX_CLIENTEDGE, WS_EX_STATICEDGE, WS_BORDER) and the
// frame and caption of an owned popup, which has no host window of its own.
// The layers go from the outside in, in the order FrameInsets counts them:
// frame, caption, then the client edge.
#include <map>
#include <string>

#include "../gdi/gdi.h"
#include "controls.h"

namespace user {
namespace {

// The classic active caption: navy fading to a light blue.
constexpr COLORREF kCaptionLeft = RGB(0, 0, 128);
constexpr COLORREF kCaptionRight = RGB(16, 132, 208);
constexpr int kCaptionTextIndent = 3;
constexpr int kCaptionFontHeight = 11;  // 8 pt at 96 dpi

HFONT CaptionFont(const std::string& family) {
    // One font per family for the life of the process: resolving a face is slow.
    static std::map<std::string, HFONT> fonts;
    auto it = fonts.find(family);
    if (it != fonts.end()) return it->second;
    HFONT f = gdi::CreateUiFont(family.c_str(), kCaptionFontHeight, FW_BOLD);
    fonts[family] = f;
    return f;
}

void DrawCaption(Window& w, HDC dc, const RECT& bar) {
    const int width = bar.right - bar.left;
    if (width <= 0) return;
    // A horizontal gradient, one column at a time.
    for (int x = 0; x < width; ++x) {
        auto mix = [&](int a, int b) { return a + (b - a) * x / (width > 1 ? width - 1 : 1); };
        COLORREF c = RGB(mix(GetRValue(kCaptionLeft), GetRValue(kCaptionRight)),
                         mix(GetGValue(kCaptionLeft), GetGValue(kCaptionRight)),
                         mix(GetBValue(kCaptionLeft), GetBValue(kCaptionRight)));
        FillColour(dc, RECT{bar.left + x, bar.top, bar.left + x + 1, bar.bottom}, c);
    }
    RECT text = bar;
    text.left += kCaptionTextIndent;
    if (w.style & WS_SYSMENU) {
        // The close box: a small raised button with an X, at the right end.
        const int bw = 16, bh = 14;
        RECT box{bar.right - 2 - bw, bar.top + (bar.bottom - bar.top - bh) / 2, bar.right - 2, 0};
        box.bottom = box.top + bh;
        FillColour(dc, box, GetSysColor(COLOR_BTNFACE));
        FrameTwoTone(dc, box, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        FrameTwoTone(dc, Inset(box, 1), GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
        const int cx = box.left + 4, cy = box.top + 3;
        for (int i = 0; i < 7; ++i) {
            for (int t = 0; t < 2; ++t) {
                SetPixel(dc, cx + i + t, cy + i, RGB(0, 0, 0));
                SetPixel(dc, cx + 6 - i + t, cy + i, RGB(0, 0, 0));
            }
        }
        text.right = box.left - 2;
    }
    std::string family = "Arial";
    if (DialogData* d = w.isDialog ? dynamic_cast<DialogData*>(w.control.get()) : nullptr)
        if (!d->face.empty()) family = d->face;
    HGDIOBJ old = SelectObject(dc, CaptionFont(family));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    DrawTextA(dc, w.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
}

}  // namespace

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void FrameTwoTone(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // The top-right and bottom-left corners belong to the dark side, as in the classic look.
    FillColour(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    FillColour(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    FillColour(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    FillColour(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT Inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

RECT DrawRaisedEdge(HDC dc, const RECT& r) {
    FrameTwoTone(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    FrameTwoTone(dc, Inset(r, 1), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    return Inset(r, 2);
}

RECT DrawSunkenEdge(HDC dc, const RECT& r) {
    FrameTwoTone(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    FrameTwoTone(dc, Inset(r, 1), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    return Inset(r, 2);
}

void DrawFocusDots(HDC dc, const RECT& r) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    const COLORREF c = GetSysColor(COLOR_BTNTEXT);
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(dc, x, r.top, c);
        SetPixel(dc, x, r.bottom - 1, c);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(dc, r.left, y, c);
        SetPixel(dc, r.right - 1, y, c);
    }
}

void PaintNonClient(Window& w, HDC dc) {
    // A window with a host window of its own is framed by the host.
    if (HasHostWindow(w)) return;
    RECT r{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);

    if (w.style & WS_THICKFRAME) {
        r = DrawRaisedEdge(dc, r);
        for (int i = 0; i < kSizingFrame - kEdge; ++i, r = Inset(r, 1)) FrameTwoTone(dc, r, face, face);
    } else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) {
        r = DrawRaisedEdge(dc, r);
        for (int i = 0; i < kDialogFrame - kEdge; ++i, r = Inset(r, 1)) FrameTwoTone(dc, r, face, face);
    } else if (w.style & WS_BORDER) {
        const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
        FrameTwoTone(dc, r, black, black);
        r = Inset(r, kBorder);
    }

    if (HasCaption(w.style)) {
        RECT bar{r.left, r.top, r.right, r.top + kCaptionHeight - 1};
        DrawCaption(w, dc, bar);
        FillColour(dc, RECT{r.left, bar.bottom, r.right, r.top + kCaptionHeight}, face);
        r.top += kCaptionHeight;
    }

    if (w.exStyle & WS_EX_CLIENTEDGE) r = DrawSunkenEdge(dc, r);
    if (w.exStyle & WS_EX_STATICEDGE) {
        FrameTwoTone(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        r = Inset(r, kBorder);
    }
}

}  // namespace user
