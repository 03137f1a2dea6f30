// The main window's messages and commands, the bevelled frame and the
// selection of one effect.
#include "app/application.h"
#include "effects/effect_manager.h"
#include "res/resource.h"

// Messages of the main window and of the panel meet in HandleMessage, which turns them into mode
// switches, effect changes and repaints. PanelDlgProc sets messageFromPanel around its call, and
// the handler uses the flag to tell the two sources apart. WM_DESTROY is dealt with before that
// shared path, so only the main window's end quits the program, not the panel's. Commands that
// need the effect manager check for it first, because messages already arrive during start-up.
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return g_app->HandleMessage(hwnd, message, wParam, lParam);
}

LRESULT Application::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_MAXIMIZED) {
            // Leaving the maximised state rebuilds the display: a window first, then full-screen.
            SetWindowPos(mainWindow, nullptr, windowedRect.left, windowedRect.top,
                         windowedRect.right - windowedRect.left, windowedRect.bottom - windowedRect.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // SetScreenMode(false) saves the window's current rectangle as windowedRect, so going
            // through the window first saves the normal size and not the maximised one.
            SetScreenMode(true);
            SetScreenMode(false);
        }
        // EffectManager::Present reads this flag: it restores lost surfaces only if the flag is
        // set when its blit reports the loss, and clears it after each attempt.
        if (wParam == SIZE_RESTORED && !windowed) needsRestore = true;
        SetFocus(mainWindow);
        return 0;

    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        if (hdc) PaintFrame(hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }

    case WM_CONTEXTMENU: {
        HWND button = reinterpret_cast<HWND>(wParam);
        const int id = GetDlgCtrlID(button);
        // The button ids must be consecutive and in the order of manager->effects, since the index
        // is the distance from IDC_STRESS: Blur is 1, BlueDeath 5. Unlike SelectEffect, this
        // toggles one effect and leaves the others running.
        if (id < IDC_STRESS || id > IDC_BLUEDEATH || !manager) return 0;
        const int index = id - IDC_STRESS;
        if (manager->effects[index]->IsActive()) {
            SendMessageA(button, BM_SETSTATE, FALSE, 0);
            manager->StopEffect(index);
        } else {
            SendMessageA(button, BM_SETSTATE, TRUE, 0);
            manager->StartEffect(index);
        }
        return 1;
    }

    case WM_DISPLAYCHANGE:
        if (windowed) SetScreenMode(true);
        return 0;

    case WM_COMMAND: {
        const int command = LOWORD(wParam);
        switch (command) {
        case IDC_HELPBUTTON:
            if (!manager) {
                // Delivered by an error box's loop during start-up: acted on
                // once the manager exists.
                helpHeldBack = true;
                return 0;
            }
            // The dialog below is modal and runs its own loop, so WinMain renders no frames until
            // it closes; the effects are stopped first.
            SelectEffect(-1);
            DialogBoxParamA(instance, "IDD_HELP", mainWindow, helpDlgProc, reinterpret_cast<LPARAM>(this));
            return 0;
        case IDC_STRESS:
        case IDC_BLUR:
        case IDC_WATER:
        case IDC_WORM:
        case IDC_SPLIT:
        case IDC_BLUEDEATH: SelectEffect(command - IDC_STRESS); return 1;
        case IDM_EXIT: PostMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
        case IDM_SCREENMODE: SetScreenMode(!windowed); return 0;
        case IDM_MINIMIZE: ShowWindow(mainWindow, SW_MINIMIZE); return 0;
        default: return 0;
        }
    }

    case WM_SYSCOMMAND:
        if (wParam == SC_MAXIMIZE) {
            SendMessageA(hwnd, WM_COMMAND, IDM_SCREENMODE, 0);
            return 0;
        }
        break;

    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (!messageFromPanel) SelectEffect(-1);
        return 1;

    // Overwriting the proposed rectangle with the current one cancels an edge drag, so the window
    // keeps its size.
    case WM_SIZING: *reinterpret_cast<RECT*>(lParam) = windowRect; return 1;

    default: break;
    }

    // A dialog procedure must not call DefWindowProc; returning 0 leaves the message to the
    // dialog's default handling.
    if (messageFromPanel) {
        messageFromPanel = false;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Moves a rectangle just far enough to stand on the desktop, keeping its
// size; one larger than the desktop has its top left corner (the caption) on it.
void Application::FitOnDesktop(RECT* rect) {
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    int left = rect->left, top = rect->top;
    // On a 1024 x 768 desktop a 646 x 509 window may start at (378, 259) at most, so one at (637,
    // 286) moves there.
    const int rightmost = GetSystemMetrics(SM_CXSCREEN) - width, lowest = GetSystemMetrics(SM_CYSCREEN) - height;
    if (left > rightmost) left = rightmost;
    if (top > lowest) top = lowest;
    // The zero limits come last so that they win for an oversized window: 646 pixels on a
    // 640-pixel desktop give rightmost = -6, and left ends at 0.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    *rect = RECT{left, top, left + width, top + height};
}

void Application::PaintFrame(HDC hdc) {
    // Draws 24 nested outlines from the picture's edge outwards: four black, ten greys from 0 to
    // 225 in steps of 25, ten near-white. The outermost, i = 23, runs from (77, 14) to (633, 473)
    // and still fits the 640 x 480 client area.
    for (int i = 0; i < 24; ++i) {
        COLORREF colour;
        if (i < 4) {
            colour = RGB(0, 0, 0);
        } else if (i < 14) {
            const int grey = 25 * (i - 4);
            colour = RGB(grey, grey, grey);
        } else {
            colour = 0xFEFEFE;
        }
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        SelectObject(hdc, pen);
        MoveToEx(hdc, 100 - i, 37 - i, nullptr);
        LineTo(hdc, 610 + i, 37 - i);
        LineTo(hdc, 610 + i, 450 + i);
        LineTo(hdc, 100 - i, 450 + i);
        LineTo(hdc, 100 - i, 37 - i);
        // A pen cannot be deleted while it is selected into a device context, so a stock pen takes
        // its place first.
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

void Application::SelectEffect(int index) {
    SetFocus(mainWindow);
    if (!manager) return;
    // Choosing the effect that is already running turns it off; -1 means no effect.
    if (index != -1 && manager->effects[index]->IsActive()) index = -1;
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        manager->StopEffect(i);
        if (i != index) SendDlgItemMessageA(panelDialog, IDC_STRESS + i, BM_SETSTATE, FALSE, 0);
    }
    if (index == -1) {
        ResetPicture();
        return;
    }
    SendDlgItemMessageA(panelDialog, IDC_STRESS + index, BM_SETSTATE, TRUE, 0);
    // The reset must come before StartEffect: BlueDeath paints only once, in Start, and a later
    // reset would wipe it out.
    ResetPicture();
    manager->StartEffect(index);
}
