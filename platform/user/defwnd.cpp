// DefWindowProc: what a window does with a message its procedure passes on.
#include <algorithm>
#include <cstring>

#include "surface.h"

using namespace user;

// A dead handle and a message without a case both answer 0, so a window procedure can pass on
// whatever it does not know.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be an ordinal packed into the pointer; reading that as a string would touch
        // an invalid address.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls ? w->cls->background : nullptr;
        if (!brush) return 0;
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair validates the update region; without it WM_PAINT would keep being
        // produced.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_NCPAINT: {
        if (HasHostWindow(*w)) return 0;
        HDC dc = WindowDCFor(*w);
        if (!dc) return 0;
        PaintNonClient(*w, dc);
        ReleaseDC(window, dc);
        return 0;
    }
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &p);
        // WM_CONTEXTMENU carries screen coordinates, hence the conversion. The window itself is
        // asked first; when its procedure passes the message on, the next case moves it up one
        // parent at a time, with wParam still naming the window that was clicked.
        SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && w->parent) return SendMessageA(w->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system: 0xF063 must still
        // match SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1L << 29))) {
            // The key arrives at the focused control, but Alt+F4 closes its top-level window.
            // Posting lets this message finish before anything is destroyed.
            Window* top = TopLevelOf(w);
            if (top) PostMessageA(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        if (HasHostWindow(*w)) UpdateHostWindow(*w);
        if (!HasHostWindow(*w)) InvalidateWindow(*w, nullptr, true, false);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0) return 0;
        // wParam counts the terminator too: with 5, the text "Cancel" is cut to "Canc" and 4 is
        // returned.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        // Only the handle is kept; whoever made the font still has to delete it.
        w->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateWindow(*w, nullptr, true, false);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_NCHITTEST: return HTCLIENT;
    default: return 0;
    }
}
