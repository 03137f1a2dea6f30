// Which output is the screen when a desktop spans several: the one the
// person uses. Where the desktop names a primary (X RandR, and through it
// GNOME and KDE) that one; else the focused output (sway, asked over its
// IPC socket); else the one at the origin; else the first. The X desktop,
// the native windows and the portal's picture all go by this one choice.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <string>
#include <vector>

#include "../../px/rect.h"

namespace host::sdl {

// One output in the compositor's logical coordinates (X: root coordinates).
struct OutputInfo {
    px::Rect rect;
    bool primary = false;
    bool focused = false;
};

// The index of the screen among outputs by the rules above, -1 when none
// has a size.
int ChooseScreenOutput(const std::vector<OutputInfo>& outputs);

// sway's active outputs as its IPC (get_outputs) lists them, focus marked;
// empty where SWAYSOCK names no live sway.
std::vector<OutputInfo> SwayOutputs();
// The same from get_outputs' JSON reply.
std::vector<OutputInfo> ParseSwayOutputs(const std::string& json);

// mutter's logical monitors, the primary marked (org.gnome.Mutter.DisplayConfig,
// asked within a second); empty elsewhere.
std::vector<OutputInfo> MutterOutputs();

// Marks outputs primary or focused as theirs are, by place relative to each
// layout's top-left: sway, mutter, Xwayland and SDL each name outputs their
// own way, and Xwayland may shift the layout and round a size.
void MarkLike(std::vector<OutputInfo>* outputs, const std::vector<OutputInfo>& theirs);

// The SDL display that is the screen, by the rules above (SDL must be
// initialised): the full-screen window belongs there. The primary is
// mutter's on GNOME, else Xwayland's RandR one (KDE) where DISPLAY is set;
// sway's focus is asked on sway. 0 when SDL lists none with a size.
int ScreenDisplay();

// The screen's part of a desktop portal's picture of width x height. The
// picture is of the outputs' bounding box in physical pixels; the part is
// the screen's place in that box, scaled. A picture of another shape than the
// box (a portal that shows the screen alone) is taken whole.
px::Rect PortalPart(int width, int height, const std::vector<px::Rect>& outputs, const px::Rect& screen);

}  // namespace host::sdl
