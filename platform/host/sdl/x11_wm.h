// What the SDL host says to the window manager and asks of it, over the
// desktop's connection: a window's icon, and whether a manager runs at all
// (without one nobody places a full-screen window). Only EWMH is spoken: a
// manager that reads only the older WM_HINTS icon shows none of ours.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <X11/Xlib.h>

#include "../host.h"

namespace host::sdl {

// Sets the window's _NET_WM_ICON: every image at once, the window manager
// picks the size it shows. No usable image removes the property.
void SetWindowIcon(Display* display, unsigned long window, const IconImage* images, int count);

// Whether a window manager runs: the root names EWMH's check window and that
// window is alive and names itself. A few round trips, so it is asked when
// full-screen starts, never a frame.
bool HasWindowManager(Display* display);

// Raises the window and gives it the keyboard, once it is viewable (its
// frame mapped too): false while it is not yet, nothing done.
bool FocusWhenViewable(Display* display, unsigned long window);

// Whether the window manager holds the window full-screen
// (_NET_WM_STATE_FULLSCREEN in its _NET_WM_STATE): one round trip.
bool InFullscreenState(Display* display, unsigned long window);
// Whether the window manager holds the window iconic (ICCCM's WM_STATE, or
// EWMH's _NET_WM_STATE_HIDDEN): a round trip or two.
bool IsIconic(Display* display, unsigned long window);
// Asks the window manager to put the window into its full-screen state or
// out of it, as EWMH has a client ask.
void AskFullscreenState(Display* display, unsigned long window, bool on);

}  // namespace host::sdl
