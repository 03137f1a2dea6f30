// BUTTON and STATIC: a click is reported only when it is completed over the
// button, a right click reaches the parent as WM_CONTEXTMENU, the pushed look
// changes the pixels, and the frames drawn outside the client area.
#include "user_dialog_support.h"

namespace {

using dlgtest::Note;
using dlgtest::Notes;

constexpr int kId = 321;

HWND MakeButton(HWND parent, DWORD style, int x, int y, int w, int h, DWORD exStyle = 0, const char* text = "Go") {
    // For a child window the menu argument carries the control's id, which comes back in the low
    // word of WM_COMMAND's wParam.
    return CreateWindowExA(exStyle, "BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr), nullptr);
}

// It counts all the notes held at the moment, so a test that wants a fresh count clears Notes()
// first.
size_t Clicks() {
    size_t n = 0;
    for (const Note& note : Notes())
        if (note.message == WM_COMMAND && note.wParam == MAKEWPARAM(kId, BN_CLICKED)) ++n;
    return n;
}

// BM_GETSTATE also reports other bits such as the focus, so the pushed bit is masked out.
bool Pushed(HWND button) { return (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

TEST(Button, OnlyACompletedLeftClickInsideIsReported) {
    struct Step {
        UINT message;
        int x, y;
        bool pushedAfter;
    };
    // The button is 60 x 20 without a frame, so its client area runs from (0, 0) to (59, 19). That
    // makes x = 60 the first column outside.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        size_t clicks;
    } cases[] = {
        {"down and up inside", {{WM_LBUTTONDOWN, 5, 5, true}, {WM_LBUTTONUP, 6, 6, false}}, 1},
        {"released outside", {{WM_LBUTTONDOWN, 5, 5, true}, {WM_LBUTTONUP, 70, 5, false}}, 0},
        {"released just past the right edge", {{WM_LBUTTONDOWN, 5, 5, true}, {WM_LBUTTONUP, 60, 5, false}}, 0},
        {"released on the last pixel inside", {{WM_LBUTTONDOWN, 5, 5, true}, {WM_LBUTTONUP, 59, 19, false}}, 1},
        {"dragged out and back",
         {{WM_LBUTTONDOWN, 5, 5, true},
          {WM_MOUSEMOVE, -1, 5, false},
          {WM_MOUSEMOVE, 3, 3, true},
          {WM_LBUTTONUP, 3, 3, false}},
         1},
        {"dragged out and released there",
         {{WM_LBUTTONDOWN, 5, 5, true}, {WM_MOUSEMOVE, 5, -2, false}, {WM_LBUTTONUP, 5, -2, false}},
         0},
        {"an up without a down", {{WM_LBUTTONUP, 5, 5, false}}, 0},
        {"a move without a down", {{WM_MOUSEMOVE, 5, 5, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND main = dlgtest::MakeHostWindow(0, 0, 200, 100);
        HWND button = MakeButton(main, BS_PUSHBUTTON, 10, 10, 60, 20);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // The moves carry no MK_LBUTTON, so the drag cases depend on the button remembering
            // the press. A coordinate of -1 is packed as 0xFFFF and has to be read back as a
            // signed value.
            SendMessageA(button, s.message, s.message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(s.x, s.y));
            EXPECT_EQ(Pushed(button), s.pushedAfter) << "after step " << i;
        }
        EXPECT_EQ(Clicks(), c.clicks);
        // Capture must be gone at the end of each case, whether or not the release counted as a
        // click.
        EXPECT_EQ(GetCapture(), nullptr);
        if (c.clicks) {
            // The lParam of WM_COMMAND is the control's window handle, and the click has to be the
            // last thing the parent heard.
            EXPECT_EQ(Notes().back().lParam, reinterpret_cast<LPARAM>(button));
        }
        DestroyWindow(main);
    }
}

TEST(Button, MouseDownTakesCaptureAndFocus) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 200, 100);
    HWND button = MakeButton(main, BS_PUSHBUTTON, 10, 10, 60, 20);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCapture(), button);
    EXPECT_EQ(GetFocus(), button);
    // The comparison is exact: a state bit beyond pushed and focus would fail it.
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    // Losing the capture midway cancels the click.
    ReleaseCapture();
    EXPECT_FALSE(Pushed(button));
    // The release lands inside the button, yet the press was already cancelled, so it must not be
    // reported.
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Clicks(), 0u);
    DestroyWindow(main);
}

TEST(Button, HostClicksGoThroughTheQueue) {
    // The host window stands at (50, 50), so screen and client coordinates differ and a mix-up of
    // the two shows.
    HWND main = dlgtest::MakeHostWindow(50, 50, 300, 200);
    HWND button = MakeButton(main, BS_PUSHBUTTON | BS_BITMAP, 20, 30, 60, 40, WS_EX_DLGMODALFRAME);
    dlgtest::Pump();
    auto* backend = host::headless::Current();
    const host::WindowId id = dlgtest::HostId(main);
    ASSERT_NE(id, 0u);

    // The injected point is relative to the host window. The button covers x 20 to 79 and y 30 to
    // 69 there, so (50, 50) is near its middle.
    backend->InjectClick(id, 50, 50, host::Button::Left);
    dlgtest::Pump();
    EXPECT_EQ(Clicks(), 1u);

    // A right click: nothing of its own, but the parent hears WM_CONTEXTMENU
    // naming the button, at the screen point.
    Notes().clear();
    // Column 22 is the last one of the 3-pixel frame, as the client area starts at 23. A right
    // click on the frame must reach the parent just like one inside.
    backend->InjectClick(id, 22, 33, host::Button::Right);
    dlgtest::Pump();
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].message, static_cast<UINT>(WM_CONTEXTMENU));
    EXPECT_EQ(Notes()[0].wParam, reinterpret_cast<WPARAM>(button));
    // The message carries screen coordinates: 50 + 22 = 72 across and 50 + 33 = 83 down. The
    // macros read them as signed values.
    EXPECT_EQ(GET_X_LPARAM(Notes()[0].lParam), 50 + 22);
    EXPECT_EQ(GET_Y_LPARAM(Notes()[0].lParam), 50 + 33);
    EXPECT_FALSE(Pushed(button));

    // A click on the parent beside the button is no click of the button.
    Notes().clear();
    // Column 19 is one pixel left of the button's edge at 20.
    backend->InjectClick(id, 19, 50, host::Button::Left);
    dlgtest::Pump();
    EXPECT_EQ(Clicks(), 0u);
    DestroyWindow(main);
}

// The panel passes the right click of a button on: its procedure sees it.
std::vector<Note> g_panelSeen;
INT_PTR CALLBACK PanelProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // TRUE lets the dialog manager set the first focus itself.
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_CONTEXTMENU || message == WM_COMMAND) {
        g_panelSeen.push_back(Note{message, wParam, lParam});
        // TRUE marks the message as handled. For WM_CONTEXTMENU this also stops the default
        // handling, which would pass it on to the parent window.
        return TRUE;
    }
    return FALSE;
}

TEST(Button, PanelButtonsReportToThePanel) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 640, 480);
    HWND panel = CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_VIR", main, PanelProc, 0);
    ASSERT_NE(panel, nullptr);
    dlgtest::Pump();
    HWND water = GetDlgItem(panel, 1002);
    // The rectangle is taken relative to the main window because clicks are injected in that
    // window's coordinates, not in the panel's.
    RECT r = dlgtest::RectIn(water, main);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    auto* backend = host::headless::Current();
    // The list is global and outlives the test, so it is emptied just before the clicks to make
    // the count of two exact.
    g_panelSeen.clear();
    backend->InjectClick(dlgtest::HostId(main), cx, cy, host::Button::Right);
    backend->InjectClick(dlgtest::HostId(main), cx, cy, host::Button::Left);
    dlgtest::Pump();
    ASSERT_EQ(g_panelSeen.size(), 2u);
    EXPECT_EQ(g_panelSeen[0].message, static_cast<UINT>(WM_CONTEXTMENU));
    EXPECT_EQ(g_panelSeen[0].wParam, reinterpret_cast<WPARAM>(water));
    EXPECT_EQ(g_panelSeen[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(g_panelSeen[1].wParam, MAKEWPARAM(1002, BN_CLICKED));
    EXPECT_TRUE(Notes().empty());  // the panel answered: nothing went on to the main window
    DestroyWindow(main);
}

// A 4 x 4 bitmap in one colour.
HBITMAP SolidBitmap(COLORREF colour) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    // A negative height makes the rows run from the top down.
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<uint32_t*>(bits);
    // A COLORREF holds red in its lowest byte, while a 32-bit DIB pixel holds blue there, so the
    // bytes are swapped: RGB(255, 0, 0) is 0x0000FF and is stored as 0xFF0000.
    for (int i = 0; i < 16; ++i) p[i] = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    // The pixel memory belongs to the bitmap and goes when the caller deletes it with
    // DeleteObject.
    return bitmap;
}

TEST(Button, PushedLookSinksTheEdgeAndShiftsTheContent) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 200, 100);
    // 20 x 20: 2-pixel edges leave 16 x 16, the 4 x 4 picture sits at (8, 8).
    HWND button = MakeButton(main, BS_PUSHBUTTON | BS_BITMAP, 10, 10, 20, 20);
    const COLORREF red = RGB(255, 0, 0);
    HBITMAP picture = SolidBitmap(red);
    // BM_SETIMAGE returns the image that was set before, here none.
    EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)), 0);
    EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(picture));
    // Pushed, the edge colours change sides and the picture moves by (1, 1). It covers 8 to 11
    // when released and 9 to 12 when pushed, so (8, 8) turns to face colour, (12, 12) turns red
    // and (9, 9) is red both times.
    struct Probe {
        int x, y;
        COLORREF up, down;
    } probes[] = {
        {0, 0, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)},     // outer top-left
        {1, 1, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)},         // inner top-left
        {19, 19, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)},  // outer bottom-right
        {18, 18, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DLIGHT)},        // inner bottom-right
        {8, 8, red, GetSysColor(COLOR_BTNFACE)},                                   // the picture's first pixel
        {12, 12, GetSysColor(COLOR_BTNFACE), red},                                 // one past its last
        {9, 9, red, red},
    };
    // The second FALSE checks that releasing the button restores every probed pixel.
    for (BOOL pushed : {FALSE, TRUE, FALSE}) {
        SendMessageA(button, BM_SETSTATE, pushed, 0);
        dlgtest::Pump();
        for (const Probe& p : probes)
            EXPECT_EQ(dlgtest::HostPixel(main, 10 + p.x, 10 + p.y), pushed ? p.down : p.up)
                << (pushed ? "pushed" : "released") << " at " << p.x << "," << p.y;
    }
    DestroyWindow(main);
    // The button does not take over the bitmap, so the test deletes it, after the window that
    // draws it is gone.
    DeleteObject(picture);
}

TEST(Button, DefaultButtonHasABlackRingAndFocusDots) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 200, 100);
    HWND button = MakeButton(main, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 50, 20);
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    SetFocus(button);
    dlgtest::Pump();
    EXPECT_EQ(dlgtest::HostPixel(main, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(dlgtest::HostPixel(main, 11, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
    // This is the button's last pixel: 10 + 50 - 1 and 10 + 20 - 1. The ring takes the outermost
    // pixel and pushes the raised edge in by one, to (11, 11).
    EXPECT_EQ(dlgtest::HostPixel(main, 59, 29), RGB(0, 0, 0));
    // The dotted rectangle one pixel inside the edges, every other pixel.
    EXPECT_EQ(dlgtest::HostPixel(main, 14, 14), GetSysColor(COLOR_BTNTEXT));
    // One pixel of ring, two of edge and one of gap put the first dot 4 pixels in, at (14, 14).
    // The pixel next to it is left as face.
    EXPECT_EQ(dlgtest::HostPixel(main, 15, 14), GetSysColor(COLOR_BTNFACE));
    // Without the focus the dots must go, so (14, 14) becomes plain face again.
    SetFocus(main);
    dlgtest::Pump();
    EXPECT_EQ(dlgtest::HostPixel(main, 14, 14), GetSysColor(COLOR_BTNFACE));
    DestroyWindow(main);
}

TEST(Button, IconButtonDrawsItsIconCentred) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 200, 100);
    HWND button = MakeButton(main, BS_ICON, 10, 10, 16, 16, 0, "B");
    // A size of 0 x 0 without LR_DEFAULTSIZE loads the icon at the size of its resource.
    HICON icon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(123), IMAGE_ICON, 0, 0, LR_MONOCHROME));
    ASSERT_NE(icon, nullptr);
    SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    dlgtest::Pump();
    // The close glyph: black ink inside the 10 x 10 icon cell at (3, 3), none outside it.
    int ink = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // A 10 x 10 icon centred in a 16 x 16 button starts at (16 - 10) / 2 = 3 and ends
            // before 13.
            const bool inCell = x >= 3 && x < 13 && y >= 3 && y < 13;
            const bool black = dlgtest::HostPixel(main, 10 + x, 10 + y) == RGB(0, 0, 0);
            if (black && inCell) ++ink;
            // The two outermost pixels on each side belong to the button's edge, whose dark
            // colours are not icon ink, so they are left out.
            if (!inCell && x > 1 && y > 1 && x < 14 && y < 14) {
                EXPECT_FALSE(black) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 10);
    DestroyWindow(main);
}

TEST(NonClient, ChildFramesAreDrawnOutsideTheClientArea) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 300, 200);
    HWND framed = MakeButton(main, BS_PUSHBUTTON | BS_BITMAP, 10, 10, 40, 30, WS_EX_DLGMODALFRAME);
    HWND sunken = CreateWindowExA(WS_EX_CLIENTEDGE, "STATIC", "", WS_CHILD | WS_VISIBLE, 100, 10, 40, 30, main, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HWND bordered = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 200, 10, 40, 30, main, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    dlgtest::Pump();
    // The points are in the main window. The first button covers (10, 10) to (49, 39), and its
    // 3-pixel frame puts its own client area, with its own raised edge, at (13, 13).
    struct Probe {
        const char* what;
        int x, y;
        COLORREF colour;
    } probes[] = {
        {"modal frame, outer top-left", 10, 10, GetSysColor(COLOR_3DLIGHT)},
        {"modal frame, inner top-left", 11, 11, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {"modal frame, face ring", 12, 12, GetSysColor(COLOR_BTNFACE)},
        {"modal frame, outer bottom-right", 49, 39, GetSysColor(COLOR_3DDKSHADOW)},
        {"modal frame, inner bottom-right", 48, 38, GetSysColor(COLOR_BTNSHADOW)},
        {"button client area, its own edge", 13, 13, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {"client edge, outer top-left", 100, 10, GetSysColor(COLOR_BTNSHADOW)},
        {"client edge, inner top-left", 101, 11, GetSysColor(COLOR_3DDKSHADOW)},
        {"client edge, outer bottom-right", 139, 39, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {"static client area", 102, 12, GetSysColor(COLOR_BTNFACE)},
        {"border", 200, 10, RGB(0, 0, 0)},
        {"border, bottom-right", 239, 39, RGB(0, 0, 0)},
        {"inside the border", 201, 11, GetSysColor(COLOR_BTNFACE)},
        {"beside the frames", 55, 10, RGB(255, 255, 255)},
    };
    for (const Probe& p : probes) EXPECT_EQ(dlgtest::HostPixel(main, p.x, p.y), p.colour) << p.what;
    RECT c;
    GetClientRect(framed, &c);
    // Each control is 40 wide. The modal frame takes 3 pixels a side and leaves 34, the client
    // edge takes 2 and leaves 36, and the thin border takes 1 and leaves 38.
    EXPECT_EQ(c.right, 34);
    GetClientRect(sunken, &c);
    EXPECT_EQ(c.right, 36);
    GetClientRect(bordered, &c);
    EXPECT_EQ(c.right, 38);
    DestroyWindow(main);
}

TEST(Static, TextIsWrappedAndAligned) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 300, 200);
    const char* text = "one two three four five six seven eight nine ten";
    HWND left = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 80, 100, main, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    HWND right = CreateWindowExA(0, "STATIC", "x", WS_CHILD | WS_VISIBLE | SS_RIGHT, 100, 0, 80, 20, main, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    dlgtest::Pump();
    // Ink in more than one line band on the left; on the right, ink only near the right edge.
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        // Any pixel that differs from the face colour counts as ink, so text drawn in shades is
        // found too. The right and bottom bounds are exclusive.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (dlgtest::HostPixel(main, x, y) != GetSysColor(COLOR_BTNFACE)) ++n;
        return n;
    };
    TEXTMETRICA tm{};
    HDC dc = GetDC(left);
    GetTextMetricsA(dc, &tm);
    ReleaseDC(left, dc);
    EXPECT_GT(inkIn(0, 0, 80, tm.tmHeight), 0);
    // This band is the second line of text, from tmHeight to twice that. It holds ink only if the
    // text was wrapped at the control's 80 pixels.
    EXPECT_GT(inkIn(0, tm.tmHeight, 80, 2 * tm.tmHeight), 0);
    // The right-aligned control spans x 100 to 179. Its single letter must leave the first 50
    // columns empty and put ink in the last 20.
    EXPECT_EQ(inkIn(100, 0, 150, 20), 0);
    EXPECT_GT(inkIn(160, 0, 180, 20), 0);
    (void)right;
    DestroyWindow(main);
}

}  // namespace
