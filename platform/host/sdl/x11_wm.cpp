#include "x11_wm.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

namespace host::sdl {
namespace {

bool g_windowError = false;
int CatchWindowError(Display*, XErrorEvent*) {
    g_windowError = true;
    return 0;
}

}  // namespace

void SetWindowIcon(Display* display, unsigned long window, const IconImage* images, int count) {
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    // Width, height, then the pixels, image after image; Xlib wants a long
    // for each 32-bit item.
    std::vector<long> data;
    for (int i = 0; i < count; ++i) {
        const IconImage& im = images[i];
        if (im.width <= 0 || im.height <= 0 || !im.pixels) continue;
        data.push_back(im.width);
        data.push_back(im.height);
        for (int p = 0; p < im.width * im.height; ++p) data.push_back(static_cast<long>(im.pixels[p]));
    }
    if (data.empty()) {
        XDeleteProperty(display, window, icon);
    } else {
        XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
    XFlush(display);
}

namespace {

// The 32-bit items of a window's property of that type (none when it has
// no such property).
std::vector<long> Property(Display* display, unsigned long window, Atom name, Atom type, long most) {
    Atom got = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, name, 0, most, False, type, &got, &format, &count, &after, &data) ==
            Success &&
        got == type && format == 32 && data) {
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

// Whether the window's _NET_WM_STATE holds the atom of that name.
bool HasState(Display* display, unsigned long window, const char* name) {
    const long wanted = static_cast<long>(XInternAtom(display, name, False));
    for (long atom : Property(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32))
        if (atom == wanted) return true;
    return false;
}

}  // namespace

bool InFullscreenState(Display* display, unsigned long window) {
    return HasState(display, window, "_NET_WM_STATE_FULLSCREEN");
}

bool IsIconic(Display* display, unsigned long window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const std::vector<long> state = Property(display, window, wmState, wmState, 2);
    return (!state.empty() && state[0] == IconicState) || HasState(display, window, "_NET_WM_STATE_HIDDEN");
}

void AskFullscreenState(Display* display, unsigned long window, bool on) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
}

bool FocusWhenViewable(Display* display, unsigned long window) {
    // The window may go between the question and the focus: its error is
    // caught here, not left to the process's handler.
    XSync(display, False);
    g_windowError = false;
    int (*old)(Display*, XErrorEvent*) = XSetErrorHandler(CatchWindowError);
    XWindowAttributes a{};
    const bool viewable = XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
    if (viewable) {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    XSync(display, False);
    XSetErrorHandler(old);
    return viewable || g_windowError;
}

bool HasWindowManager(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // The root names the manager's check window, which names itself; a
    // manager that died leaves a stale name behind.
    auto checkWindow = [&](Window of, Window* out) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                     &data) == Success &&
                  type == XA_WINDOW && format == 32 && count == 1 && data;
        if (ok) *out = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return ok;
    };
    Window named = 0, self = 0;
    if (!checkWindow(root, &named)) return false;
    // A stale name points at no window: the error that brings is caught
    // here, not left to the process's handler.
    XSync(display, False);
    g_windowError = false;
    int (*old)(Display*, XErrorEvent*) = XSetErrorHandler(CatchWindowError);
    bool alive = checkWindow(named, &self);
    XSync(display, False);
    XSetErrorHandler(old);
    return alive && !g_windowError && self == named;
}

}  // namespace host::sdl
