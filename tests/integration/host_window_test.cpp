// What the host window carries of the program's windows: the class icon, and
// a disabled main window (the help dialog open) that refuses the window
// manager's commands.
#include "harness.h"

namespace zt {
namespace {

class HostWindow : public Program {
protected:
    RECT MainRect() {
        return Read<RECT>([] {
            RECT r;
            GetWindowRect(g_app->mainWindow, &r);
            return r;
        });
    }
    bool Windowed() {
        return Read<bool>([] { return g_app->windowed; });
    }
    bool Running() { return !finished_.load(); }
};

TEST_F(HostWindow, ShowsTheClassIconInEverySize) {
    StartAndCloseHelp();
    auto info = host_->Window(MainHost());
    ASSERT_TRUE(info);
    ASSERT_EQ(info->icons.size(), 2u) << "the 48 x 48 and the 16 x 16 image of ZENTHOR";
    for (const host::headless::IconInfo& icon : info->icons) {
        SCOPED_TRACE(icon.width);
        EXPECT_EQ(icon.width, icon.height);
        EXPECT_TRUE(icon.width == 48 || icon.width == 16);
        EXPECT_EQ(icon.pixels.front() >> 24, 0u) << "the corner is transparent";
        // Most opaque pixels of the face are green.
        int opaque = 0, green = 0;
        for (uint32_t p : icon.pixels) {
            if ((p >> 24) == 0) continue;
            ++opaque;
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (g > r && g > b) ++green;
        }
        EXPECT_GT(opaque, icon.width * icon.height / 3);
        EXPECT_GT(green, opaque / 3);
    }
    EXPECT_NE(info->icons[0].width, info->icons[1].width);
}

// With the help dialog open, in a window: each command of the window
// manager's own is refused, and the dialog keeps the keyboard throughout.
TEST_F(HostWindow, DisabledMainWindowRefusesTheWindowManagersCommands) {
    StartAndCloseHelp();
    Key(VK_RETURN, host::kAlt);
    ASSERT_TRUE(Windowed());
    Key(VK_F1);
    WaitHelpOpen();
    const host::WindowId id = MainHost();
    EXPECT_FALSE(host_->Window(id)->enabled) << "the host is told the window is disabled";
    const RECT before = MainRect();
    const px::Rect client = host_->Window(id)->client;

    HWND focus = Read<HWND>([] { return GetFocus(); });
    EXPECT_EQ(Read<HWND>([] { return SetFocus(g_app->mainWindow); }), nullptr) << "SetFocus fails";
    EXPECT_EQ(Read<HWND>([] { return GetFocus(); }), focus) << "and leaves the focus where it was";

    struct Row {
        const char* what;
        std::function<void()> inject;
    };
    const Row rows[] = {
        {"maximise", [&] { host_->InjectWindowEvent(id, host::Event::Type::Maximize); }},
        {"close", [&] { host_->InjectWindowEvent(id, host::Event::Type::Close); }},
        {"move", [&] { host_->InjectMoved(id, client.left + 40, client.top + 30); }},
        {"edge drag",
         [&] {
             px::Rect bigger = client;
             bigger.right += 100;
             bigger.bottom += 50;
             host_->InjectResizeDrag(id, bigger, WMSZ_BOTTOM + WMSZ_RIGHT);
         }},
        {"click on the panel",
         [&] { host_->InjectClick(id, PanelControlCentre(IDC_WORM).x, PanelControlCentre(IDC_WORM).y); }},
        {"minimise and restore",
         [&] {
             host_->InjectWindowEvent(id, host::Event::Type::Minimized);
             host_->InjectWindowEvent(id, host::Event::Type::Restored);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.inject();
        Settle();
        ASSERT_TRUE(Running());
        EXPECT_TRUE(Windowed());
        EXPECT_TRUE(HelpOpen()) << "the dialog keeps the focus";
        EXPECT_EQ(RunningEffects(), std::vector<bool>(6, false));
        const RECT now = MainRect();
        EXPECT_TRUE(now.left == before.left && now.top == before.top && now.right == before.right &&
                    now.bottom == before.bottom)
            << "the window stays where it was";
        const px::Rect c = host_->Window(id)->client;
        EXPECT_TRUE(c.left == client.left && c.top == client.top && c.right == client.right &&
                    c.bottom == client.bottom)
            << "the host window is put back: " << c.left << "," << c.top << " " << c.Width() << "x" << c.Height();
        EXPECT_FALSE(Read<bool>([] { return IsIconic(g_app->mainWindow) != FALSE; }));
    }
    CloseHelpWithEnter();
    EXPECT_TRUE(host_->Window(id)->enabled);
    // Enabled again, the window takes the same commands.
    host_->InjectWindowEvent(id, host::Event::Type::Maximize);
    EXPECT_TRUE(WaitUntil([&] { return !Windowed(); }));
}

// A change of the desktop while the help dialog is open, in a window: the
// program rebuilds its windowed display under the dialog, which keeps the
// keyboard, and a dialog that the smaller desktop leaves outside it is
// brought back onto it.
TEST_F(HostWindow, TheHelpDialogKeepsTheKeyboardThroughADisplayChange) {
    StartAndCloseHelp(QuadrantDesktop(1920, 1200));
    Key(VK_RETURN, host::kAlt);
    ASSERT_TRUE(Windowed());
    const struct { int width, height; } desktops[] = {{1600, 1200}, {1920, 1200}, {800, 600}, {640, 480}};
    for (const auto& d : desktops) {
        SCOPED_TRACE(std::to_string(d.width) + "x" + std::to_string(d.height));
        Key(VK_F1);
        WaitHelpOpen();
        host_->InjectDisplayChange(host::Desktop{d.width, d.height, 32});
        Settle();
        ASSERT_TRUE(Windowed());
        EXPECT_TRUE(HelpOpen()) << "the dialog keeps the focus";
        const RECT dialog = Read<RECT>([] {
            RECT r{};
            GetWindowRect(GetParent(GetFocus()), &r);
            return r;
        });
        EXPECT_TRUE(dialog.left >= 0 && dialog.top >= 0 && dialog.right <= d.width && dialog.bottom <= d.height)
            << "the dialog stands on the desktop: " << dialog.left << "," << dialog.top << " " << dialog.right << ","
            << dialog.bottom;
        EXPECT_FALSE(Read<bool>([] { return IsWindowEnabled(g_app->mainWindow) != FALSE; }))
            << "the owner stays disabled while its dialog is up";
        CloseHelpWithEnter();
    }
}

// The window manager minimises the window and restores it before the
// program has heard of either (a quick iconify and activate, or a switch to
// another desktop and back): the layer follows both notices and asks the host
// for nothing, so the window ends restored. F5 still minimises it.
TEST_F(HostWindow, AMinimiseTheWindowManagerUndidAtOnceIsNotDoneAgain) {
    StartAndCloseHelp();
    const host::WindowId id = MainHost();
    auto iconic = [&] { return Read<bool>([] { return IsIconic(g_app->mainWindow) != FALSE; }); };
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "full-screen");
        if (windowed) Key(VK_RETURN, host::kAlt);
        ASSERT_EQ(Windowed(), windowed);
        // Both notices are in the queue before the program takes the first.
        host_->RunOnHostThread([&] {
            host_->InjectWindowEvent(id, host::Event::Type::Minimized);
            host_->InjectWindowEvent(id, host::Event::Type::Restored);
        });
        Settle();
        Frames(3);
        EXPECT_FALSE(iconic());
        EXPECT_FALSE(host_->Window(id)->minimized) << "the host window was minimised again from the stale notice";
        Key(VK_F5);
        EXPECT_TRUE(iconic());
        EXPECT_TRUE(host_->Window(id)->minimized);
        host_->InjectWindowEvent(id, host::Event::Type::Restored);
        Settle();
        EXPECT_FALSE(iconic());
    }
}

}  // namespace
}  // namespace zt
