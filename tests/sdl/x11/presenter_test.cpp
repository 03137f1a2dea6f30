// The presenter against a real X server, an Xvfb of the test's own: what a
// window shows after it comes back from fully obscured. The window has no
// background, so what covered it stays where the presenter does not draw.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/sdl/x11_presenter.h"
#include "sdl/x11/xserver.h"

namespace host::sdl {
namespace {

bool WaitForVisibility(Display* d, Window w, int state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        XEvent e;
        while (XCheckTypedWindowEvent(d, w, VisibilityNotify, &e))
            if (e.xvisibility.state == state) return true;
        usleep(2000);
    }
    return false;
}

// An Xvfb of the test's own with a window on it that has no background, so
// a cover leaves its pixels where the presenter draws nothing; the presenter
// draws into it, mapped and unobscured.
class PresenterOnX : public ::testing::Test {
protected:
    void Open(int w, int h) {
        ASSERT_FALSE(server_.Name().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server_.Name().c_str(), 1);
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        root = DefaultRootWindow(d);
        XSetWindowAttributes a{};
        a.background_pixmap = None;
        a.override_redirect = True;
        win = XCreateWindow(d, root, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixmap | CWOverrideRedirect, &a);
        XSelectInput(d, win, VisibilityChangeMask);
        XSync(d, False);  // the window exists for the presenter's connection too
        presenter = X11Presenter::Open();
        ASSERT_TRUE(presenter);
        presenter->Add(win);
        XMapWindow(d, win);
        ASSERT_TRUE(WaitForVisibility(d, win, VisibilityUnobscured));
    }
    // A white window at the top-left corner, over ours.
    Window Cover(int w, int h) {
        XSetWindowAttributes a{};
        a.background_pixel = WhitePixel(d, DefaultScreen(d));
        a.override_redirect = True;
        const Window cover = XCreateWindow(d, root, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                                           CWBackPixel | CWOverrideRedirect, &a);
        XMapWindow(d, cover);
        return cover;
    }
    void TearDown() override {
        if (presenter) presenter->Remove(win);
        presenter.reset();
        if (d) XCloseDisplay(d);
    }

    XServer server_;
    Display* d = nullptr;
    Window root = 0, win = 0;
    std::unique_ptr<X11Presenter> presenter;
};

TEST_F(PresenterOnX, AFrameAfterAnUncoverDrawsTheWholeWindow) {
    const int kW = 64, kH = 48;
    ASSERT_NO_FATAL_FAILURE(Open(kW, kH));

    px::OwnedBuffer picture(kW, kH, px::Format::BGRX32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) *reinterpret_cast<uint32_t*>(picture.view().At(x, y)) = 0x00FF00;
    presenter->Present(win, kW, kH, px::Placement{}, picture.view(), nullptr, 0, nullptr, 0);

    // A white window over it, then gone again.
    const Window cover = Cover(kW, kH);
    ASSERT_TRUE(WaitForVisibility(d, win, VisibilityFullyObscured));
    XUnmapWindow(d, cover);
    ASSERT_TRUE(WaitForVisibility(d, win, VisibilityUnobscured));

    // Frames that change one pixel. The presenter hears of the uncover on
    // its own connection, and its requests reach the server on that one:
    // frames go on until the window shows the whole picture, or a while
    // has passed.
    *reinterpret_cast<uint32_t*>(picture.view().At(0, 0)) = 0xFF0000;
    const px::Rect dirty{0, 0, 1, 1};
    int wrong = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (wrong != 0 && std::chrono::steady_clock::now() < end) {
        presenter->Present(win, kW, kH, px::Placement{}, picture.view(), &dirty, 1, nullptr, 0);
        usleep(10000);  // a frame's time
        XImage* im = XGetImage(d, win, 0, 0, kW, kH, AllPlanes, ZPixmap);
        ASSERT_NE(im, nullptr);
        wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                wrong += (XGetPixel(im, x, y) & 0xFFFFFF) != (x == 0 && y == 0 ? 0xFF0000u : 0x00FF00u);
        XDestroyImage(im);
    }
    EXPECT_EQ(wrong, 0) << "pixels of the cover left where the frame drew nothing";
}

// What the window shows, pixel by pixel, against the picture scaled by
// `at` with black around it: the number of pixels that differ, a while
// given for the presenter's connection to reach the server.
int WrongPixels(Display* d, Window win, int w, int h, const px::Placement& at, const px::Buffer& picture) {
    int wrong = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (wrong != 0 && std::chrono::steady_clock::now() < end) {
        usleep(10000);
        XImage* im = XGetImage(d, win, 0, 0, w, h, AllPlanes, ZPixmap);
        if (!im) return -1;
        wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sx = 0, sy = 0;
                const uint32_t want = at.ToSource(x, y, picture.width, picture.height, &sx, &sy)
                                          ? *reinterpret_cast<const uint32_t*>(picture.At(sx, sy)) & 0xFFFFFF
                                          : 0;
                wrong += (XGetPixel(im, x, y) & 0xFFFFFF) != want;
            }
        XDestroyImage(im);
    }
    return wrong;
}

// Moves carried out by the server within the window, a scaled picture with
// bars around it: moves to the right along their rows (two copies by way of
// the row above), down and to the left, and a dirty pixel, against the
// picture the layer holds afterwards; in a window, and full-screen, where the
// copies go unanswered.
TEST_F(PresenterOnX, MovesAndDirtyRectsLeaveTheWindowShowingThePicture) {
    const int kSrcW = 32, kSrcH = 24, kW = 70, kH = 54;
    ASSERT_NO_FATAL_FAILURE(Open(kW, kH));

    px::OwnedBuffer picture(kSrcW, kSrcH, px::Format::BGRX32);
    auto at = [&](int x, int y) -> uint32_t& { return *reinterpret_cast<uint32_t*>(picture.view().At(x, y)); };
    for (int y = 0; y < kSrcH; ++y)
        for (int x = 0; x < kSrcW; ++x) at(x, y) = (x * 0x0B0700u + y * 0x000B13u + (x ^ y) * 0x130000u) & 0xFFFFFF;
    const px::Placement place = px::Fit(kSrcW, kSrcH, kW, kH);
    ASSERT_EQ(place.scale, 2);
    for (const bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "full-screen" : "in a window");
        presenter->Present(win, kW, kH, place, picture.view(), nullptr, 0, nullptr, 0, fullscreen);
        EXPECT_EQ(WrongPixels(d, win, kW, kH, place, picture.view()), 0) << "the first frame";
        // The map's visibility notice has come by now: a frame whole takes it,
        // so that the next one is carried out as its moves and rects say.
        presenter->Present(win, kW, kH, place, picture.view(), nullptr, 0, nullptr, 0, fullscreen);
        presenter->TakeLost(win);

        // Then pieces of one move to the right and of one to the left, as the
        // layer cuts them: full-screen, each goes as one clipped copy; last, two
        // moves by one offset where the second reads what the first wrote.
        const px::Move moves[] = {{px::Rect{2, 2, 10, 8}, 5, 0},   {px::Rect{16, 12, 28, 20}, -6, 3},
                                  {px::Rect{8, 14, 12, 18}, 3, 0}, {px::Rect{2, 14, 6, 18}, 3, 0},
                                  {px::Rect{20, 2, 30, 6}, -2, 0}, {px::Rect{20, 6, 26, 10}, -2, 0},
                                  {px::Rect{4, 21, 8, 23}, 2, 0},  {px::Rect{8, 21, 12, 23}, 2, 0}};
        for (const px::Move& m : moves) {
            px::OwnedBuffer before(kSrcW, kSrcH, px::Format::BGRX32);
            for (int y = 0; y < kSrcH; ++y)
                for (int x = 0; x < kSrcW; ++x) *reinterpret_cast<uint32_t*>(before.view().At(x, y)) = at(x, y);
            for (int y = m.from.top; y < m.from.bottom; ++y)
                for (int x = m.from.left; x < m.from.right; ++x)
                    at(x + m.dx, y + m.dy) = *reinterpret_cast<uint32_t*>(before.view().At(x, y));
        }
        at(0, 0) ^= 0xFFFFFF;
        const px::Rect dirty{0, 0, 1, 1};
        presenter->Present(win, kW, kH, place, picture.view(), &dirty, 1, moves, 8, fullscreen);
        EXPECT_EQ(WrongPixels(d, win, kW, kH, place, picture.view()), 0) << "after the moves";
    }
}

// Full-screen, a move copies only the parts it changes: a block moved to
// the right onto one that matches it but in one row, below the block's top.
// Painted over behind the presenter's back, the rows it leaves keep the
// paint; without the paint the window shows the picture.
TEST_F(PresenterOnX, AFullScreenMoveCopiesOnlyItsParts) {
    const int kSrcW = 32, kSrcH = 24, kW = 70, kH = 54;
    ASSERT_NO_FATAL_FAILURE(Open(kW, kH));

    // The right block repeats the left one but in row 9.
    px::OwnedBuffer before(kSrcW, kSrcH, px::Format::BGRX32), after(kSrcW, kSrcH, px::Format::BGRX32);
    for (int y = 0; y < kSrcH; ++y)
        for (int x = 0; x < kSrcW; ++x)
            px::StoreNative(before.view(), x, y,
                            (x % 16 * 0x0B0700u + y * 0x000B13u + (x < 16 && y == 9 ? 0x800000u : 0)) & 0xFFFFFF);
    px::Copy(after.view(), 0, 0, before.view(), 0, 0, kSrcW, kSrcH);
    px::Copy(after.view(), 16, 4, before.view(), 0, 4, 16, 16);
    const px::Move move{px::Rect{0, 4, 16, 20}, 16, 0};
    const px::Rect part{16, 9, 32, 10};
    const int end = 1;
    const px::Placement place = px::Fit(kSrcW, kSrcH, kW, kH);
    ASSERT_EQ(place.scale, 2);
    const px::Rect none{0, 0, 0, 0};
    for (const bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "painted over" : "as it was");
        presenter->Present(win, kW, kH, place, before.view(), nullptr, 0, nullptr, 0, true);
        presenter->Present(win, kW, kH, place, before.view(), nullptr, 0, nullptr, 0, true);
        presenter->TakeLost(win);
        ASSERT_EQ(WrongPixels(d, win, kW, kH, place, before.view()), 0);
        px::OwnedBuffer want(kSrcW, kSrcH, px::Format::BGRX32);
        px::Copy(want.view(), 0, 0, after.view(), 0, 0, kSrcW, kSrcH);
        if (painted) {
            GC gc = XCreateGC(d, win, 0, nullptr);
            XSetForeground(d, gc, 0xFF00FF);
            const int x0 = place.offsetX + 16 * 2, y0 = place.offsetY + 4 * 2;
            XFillRectangle(d, win, gc, x0, y0, 32, 32);  // the destination, scaled
            XFreeGC(d, gc);
            XSync(d, False);
            for (int y = 4; y < 20; ++y)
                for (int x = 16; x < 32; ++x)
                    if (y != 9) px::StoreNative(want.view(), x, y, 0xFF00FF);
        }
        presenter->Present(win, kW, kH, place, after.view(), &none, 0, &move, 1, true, px::MoveParts{&part, &end});
        EXPECT_EQ(WrongPixels(d, win, kW, kH, place, want.view()), 0);
    }
}

// Full-screen, a copy sent before the presenter heard that something covers
// the window in part may have read the cover: the next frame draws everything.
TEST_F(PresenterOnX, AFullScreenFrameAfterAPartialCoverDrawsEverything) {
    const int kW = 64, kH = 48;
    ASSERT_NO_FATAL_FAILURE(Open(kW, kH));
    px::OwnedBuffer picture(kW, kH, px::Format::BGRX32);
    auto paint = [&](uint32_t v) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) *reinterpret_cast<uint32_t*>(picture.view().At(x, y)) = v;
    };
    paint(0x00FF00);
    presenter->Present(win, kW, kH, px::Placement{}, picture.view(), nullptr, 0, nullptr, 0, true);
    presenter->Present(win, kW, kH, px::Placement{}, picture.view(), nullptr, 0, nullptr, 0, true);

    // The left half covered; the frame after it says it changed one pixel.
    Cover(kW / 2, kH);
    ASSERT_TRUE(WaitForVisibility(d, win, VisibilityPartiallyObscured));
    paint(0xFF0000);
    const px::Rect dirty{0, 0, 1, 1};
    int wrong = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (wrong != 0 && std::chrono::steady_clock::now() < end) {
        presenter->Present(win, kW, kH, px::Placement{}, picture.view(), &dirty, 1, nullptr, 0, true);
        usleep(10000);
        XImage* im = XGetImage(d, win, kW / 2, 0, kW / 2, kH, AllPlanes, ZPixmap);
        ASSERT_NE(im, nullptr);
        wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x) wrong += (XGetPixel(im, x, y) & 0xFFFFFF) != 0xFF0000u;
        XDestroyImage(im);
    }
    EXPECT_EQ(wrong, 0) << "the uncovered half still shows the frame before";
}

}  // namespace
}  // namespace host::sdl
