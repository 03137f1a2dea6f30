// The picture on the screen: the shrink of the desktop at its place, the
// window's place in windowed mode, and presentation after switches.
#include "harness.h"

namespace zt {
namespace {

class Display : public Program {};

// Probes away from the quadrant seams.
void ExpectQuadrants(Program& p, const std::function<COLORREF(int, int)>& pixel) {
    const double fractions[] = {0.1, 0.35, 0.65, 0.9};
    for (double fy : fractions)
        for (double fx : fractions) {
            int x = static_cast<int>(fx * PICTURE_WIDTH), y = static_cast<int>(fy * PICTURE_HEIGHT);
            EXPECT_EQ(pixel(x, y), QuadrantAt(fx, fy)) << "at picture (" << x << ", " << y << ")";
        }
}

TEST_F(Display, FullScreenPresentsTheShrunkDesktopAtItsPlace) {
    StartAndCloseHelp(QuadrantDesktop(1920, 1080));
    Frames(3);
    auto info = host_->Window(MainHost());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->fullscreen);
    EXPECT_EQ(info->fullscreenWidth, 640);
    EXPECT_EQ(info->fullscreenHeight, 480);
    ExpectQuadrants(*this, [&](int x, int y) { return PicturePixel(x, y); });
    // Just outside the picture: ring 0 on the right and bottom, black.
    EXPECT_EQ(host_->FramePixel(MainHost(), PICTURE_LEFT + PICTURE_WIDTH, PICTURE_TOP + 100), RGB(0, 0, 0));
}

TEST_F(Display, WindowStandsCentredAndComesBackWhereItStood) {
    host::headless::Config config = QuadrantDesktop(1920, 1080);
    config.acceptedDepths = {};  // no full-screen: a window from the start
    Start(config);
    AnswerMessageBox(10000);
    WaitHelpOpen();
    CloseHelpWithEnter();
    RECT r = Read<RECT>([] {
        RECT w;
        GetWindowRect(g_app->mainWindow, &w);
        return w;
    });
    RECT client = Read<RECT>([] {
        RECT c;
        GetClientRect(g_app->mainWindow, &c);
        return c;
    });
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    const int width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_EQ(r.left, 1920 / 2 - width / 2);
    EXPECT_EQ(r.top, 1080 / 2 - height / 2);
    Frames(3);
    ExpectQuadrants(*this, [&](int x, int y) { return PicturePixel(x, y); });

    // The user moves the window; full-screen and back puts it there again.
    auto info = host_->Window(MainHost());
    ASSERT_TRUE(info);
    host_->InjectMoved(MainHost(), info->client.left + 50, info->client.top + 30);
    Settle();
    RECT moved = Read<RECT>([] {
        RECT w;
        GetWindowRect(g_app->mainWindow, &w);
        return w;
    });
    EXPECT_EQ(moved.left, r.left + 50);
    host_->SetAcceptedDepths({24, 32, 16});
    Key(VK_RETURN, host::kAlt);
    EXPECT_FALSE(Read<bool>([] { return g_app->windowed; }));
    Key(VK_RETURN, host::kAlt);
    EXPECT_TRUE(Read<bool>([] { return g_app->windowed; }));
    RECT back = Read<RECT>([] {
        RECT w;
        GetWindowRect(g_app->mainWindow, &w);
        return w;
    });
    EXPECT_EQ(back.left, moved.left);
    EXPECT_EQ(back.top, moved.top);
    Frames(3);
    ExpectQuadrants(*this, [&](int x, int y) { return PicturePixel(x, y); });
}

// A switch that fails leaves surfaces missing and frames unpresented; the
// window's rectangle is still read every frame, so an edge drag keeps the
// window where it stands.
TEST_F(Display, EdgeDragAfterAFailedSwitchKeepsTheWindow) {
    StartAndCloseHelp();
    host_->FailNext(host::Fault::CreateSurface);
    host_->InjectKeyPress(MainHost(), VK_RETURN, host::kAlt);
    EXPECT_EQ(AnswerMessageBox(), "Nepodařilo se vytvořit primární povrch.");
    Settle();
    ASSERT_FALSE(Read<bool>([] { return g_app->surfacesReady; }));
    const RECT before = MainWindowRect();
    OnMain([] { g_manager->RenderFrame(); });
    DragCornerBy(120, 60);
    const RECT after = MainWindowRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

int SurfaceBits(IDirectDrawSurface7* surface) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    return surface && surface->GetPixelFormat(&format) == DD_OK ? static_cast<int>(format.dwRGBBitCount) : 0;
}

// Pixels of the picture that differ between two frames.
int PictureChanges(const px::OwnedBuffer& a, const px::OwnedBuffer& b) {
    int changed = 0;
    for (int y = PICTURE_TOP; y < PICTURE_TOP + PICTURE_HEIGHT; ++y)
        for (int x = PICTURE_LEFT; x < PICTURE_LEFT + PICTURE_WIDTH; ++x)
            changed += px::GetColorref(a.view(), x, y) != px::GetColorref(b.view(), x, y);
    return changed;
}

// In a window the surfaces take the desktop's depth: on 16 bits Blur has
// nothing to smear.
class WindowedDepth : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(WindowedDepth, SurfacesTakeTheDesktopsDepth) {
    const int bits = GetParam();
    host::headless::Config config = QuadrantDesktop();
    config.bitsPerPixel = bits;
    config.acceptedDepths = {};  // a window from the start
    Start(config);
    AnswerMessageBox(10000);
    WaitHelpOpen();
    CloseHelpWithEnter();
    EXPECT_EQ(Read<int>([] { return SurfaceBits(g_app->primarySurface); }), bits);
    EXPECT_EQ(Read<int>([] { return SurfaceBits(g_app->workSurface); }), bits);
    Frames(2);
    const px::OwnedBuffer before = host_->Frame(MainHost());
    Key('2');
    Frames(30);
    EXPECT_EQ(PictureChanges(before, host_->Frame(MainHost())) > 0, bits != 16) << "Blur smears 24 and 32 bits only";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowedDepth, ::testing::Values(16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bpp"; });

// A desktop that changes depth under the window rebuilds the surfaces and
// the window's store at the new one.
TEST_F(Display, ADepthChangeUnderTheWindowRebuildsAtTheNewDepth) {
    host::headless::Config config = QuadrantDesktop();
    config.acceptedDepths = {};
    Start(config);
    AnswerMessageBox(10000);
    WaitHelpOpen();
    CloseHelpWithEnter();
    ASSERT_EQ(Read<int>([] { return SurfaceBits(g_app->workSurface); }), 32);
    host_->InjectDisplayChange(host::Desktop{1024, 768, 16});
    Settle();
    EXPECT_EQ(Read<int>([] { return SurfaceBits(g_app->primarySurface); }), 16);
    EXPECT_EQ(Read<int>([] { return SurfaceBits(g_app->workSurface); }), 16);
    Frames(3);
    // The top left quadrant, as 16 bits hold it.
    EXPECT_EQ(PicturePixel(50, 50), px::ToColorref(px::Format::RGB565, px::ToNative(px::Format::RGB565, kTopLeft)));
}

// A desktop that shrinks under the window brings it back onto the desktop,
// its top left corner first where the window is the larger; one that keeps
// its size leaves it where it stands.
TEST_F(Display, AShrunkDesktopKeepsTheWindowOnIt) {
    host::headless::Config config = QuadrantDesktop(1600, 1200);
    config.acceptedDepths = {};
    Start(config);
    AnswerMessageBox(10000);
    WaitHelpOpen();
    CloseHelpWithEnter();
    const RECT start = MainWindowRect();
    ASSERT_GT(start.left, 0);
    const int width = start.right - start.left, height = start.bottom - start.top;

    host_->InjectDisplayChange(host::Desktop{1600, 1200, 16});
    Settle();
    RECT r = MainWindowRect();
    EXPECT_EQ(r.left, start.left) << "a depth change alone moves nothing";
    EXPECT_EQ(r.top, start.top);

    host_->InjectDisplayChange(host::Desktop{800, 600, 32});
    Settle();
    r = MainWindowRect();
    EXPECT_EQ(r.left, 800 - width) << "moved just far enough to stand on the desktop";
    EXPECT_EQ(r.top, 600 - height);

    host_->InjectDisplayChange(host::Desktop{640, 480, 32});
    Settle();
    r = MainWindowRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, width);
    auto info = host_->Window(MainHost());
    ASSERT_TRUE(info);
    RECT client = Read<RECT>([] {
        RECT c{};
        GetClientRect(g_app->mainWindow, &c);
        POINT origin{0, 0};
        ClientToScreen(g_app->mainWindow, &origin);
        return RECT{origin.x, origin.y, origin.x + c.right, origin.y + c.bottom};
    });
    EXPECT_EQ(info->client.left, client.left) << "the host window follows";
    EXPECT_EQ(info->client.top, client.top);
    Frames(3);
    ExpectQuadrants(*this, [&](int x, int y) { return PicturePixel(x, y); });

    // Full-screen and back keeps the place it was given.
    host_->SetAcceptedDepths({24, 32, 16});
    Key(VK_RETURN, host::kAlt);
    Key(VK_RETURN, host::kAlt);
    r = MainWindowRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
}

// A desktop that shrinks below 640 x 480 under the full-screen display takes
// the mode away: the surfaces are lost and the window is minimised. Restored
// on a desktop still too small, they stay lost; once the desktop holds the
// mode again, the program's restore path brings the picture back. A shrink
// that still holds the mode changes nothing.
TEST_F(Display, AShrinkBelowTheFullScreenModeLosesItUntilTheDesktopHoldsItAgain) {
    StartAndCloseHelp(QuadrantDesktop(1024, 768));
    const host::WindowId id = MainHost();
    auto iconic = [&] { return Read<bool>([] { return IsIconic(g_app->mainWindow) != FALSE; }); };
    auto sourceLost = [&] { return Read<HRESULT>([] { return g_app->sourceSurface->IsLost(); }); };

    host_->InjectDisplayChange(host::Desktop{800, 600, 32});
    Settle();
    EXPECT_FALSE(iconic()) << "800 x 600 still holds the mode";
    EXPECT_EQ(sourceLost(), DD_OK);

    const struct { int width, height; } small[] = {{600, 400}, {640, 400}, {320, 480}};
    for (const auto& d : small) {
        SCOPED_TRACE(std::to_string(d.width) + "x" + std::to_string(d.height));
        host_->InjectDisplayChange(host::Desktop{d.width, d.height, 32});
        Settle();
        EXPECT_TRUE(iconic());
        EXPECT_TRUE(host_->Window(id)->minimized) << "the host window is minimised too";
        EXPECT_EQ(sourceLost(), DDERR_SURFACELOST);
        host_->InjectWindowEvent(id, host::Event::Type::Restored);
        Frames(3);
        EXPECT_EQ(sourceLost(), DDERR_SURFACELOST) << "restored on a desktop still too small";
        host_->InjectDisplayChange(host::Desktop{1024, 768, 32});
        Settle();
        EXPECT_EQ(sourceLost(), DDERR_SURFACELOST) << "nothing is restored before the window is";
        host_->InjectWindowEvent(id, host::Event::Type::Minimized);
        host_->InjectWindowEvent(id, host::Event::Type::Restored);
        Frames(3);
        EXPECT_EQ(sourceLost(), DD_OK);
        ExpectQuadrants(*this, [&](int x, int y) { return PicturePixel(x, y); });
    }
}

}  // namespace
}  // namespace zt
