// The process's X connections when the server goes away, and when it refuses
// a request.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

namespace host::sdl {

// From now on a lost connection to the X server, on any display connection
// of the process (SDL's, the desktop's, the presenter's), ends the process
// at once with one line on stderr: Xlib's own answer runs the exit handlers,
// which talk to the dead server again and wait forever. Nothing is saved or
// cleaned up on the way out; a server that comes back is not reconnected to.
void EndProcessOnLostConnection();

// From now on an error the server sends for a request, on any display
// connection of the process, no longer ends it as Xlib's own handler does.
// One about a window that is gone (destroyed or unmapped by someone else
// between a question and the request that follows it, such as a window
// manager's frame) is ignored; any other is said in one line on stderr, the
// first time that error comes for that request, and the process goes on,
// unless the error shows the connection's own requests cannot be trusted
// (a resource id or a request length Xlib got wrong), which ends it.
// Install it before the first connection and again after SDL_Init, whose own
// handler passes everything on to Xlib's; a trap set for a while over it
// puts it back with the handler XSetErrorHandler gave the trap.
void ReportRequestErrors();

}  // namespace host::sdl
