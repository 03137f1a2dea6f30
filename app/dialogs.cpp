// The effects panel and the help dialog.
#include "app/application.h"
#include "res/resource.h"

namespace {
// Which bitmap goes on which effect button, in the order they are loaded.
struct ButtonBitmap {
    int bitmap;
    int button;
};
constexpr ButtonBitmap kButtonBitmaps[] = {
    {IDB_WATER, IDC_WATER}, {IDB_STRESS, IDC_STRESS}, {IDB_BLUR, IDC_BLUR},
    {IDB_WORM, IDC_WORM},   {IDB_SPLIT, IDC_SPLIT},   {IDB_BLUEDEATH, IDC_BLUEDEATH},
};
}  // namespace

INT_PTR CALLBACK PanelDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: return TRUE;  // the panel paints no background of its own
    case WM_INITDIALOG:
        for (const ButtonBitmap& pair : kButtonBitmaps) {
            HANDLE bitmap = LoadImageA(g_app->instance, MAKEINTRESOURCEA(pair.bitmap), IMAGE_BITMAP, 0, 0,
                                       LR_CREATEDIBSECTION);
            SendDlgItemMessageA(hwnd, pair.button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        }
        PostMessageA(g_app->mainWindow, WM_COMMAND, IDC_HELPBUTTON, 0);
        return TRUE;
    default: {
        g_app->messageFromPanel = true;
        LRESULT result = g_app->HandleMessage(hwnd, message, wParam, lParam);
        g_app->messageFromPanel = false;
        return result;
    }
    }
}

INT_PTR CALLBACK HelpDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: InvalidateRect(g_app->mainWindow, nullptr, TRUE); return TRUE;
    case WM_COMMAND: EndDialog(hwnd, 0); return TRUE;
    default: return FALSE;
    }
}
