// The whole program in this process on the headless host: WinMain runs on a
// thread of its own (the program's main thread) while the test drives it
// through host events and looks at its state on that thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/application.h"
#include "effects/effect_manager.h"
#include "platform/host/headless/headless.h"
#include "res/resource.h"

namespace zt {

// A desktop of four flat quadrants, so the shrink has known colours away
// from the seams.
constexpr COLORREF kTopLeft = RGB(200, 40, 40);
constexpr COLORREF kTopRight = RGB(40, 180, 60);
constexpr COLORREF kBottomLeft = RGB(30, 60, 200);
constexpr COLORREF kBottomRight = RGB(230, 210, 50);
host::headless::Config QuadrantDesktop(int width = 1024, int height = 768);
COLORREF QuadrantAt(double fx, double fy);  // the colour at a fraction of the picture

class Program : public ::testing::Test {
protected:
    void TearDown() override;

    // Installs the host (the hook may arm faults first) and starts WinMain.
    void Start(const host::headless::Config& config = QuadrantDesktop(),
               const std::function<void(host::headless::Backend&)>& before = {});
    // Start-up up to the main loop, with the help dialog that opens by itself closed.
    void StartAndCloseHelp(const host::headless::Config& config = QuadrantDesktop());

    // Runs fn on the program's main thread and waits for it.
    void OnMain(const std::function<void()>& fn);
    template <typename T>
    T Read(const std::function<T()>& fn) {
        T value{};
        OnMain([&] { value = fn(); });
        return value;
    }

    host::WindowId MainHost();  // the host window of the main window
    RECT MainWindowRect();      // GetWindowRect of the main window
    // The user drags the bottom right corner of the main window by (dx, dy).
    void DragCornerBy(int dx, int dy);
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    bool HelpOpen();  // the modal help dialog is up
    void WaitHelpOpen();
    void CloseHelpWithEnter();
    // Waits for the program to end; false when it did not within the time.
    bool WaitForExit(int timeoutMs = 10000);
    // Answers the next message box with Enter and returns its text.
    std::string AnswerMessageBox(int timeoutMs = 5000);
    // Waits until the program has taken every injected event and handled every message.
    void Settle();
    // Lets the main loop render a few frames.
    void Frames(int n = 3);

    void Key(uint32_t vk, uint8_t modifiers = 0);
    void ClickClient(int x, int y, host::Button button = host::Button::Left);
    // Client coordinates of the centre of a panel control.
    POINT PanelControlCentre(int id);

    // The picture as presented: the pixel at (x, y) of the picture.
    COLORREF PicturePixel(int x, int y);
    std::vector<bool> RunningEffects();
    std::vector<bool> PressedButtons();

    host::headless::Backend* host_ = nullptr;
    std::thread program_;
    std::atomic<bool> finished_{false};
    std::atomic<int> exitCode_{-1};
};

}  // namespace zt
