/*
 * Runs the program on a thread of its own and lets the test thread drive it through the headless
 * host. Start must come first, since host_ is null until then. The input helpers inject an event
 * and then call Settle, which waits for the program to deal with it. Program state is looked at
 * through OnMain and Read, which run the code on the program's thread and wait for the result.
 * TearDown asks the program to end and lets go of the thread if it does not.
 */
#include "harness.h"

#include <chrono>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace zt {

host::headless::Config QuadrantDesktop(int width, int height) {
    host::headless::Config c;
    c.width = width;
    c.height = height;
    c.bitsPerPixel = 32;
    // The sizes are captured by value because the function outlives this call. At width 1024,
    // column 511 is left and 512 is right.
    c.desktop = [width, height](int x, int y) {
        bool right = x >= width / 2, bottom = y >= height / 2;
        return bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft);
    };
    return c;
}

COLORREF QuadrantAt(double fx, double fy) {
    bool right = fx >= 0.5, bottom = fy >= 0.5;
    return bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft);
}

void Program::Start(const host::headless::Config& config, const std::function<void(host::headless::Backend&)>& before) {
    host_ = host::headless::Install(config);
    // The hook runs before the thread exists, so a fault armed here is in place for WinMain's
    // first calls.
    if (before) before(*host_);
    program_ = std::thread([this] {
        // The exit code is stored before finished_ is set, so whoever sees finished_ true can read
        // the code.
        exitCode_ = WinMain(kernel::MainModule(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
        finished_ = true;
    });
}

void Program::StartAndCloseHelp(const host::headless::Config& config) {
    Start(config);
    WaitHelpOpen();
    CloseHelpWithEnter();
}

void Program::TearDown() {
    if (program_.joinable()) {
        if (!finished_) {
            host_->RunOnHostThread([] {
                if (g_app && g_app->mainWindow) PostMessageA(g_app->mainWindow, WM_CLOSE, 0, 0);
            });
            // A modal loop may stand in the way: answer boxes, close dialogs.
            for (int i = 0; i < 200 && !finished_; ++i) {
                // Up to 200 rounds of 20 ms, about four seconds. Escape goes to whatever holds the
                // focus, then the close is posted again for the main window.
                host_->RunOnHostThread([] {
                    HWND focus = GetFocus();
                    if (focus) PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1);
                    if (g_app && g_app->mainWindow) PostMessageA(g_app->mainWindow, WM_CLOSE, 0, 0);
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // Joining a thread that still runs could block without end, and destroying a joinable
        // std::thread terminates the process, so it is detached instead.
        if (finished_) program_.join();
        else program_.detach();
    }
}

// A failed assertion leaves only this function: the test goes on, and Read hands back a
// value-initialised T.
void Program::OnMain(const std::function<void()>& fn) { ASSERT_TRUE(host_->RunAndWait(fn, 10000)); }

host::WindowId Program::MainHost() { return host_->WaitForWindow("Zenthor", 10000); }

RECT Program::MainWindowRect() {
    return Read<RECT>([] {
        RECT r{};
        GetWindowRect(g_app->mainWindow, &r);
        return r;
    });
}

void Program::DragCornerBy(int dx, int dy) {
    auto info = host_->Window(MainHost());
    ASSERT_TRUE(info);
    px::Rect proposed = info->client;
    proposed.right += dx;
    proposed.bottom += dy;
    // WMSZ_BOTTOM + WMSZ_RIGHT is 6 + 2 = 8, the value of WMSZ_BOTTOMRIGHT.
    host_->InjectResizeDrag(MainHost(), proposed, WMSZ_BOTTOM + WMSZ_RIGHT);
    Settle();
}

bool Program::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A last look after the deadline, for a condition that came true during the final sleep.
    return condition();
}

bool Program::HelpOpen() {
    bool open = false;
    if (!host_->RunAndWait(
            [&] {
                HWND focus = GetFocus();
                HWND dialog = focus ? GetParent(focus) : nullptr;
                char title[64] = {};
                if (dialog) GetWindowTextA(dialog, title, sizeof title);
                // The dialog is found as the parent of the focused control, so it counts as open
                // only while it holds the keyboard. The blank at the end of the title is part of
                // the match.
                open = std::string(title) == "Zenthor " && IsWindowVisible(dialog);
            },
            2000))
        return false;
    return open;
}

void Program::WaitHelpOpen() {
    ASSERT_TRUE(WaitUntil([&] { return HelpOpen(); }, 10000)) << "no help dialog";
}

void Program::CloseHelpWithEnter() {
    Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !HelpOpen(); })) << "the help dialog stayed open";
}

bool Program::WaitForExit(int timeoutMs) {
    return WaitUntil([&] { return finished_.load(); }, timeoutMs);
}

std::string Program::AnswerMessageBox(int timeoutMs) {
    auto box = host_->WaitForMessageBox(timeoutMs);
    // A text no box is expected to show, so a comparison in the test fails readably.
    if (!box) return "(no message box)";
    host_->InjectKeyPress(box->window, VK_RETURN);
    return box->text;
}

void Program::Settle() {
    // Every injected event taken from the host, and every message handled.
    WaitUntil([&] {
        if (finished_) return true;
        if (host_->PendingEvents() != 0) return false;
        bool pending = true;
        // The message queue is asked about on the program's own thread. If no answer comes within
        // 200 ms, only a finished program counts as settled; otherwise the wait goes on.
        if (!host_->RunAndWait([&] { pending = user::HasPendingMessages(); }, 200)) return finished_.load();
        // The host's events are counted again because one may have arrived while the queue was
        // being checked.
        return !pending && host_->PendingEvents() == 0;
    });
}

void Program::Frames(int n) {
    // A frame that changes nothing presents nothing, so frames are counted as
    // passes of the main loop: each polls the host once and, with nothing
    // waiting, renders one frame. The settling poll and n more cover n frames;
    // the pause lets each poll end before the next task is there.
    Settle();
    for (int i = 0; i < n && !finished_; ++i) {
        host_->RunAndWait([] {}, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Program::Key(uint32_t vk, uint8_t modifiers) {
    host::WindowId id = MainHost();
    host_->InjectKeyPress(id, vk, modifiers);
    Settle();
}

void Program::ClickClient(int x, int y, host::Button button) {
    host_->InjectClick(MainHost(), x, y, button);
    Settle();
}

POINT Program::PanelControlCentre(int id) {
    return Read<POINT>([&] {
        RECT r{};
        GetWindowRect(GetDlgItem(g_app->panelDialog, id), &r);
        // GetWindowRect gives screen coordinates, while InjectClick is given client ones, hence
        // the conversion below.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(g_app->mainWindow, &p);
        return p;
    });
}

COLORREF Program::PicturePixel(int x, int y) {
    return host_->FramePixel(MainHost(), PICTURE_LEFT + x, PICTURE_TOP + y);
}

std::vector<bool> Program::RunningEffects() {
    return Read<std::vector<bool>>([] {
        std::vector<bool> running;
        for (Effect* e : g_manager->effects) running.push_back(e->IsActive());
        return running;
    });
}

std::vector<bool> Program::PressedButtons() {
    return Read<std::vector<bool>>([] {
        std::vector<bool> pressed;
        // Relies on the effect buttons having consecutive ids from IDC_STRESS. Only the BST_PUSHED
        // bit is kept, since BM_GETSTATE also reports focus and check state.
        for (int i = 0; i < EFFECT_COUNT; ++i)
            pressed.push_back(
                (SendDlgItemMessageA(g_app->panelDialog, IDC_STRESS + i, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0);
        return pressed;
    });
}

}  // namespace zt
