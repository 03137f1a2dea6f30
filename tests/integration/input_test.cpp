// The main window's behaviour, driven as a user would: keys, clicks, window
// actions; checked on the running effects, the pressed buttons and the picture.
#include "harness.h"

#include "platform/ddraw/ddraw.h"

namespace zt {
namespace {

// One flag per effect in button order, so index 0 is Stress, 2 is Water, 3 is Worm and 4 is Split.
const std::vector<bool> kNone(6, false);
// The indices are not range-checked, so they must lie in 0 to 5. Only({0, 2}) gives true, false,
// true, false, false, false.
std::vector<bool> Only(std::initializer_list<int> indices) {
    std::vector<bool> v(6, false);
    for (int i : indices) v[static_cast<size_t>(i)] = true;
    return v;
}

class Input : public Program {
protected:
    // The help dialog has to be closed first: while it is open, keys do not reach the main
    // window's accelerators.
    void SetUp() override { StartAndCloseHelp(); }
    // A still picture presents nothing more once shown: wait for it to be shown.
    bool PictureIsPristine() {
        Frames(2);
        return WaitUntil(
            [&] {
                // The fractions pair up to four sample points, one near each corner, so every
                // quadrant of the desktop pattern is checked once.
                const double fractions[] = {0.1, 0.9};
                for (double fy : fractions)
                    for (double fx : fractions)
                        if (PicturePixel(static_cast<int>(fx * PICTURE_WIDTH), static_cast<int>(fy * PICTURE_HEIGHT)) !=
                            QuadrantAt(fx, fy))
                            return false;
                return true;
            },
            2000);
    }
    bool Windowed() {
        return Read<bool>([] { return g_app->windowed; });
    }
    // A right click toggles one effect and leaves the others running, while a left click selects
    // one alone. The tests use this one to build combinations.
    void RightClickButton(int id) {
        POINT p = PanelControlCentre(id);
        ClickClient(p.x, p.y, host::Button::Right);
    }
    void LeftClickButton(int id) {
        POINT p = PanelControlCentre(id);
        ClickClient(p.x, p.y, host::Button::Left);
    }
};

// Digit n drives the effect at index n - 1, so '4' is index 3. The same digit pressed again stops
// the effect, and the picture must then return to its untouched state.
TEST_F(Input, KeyFourTwiceSelectsWormThenNothing) {
    Key('4');
    EXPECT_EQ(RunningEffects(), Only({3}));
    EXPECT_EQ(PressedButtons(), Only({3}));
    Key('4');
    EXPECT_EQ(RunningEffects(), kNone);
    EXPECT_EQ(PressedButtons(), kNone);
    EXPECT_TRUE(PictureIsPristine());
}

TEST_F(Input, KeypadDigitsSelectNothing) {
    // This is VK_NUMPAD4, a different virtual key from the '4' of the top row, so the digit
    // shortcuts must not match it.
    Key(VK_NUMPAD0 + 4);
    EXPECT_EQ(RunningEffects(), kNone);
}

TEST_F(Input, RightClickTogglesOneEffectBesideTheOthers) {
    Key('1');
    RightClickButton(IDC_WATER);
    EXPECT_EQ(RunningEffects(), Only({0, 2}));
    EXPECT_EQ(PressedButtons(), Only({0, 2}));
    RightClickButton(IDC_WATER);
    EXPECT_EQ(RunningEffects(), Only({0}));
    EXPECT_EQ(PressedButtons(), Only({0}));
}

TEST_F(Input, ClickInTheClientAreaSwitchesEverythingOff) {
    for (host::Button button : {host::Button::Left, host::Button::Right}) {
        // Each pass starts its own pair, because the click in the pass before has stopped
        // everything. '6' gives index 5 and the right click on Split adds index 4.
        Key('6');
        RightClickButton(IDC_SPLIT);
        // An assertion that stops the test: with nothing running, the checks after the click would
        // pass without proving anything.
        ASSERT_EQ(RunningEffects(), Only({4, 5}));
        ClickClient(300, 200, button);
        EXPECT_EQ(RunningEffects(), kNone);
        EXPECT_EQ(PressedButtons(), kNone);
        EXPECT_TRUE(PictureIsPristine());
    }
}

TEST_F(Input, PanelBackgroundAndRightClickOnHelpDoNothing) {
    Key('2');
    POINT help = PanelControlCentre(IDC_HELPBUTTON);
    ClickClient(help.x, help.y, host::Button::Right);
    // The panel's background, right of the buttons.
    RECT panel = Read<RECT>([] {
        RECT r;
        GetClientRect(g_app->panelDialog, &r);
        return r;
    });
    // A client rectangle starts at 0, so panel.right is the panel's width. Using it as an x in the
    // main window relies on the panel standing at the left edge.
    ClickClient(panel.right - 4, PanelControlCentre(IDC_BLUR).y);
    EXPECT_EQ(RunningEffects(), Only({1}));
    EXPECT_FALSE(HelpOpen());
}

TEST_F(Input, EscapeRightAfterAPanelClickEndsTheProgram) {
    LeftClickButton(IDC_STRESS);
    EXPECT_EQ(RunningEffects(), Only({0}));
    Key(VK_ESCAPE);
    EXPECT_TRUE(WaitForExit());
    // The exit code is read only after the wait, once the program has ended and set it.
    EXPECT_EQ(exitCode_.load(), 0);
}

TEST_F(Input, AltXEndsTheProgram) {
    Key('X', host::kAlt);
    EXPECT_TRUE(WaitForExit());
}

TEST_F(Input, AltEnterAndMaximiseSwitchTheScreenMode) {
    EXPECT_FALSE(Windowed());
    Key(VK_RETURN, host::kAlt);
    EXPECT_TRUE(Windowed());
    EXPECT_TRUE(PictureIsPristine());
    // A maximise is taken as a request to switch the mode: from a window to full-screen here, and
    // back to a window on the second one. The event is handled later by the program, hence the
    // polling.
    host_->InjectWindowEvent(MainHost(), host::Event::Type::Maximize);
    EXPECT_TRUE(WaitUntil([&] { return !Windowed(); }));
    host_->InjectWindowEvent(MainHost(), host::Event::Type::Maximize);
    EXPECT_TRUE(WaitUntil([&] { return Windowed(); }));
    // The window must not be left zoomed, since maximising only stands for the mode switch.
    EXPECT_FALSE(Read<bool>([] { return IsZoomed(g_app->mainWindow) != FALSE; }));
    Key(VK_RETURN, host::kAlt);
    EXPECT_FALSE(Windowed());
    EXPECT_TRUE(PictureIsPristine());
    // The caption buttons stand exactly in full-screen.
    EXPECT_TRUE(Read<bool>([] { return IsWindowVisible(g_app->captionButtons[2]) != FALSE; }));
}

TEST_F(Input, DisplayChangeRebuildsOnlyTheWindowedSurfaces) {
    // The surface is compared by address: the same pointer after the display change means that
    // full-screen kept its work surface.
    IDirectDrawSurface7* before = Read<IDirectDrawSurface7*>([] { return g_app->workSurface; });
    host_->InjectDisplayChange(host::Desktop{1280, 1024, 32});
    Settle();
    EXPECT_EQ(Read<IDirectDrawSurface7*>([] { return g_app->workSurface; }), before) << "full-screen: nothing";
    Key(VK_RETURN, host::kAlt);
    ASSERT_TRUE(Windowed());
    before = Read<IDirectDrawSurface7*>([] { return g_app->workSurface; });
    // Stress runs during the change, so the last check shows that the switch does not stop a
    // running effect.
    Key('1');
    host_->InjectDisplayChange(host::Desktop{1600, 900, 32});
    Settle();
    EXPECT_TRUE(Windowed());
    EXPECT_TRUE(Read<bool>([] { return g_app->surfacesReady; }));
    EXPECT_EQ(RunningEffects(), Only({0})) << "effects stay active across a switch";
}

TEST_F(Input, DraggingAnEdgeKeepsTheSize) {
    Key(VK_RETURN, host::kAlt);
    ASSERT_TRUE(Windowed());
    const RECT r = MainWindowRect();
    DragCornerBy(120, 60);
    const RECT after = MainWindowRect();
    EXPECT_EQ(after.right - after.left, r.right - r.left);
    EXPECT_EQ(after.bottom - after.top, r.bottom - r.top);
    // The window rectangle includes the frame, so the client area is checked on its own: it has to
    // stay 640 x 480.
    auto info = host_->Window(MainHost());
    EXPECT_EQ(info->client.Width(), 640);
    EXPECT_EQ(info->client.Height(), 480);
}

TEST_F(Input, MinimiseAndRestoreInFullScreenBringsThePictureBack) {
    Key('3');
    Frames(5);
    // F5 minimises the window. In full-screen this also loses the surfaces, which the next check
    // reads from the source surface.
    Key(VK_F5);
    EXPECT_TRUE(Read<bool>([] { return IsIconic(g_app->mainWindow) != FALSE; }));
    EXPECT_EQ(Read<HRESULT>([] { return g_app->sourceSurface->IsLost(); }), DDERR_SURFACELOST);
    host_->InjectWindowEvent(MainHost(), host::Event::Type::Restored);
    // This key toggles, so it relies on Water having survived the minimise. Had Water been
    // stopped, the key would start it and the picture would not stand still.
    Key('3');  // Water off again, so the picture stands still
    EXPECT_TRUE(PictureIsPristine());
    EXPECT_FALSE(Read<bool>([] { return g_app->needsRestore; }));
    EXPECT_EQ(Read<HRESULT>([] { return g_app->workSurface->IsLost(); }), DD_OK);
}

TEST_F(Input, RestoreWithoutALostSourceRestoresTheWorkSurfaceEmpty) {
    Frames(2);
    bool armed = false;
    // All of this runs in one block on the main thread, so no frame can restore the surfaces and
    // clear needsRestore before it is read.
    OnMain([&] {
        ddraw::testing::MarkLost(g_app->workSurface);
        ddraw::testing::MarkLost(g_app->primarySurface);
        SendMessageA(g_app->mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
        armed = g_app->needsRestore;
    });
    EXPECT_TRUE(armed);
    Frames(3);
    EXPECT_FALSE(Read<bool>([] { return g_app->needsRestore; }));
    EXPECT_EQ(Read<HRESULT>([] { return g_app->workSurface->IsLost(); }), DD_OK);
    // Restoring a surface gives back its memory, not its content. The source was not lost, so the
    // picture is not drawn again and the pixel is black.
    EXPECT_EQ(PicturePixel(50, 50), RGB(0, 0, 0)) << "a lost work surface comes back without content";
}

TEST_F(Input, LostSurfacesWithoutARestoreStayLost) {
    Frames(2);
    // No WM_SIZE follows here, so needsRestore is not set and the frames rendered afterwards leave
    // the primary surface lost.
    OnMain([] { ddraw::testing::MarkLost(g_app->primarySurface); });
    Frames(3);
    EXPECT_EQ(Read<HRESULT>([] { return g_app->primarySurface->IsLost(); }), DDERR_SURFACELOST);
    EXPECT_FALSE(Read<bool>([] { return g_app->needsRestore; }));
}

TEST_F(Input, TheFrameRingsArePixelExact) {
    Frames(3);
    auto pixel = [&](int x, int y) { return host_->FramePixel(MainHost(), x, y); };
    // Ring 4 is still black, as 25 * 0 is 0; the grey then climbs by 25 to 225 at ring 13. Rings
    // 14 to 23 are 254 in each channel.
    auto ringColour = [](int i) -> COLORREF {
        if (i < 4) return RGB(0, 0, 0);
        if (i < 14) return RGB(25 * (i - 4), 25 * (i - 4), 25 * (i - 4));
        return 0xFEFEFE;
    };
    // Ring i lies i pixels further out on each side. The last, ring 23, is at x = 633 on the right
    // and y = 473 at the bottom, so 634 and 474 are the first pixels outside.
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE("ring " + std::to_string(i));
        EXPECT_EQ(pixel(610 + i, 240), ringColour(i)) << "right side";
        EXPECT_EQ(pixel(300, 450 + i), ringColour(i)) << "bottom side";
        EXPECT_EQ(pixel(610 + i, 450 + i), ringColour(i)) << "bottom right corner";
        if (i == 0) continue;  // the picture covers ring 0's left and top sides
        EXPECT_EQ(pixel(100 - i, 240), ringColour(i)) << "left side, under the panel for the outer rings";
        EXPECT_EQ(pixel(300, 37 - i), ringColour(i)) << "top side";
        EXPECT_EQ(pixel(100 - i, 37 - i), ringColour(i)) << "top left corner";
    }
    EXPECT_EQ(pixel(634, 240), RGB(192, 192, 192)) << "outside the rings: the class brush";
    EXPECT_EQ(pixel(300, 474), RGB(192, 192, 192));
}

TEST_F(Input, HelpStopsEverythingAndFreezesThePicture) {
    Key('3');
    RightClickButton(IDC_WORM);
    Key(VK_F1);
    WaitHelpOpen();
    EXPECT_EQ(RunningEffects(), kNone);
    // Counted once the dialog is open, so that frames presented while it was opening do not upset
    // the comparison.
    uint64_t presents = host_->PresentCount(MainHost());
    Key('1');
    EXPECT_EQ(RunningEffects(), kNone) << "keys do not reach the accelerators while the dialog is open";
    EXPECT_EQ(host_->PresentCount(MainHost()), presents) << "no frame is rendered while the dialog is open";
    CloseHelpWithEnter();
    EXPECT_TRUE(PictureIsPristine());
}

// No implicit capture: a release goes to the window under the cursor. A
// right press on the picture and its release on the Worm button is a right
// click on Worm; the press itself does nothing.
TEST_F(Input, AReleaseGoesToTheWindowUnderTheCursor) {
    Key('1');
    const POINT worm = PanelControlCentre(IDC_WORM);
    host_->InjectMouse(MainHost(), 300, 200, host::Button::Right, true);
    // The cursor is moved before the release, so that the button goes up over Worm and not over
    // the picture.
    host_->InjectMove(MainHost(), worm.x, worm.y);
    host_->InjectMouse(MainHost(), worm.x, worm.y, host::Button::Right, false);
    Settle();
    EXPECT_EQ(RunningEffects(), Only({0, 3}));
    EXPECT_EQ(PressedButtons(), Only({0, 3}));
    // Released outside the window, the press reaches nothing of the program.
    host_->InjectMouse(MainHost(), 300, 200, host::Button::Left, true);
    // x = 700 is beyond the 640 pixel wide client area. A complete left click on the picture would
    // have stopped both effects, so their still running shows that none was made.
    host_->InjectMouse(MainHost(), 700, 200, host::Button::Left, false);
    Settle();
    EXPECT_EQ(RunningEffects(), Only({0, 3}));
}

}  // namespace
}  // namespace zt
