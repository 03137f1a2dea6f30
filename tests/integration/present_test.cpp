// What reaches the host window is the whole picture, however it changed: the
// help dialog over it, effects drawing with and without a DC, switches of the
// screen mode, a minimise and restore. Only what changed is sent.
#include "harness.h"

#include "effects/worm.h"

namespace zt {
namespace {

class Presentation : public Program {
protected:
    // A desktop whose picture differs from pixel to pixel: a block that lands
    // in the wrong place shows.
    static host::headless::Config Busy() {
        host::headless::Config c = QuadrantDesktop();
        c.desktop = [](int x, int y) { return RGB(x * 7 % 256, y * 13 % 256, (x * y) % 251); };
        return c;
    }
    // Differing pixels between the presented picture and workSurface, read
    // together on the main thread (no frame runs in between).
    int PictureMismatches() {
        int wrong = -1;
        OnMain([&] {
            const px::OwnedBuffer frame = host_->Frame(host_->FindWindow("Zenthor"));
            HDC dc = nullptr;
            if (frame.empty() || g_app->workSurface->GetDC(&dc) != DD_OK) return;
            wrong = 0;
            for (int y = 0; y < PICTURE_HEIGHT; y += 3)
                for (int x = 0; x < PICTURE_WIDTH; x += 3)
                    wrong += px::GetColorref(frame.view(), PICTURE_LEFT + x, PICTURE_TOP + y) != GetPixel(dc, x, y);
            g_app->workSurface->ReleaseDC(dc);
        });
        return wrong;
    }
    // Rows of the main host window's frame that a presentation of everything changes.
    int RowsAnExposeChanges() {
        const host::WindowId id = MainHost();
        Settle();
        const px::OwnedBuffer before = host_->Frame(id);
        host_->InjectWindowEvent(id, host::Event::Type::Exposed);
        Frames(2);
        const px::OwnedBuffer after = host_->Frame(id);
        if (before.empty() || after.empty() || before.view().height != after.view().height) return -1;
        int rows = 0;
        for (int y = 0; y < before.view().height; ++y)
            rows += std::memcmp(before.view().Row(y), after.view().Row(y),
                                static_cast<size_t>(before.view().width) * 4) != 0;
        return rows;
    }
    uint64_t Sent() { return host_->Window(MainHost())->presentedPixels; }
    struct Traffic {
        uint64_t sent = 0, moved = 0, moves = 0, presents = 0;
    };
    Traffic Now() {
        auto info = host_->Window(MainHost());
        return Traffic{info->presentedPixels, info->movedPixels, info->moves, info->presents};
    }
    // n frames rendered on the main thread, the ticks let in between.
    Traffic RenderFrames(int n) {
        Traffic before{}, after{};
        OnMain([&] {
            before = Now();
            for (int i = 0; i < n; ++i) {
                g_manager->RenderFrame();
                Sleep(5);
            }
            after = Now();
        });
        return Traffic{after.sent - before.sent, after.moved - before.moved, after.moves - before.moves,
                       after.presents - before.presents};
    }
    // Differing pixels between the picture's part on the desktop and workSurface.
    int VisiblePictureMismatches() {
        int wrong = -1;
        OnMain([&] {
            const host::WindowId id = host_->FindWindow("Zenthor");
            const px::OwnedBuffer frame = host_->Frame(id);
            const px::Rect client = host_->Window(id)->client;
            HDC dc = nullptr;
            if (frame.empty() || g_app->workSurface->GetDC(&dc) != DD_OK) return;
            wrong = 0;
            for (int y = 0; y < PICTURE_HEIGHT; ++y)
                for (int x = 0; x < PICTURE_WIDTH; ++x)
                    if (client.left + PICTURE_LEFT + x >= 0 && client.top + PICTURE_TOP + y >= 0)
                        wrong += px::GetColorref(frame.view(), PICTURE_LEFT + x, PICTURE_TOP + y) != GetPixel(dc, x, y);
            g_app->workSurface->ReleaseDC(dc);
        });
        return wrong;
    }
    // All six running, the help over them, windowed and back, an expose:
    // after every present the host shows the frame handed.
    void ShowsExactlyThePixelsHanded(host::headless::Config c) {
        c.checkPresents = true;
        StartAndCloseHelp(c);
        Frames(3);
        Key('1');
        for (int id : {IDC_BLUR, IDC_WATER, IDC_WORM, IDC_SPLIT, IDC_BLUEDEATH}) {
            const POINT p = PanelControlCentre(id);
            ClickClient(p.x, p.y, host::Button::Right);
        }
        Frames(3);
        ASSERT_EQ(RunningEffects(), (std::vector<bool>(6, true)));
        const Traffic t = RenderFrames(40);
        EXPECT_GT(t.presents, 0u);
        EXPECT_GT(t.moves, 0u);
        Key(VK_F1);
        WaitHelpOpen();
        Frames(4);
        CloseHelpWithEnter();
        Frames(4);
        Key(VK_RETURN, host::kAlt);  // windowed
        Frames(10);
        host_->InjectWindowEvent(MainHost(), host::Event::Type::Exposed);
        Frames(4);
        Key(VK_RETURN, host::kAlt);
        Frames(10);
        EXPECT_EQ(host_->Window(MainHost())->wrongPresents, 0u);
        EXPECT_EQ(PictureMismatches(), 0);
    }
};

// The effects that move blocks of the picture send the moves and almost no
// pixels; Worm sends the pixels it paints.
TEST_F(Presentation, MovingEffectsSendMovesAndWormItsPixels) {
    StartAndCloseHelp(Busy());
    Frames(3);
    const struct {
        uint32_t key;
        const char* what;
        uint64_t maxSentPerFrame;
    } rows[] = {{'1', "Stress", 0}, {'3', "Water", 0}, {'5', "Split", 0}};
    for (const auto& r : rows) {
        Key(r.key);
        Frames(3);
        const Traffic t = RenderFrames(20);
        EXPECT_GE(t.moves, 5u) << r.what;
        EXPECT_GT(t.moved, 0u) << r.what;
        EXPECT_LE(t.sent, r.maxSentPerFrame * 20) << r.what;
        EXPECT_EQ(PictureMismatches(), 0) << r.what;
        Key(r.key);
        Frames(3);
        EXPECT_EQ(RowsAnExposeChanges(), 0) << r.what;
    }
    // All three at once (a right click adds an effect): still moves.
    Key('1');
    for (int id : {IDC_WATER, IDC_SPLIT}) {
        const POINT p = PanelControlCentre(id);
        ClickClient(p.x, p.y, host::Button::Right);
    }
    Frames(3);
    ASSERT_EQ(RunningEffects(), (std::vector<bool>{true, false, true, false, true, false}));
    const Traffic all = RenderFrames(20);
    EXPECT_GT(all.moves, 20u);
    EXPECT_LT(all.sent, 20u * 100) << "Stress, Water and Split together";
    EXPECT_EQ(PictureMismatches(), 0) << "Stress, Water and Split together";

    Key('4');
    Frames(3);
    const int worms = Read<int>([] { return static_cast<WormEffect*>(g_manager->effects[3])->wormCount.load(); });
    const Traffic w = RenderFrames(20);
    const int wormsAfter = Read<int>([] { return static_cast<WormEffect*>(g_manager->effects[3])->wormCount.load(); });
    ASSERT_GT(worms, 0);
    EXPECT_GT(w.sent, 0u);
    // One pixel a worm a frame at most (each worm steps once a tick).
    EXPECT_LE(w.sent, 20u * static_cast<uint64_t>(wormsAfter)) << "Worm sends its pixels, not their tiles";
    EXPECT_EQ(w.moves, 0u);
    EXPECT_EQ(PictureMismatches(), 0) << "Worm";
}

// Stress in a window that stands partly off the desktop: what lies on the
// desktop is right, before and after the window comes back; a minimise and
// restore and a switch of the screen mode on the way.
TEST_F(Presentation, StressInAWindowPartlyOffTheDesktop) {
    StartAndCloseHelp(Busy());
    Key(VK_RETURN, host::kAlt);  // windowed
    Frames(3);
    Key('1');
    const POINT worm = PanelControlCentre(IDC_WORM);
    ClickClient(worm.x, worm.y, host::Button::Right);
    Frames(3);
    host_->InjectMoved(MainHost(), -130, -60);
    Frames(6);
    EXPECT_EQ(VisiblePictureMismatches(), 0) << "partly off the desktop";
    const Traffic t = RenderFrames(10);
    EXPECT_GT(t.moves, 0u);
    EXPECT_EQ(VisiblePictureMismatches(), 0) << "partly off the desktop, after frames of moves";
    host_->InjectMoved(MainHost(), 40, 30);
    Frames(6);
    EXPECT_EQ(PictureMismatches(), 0) << "back on the desktop";
    host_->InjectWindowEvent(MainHost(), host::Event::Type::Minimized);
    Frames(3);
    host_->InjectWindowEvent(MainHost(), host::Event::Type::Restored);
    Frames(6);
    EXPECT_EQ(PictureMismatches(), 0) << "minimised and restored";
    Key(VK_RETURN, host::kAlt);  // full-screen again, Stress and Worm running
    Frames(6);
    EXPECT_EQ(PictureMismatches(), 0) << "full-screen again";
    Key(VK_F1);
    WaitHelpOpen();
    Frames(4);
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "help open over the moving picture";
    CloseHelpWithEnter();
    Frames(4);
    EXPECT_EQ(PictureMismatches(), 0) << "help closed over the moving picture";
}

TEST_F(Presentation, TheHostShowsTheWholePictureAfterEveryKindOfChange) {
    Start();
    WaitHelpOpen();
    Frames(3);
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "the help dialog over the picture";
    CloseHelpWithEnter();
    Frames(3);
    EXPECT_EQ(PictureMismatches(), 0) << "the help dialog closed";
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "the help dialog closed";

    // Effects that draw with BltFast, with Lock, through a DC, and a mix.
    const struct {
        uint32_t key;
        const char* what;
    } effects[] = {{'1', "Stress"}, {'2', "Blur"}, {'3', "Water"}, {'4', "Worm"}, {'5', "Split"}, {'6', "BlueDeath"}};
    for (const auto& e : effects) {
        Key(e.key);
        Frames(8);
        EXPECT_EQ(PictureMismatches(), 0) << e.what;
    }
    Key('6');  // off again
    Frames(3);
    EXPECT_EQ(PictureMismatches(), 0) << "back to the pristine picture";
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "back to the pristine picture";

    // Windowed, with Worm running; then full-screen again.
    Key(VK_RETURN, host::kAlt);
    Key('4');
    Frames(8);
    EXPECT_EQ(PictureMismatches(), 0) << "windowed, Worm";
    Key('4');
    Frames(3);
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "windowed";
    Key(VK_RETURN, host::kAlt);
    Frames(3);
    EXPECT_EQ(PictureMismatches(), 0) << "full-screen again";
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "full-screen again";

    // The help dialog opens over the running picture and closes again.
    Key(VK_F1);
    WaitHelpOpen();
    Frames(3);
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "help opened again";
    CloseHelpWithEnter();
    Frames(3);
    EXPECT_EQ(PictureMismatches(), 0) << "help closed again";
    EXPECT_EQ(RowsAnExposeChanges(), 0) << "help closed again";
}

TEST_F(Presentation, AStillPictureSendsNothingAndWormSendsLittle) {
    StartAndCloseHelp();
    Frames(3);
    uint64_t before = Sent();
    Frames(10);
    EXPECT_EQ(Sent(), before) << "no effect: nothing changes, nothing is sent";
    Key('4');
    Frames(3);
    before = Sent();
    Frames(10);
    const uint64_t sent = Sent() - before;
    EXPECT_GT(sent, 0u);
    // Five worms, one pixel each per tick, each in a few 16 x 16 tiles.
    EXPECT_LT(sent, 640u * 480u / 4) << "Worm sends its pixels' tiles, not the picture";
    Key('6');
    Frames(3);
    before = Sent();
    Frames(10);
    EXPECT_EQ(Sent(), before) << "BlueDeath after its first frame: nothing more is sent";
}

// After every present, not only at rest, the host window shows exactly the
// pixels it was handed: all six effects, the help dialog over them, windowed
// and full-screen, a lost window drawn again.
TEST_F(Presentation, EveryFrameShowsExactlyThePixelsHanded) { ShowsExactlyThePixelsHanded(Busy()); }

// Compared only while full-screen: what the host showed when it was last
// compared is stale by then.
TEST_F(Presentation, AHostThatSkipsTheComparisonStillShowsThePixelsHanded) {
    host::headless::Config c = Busy();
    c.comparisonPays = [](const host::headless::WindowInfo& w) { return w.fullscreen; };
    ShowsExactlyThePixelsHanded(c);
}

}  // namespace
}  // namespace zt
