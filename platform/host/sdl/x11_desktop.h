// The desktop as the X server has it: the root window's size, depth and
// pixels. Reads through MIT-SHM when the server offers it (a 3840 x 2160 root
// in a few milliseconds), else through XGetImage. Only the default screen's
// root, and of it the primary monitor (x11_monitors.h): that is the screen,
// its size is the desktop's and its top-left corner the origin of desktop
// coordinates. A new root size and a primary monitor moved, resized or gone
// are noticed. What concerns the window manager is in x11_wm.h.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "../host.h"

namespace host::sdl {

class SpareSegment;

class X11Desktop {
public:
    // Null when the display can't be opened (why is in *error).
    static std::unique_ptr<X11Desktop> Open(const char** error);
    ~X11Desktop();

    Desktop Get() const { return desktop_; }
    // Whether the server is Xwayland, whose root shows nothing of the desktop.
    bool IsXwayland() const;
    // The primary monitor in root coordinates, and every monitor (the
    // layout a desktop portal's picture shows).
    px::Rect Primary() const { return primary_; }
    const std::vector<px::Rect>& Monitors() const { return monitors_; }
    int Depth() const;  // the X server's own depth of the root window
    // The primary monitor's pixels: BGRX32, or RGB565 on a 16-bit display; in the
    // captured image itself where its layout is the layer's. Valid until
    // Release or the next Capture.
    const px::Buffer* Capture();
    // Gives the capture's memory back (the shared segment, the image); a
    // shared segment goes to keep, if given, for another image.
    void Release(SpareSegment* keep = nullptr);
    // Takes the server's notices; true when the primary monitor's place or
    // size changed since the last call.
    bool PollChanged();
    // The connection's socket, and whether notices already wait in its queue.
    int ConnectionFd() const;
    bool HasQueued() const;
    // The connection it reads through. The window-manager calls share it
    // rather than open one more.
    Display* Connection() const;

private:
    X11Desktop() = default;
    void ReleaseShm(SpareSegment* keep = nullptr);
    bool AttachShm();

    struct Impl;
    std::unique_ptr<Impl> x_;
    Desktop desktop_;
    void ReadMonitors();

    px::Rect primary_;
    std::vector<px::Rect> monitors_;
    bool xwayland_ = false;
    px::OwnedBuffer pixels_;  // a converted capture, for visuals of another layout
    px::Buffer view_;         // what Capture returned
};

}  // namespace host::sdl
