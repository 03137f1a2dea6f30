// user/: windows, classes, the message queue, input routing, DefWindowProc,
// dialogs and the dialog manager, BUTTON and STATIC, accelerators and the
// message box. This header is what its neighbours (ddraw/, gdi/) may use; the
// rest of the room is private to it.
#pragma once

#ifndef ZENTHOR_USES_USER
#error "user/ is not among the rooms this code may use (platform/README.md)"
#endif

#include "../px/damage.h"
#include "../px/pixels.h"
#include "../win32.h"

namespace user {

// The screen: the desktop in windowed mode (in the desktop's format), or
// 640 x 480 at the accepted depth while a window holds the display exclusively.
px::Format ScreenFormat();
int ScreenWidth();
int ScreenHeight();

// The cooperative level: the window that holds the display, or none.
bool IsWindowHandle(HWND window);
void SetExclusiveWindow(HWND window);  // null: normal cooperative level
HWND ExclusiveWindow();
// Switches the exclusive window to width x height at a depth; false when the
// host refuses that depth or the display is smaller than the mode.
bool SetDisplayMode(int width, int height, int bitsPerPixel);
void RestoreDisplayMode();
bool InDisplayMode();
// While the exclusive window is minimised or has lost the display, video
// surfaces are lost; the count grows each time the display is lost.
bool DisplayLost();
uint32_t DisplayLossCount();

// A block copy onto the screen (the primary surface): dst is in screen
// coordinates; it lands in the backing store of clipWindow (windowed) or of
// the exclusive window (full-screen), clipped to that window's client area.
// False when there is no window to land in.
//
// A source that keeps a record of its writes passes it: a copy of the same
// place from the same source, with the store untouched since, then moves only
// the tiles the source marked (comparing the ones marked "maybe"); any other
// copy compares everything with what the store holds. *taken tells the
// source that its marks are now in the store (it clears them, remembering
// their version as `since`).
struct SourceChanges {
    uint64_t surface = 0;  // an id no other source shares
    const px::Damage* damage = nullptr;
    uint64_t since = 0;  // damage's version when the screen last took it
};
bool BlitToScreen(HWND clipWindow, const RECT& dst, const px::Buffer& src, int srcX, int srcY,
                  const SourceChanges* changes = nullptr, bool* taken = nullptr);

// The state of a key or mouse button as the last input message left it.
bool KeyDown(int vk);

// Something waits in the queue: a posted message, input, or a window to paint.
bool HasPendingMessages();

}  // namespace user
