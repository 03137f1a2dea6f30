// Private to user/: the surface of a top-level window, which is what the
// window shows through the host. A window points to its surface, which it
// owns; a child has none (it paints into its top-level window's), and a
// top-level window gets one the first time it is given a store or a host
// window. Everything here runs on the thread that owns the windows.
#pragma once

#ifndef ZENTHOR_USES_USER
#error "user/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <string>
#include <vector>

#include "../host/host.h"
#include "../px/damage.h"
#include "../px/pixels.h"
#include "../px/rect.h"
#include "../px/shown.h"
#include "../win32.h"
#include "window.h"

namespace user {

struct Surface {
    // A window shown at the top level without an owner has a host window and
    // a store of its client area; an owned popup has a store of its whole
    // window and no host window: it is drawn over its owner's store.
    host::WindowId hostId = 0;
    px::OwnedBuffer store;
    px::OwnedBuffer compose;             // the store with owned popups drawn over it, for presentation
    px::Damage dirty;                    // store tiles waiting for presentation
    std::vector<px::Rect> presentRects;  // dirty as rectangles, kept to spare allocations
    px::Shown shown;                     // what the host window shows: only what differs from it is sent
    std::vector<px::Rect> sendRects;     // what differs, as sent
    std::vector<px::Move> sendMoves;
    // The last copy of a DirectDraw surface onto this store: while neither
    // that surface nor the store has been written since, the next copy of the
    // same place needs only what the DirectDraw surface marked.
    struct ScreenCopy {
        uint64_t surface = 0, version = 0, storeVersion = 0;
        RECT dst = {0, 0, 0, 0};
        int srcX = 0, srcY = 0;
    } lastCopy;
    bool composedLast = false;  // the host last got the store with popups over it
    // What the host window was last told, so that only changes reach it.
    struct HostState {
        bool visible = false, fullscreen = false, decorated = true, enabled = true;
        int fullWidth = 0, fullHeight = 0;
        RECT client = {0, 0, 0, 0};
        std::string title;
    } hostState;
};

// The host window showing w, or 0 (a child, an owned popup, a window never shown).
inline host::WindowId HostIdOf(const Window& w) { return w.surface ? w.surface->hostId : 0; }

// Whether the host window of w is shown.
inline bool HostWindowShown(const Window& w) { return w.surface && w.surface->hostState.visible; }

// Whether w has a store to paint into yet (a child never has one of its own).
inline bool HasStore(const Window& w) { return w.surface && !w.surface->store.empty(); }

// Makes the host window match w: creates, shows, hides, moves, retitles it,
// and takes it full-screen while w holds the display. As on Windows, a style
// without WS_VISIBLE leaves the pixels on the screen; only ShowWindow takes
// the window away, and it says so with hide. An owned popup has no host
// window: it gets its store and has its owner present it again.
void UpdateHostWindow(Window& w, bool hide = false);
void ReleaseHostWindow(Window& w);  // the host window goes with its window

// The host's own moves and sizes of the host window, kept in step with what
// it was told. Nothing happens for a window without a host window, or while
// it is shown full-screen, where the host owns the geometry.
bool ShownFullscreen(const Window& w);
void PutHostWindowBack(Window& w);                  // a refused move or drag: back where it was told to be
void TellHostClientRect(Window& w);                 // the program's answer to a drag, even when it did not change
void NoteHostMoved(Window& w, const RECT& client);  // the host moved it there itself

// Gives a top-level window a store of its client area (with a host window) or
// of its whole window (owned popup), in the screen's format; keeps the store
// when size and format already match. Children have no store of their own.
void ResizeStore(Window& w);

// Marks a screen rect of the store of hostTop (or of its owner, for an owned
// popup) as waiting for presentation.
void MarkDirtyOnScreen(Window& hostTop, const RECT& screenRect);
// The whole client area of a host window is presented again (the host lost it).
void RepresentAll(Window& w);
// Sends every host window what changed in its store since the last flush.
void FlushPresents();

}  // namespace user
