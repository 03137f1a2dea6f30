// MessageBox: a window of its own titled with the caption, sized to its
// text, answered by Enter, Escape or a click on OK (from another thread, as
// a person would), while its loop keeps serving the thread's other messages.
#include <atomic>
#include <chrono>
#include <thread>

#include "user_dialog_support.h"

namespace {

using host::headless::Backend;

const char kText[] = "Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce.";

enum class Answer { Enter, Escape, ClickOk };

struct Seen {
    host::headless::MessageBoxInfo box;
    host::headless::WindowInfo window;
    COLORREF corner = 0;
    bool found = false;
};

// Waits for the box on another thread, looks at it, then answers it.
std::thread Answerer(Answer answer, Seen* seen) {
    return std::thread([answer, seen] {
        Backend* backend = host::headless::Current();
        auto box = backend->WaitForMessageBox(5000);
        if (!box) return;
        seen->box = *box;
        // The box paints itself from its own loop: wait for the painted frame.
        for (int i = 0; i < 500; ++i) {
            seen->corner = backend->FramePixel(box->window, 1, 1);
            if (seen->corner == GetSysColor(COLOR_BTNFACE)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        seen->window = backend->Window(box->window).value_or(host::headless::WindowInfo{});
        seen->found = true;
        const int w = seen->window.client.Width(), h = seen->window.client.Height();
        switch (answer) {
        case Answer::Enter: backend->InjectKeyPress(box->window, VK_RETURN); break;
        case Answer::Escape: backend->InjectKeyPress(box->window, VK_ESCAPE); break;
        case Answer::ClickOk: backend->InjectClick(box->window, w / 2, h - 12 - 23 / 2); break;
        }
    });
}

std::atomic<int> g_served{0};
LRESULT CALLBACK ServedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        // Served from inside the box's loop: the box is on the screen.
        if (host::headless::Current()->FindWindow("Error")) ++g_served;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(MsgBox, EnterEscapeOrOkEndIt) {
    for (Answer answer : {Answer::Enter, Answer::Escape, Answer::ClickOk}) {
        SCOPED_TRACE(static_cast<int>(answer));
        Seen seen;
        std::thread t = Answerer(answer, &seen);
        EXPECT_EQ(MessageBoxA(nullptr, kText, "Error", MB_OK), IDOK);
        t.join();
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.box.caption, "Error");
        EXPECT_EQ(seen.box.text, kText);
        EXPECT_EQ(seen.window.title, "Error");
        EXPECT_TRUE(seen.window.decorated);  // no owner: the host frames it
        EXPECT_EQ(seen.corner, GetSysColor(COLOR_BTNFACE));
        // One line of text, well under the wrapping width, and the OK button below it.
        EXPECT_GT(seen.window.client.Width(), 75 + 24);
        EXPECT_LE(seen.window.client.Width(), 400 + 24);
        EXPECT_GT(seen.window.client.Height(), 23 + 12);
        // The box is gone afterwards.
        auto after = host::headless::Current()->Window(seen.box.window);
        EXPECT_TRUE(!after || !after->visible);
    }
}

TEST(MsgBox, LongTextWrapsAndOtherMessagesAreServed) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ServedProc;
    wc.lpszClassName = "MessageBoxServed";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND other = CreateWindowExA(0, "MessageBoxServed", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(other, nullptr);
    PostMessageA(other, WM_APP, 0, 0);
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += kText, longText += ' ';
    Seen seen;
    std::thread t = Answerer(Answer::Enter, &seen);
    EXPECT_EQ(MessageBoxA(nullptr, longText.c_str(), "Error", MB_OK), IDOK);
    t.join();
    EXPECT_EQ(g_served.load(), 1);
    ASSERT_TRUE(seen.found);
    EXPECT_LE(seen.window.client.Width(), 400 + 24);
    EXPECT_GT(seen.window.client.Height(), 3 * 12 + 23);  // several lines
    DestroyWindow(other);
}

// The box over a window: with no owner it names the active window for the
// host to keep it above and give it the keyboard; with one, the owner is
// disabled while the box is up (its posted message, served by the box's
// loop, sees it so) and enabled again after.
std::atomic<int> g_ownerEnabled{-1};
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        g_ownerEnabled = IsWindowEnabled(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(MsgBox, StandsOverTheActiveWindowAndDisablesItsOwner) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "MessageBoxOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND main = CreateWindowExA(0, "MessageBoxOwner", "main", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_SHOW);
    dlgtest::Pump();

    Seen free;
    std::thread t = Answerer(Answer::Enter, &free);
    EXPECT_EQ(MessageBoxA(nullptr, kText, "Error", MB_OK), IDOK);
    t.join();
    ASSERT_TRUE(free.found);
    EXPECT_NE(free.box.window, dlgtest::HostId(main));
    EXPECT_EQ(free.window.above, dlgtest::HostId(main));

    Seen owned;
    t = Answerer(Answer::Enter, &owned);
    PostMessageA(main, WM_APP, 0, 0);
    EXPECT_EQ(MessageBoxA(main, kText, "Error", MB_OK), IDOK);
    t.join();
    ASSERT_TRUE(owned.found);
    EXPECT_EQ(owned.box.window, dlgtest::HostId(main));  // drawn in its owner
    EXPECT_EQ(g_ownerEnabled.load(), FALSE);
    EXPECT_TRUE(IsWindowEnabled(main));
    DestroyWindow(main);
}

}  // namespace
