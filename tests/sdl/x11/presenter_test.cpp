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

namespace host::sdl {
namespace {

// Xvfb on a free display, which it names once it is ready.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        size_t got = 0;
        while (got < sizeof buf - 1) {
            const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (std::memchr(buf, '\n', got)) break;
        }
        close(fds[0]);
        if (got > 0 && buf[0] >= '0' && buf[0] <= '9') name_ = ":" + std::string(buf, std::strcspn(buf, "\n"));
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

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

TEST(X11Presenter, AFrameAfterAnUncoverDrawsTheWholeWindow) {
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Name().c_str(), 1);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const int kW = 64, kH = 48;
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    a.override_redirect = True;
    const Window win = XCreateWindow(d, root, 0, 0, kW, kH, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWBackPixmap | CWOverrideRedirect, &a);
    XSelectInput(d, win, VisibilityChangeMask);
    XSync(d, False);  // the window exists for the presenter's connection too
    std::unique_ptr<X11Presenter> presenter = X11Presenter::Open();
    ASSERT_TRUE(presenter);
    presenter->Add(win);
    XMapWindow(d, win);
    ASSERT_TRUE(WaitForVisibility(d, win, VisibilityUnobscured));

    px::OwnedBuffer picture(kW, kH, px::Format::BGRX32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) *reinterpret_cast<uint32_t*>(picture.view().At(x, y)) = 0x00FF00;
    presenter->Present(win, kW, kH, px::Placement{}, picture.view(), nullptr, 0, nullptr, 0);

    // A white window over it, then gone again.
    a.background_pixel = WhitePixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(d, root, 0, 0, kW, kH, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixel | CWOverrideRedirect, &a);
    XMapWindow(d, cover);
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
    presenter->Remove(win);
    presenter.reset();
    XCloseDisplay(d);
}

}  // namespace
}  // namespace host::sdl
