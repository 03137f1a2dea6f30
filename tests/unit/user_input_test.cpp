// Input from the host reaching windows: keys go to the window that has the
// focus when they are taken from the queue; a click over an owned popup
// drawn in its owner's host window goes to the popup, exactly inside its
// rectangle.
#include <string>

#include "user_dialog_support.h"

namespace {

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
};
std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}
HWND g_moveFocusTo = nullptr;

LRESULT CALLBACK InputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN: Log().push_back(Seen{window, message, wParam}); return 0;
    case WM_APP: SetFocus(g_moveFocusTo); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND Make(DWORD style, int x, int y, int w, int h, HWND parentOrOwner) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = InputProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "InputTest";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "InputTest", "", style, x, y, w, h, parentOrOwner, nullptr, nullptr, nullptr);
}

std::vector<HWND> KeyTargets() {
    std::vector<HWND> out;
    for (const Seen& s : Log())
        if (s.message == WM_KEYDOWN) out.push_back(s.window);
    return out;
}

TEST(HostInput, KeysGoToTheFocusWhenTheyAreTaken) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr);
    HWND a = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
    HWND b = Make(WS_CHILD | WS_VISIBLE, 100, 10, 50, 50, top);
    ShowWindow(top, SW_SHOW);
    dlgtest::Pump();
    auto* backend = host::headless::Current();
    const host::WindowId id = dlgtest::HostId(top);

    // The focus is a child: the key is its, not the active top-level window's.
    SetFocus(a);
    Log().clear();
    backend->InjectKeyPress(id, 'X');
    dlgtest::Pump();
    EXPECT_EQ(KeyTargets(), std::vector<HWND>{a});

    // A message ahead of the key moves the focus: the key follows it; so
    // does one the host names no window for.
    Log().clear();
    g_moveFocusTo = b;
    backend->InjectKeyPress(id, 'Y');
    backend->InjectKeyPress(0, 'Z');
    PostMessageA(top, WM_APP, 0, 0);
    dlgtest::Pump();
    EXPECT_EQ(KeyTargets(), (std::vector<HWND>{b, b}));

    // Without a focus, the active window takes it.
    SetFocus(nullptr);
    Log().clear();
    backend->InjectKeyPress(id, 'W');
    dlgtest::Pump();
    EXPECT_EQ(KeyTargets(), std::vector<HWND>{top});
    DestroyWindow(top);
}

TEST(HostInput, AClickOnAnOwnedPopupIsItsExactlyInsideItsRectangle) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr);
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 100, 80, 60, 40, owner);  // screen (100, 80)-(160, 120)
    dlgtest::Pump();
    const host::WindowId id = dlgtest::HostId(owner);
    ASSERT_NE(id, 0u);
    struct Probe {
        const char* where;
        int x, y;  // screen
        HWND expected;
    };
    const Probe probes[] = {
        {"left edge", 100, 100, popup},   {"left of it", 99, 100, owner}, {"right edge", 159, 100, popup},
        {"right of it", 160, 100, owner}, {"top edge", 130, 80, popup},   {"above it", 130, 79, owner},
        {"bottom edge", 130, 119, popup}, {"below it", 130, 120, owner},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.where);
        Log().clear();
        host::headless::Current()->InjectClick(id, p.x - 50, p.y - 50);
        dlgtest::Pump();
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_EQ(Log()[0].window, p.expected);
    }
    DestroyWindow(owner);
}

}  // namespace
