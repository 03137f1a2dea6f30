// Start-up: every failure row, reached by an injected fault, and the normal road.
#include "harness.h"

namespace zt {
namespace {

using host::Fault;

// One way for start-up to go: what is made to fail, which boxes must appear and whether the
// program survives it.
struct StartupRow {
    const char* name;
    // Fault::Count injects nothing; the row then depends on its depths alone.
    Fault fault;
    int skip;                           // fail the (skip + 1)-th call
    // An empty list refuses full-screen at every depth, which sends start-up on to a window.
    std::vector<int> depths;            // accepted full-screen depths
    std::vector<std::string> messages;  // the boxes, in order
    bool runs;                          // the program goes on to its main loop
};

// The four CreateSurface rows differ only in skip, so they depend on the order of creation:
// primary, source, work, then the Blur scratch surface. Only the last may fail without ending the
// program. CooperativeLevel ends it without a box, so its exit code is the only sign.
const StartupRow kRows[] = {
    {"RegisterClass", Fault::RegisterWindowClass, 0, {24, 32, 16}, {"Nepodařilo se zaregistrovat třídu okna."}, false},
    {"MainWindow", Fault::CreateWindow, 0, {24, 32, 16}, {"Nepodařilo se vytvořit okno."}, false},
    {"Panel", Fault::CreateDialog, 0, {24, 32, 16}, {"Nepodařilo se vytvořit dialog IDD_VIR"}, false},
    {"DirectDraw", Fault::DirectDrawCreate, 0, {24, 32, 16}, {"Nepodařilo se inicializovat objekt DirectDraw."}, false},
    {"Grab", Fault::CreateDIBSection, 0, {24, 32, 16}, {"Nepodařilo se grabnout desktop."}, true},
    {"CooperativeLevel", Fault::CooperativeLevel, 0, {24, 32, 16}, {}, false},
    {"NoDepth",
     Fault::Count,
     0,
     {},
     {"Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce."},
     true},
    {"NoDepthThenClipper",
     Fault::CreateClipper,
     0,
     {},
     {"Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce.",
      "Chyba při vytváření objeku CLIPPER."},
     false},
    {"NoDepthThenSetHWnd",
     Fault::ClipperSetHWnd,
     0,
     {},
     {"Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce.",
      "Chyba při vytváření objeku CLIPPER."},
     false},
    {"NoDepthThenSetClipper",
     Fault::SetClipper,
     0,
     {},
     {"Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce.",
      "Chyba při vytváření objeku CLIPPER."},
     false},
    {"Primary", Fault::CreateSurface, 0, {24, 32, 16}, {"Nepodařilo se vytvořit primární povrch."}, false},
    {"SourceSurface", Fault::CreateSurface, 1, {24, 32, 16}, {"Chyba při vytváření povrchu."}, false},
    {"WorkSurface", Fault::CreateSurface, 2, {24, 32, 16}, {"Chyba při vytváření povrchu."}, false},
    {"BlurScratch", Fault::CreateSurface, 3, {24, 32, 16}, {"Chyba při vytváření povrchu."}, true},
    {"TickThread", Fault::ThreadStart, 0, {24, 32, 16}, {"Nepodařilo se vytvořit nové vlakno."}, true},
};

// GoogleTest finds this through the type's namespace and prints the row's name instead of its raw
// bytes.
void PrintTo(const StartupRow& row, std::ostream* os) { *os << row.name; }

// There is no SetUp here, because the program can be started only once the row's depths and fault
// are known.
class Startup : public Program, public ::testing::WithParamInterface<StartupRow> {};

TEST_P(Startup, ShowsItsMessageAndEndsOrGoesOn) {
    const StartupRow& row = GetParam();
    host::headless::Config config = QuadrantDesktop();
    config.acceptedDepths = row.depths;
    Start(config, [&](host::headless::Backend& h) {
        // With skip = 2 the first two calls succeed and the third fails.
        if (row.fault != Fault::Count) h.FailNext(row.fault, row.skip);
    });
    // A message box holds up start-up until it is answered, so each one is dismissed with Return
    // before the next can be expected.
    for (const std::string& expected : row.messages) {
        auto box = host_->WaitForMessageBox(10000);
        ASSERT_TRUE(box) << "expected the box \"" << expected << "\"";
        EXPECT_EQ(box->caption, "Error");
        EXPECT_EQ(box->text, expected);
        host_->InjectKeyPress(box->window, VK_RETURN);
    }
    if (!row.runs) {
        ASSERT_TRUE(WaitForExit()) << "the program did not end";
        EXPECT_NE(exitCode_.load(), 0) << "a failed start-up must not report success";
        // The boxes are counted again after the end, which catches an extra one that the loop
        // above did not wait for.
        EXPECT_TRUE(host_->MessageBoxes().size() == row.messages.size());
        return;
    }
    // It goes on: the help dialog opens once, after start-up.
    WaitHelpOpen();
    CloseHelpWithEnter();
    EXPECT_EQ(host_->MessageBoxes().size(), row.messages.size());
    // Still running after the help dialog; a later Escape then has to end it normally with exit
    // code 0.
    EXPECT_FALSE(finished_.load());
    Key(VK_ESCAPE);
    ASSERT_TRUE(WaitForExit());
    EXPECT_EQ(exitCode_.load(), 0);
}

// The row's name becomes part of the test's name, so names must be unique and consist of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Rows, Startup, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<StartupRow>& info) { return info.param.name; });

class StartupShape : public Program {};

TEST_F(StartupShape, NoWindowOfTheProgramIsShownWhenInitializeFails) {
    Start(QuadrantDesktop(), [](host::headless::Backend& h) { h.FailNext(Fault::CreateDialog); });
    auto box = host_->WaitForMessageBox(10000);
    ASSERT_TRUE(box);
    // Checked while the error box is still up, since answering it ends the program. The box itself
    // is a visible window and is skipped.
    for (const auto& w : host_->Windows()) {
        if (w.id == box->window) continue;
        EXPECT_FALSE(w.visible) << w.title;
    }
    host_->InjectKeyPress(box->window, VK_RETURN);
    ASSERT_TRUE(WaitForExit());
}

TEST_F(StartupShape, SixteenBitDisplayGetsTwoRefusalsAndNoMessage) {
    host::headless::Config config = QuadrantDesktop();
    config.acceptedDepths = {16};
    StartAndCloseHelp(config);
    // The depths are tried in this order: 24 and 32 are refused, 16 is taken. A refusal alone
    // shows no box as long as a later depth is accepted.
    EXPECT_EQ(host_->DepthQueries(), (std::vector<int>{24, 32, 16}));
    EXPECT_TRUE(host_->MessageBoxes().empty());
    EXPECT_FALSE(Read<bool>([] { return g_app->windowed; }));
    auto info = host_->Window(MainHost());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->fullscreen);
}

TEST_F(StartupShape, FailedGrabStartsWithABlankPicture) {
    Start(QuadrantDesktop(), [](host::headless::Backend& h) { h.FailNext(Fault::CreateDIBSection); });
    EXPECT_EQ(AnswerMessageBox(10000), "Nepodařilo se grabnout desktop.");
    WaitHelpOpen();
    CloseHelpWithEnter();
    Frames(3);
    // Without the grabbed desktop both points are black instead of showing their quadrant's
    // colour.
    EXPECT_EQ(PicturePixel(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(PicturePixel(400, 300), RGB(0, 0, 0));
}

TEST_F(StartupShape, HelpOpensOnceAfterStartEvenWhenAnErrorBoxDeliveredItEarly) {
    // The tick thread's error box runs its own loop while the manager is being
    // built; the help command it delivers waits for the manager.
    Start(QuadrantDesktop(), [](host::headless::Backend& h) { h.FailNext(Fault::ThreadStart); });
    EXPECT_EQ(AnswerMessageBox(10000), "Nepodařilo se vytvořit nové vlakno.");
    WaitHelpOpen();
    CloseHelpWithEnter();
    // Gives a second help command, if one were still queued, the time to open the dialog again.
    Frames(5);
    EXPECT_FALSE(HelpOpen());
    EXPECT_TRUE(Read<bool>([] { return g_manager != nullptr; }));
}

TEST_F(StartupShape, AReturnTypedBeforeTheHelpDialogShowsClosesIt) {
    // The key is in the queue before any window has the focus, and is taken
    // from it only once the help dialog stands: it goes to the dialog.
    Start(QuadrantDesktop(), [](host::headless::Backend& h) { h.InjectKeyPress(0, VK_RETURN); });
    // Waits for the manager and not for the dialog, which the queued Return may close before a
    // poll ever sees it open.
    ASSERT_TRUE(WaitUntil([&] { return Read<bool>([] { return g_manager != nullptr; }); }));
    Settle();
    Frames(3);
    EXPECT_FALSE(HelpOpen());
}

// Full-screen only where the 640 x 480 screen can be shown whole: a smaller
// display refuses the mode at every depth, so message 5 and a window.
struct DesktopRow {
    const char* name;
    int width, height;
    bool fullscreen;
};
// The middle rows miss by a single pixel in one direction each, so width and height are both shown
// to count: 639 x 480 fails on width alone.
const DesktopRow kDesktops[] = {
    {"Exact", 640, 480, true},
    {"OneColumnShort", 639, 480, false},
    {"OneRowShort", 640, 479, false},
    {"Small", 600, 400, false},
};
void PrintTo(const DesktopRow& row, std::ostream* os) { *os << row.name; }

class SmallDesktop : public Program, public ::testing::WithParamInterface<DesktopRow> {};

TEST_P(SmallDesktop, GoesFullScreenOnlyWhereTheScreenFits) {
    const DesktopRow& row = GetParam();
    Start(QuadrantDesktop(row.width, row.height));
    if (!row.fullscreen) {
        // The box has to be answered before the help dialog can open, as start-up waits in it.
        EXPECT_EQ(AnswerMessageBox(10000), "Nepodařilo se přepnout na full-screen v žádné přípustné barevné hloubce.");
    }
    WaitHelpOpen();
    CloseHelpWithEnter();
    EXPECT_EQ(host_->MessageBoxes().size(), row.fullscreen ? 0u : 1u);
    EXPECT_EQ(Read<bool>([] { return g_app->windowed; }), !row.fullscreen);
    // The surfaces must be ready on both roads, full-screen or window.
    EXPECT_TRUE(Read<bool>([] { return g_app->surfacesReady; }));
    auto info = host_->Window(MainHost());
    ASSERT_TRUE(info);
    // The host's own view of the window has to agree with the program's windowed flag.
    EXPECT_EQ(info->fullscreen, row.fullscreen);
}

INSTANTIATE_TEST_SUITE_P(Rows, SmallDesktop, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<DesktopRow>& info) { return info.param.name; });

}  // namespace
}  // namespace zt
