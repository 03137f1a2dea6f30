// Helpers of the dialog and control tests: a shown top-level window that
// records what its children tell it, a message pump, and pixel probes of
// host windows.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/user/controls.h"
#include "platform/user/surface.h"
#include "platform/win32.h"

namespace dlgtest {

struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Note>& Notes() {
    static std::vector<Note> notes;
    return notes;
}

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_CONTEXTMENU) {
        Notes().push_back(Note{message, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A visible popup with a host window of its own, recording WM_COMMAND and WM_CONTEXTMENU.
inline HWND MakeHostWindow(int x, int y, int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "DialogTestHost";
        registered = RegisterClassA(&wc) != 0;
    }
    Notes().clear();
    return CreateWindowExA(0, "DialogTestHost", "host", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Handles everything waiting, painting included.
inline void Pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // presents what was painted
}

inline host::WindowId HostId(HWND window) {
    user::Window* w = user::Find(window);
    return w ? user::HostIdOf(*w) : 0;
}

// A pixel of the host window that shows `top`, in its client coordinates.
inline COLORREF HostPixel(HWND top, int x, int y) { return host::headless::Current()->FramePixel(HostId(top), x, y); }

// The rectangle of a window in the client coordinates of another.
inline RECT RectIn(HWND window, HWND reference) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(reference, &a);
    ScreenToClient(reference, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

inline std::vector<HWND> Children(HWND window) {
    user::Window* w = user::Find(window);
    return w ? w->children : std::vector<HWND>();
}

}  // namespace dlgtest
