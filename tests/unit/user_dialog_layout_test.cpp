// Where the dialog manager puts the panel (IDD_VIR) and the help dialog
// (IDD_HELP): every control at the pixel rectangle its dialog units give with
// the base units of the dialog's own font, measured here independently.
#include <cstring>
#include <iostream>

#include "platform/gdi/gdi.h"
#include "platform/res/res.h"
#include "user_dialog_support.h"

namespace {

using dlgtest::RectIn;

struct BaseUnits {
    int x = 0, y = 0;
};

// Arial at a point size, as a DS_SETFONT template asks for it at 96 dpi.
BaseUnits Measure(int pointSize) {
    LOGFONTA lf{};
    lf.lfHeight = -((pointSize * 96 + 36) / 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    BaseUnits b{static_cast<int>((size.cx / 26 + 1) / 2), static_cast<int>(tm.tmHeight)};
    std::cout << "Arial " << pointSize << " pt: letters " << size.cx << " px, tmHeight " << tm.tmHeight
              << " -> base units " << b.x << " x " << b.y << "\n";
    return b;
}

// Dialog units to pixels, rounding halves away from zero as MulDiv does.
int Px(int units, int base, int per) { return (units * base + per / 2) / per; }

struct Row {
    int id, x, y, cx, cy;
};

void ExpectAt(HWND control, HWND dialog, const Row& row, const BaseUnits& b) {
    SCOPED_TRACE(testing::Message() << "control " << row.id);
    ASSERT_NE(control, nullptr);
    RECT r = RectIn(control, dialog);
    EXPECT_EQ(r.left, Px(row.x, b.x, 4));
    EXPECT_EQ(r.top, Px(row.y, b.y, 8));
    EXPECT_EQ(r.right - r.left, Px(row.cx, b.x, 4));
    EXPECT_EQ(r.bottom - r.top, Px(row.cy, b.y, 8));
}

INT_PTR CALLBACK PanelProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(DialogLayout, PanelControlsStandWhereTheirDialogUnitsSay) {
    const BaseUnits b = Measure(10);
    HWND main = dlgtest::MakeHostWindow(0, 0, 640, 480);
    HWND panel = CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_VIR", main, PanelProc, 0);
    ASSERT_NE(panel, nullptr);

    // A child at the client origin, 58 x 170 units, visible with its parent.
    RECT pr = RectIn(panel, main);
    EXPECT_EQ(pr.left, 0);
    EXPECT_EQ(pr.top, 0);
    EXPECT_EQ(pr.right, Px(58, b.x, 4));
    EXPECT_EQ(pr.bottom, Px(170, b.y, 8));
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(GetParent(panel), main);

    const Row rows[] = {
        {1000, 5, 20, 33, 18},  {1001, 5, 45, 33, 18},  {1002, 5, 70, 33, 19}, {1003, 5, 95, 33, 18},
        {1004, 5, 120, 33, 18}, {1005, 5, 145, 33, 18}, {9, 15, 5, 15, 10},
    };
    for (const Row& row : rows) ExpectAt(GetDlgItem(panel, row.id), panel, row, b);

    // The effect buttons carry a 3-pixel frame; their client area is inside it.
    RECT wr, cr;
    GetWindowRect(GetDlgItem(panel, 1000), &wr);
    GetClientRect(GetDlgItem(panel, 1000), &cr);
    EXPECT_EQ(cr.right, wr.right - wr.left - 6);
    EXPECT_EQ(cr.bottom, wr.bottom - wr.top - 6);

    // MapDialogRect uses the same units.
    RECT map{5, 20, 38, 38};
    ASSERT_TRUE(MapDialogRect(panel, &map));
    EXPECT_EQ(map.left, Px(5, b.x, 4));
    EXPECT_EQ(map.bottom, Px(38, b.y, 8));
    EXPECT_FALSE(MapDialogRect(main, &map));  // not a dialog

    // The only tab stop ("?") took the focus, since the procedure returned TRUE.
    EXPECT_EQ(GetFocus(), GetDlgItem(panel, 9));
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(panel));
}

struct HelpProbe {
    BaseUnits b;
    HWND main = nullptr;
    bool ran = false;
};
HelpProbe g_help;

void CheckHelpLayout(HWND dialog) {
    const BaseUnits& b = g_help.b;
    RECT wr, cr;
    GetWindowRect(dialog, &wr);
    GetClientRect(dialog, &cr);
    POINT origin{0, 0};
    ClientToScreen(g_help.main, &origin);
    // The window stands at (20, 20) units from the owner's client origin; the
    // template's size is the client size, inside a dialog frame and a caption.
    EXPECT_EQ(wr.left, origin.x + Px(20, b.x, 4));
    EXPECT_EQ(wr.top, origin.y + Px(20, b.y, 8));
    EXPECT_EQ(cr.right, Px(213, b.x, 4));
    EXPECT_EQ(cr.bottom, Px(164, b.y, 8));
    EXPECT_EQ(wr.right - wr.left, cr.right + 2 * user::kDialogFrame);
    EXPECT_EQ(wr.bottom - wr.top, cr.bottom + 2 * user::kDialogFrame + user::kCaptionHeight);

    std::vector<HWND> controls = dlgtest::Children(dialog);
    ASSERT_EQ(controls.size(), 8u);
    const Row rows[] = {
        {IDOK, 83, 143, 50, 14}, {1018, 7, 10, 199, 15}, {-1, 5, 5, 21, 20},  {-1, 7, 126, 199, 9},
        {1020, 7, 36, 199, 44},  {-1, 7, 96, 199, 20},   {-1, 7, 27, 199, 9}, {-1, 7, 87, 199, 8},
    };
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(GetDlgCtrlID(controls[i]), rows[i].id) << "control " << i;
        if (i == 2) continue;  // the icon sizes itself (below)
        ExpectAt(controls[i], dialog, rows[i], b);
    }
    // The icon control keeps its place and takes the icon's size.
    HICON icon = reinterpret_cast<HICON>(SendMessageA(controls[2], STM_GETICON, 0, 0));
    ASSERT_NE(icon, nullptr);
    int iw = 0, ih = 0;
    ASSERT_TRUE(gdi::IconSize(icon, &iw, &ih));
    RECT ir = RectIn(controls[2], dialog);
    EXPECT_EQ(ir.left, Px(5, b.x, 4));
    EXPECT_EQ(ir.top, Px(5, b.y, 8));
    EXPECT_EQ(ir.right - ir.left, iw);
    EXPECT_EQ(ir.bottom - ir.top, ih);

    // The procedure returned TRUE: the focus is on OK, the first tab stop.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    EXPECT_FALSE(IsWindowEnabled(g_help.main));  // modal
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));

    // The owned popup is drawn into its owner's host window: frame and caption.
    dlgtest::Pump();
    const int x0 = wr.left - origin.x, y0 = wr.top - origin.y;
    EXPECT_EQ(dlgtest::HostPixel(g_help.main, x0, y0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(dlgtest::HostPixel(g_help.main, x0 + 1, y0 + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(dlgtest::HostPixel(g_help.main, x0 + (wr.right - wr.left) - 1, y0 + 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(dlgtest::HostPixel(g_help.main, x0 + 3, y0 + 3), RGB(0, 0, 128));  // caption, left end
    EXPECT_EQ(dlgtest::HostPixel(g_help.main, x0 + 3, y0 + 3 + user::kCaptionHeight), GetSysColor(COLOR_BTNFACE));
    g_help.ran = true;
}

INT_PTR CALLBACK HelpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: PostMessageA(dialog, WM_APP, 0, 0); return TRUE;
    case WM_APP:
        CheckHelpLayout(dialog);
        EndDialog(dialog, 5);
        return TRUE;
    case WM_COMMAND: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

TEST(DialogLayout, HelpDialogControlsStandWhereTheirDialogUnitsSay) {
    g_help.b = Measure(8);
    g_help.main = dlgtest::MakeHostWindow(40, 30, 640, 480);
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "IDD_HELP", g_help.main, HelpProc, 0);
    EXPECT_TRUE(g_help.ran);
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(IsWindowEnabled(g_help.main));
    EXPECT_EQ(GetFocus(), g_help.main);
    DestroyWindow(g_help.main);
}

TEST(DialogLayout, CreationFailsCleanly) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 200, 200);
    auto* backend = host::headless::Current();
    backend->FailNext(host::Fault::CreateDialog);
    EXPECT_EQ(CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_VIR", main, PanelProc, 0), nullptr);
    backend->FailNext(host::Fault::CreateDialog);
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "IDD_HELP", main, PanelProc, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(main));
    // No such template, a foreign module, a stale owner.
    EXPECT_EQ(CreateDialogParamA(GetModuleHandleA(nullptr), "NOPE", main, PanelProc, 0), nullptr);
    EXPECT_EQ(CreateDialogParamA(reinterpret_cast<HINSTANCE>(0x1234), "IDD_VIR", main, PanelProc, 0), nullptr);
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "IDD_HELP", reinterpret_cast<HWND>(0x11000999), PanelProc, 0),
              -1);
    // The panel is a child: without a parent it cannot be made.
    EXPECT_EQ(CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_VIR", nullptr, PanelProc, 0), nullptr);
    DestroyWindow(main);
}

}  // namespace
