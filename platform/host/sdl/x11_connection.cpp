#include "x11_connection.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace host::sdl {
namespace {

// Only what is safe in any state of the process: one write, then _exit.
int LostConnection(Display*) {
    static const char kLine[] = "zenthor: the connection to the X display was lost\n";
    ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)n;
    _exit(1);
}

}  // namespace

void EndProcessOnLostConnection() { XSetIOErrorHandler(LostConnection); }

}  // namespace host::sdl
