// What reaches the host window is the whole picture, however it changed: the
// help dialog over it, effects drawing with and without a DC, switches of the
// screen mode, a minimise and restore. Only what changed is sent.
#include "harness.h"

namespace zt {
namespace {

class Presentation : public Program {
protected:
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
};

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

}  // namespace
}  // namespace zt
