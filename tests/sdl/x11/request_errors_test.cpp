// The process's handler of refused X requests, against an Xvfb of the test's
// own: which errors it outlives in silence, which it says (once), which end
// the process, and that a trap set over it for a while gives it back.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/host/sdl/x11_connection.h"
#include "platform/host/sdl/x11_wm.h"
#include "sdl/x11/xserver.h"

namespace host::sdl {
namespace {

// What the process writes on stderr while the request runs, up to its reply.
std::string StderrOf(Display* d, const std::function<void()>& request) {
    fflush(stderr);
    FILE* file = tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    request();
    XSync(d, False);
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string out;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;) out += static_cast<char>(c);
    fclose(file);
    return out;
}

class RequestErrors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server_.Name().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server_.Name().c_str(), 1);
        ReportRequestErrors();
        d_ = XOpenDisplay(nullptr);
        other_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(d_ && other_);
        const Window root = DefaultRootWindow(d_);
        unmapped_ = XCreateSimpleWindow(d_, root, 0, 0, 50, 50, 0, 0, 0);
        // Another client's window, destroyed after we learnt of it: a frame.
        gone_ = XCreateSimpleWindow(other_, root, 0, 0, 50, 50, 0, 0, 0);
        XSync(other_, False);
        XDestroyWindow(other_, gone_);
        XSync(other_, False);
    }
    void TearDown() override {
        if (other_) XCloseDisplay(other_);
        if (d_) XCloseDisplay(d_);
    }

    XServer server_;
    Display* d_ = nullptr;
    Display* other_ = nullptr;
    Window unmapped_ = 0, gone_ = 0;
};

TEST_F(RequestErrors, AGoneWindowIsOutlivedInSilenceAndOthersAreSaidOnce) {
    const Window root = DefaultRootWindow(d_);
    struct Case {
        const char* what;
        std::function<void()> request;
        const char* said;  // a part of the one line wanted, or null for none
    } cases[] = {
        {"a gone window's place",
         [&] {
             int x, y;
             Window child;
             XTranslateCoordinates(d_, gone_, root, 0, 0, &x, &y, &child);
         },
         nullptr},
        {"drawing into a gone window", [&] { XFillRectangle(d_, gone_, DefaultGC(d_, 0), 0, 0, 5, 5); }, nullptr},
        {"the keyboard to an unmapped window", [&] { XSetInputFocus(d_, unmapped_, RevertToParent, CurrentTime); },
         nullptr},
        {"a window of no size", [&] { XResizeWindow(d_, unmapped_, 0, 10); },
         "zenthor: X error BadValue (integer parameter out of range for operation) from X_ConfigureWindow (12.0)"},
        {"the same again", [&] { XResizeWindow(d_, unmapped_, 10, 0); }, nullptr},
        {"another error", [&] { XFree(XGetAtomName(d_, 0x7fffffff)); }, "BadAtom"},
    };
    for (const Case& c : cases) {
        const std::string out = StderrOf(d_, c.request);
        if (!c.said) {
            EXPECT_EQ(out, "") << c.what;
        } else {
            EXPECT_NE(out.find(c.said), std::string::npos) << c.what << ": " << out;
            EXPECT_EQ(out.find('\n'), out.size() - 1) << c.what << ": one line, got " << out;
        }
    }
}

TEST_F(RequestErrors, ATrapOverTheHandlerGivesItBack) {
    // The window manager's check names a window that is gone: caught by the
    // trap, which then puts the handler back.
    const Window root = DefaultRootWindow(d_);
    const Atom check = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d_, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&gone_), 1);
    EXPECT_EQ(StderrOf(d_, [&] { EXPECT_FALSE(HasWindowManager(d_)); }), "");
    EXPECT_EQ(StderrOf(d_, [&] { XFillRectangle(d_, gone_, DefaultGC(d_, 0), 0, 0, 5, 5); }), "");
}

// A request naming a resource id the connection already uses, which Xlib's
// own allocation never makes: the ids can no longer be trusted.
TEST_F(RequestErrors, AResourceIdInUseEndsTheProcessWithOneLine) {
    EXPECT_EXIT(
        {
            // A connection of the child's own: the parent's stream stays its own.
            Display* dpy = XOpenDisplay(nullptr);  // the name the request macros use
            const Window used = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 5, 5, 0, 0, 0);
            xCreatePixmapReq* req;
            LockDisplay(dpy);
            GetReq(CreatePixmap, req);
            req->pid = static_cast<CARD32>(used);
            req->drawable = static_cast<CARD32>(DefaultRootWindow(dpy));
            req->depth = static_cast<CARD8>(DefaultDepth(dpy, 0));
            req->width = req->height = 1;
            UnlockDisplay(dpy);
            SyncHandle();
            XSync(dpy, False);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^zenthor: X error BadIDChoice .* X_CreatePixmap .*; the program ends\n$");
}

}  // namespace
}  // namespace host::sdl
