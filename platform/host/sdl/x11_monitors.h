// Which monitor is the screen when X spans several: the one a Windows
// program calls the primary monitor. Its size is the screen's, its top-left
// corner is where desktop coordinates start, and full-screen covers it alone.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <X11/Xlib.h>

#include <vector>

#include "../../px/rect.h"
#include "screen_output.h"

namespace host::sdl {

struct MonitorInfo {
    px::Rect rect;  // in root coordinates
    bool primary = false;
};

// Of the monitors as listed: the primary, else the one whose top-left is the
// root's origin, else the first. No monitors (a server without RandR, or
// with every output off): the whole root. A monitor is cut to the root.
px::Rect ChoosePrimaryMonitor(const std::vector<MonitorInfo>& monitors, int rootWidth, int rootHeight);

// The monitors of the display's default screen as RandR 1.5 lists them (an
// older RandR: the active CRTCs, the primary output's marked), or none.
std::vector<MonitorInfo> QueryMonitors(Display* display);

// The primary monitor of the display's default screen, in root coordinates.
// On Xwayland, whose outputs may lie past its root (at negative
// coordinates), the screen is chosen as natively (screen_output.h), uncut.
px::Rect PrimaryMonitor(Display* display, bool xwayland = false);

// The monitors of the X display DISPLAY names (natively, Xwayland's, whose
// RandR primary is the desktop's), on a connection of their own; empty
// without one.
std::vector<OutputInfo> XwaylandOutputs();

// Asks the server for notices of changed monitors on this connection (the
// RandR screen, CRTC and output events); false without RandR. The notices
// arrive among the connection's events; IsMonitorNotice tells them apart.
bool SelectMonitorNotices(Display* display);
bool IsMonitorNotice(Display* display, const XEvent& event);

}  // namespace host::sdl
