#include "x11_connection.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "../host.h"

namespace host::sdl {
namespace {

// Only what is safe in any state of the process: one write, then _exit.
int LostConnection(Display*) {
    static const char kLine[] = "zenthor: the connection to the X display was lost\n";
    ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)n;
    _exit(1);
}

// What the window manager and the person do to windows under our requests:
// a frame destroyed while SDL translates its coordinates, a window unmapped
// before it is given the keyboard.
bool AboutAGoneWindow(const XErrorEvent& e) {
    return e.error_code == BadWindow || e.error_code == BadDrawable ||
           (e.error_code == BadMatch && e.request_code == X_SetInputFocus);
}

// Only a client's own bookkeeping gets these wrong; every later request of
// it may then name another client's resource or be read as something else.
bool Fatal(const XErrorEvent& e) { return e.error_code == BadIDChoice || e.error_code == BadLength; }

std::string RequestName(Display* display, const XErrorEvent& e) {
    char name[128] = "";
    if (e.request_code < 128) {
        const std::string code = std::to_string(e.request_code);
        XGetErrorDatabaseText(display, "XRequest", code.c_str(), "", name, sizeof name);
    }
    // An extension's name needs a round trip, which a handler may not make.
    return name[0] ? std::string(name) : std::string("an extension's request");
}

// Runs inside Xlib, which must not be asked for anything that goes to the
// server; the texts come from Xlib's own tables.
int RequestError(Display* display, XErrorEvent* e) {
    if (AboutAGoneWindow(*e)) return 0;
    const bool fatal = Fatal(*e);
    static std::set<std::tuple<int, int, int>> said;
    if (!said.insert({e->error_code, e->request_code, e->minor_code}).second && !fatal) return 0;
    char error[256] = "";
    XGetErrorText(display, e->error_code, error, sizeof error);
    char line[640];
    std::snprintf(line, sizeof line, "X error %s from %s (%d.%d) on 0x%lx%s", error, RequestName(display, *e).c_str(),
                  e->request_code, e->minor_code, e->resourceid, fatal ? "; the program ends" : "");
    std::fprintf(stderr, "zenthor: %s\n", Printable(line).c_str());
    if (fatal) _exit(1);  // exit() would close the connections from inside Xlib
    return 0;
}

}  // namespace

void EndProcessOnLostConnection() { XSetIOErrorHandler(LostConnection); }

void ReportRequestErrors() { XSetErrorHandler(RequestError); }

}  // namespace host::sdl
