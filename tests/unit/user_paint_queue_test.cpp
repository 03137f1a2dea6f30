// WM_PAINT from the queue: a window invalidated while it could not be painted
// (hidden, or inside a hidden parent) is painted once it shows, however it
// comes to show, though passes in between found nothing to paint.
#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

int g_paints = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ++g_paints;
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

enum class Way { ShowWindow, StyleOfTopLevel, StyleOfChild };

class PaintQueue : public testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PaintQueueTest";
        RegisterClassA(&wc);
        g_paints = 0;
    }
    void TearDown() override {
        if (top_) DestroyWindow(top_);
        Pump();
    }
    HWND top_ = nullptr;
};

TEST_P(PaintQueue, AWindowInvalidatedWhileItCouldNotBePaintedIsPaintedOnceItShows) {
    const bool child = GetParam() == Way::StyleOfChild;
    top_ = CreateWindowExA(0, "PaintQueueTest", "paint queue", WS_OVERLAPPED | WS_CAPTION | (child ? WS_VISIBLE : 0), 0,
                           0, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(top_, nullptr);
    HWND target = top_;
    if (child) {
        target = CreateWindowExA(0, "PaintQueueTest", "", WS_CHILD, 10, 10, 50, 30, top_, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(target, nullptr);
    }
    Pump();
    g_paints = 0;

    InvalidateRect(target, nullptr, TRUE);
    Pump();
    Pump();  // passes that find nothing they may paint
    EXPECT_EQ(g_paints, 0);

    if (GetParam() == Way::ShowWindow) {
        ShowWindow(target, SW_SHOWNA);
    } else {
        SetWindowLongA(target, GWL_STYLE, GetWindowLongA(target, GWL_STYLE) | WS_VISIBLE);
    }
    Pump();
    EXPECT_GE(g_paints, 1);
    const int painted = g_paints;
    Pump();
    EXPECT_EQ(g_paints, painted);  // and not again and again
}

INSTANTIATE_TEST_SUITE_P(Ways, PaintQueue, testing::Values(Way::ShowWindow, Way::StyleOfTopLevel, Way::StyleOfChild));

}  // namespace
