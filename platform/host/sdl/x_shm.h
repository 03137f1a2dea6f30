// Images in MIT-SHM segments, shared by the desktop capture and the presenter.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace host::sdl {

// A ZPixmap image in a segment the server has attached, or null: the system
// has no segment to give, or the server refuses (one on another machine).
XImage* CreateSharedImage(Display* display, Visual* visual, int depth, int width, int height, bool readOnly,
                          XShmSegmentInfo* shm);
// Detaches the segment and frees the image with it.
void DestroySharedImage(Display* display, XImage* image, XShmSegmentInfo* shm);

}  // namespace host::sdl
