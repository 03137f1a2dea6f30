// Private to user/: the dialog manager, the built-in controls (BUTTON and
// STATIC), the message box, and the classic 3D drawing they and the frames
// the layer draws itself share. Controls paint into the store of their
// dialog's top-level window through window DCs, like any child. There are no
// edit, list or combo box controls: a template holding one builds no
// dialog at all.
#pragma once

#ifndef ZENTHOR_USES_USER
#error "user/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <string>

#include "window.h"

namespace res {
struct DialogTemplate;
}

namespace user {

// The dialog manager (dialog.cpp): its state of a dialog window, kept as the
// window's control data.
struct DialogData : ControlData {
    HFONT font = nullptr;
    bool ownsFont = false;     // made from the template: deleted with the dialog
    std::string face;          // the font's family, also used for the caption
    int baseX = 0, baseY = 0;  // dialog base units in pixels
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    int defId = 0;  // set by DM_SETDEFID; 0: the first BS_DEFPUSHBUTTON
};
DialogData* DialogOf(HWND dialog);

// Dialog base units of a font, as Windows derives them: the average width of
// the 52 Latin letters, rounded, and the cell height.
bool FontBaseUnits(HFONT font, int* baseX, int* baseY);
int MulDivRound(int value, int numerator, int denominator);

// Builds a dialog from a parsed template: the resource path and the tests
// share it. parent: the parent (WS_CHILD) or the owner (popups).
HWND CreateDialogFromTemplate(const res::DialogTemplate& tpl, HINSTANCE instance, HWND parent, DLGPROC proc,
                              LPARAM init, bool modal);
// Runs a modal loop for a shown dialog until EndDialog (or WM_QUIT, which is
// posted again), re-enables the owner when asked, destroys the dialog and
// gives the focus back to the owner. quitResult is returned when WM_QUIT (or
// the dialog's destruction) ended it.
INT_PTR RunModalLoop(HWND dialog, HWND owner, bool reenableOwner, INT_PTR quitResult);

// The window procedures of the built-in classes (button.cpp, static.cpp).
LRESULT CALLBACK ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Classic 3D drawing helpers (nonclient.cpp), in the DC's logical coordinates.
void FillColour(HDC dc, const RECT& r, COLORREF colour);
void FrameTwoTone(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight);  // 1 px ring
RECT Inset(const RECT& r, int by);
RECT DrawRaisedEdge(HDC dc, const RECT& r);  // 2 px; returns the rect inside
RECT DrawSunkenEdge(HDC dc, const RECT& r);
void DrawFocusDots(HDC dc, const RECT& r);  // dotted focus rectangle

}  // namespace user
