// The desktop's pixels in a Wayland session, where no X client may read
// another's windows (Xwayland's root is black): the desktop portal's
// Screenshot, which GNOME, KDE Plasma and the wlroots desktops each serve
// through a backend of their own. One D-Bus request, not interactive; the
// picture comes back as a PNG file the portal names.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <string>

#include "../../px/pixels.h"

namespace host::sdl {

enum class PortalResult {
    Ok,
    NoPortal,    // no session bus, no portal, or no screenshot service behind it on this desktop
    Refused,     // the person said no (to the request, or to screenshots for good)
    Timeout,     // the portal stopped answering, or nobody answered in time
    Unreadable,  // the answer named a file that is not a PNG we can read
    Crashed,     // the portal (or the bus) went away before it answered
    Failed,      // the service answered without a picture for a cause of its own
};

struct PortalRequest {
    // How long the portal may give no sign of life (it is pinged meanwhile),
    // and how long a portal that lives may take: the person may be asked.
    int silenceMs = 5000;
    int patienceMs = 60000;
    // The largest picture the outputs could give.
    int maxWidth = 16384, maxHeight = 16384;
};

// Takes a screenshot through org.freedesktop.portal.Screenshot on the
// session bus and decodes it into *out as BGRX32. The file the portal made
// for this request is removed, wherever the desktop put it (a file that was
// there before the request stays). On failure *why holds the reason in a
// few words, for one line on stderr. Blocks the calling thread: the answer
// is waited for on a main context of its own.
PortalResult TakePortalScreenshot(const PortalRequest& request, px::OwnedBuffer* out, std::string* why);

// Native Wayland windows: SDL asks the portal for the cursor's theme and
// size at its start, unbounded but for libdbus's 25 s, unless XCURSOR_THEME
// and XCURSOR_SIZE say. Asks it first, within timeoutMs, and sets them (the
// desktop's answer, else SDL's own defaults). A portal found silent here has
// that much less of its silence left in TakePortalScreenshot.
void SetCursorSettingsFromPortal(int timeoutMs);

}  // namespace host::sdl
