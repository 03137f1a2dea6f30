// The STATIC class: text (left, centred or right, wrapped at word breaks)
// and icons. The background brush and colours come from the parent through
// WM_CTLCOLORSTATIC. An icon control takes its icon from its window text (a
// resource name, or "#id") and sizes itself to it.
#include <cstdlib>
#include <string>

#include "../gdi/gdi.h"
#include "controls.h"

namespace user {
namespace {

// Per-control state, hung on the window's control pointer when WM_NCCREATE arrives. The icon
// handle is only borrowed: nothing here destroys it, and a replaced one goes back to whoever set
// the new one.
struct StaticData : ControlData {
    HICON icon = nullptr;
};

// Null when the window is gone or its control data is of another kind, so callers must test the
// result.
StaticData* DataOf(HWND window) {
    Window* w = Find(window);
    return w ? dynamic_cast<StaticData*>(w->control.get()) : nullptr;
}

bool IsIconStatic(const Window& w) { return (w.style & SS_TYPEMASK) == SS_ICON; }

// "#101" loads resource 101. "#0" and "#abc" both parse to 0 and give null, as does 65536 or more,
// since an integer resource name has only 16 bits.
HICON IconFromText(HINSTANCE instance, const char* text) {
    if (!text || !*text) return nullptr;
    if (text[0] == '#') {
        const long id = std::strtol(text + 1, nullptr, 10);
        return id > 0 && id < 0x10000 ? LoadIconA(instance, MAKEINTRESOURCEA(id)) : nullptr;
    }
    return LoadIconA(instance, text);
}

HICON SetIcon(HWND window, HICON icon) {
    StaticData* d = DataOf(window);
    Window* w = Find(window);
    if (!d || !w) return nullptr;
    HICON old = d->icon;
    d->icon = icon;
    int iw = 0, ih = 0;
    if (icon && gdi::IconSize(icon, &iw, &ih)) {
        // The control takes the icon's size, frame added.
        RECT r{0, 0, iw, ih};
        AdjustWindowRectEx(&r, w->style, FALSE, w->exStyle);
        // AdjustWindowRectEx moves left and top below zero, so the size is the difference: a
        // 32-pixel icon with a 1-pixel frame runs from -1 to 33, giving 34.
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window, nullptr, TRUE);
    return old;
}

void Paint(HWND window, Window& w, StaticData& d, HDC dc) {
    RECT r;
    GetClientRect(window, &r);
    // These defaults are set before the parent is asked, so that its WM_CTLCOLORSTATIC handler can
    // override them on the same DC.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    if ((w.style & WS_CHILD) && w.parent)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(w.parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    // The parent's handler may have destroyed the control, which would leave w and d dangling.
    if (!Find(window)) return;
    FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));

    if (IsIconStatic(w)) {
        if (d.icon) DrawIconEx(dc, 0, 0, d.icon, 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    // Left alignment is DT_LEFT, which is zero, so the default case adds nothing.
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    switch (w.style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER; break;
    case SS_RIGHT: format |= DT_RIGHT; break;
    default: break;
    }
    if (w.style & SS_NOPREFIX) format |= DT_NOPREFIX;
    HGDIOBJ oldFont = w.font ? SelectObject(dc, w.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Set after the parent's reply, so a disabled control is grey whatever text colour the parent
    // chose.
    if (w.style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, w.text.c_str(), -1, &r, format);
    if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    // Later messages rely on this data; any that come before it take the default procedure below.
    if (message == WM_NCCREATE && !w->control) w->control = std::make_unique<StaticData>();
    StaticData* d = DataOf(window);
    if (!d) return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A window name can be an integer resource rather than a pointer, and reading that as text
        // would crash.
        if (IsIconStatic(*w) && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            SetIcon(window, IconFromText(cs->hInstance, cs->lpszName));
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // BeginPaint can send messages, so the window is looked up again before it is painted.
        if (dc)
            if (Window* again = Find(window)) Paint(window, *again, *d, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills the background with the parent's brush
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON: return reinterpret_cast<LRESULT>(SetIcon(window, reinterpret_cast<HICON>(wParam)));
    case STM_GETICON: return reinterpret_cast<LRESULT>(d->icon);
    case STM_SETIMAGE:
        if (wParam != IMAGE_ICON) return 0;
        return reinterpret_cast<LRESULT>(SetIcon(window, reinterpret_cast<HICON>(lParam)));
    case STM_GETIMAGE: return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(d->icon) : 0;
    // The text colour depends on WS_DISABLED, so a change of state needs a repaint.
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace user
