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
    NoPortal,    // no session bus, or nobody on it serves the Screenshot portal
    Refused,     // the portal answered, without a picture (the person, a policy or the backend said no)
    Timeout,     // no answer in time
    Unreadable,  // the answer named a file that is not a PNG we can read
};

// Takes a screenshot through org.freedesktop.portal.Screenshot on the
// session bus, waiting at most timeoutMs for the answer, and decodes it into
// *out as BGRX32. The file is removed when the portal made it in a temporary
// place (the temporary folder or XDG_RUNTIME_DIR); a screenshot a desktop
// keeps in the person's pictures is left there. On failure *why holds the
// reason in a few words, for one line on stderr. Blocks the calling thread:
// the answer is waited for on a main context of its own.
PortalResult TakePortalScreenshot(int timeoutMs, px::OwnedBuffer* out, std::string* why);

}  // namespace host::sdl
