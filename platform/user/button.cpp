// The BUTTON class: push buttons with text, a bitmap or an icon, in the
// classic 3D look. The pushed look (BM_SETSTATE) is one flag that the mouse,
// the space bar and the program all set; a click is reported to the parent
// only when the left button (or the space bar) is released over the button.
#include <algorithm>

#include "../gdi/gdi.h"
#include "controls.h"

namespace user {
namespace {

struct ButtonData : ControlData {
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    bool pushed = false;
    bool tracking = false;  // the left button went down on us; we hold the capture
    bool spaceDown = false;
};

ButtonData* DataOf(HWND window) {
    Window* w = Find(window);
    return w ? dynamic_cast<ButtonData*>(w->control.get()) : nullptr;
}

bool IsDefault(const Window& w) { return (w.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void SetPushed(HWND window, ButtonData& d, bool pushed) {
    if (d.pushed == pushed) return;
    d.pushed = pushed;
    InvalidateRect(window, nullptr, FALSE);
}

void NotifyClicked(HWND window) {
    Window* w = Find(window);
    if (!w || !(w->style & WS_CHILD) || !w->parent) return;
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

bool PointInside(HWND window, LPARAM lParam) {
    RECT c;
    GetClientRect(window, &c);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= 0 && y >= 0 && x < c.right && y < c.bottom;
}

// Copies the part of a bitmap placed at (x, y) that falls inside `clip`.
void DrawBitmapClipped(HDC dc, HBITMAP bitmap, int x, int y, const RECT& clip) {
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return;
    const int left = std::max<int>(x, clip.left), top = std::max<int>(y, clip.top);
    const int right = std::min<int>(x + bm.bmWidth, clip.right), bottom = std::min<int>(y + bm.bmHeight, clip.bottom);
    if (right <= left || bottom <= top) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (old) {
        BitBlt(dc, left, top, right - left, bottom - top, memory, left - x, top - y, SRCCOPY);
        SelectObject(memory, old);
    }
    DeleteDC(memory);
}

void Paint(HWND window, Window& w, ButtonData& d, HDC dc) {
    RECT r;
    GetClientRect(window, &r);
    const bool def = IsDefault(w);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));

    RECT edge = r;
    if (def) {
        const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
        FrameTwoTone(dc, edge, black, black);
        edge = Inset(edge, 1);
    }
    if (d.pushed && def) {
        // A pressed default button is flat: a shadow ring inside the black one.
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        FrameTwoTone(dc, edge, shadow, shadow);
    } else if (d.pushed) {
        DrawSunkenEdge(dc, edge);
    } else {
        FrameTwoTone(dc, edge, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        FrameTwoTone(dc, Inset(edge, 1), GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    const RECT inside = Inset(edge, 2);  // what the edges leave
    const int shift = d.pushed ? 1 : 0;  // the content moves down and right while pushed
    RECT content{inside.left + shift, inside.top + shift, inside.right + shift, inside.bottom + shift};
    const int cw = content.right - content.left, ch = content.bottom - content.top;

    if ((w.style & BS_BITMAP) && d.bitmap) {
        BITMAP bm{};
        if (GetObjectA(d.bitmap, sizeof bm, &bm))
            DrawBitmapClipped(dc, d.bitmap, content.left + (cw - bm.bmWidth) / 2, content.top + (ch - bm.bmHeight) / 2,
                              inside);
    } else if ((w.style & BS_ICON) && d.icon) {
        int iw = 0, ih = 0;
        if (gdi::IconSize(d.icon, &iw, &ih))
            DrawIconEx(dc, content.left + (cw - iw) / 2, content.top + (ch - ih) / 2, d.icon, 0, 0, 0, nullptr,
                       DI_NORMAL);
    } else if (!(w.style & (BS_BITMAP | BS_ICON))) {
        HGDIOBJ oldFont = w.font ? SelectObject(dc, w.font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor((w.style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        DrawTextA(dc, w.text.c_str(), -1, &content, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (oldFont) SelectObject(dc, oldFont);
        // Picture buttons show no focus rectangle: it would cover the picture.
        if (GetFocus() == window) DrawFocusDots(dc, Inset(inside, 1));
    }
}

}  // namespace

LRESULT CALLBACK ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    if (message == WM_NCCREATE && !w->control) w->control = std::make_unique<ButtonData>();
    ButtonData* d = DataOf(window);
    if (!d) return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) {
            if (Window* again = Find(window)) Paint(window, *again, *d, dc);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers every pixel
    case WM_GETDLGCODE: return DLGC_BUTTON | (IsDefault(*w) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);

    case BM_SETSTATE: SetPushed(window, *d, wParam != 0); return 0;
    case BM_GETSTATE: return (d->pushed ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    case BM_GETCHECK: return BST_UNCHECKED;
    case BM_SETCHECK: return 0;
    case BM_SETSTYLE:
        w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (lParam) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case BM_CLICK: NotifyClicked(window); return 0;
    case BM_SETIMAGE: {
        LRESULT old = 0;
        if (wParam == IMAGE_BITMAP) {
            old = reinterpret_cast<LRESULT>(d->bitmap);
            d->bitmap = reinterpret_cast<HBITMAP>(lParam);
        } else if (wParam == IMAGE_ICON) {
            old = reinterpret_cast<LRESULT>(d->icon);
            d->icon = reinterpret_cast<HICON>(lParam);
        } else {
            return 0;
        }
        InvalidateRect(window, nullptr, FALSE);
        return old;
    }
    case BM_GETIMAGE:
        if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(d->bitmap);
        if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(d->icon);
        return 0;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        d->tracking = true;
        SetCapture(window);
        SetFocus(window);
        if ((d = DataOf(window))) SetPushed(window, *d, true);
        return 0;
    case WM_MOUSEMOVE:
        if (d->tracking) SetPushed(window, *d, PointInside(window, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!d->tracking) return 0;
        const bool inside = PointInside(window, lParam);
        d->tracking = false;
        ReleaseCapture();
        if (!(d = DataOf(window))) return 0;
        // The look is released before the parent hears of the click, so that
        // the parent may press it again for good.
        SetPushed(window, *d, false);
        if (inside) NotifyClicked(window);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (d->tracking) {
            d->tracking = false;
            SetPushed(window, *d, false);
        }
        return 0;

    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            if (!(lParam & (1L << 30)) && !d->tracking) {
                d->spaceDown = true;
                SetPushed(window, *d, true);
            }
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            if (d->spaceDown) {
                d->spaceDown = false;
                SetPushed(window, *d, false);
                NotifyClicked(window);
            }
            return 0;
        }
        break;
    case WM_SETFOCUS: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_KILLFOCUS:
        if (d->spaceDown) {
            d->spaceDown = false;
            SetPushed(window, *d, false);
        }
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
    }
    // The right button included: its release becomes WM_CONTEXTMENU, which
    // the default processing hands to the parent.
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace user
