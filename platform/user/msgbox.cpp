// MessageBox: a small dialog built in code (a text and an OK button), sized
// to its text, with a modal loop of its own that dispatches every message of
// the thread. Without an owner it is a top-level window of its own, which the
// host frames and titles with the caption.
#include <algorithm>
#include <cstring>

#include "../gdi/gdi.h"
#include "controls.h"
#include "surface.h"

namespace user {
namespace {

constexpr int kFontHeight = 11;  // 8 pt at 96 dpi
// Text is wrapped at this width when it is measured; the label then takes the measured size.
constexpr int kMaxTextWidth = 400;
constexpr int kMarginX = 12;
constexpr int kMarginTop = 14;
// The vertical constants stack from the top: one 14-pixel line of text gives a client height of 14
// + 14 + 14 + 23 + 12 = 77.
constexpr int kTextToButton = 14;
constexpr int kMarginBottom = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kTextId = 0xFFFF;

// Returning FALSE leaves a message to the default dialog handling; only the two closing commands
// are consumed here.
INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // An OK box answers OK however it is closed.
        EndDialog(box, IDOK);
        return TRUE;
    }
    return FALSE;
}

// Lays the text out in a memory DC without drawing it. The result is 0 by 0 if no DC can be made.
SIZE MeasureText(HFONT font, const char* text) {
    SIZE size{0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return size;
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, kMaxTextWidth, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    size.cx = r.right - r.left;
    // Empty text still gets the height of one line, so the label never collapses.
    size.cy = std::max<LONG>(r.bottom - r.top, tm.tmHeight);
    // The font outlives this DC, so it is deselected before the DC goes.
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

int CaptionWidth(HFONT font, const char* caption) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, caption, static_cast<int>(std::strlen(caption)), &s);
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return s.cx;
}

}  // namespace
}  // namespace user

using namespace user;

// Blocks until the box is closed. A return of 0 means that the box could not be built or that the
// owner handle names no window.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    (void)type;  // the program only ever asks for MB_OK
    Window* ownerWindow = owner ? Find(owner) : nullptr;
    if (owner && !ownerWindow) return 0;
    // A child passed as owner is replaced by its top-level window, which is then the one centred
    // on and disabled.
    if (Window* top = ownerWindow ? TopLevelOf(ownerWindow) : nullptr) owner = top->handle;
    if (!text) text = "";
    if (!caption) caption = "Error";

    HFONT font = gdi::CreateUiFont("Arial", kFontHeight, FW_NORMAL);
    if (!font) return 0;
    const SIZE textSize = MeasureText(font, text);
    // The widest of text, button and caption wins: text of 200 and a caption of 100 give max(224,
    // 99, 148) = 224.
    const int clientWidth = std::max(
        {static_cast<int>(textSize.cx) + 2 * kMarginX, kButtonWidth + 2 * kMarginX, CaptionWidth(font, caption) + 48});
    const int clientHeight = kMarginTop + textSize.cy + kTextToButton + kButtonHeight + kMarginBottom;

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    // Centred on the owner, or on the screen without one: an owner spanning 100 to 740 and a box
    // 240 wide give x = 100 + (640 - 240) / 2 = 300.
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;

    // Created without WS_VISIBLE, so nothing shows until the children are in place.
    HWND box = CreateWindowInternal(exStyle, "#32770", caption, style, x, y, width, height, owner, nullptr,
                                    kernel::MainModule(), nullptr);
    Window* w = Find(box);
    if (!w) {
        DeleteObject(font);
        return 0;
    }
    auto data = std::make_unique<DialogData>();
    data->font = font;
    // From here the font belongs to the dialog data, which is why the later failure path destroys
    // the box and does not delete the font itself.
    data->ownsFont = true;
    data->face = "Arial";
    FontBaseUnits(font, &data->baseX, &data->baseY);
    data->modal = true;
    w->control = std::move(data);
    w->isDialog = true;
    w->dlgProc = MessageBoxProc;
    SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // SS_NOPREFIX matches the DT_NOPREFIX used in measuring, so an ampersand is shown as it was
    // measured.
    HWND label = CreateWindowInternal(
        0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kMarginX, kMarginTop, textSize.cx,
        textSize.cy, box, reinterpret_cast<HMENU>(static_cast<intptr_t>(kTextId)), kernel::MainModule(), nullptr);
    HWND ok = CreateWindowInternal(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                   (clientWidth - kButtonWidth) / 2, kMarginTop + textSize.cy + kTextToButton,
                                   kButtonWidth, kButtonHeight, box, reinterpret_cast<HMENU>(IDOK),
                                   kernel::MainModule(), nullptr);
    if (!label || !ok) {
        DestroyWindow(box);
        return 0;
    }
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // An owner that was already disabled, say by another modal dialog, is not marked for
    // re-enabling.
    const bool reenable = owner && IsWindowEnabled(owner);
    if (reenable) EnableWindow(owner, FALSE);
    ShowWindow(box, SW_SHOWNORMAL);
    SetFocus(ok);
    // Showing and focusing can run window procedures, so the box is looked up again. An owned box
    // without a host window is reported under its owner's.
    if (Window* shown = Find(box)) {
        Window* host = HasHostWindow(*shown) ? shown : Find(shown->owner);
        host::Get().NoteMessageBox(host ? HostIdOf(*host) : 0, caption, text);
    }
    return static_cast<int>(RunModalLoop(box, owner, reenable, IDOK));
}
