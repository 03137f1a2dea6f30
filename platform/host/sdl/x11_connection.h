// The process's X connections when the server goes away.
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

}  // namespace host::sdl
