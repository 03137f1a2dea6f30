// The effects panel and the help dialog, driven by clicks and keys.
#include "harness.h"

namespace zt {
namespace {

class Panel : public Program {
protected:
    void SetUp() override { StartAndCloseHelp(); }
    // Clicks the centre of a panel control, given as a point in the main window's client area.
    void Click(int id, host::Button button) {
        POINT p = PanelControlCentre(id);
        ClickClient(p.x, p.y, button);
    }
};

// An empty list gives six false flags, the state with nothing running. Indices must lie in 0 to 5.
std::vector<bool> Set(std::initializer_list<int> indices) {
    std::vector<bool> v(6, false);
    for (int i : indices) v[static_cast<size_t>(i)] = true;
    return v;
}

// The control ids must follow each other from IDC_STRESS in effect order, because the loop counter
// serves both as offset to the id and as index into the flags.
TEST_F(Panel, EachButtonSelectsAloneTogglesBesideAndDeselects) {
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        SCOPED_TRACE("button " + std::to_string(IDC_STRESS + i));
        // The neighbour wraps round: for the last of six effects, i = 5, it is (5 + 1) % 6 = 0.
        const int other = (i + 1) % EFFECT_COUNT;
        Click(IDC_STRESS + other, host::Button::Left);  // something else runs first
        Click(IDC_STRESS + i, host::Button::Left);
        EXPECT_EQ(RunningEffects(), Set({i})) << "a left click selects it alone";
        EXPECT_EQ(PressedButtons(), Set({i}));
        Click(IDC_STRESS + other, host::Button::Right);
        EXPECT_EQ(RunningEffects(), Set({i, other})) << "a right click adds another";
        EXPECT_EQ(PressedButtons(), Set({i, other}));
        Click(IDC_STRESS + i, host::Button::Right);
        EXPECT_EQ(RunningEffects(), Set({other})) << "a right click takes it away again";
        EXPECT_EQ(PressedButtons(), Set({other}));
        // Leaves nothing running, which the next pass needs: its first left click must start an
        // effect, not stop it.
        Click(IDC_STRESS + other, host::Button::Left);
        EXPECT_EQ(RunningEffects(), Set({})) << "a left click on the one that runs stops everything";
        EXPECT_EQ(PressedButtons(), Set({}));
    }
}

enum class Closer { Enter, Escape, OkButton };
// Indexed by the value of a Closer, so the order must match the enumeration.
const char* const kCloserNames[] = {"Enter", "Escape", "OK"};

TEST_F(Panel, HelpOpensFromTheButtonAndF1AndClosesEveryWay) {
    auto close = [this](Closer how) {
        if (how == Closer::Enter) return Key(VK_RETURN);
        if (how == Closer::Escape) return Key(VK_ESCAPE);
        POINT ok = Read<POINT>([] {
            RECT r;
            // GetFocus sees only the calling thread's windows, so this has to run on the thread
            // that owns the dialog. The centre is then converted from screen to client coordinates
            // for ClickClient.
            GetWindowRect(GetFocus(), &r);  // the dialog puts the focus on OK
            POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ScreenToClient(g_app->mainWindow, &c);
            return c;
        });
        ClickClient(ok.x, ok.y);
    };
    for (Closer how : {Closer::Enter, Closer::Escape, Closer::OkButton}) {
        for (bool fromButton : {true, false}) {
            SCOPED_TRACE(std::string(kCloserNames[static_cast<int>(how)]) +
                         (fromButton ? ", opened by ?" : ", opened by F1"));
            // Split and Worm are started so that opening the help has something to stop.
            Key('5');
            Click(IDC_WORM, host::Button::Right);
            if (fromButton) Click(IDC_HELPBUTTON, host::Button::Left);
            else Key(VK_F1);
            ASSERT_TRUE(WaitUntil([&] { return HelpOpen(); }));
            EXPECT_EQ(RunningEffects(), Set({}));
            EXPECT_EQ(PressedButtons(), Set({}));
            for (uint32_t digit = '1'; digit <= '6'; ++digit) Key(digit);
            EXPECT_EQ(RunningEffects(), Set({})) << "digits select nothing while the dialog is open";
            close(how);
            ASSERT_TRUE(WaitUntil([&] { return !HelpOpen(); }));
            // A modal dialog disables its owner. If the main window stayed disabled, the next
            // round's clicks and keys would not reach it.
            EXPECT_TRUE(Read<bool>([] { return IsWindowEnabled(g_app->mainWindow) != FALSE; }));
            Frames(2);
            EXPECT_EQ(PicturePixel(20, 20), kTopLeft) << "the picture is reset";
        }
    }
}

}  // namespace
}  // namespace zt
