// Private to user/: the window object, classes, and the helpers that the
// room's files share. All of it lives on the thread that owns the windows.
#pragma once

#ifndef ZENTHOR_USES_USER
#error "user/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <memory>
#include <string>
#include <vector>

#include "../px/damage.h"
#include "../host/host.h"
#include "../px/pixels.h"
#include "../px/rect.h"
#include "../kernel/kernel.h"
#include "../win32.h"
#include "user.h"

namespace res {
struct DialogTemplate;
}

namespace user {

struct WindowClass {
    std::string name;  // as registered; matched without regard to case
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// Per-control state of the built-in classes (BUTTON, STATIC, dialogs).
struct ControlData {
    virtual ~ControlData() = default;
};

struct Window {
    HWND handle = nullptr;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    int id = 0;             // control id of a child
    HINSTANCE instance = nullptr;
    std::string text;
    LONG_PTR userData = 0;
    HFONT font = nullptr;

    RECT rect = {0, 0, 0, 0};  // window rect: screen (top-level) or parent client coordinates
    bool minimized = false;
    bool maximized = false;
    RECT restoreRect = {0, 0, 0, 0};

    // Painting.
    bool updatePending = false;
    bool erasePending = false;
    RECT update = {0, 0, 0, 0};  // client coordinates

    // A top-level window that is shown has a host window (or, owned, is drawn
    // into its owner's) and a backing store of its client area.
    host::WindowId hostId = 0;
    px::OwnedBuffer store;  // client area (with host window) or whole window (owned popup)
    px::OwnedBuffer compose;  // the store with owned popups drawn over it, for presentation
    px::Damage dirty;                      // store tiles waiting for presentation
    std::vector<px::Rect> presentRects;  // dirty as rectangles, kept to spare allocations
    // The last copy of a surface onto this store: while neither the surface
    // nor the store has been written since, the next copy of the same place
    // needs only what the surface marked.
    struct ScreenCopy {
        uint64_t surface = 0, version = 0, storeVersion = 0;
        RECT dst = {0, 0, 0, 0};
        int srcX = 0, srcY = 0;
    } lastCopy;
    bool composedLast = false;  // the host last got the store with popups over it
    struct HostState {
        bool visible = false, fullscreen = false, decorated = true, enabled = true;
        int fullWidth = 0, fullHeight = 0;
        RECT client = {0, 0, 0, 0};
        std::string title;
    } hostState;
    bool hideRequested = false;  // ShowWindow(SW_HIDE): a style change alone keeps the host window up
    bool ncPending = false;  // the non-client frame needs drawing (layer-drawn frames)
    RECT paintRect = {0, 0, 0, 0};  // screen rect being painted between BeginPaint and EndPaint
    bool destroying = false;

    std::vector<HWND> children;  // creation order; the last is on top
    std::unique_ptr<ControlData> control;

    // Dialogs.
    DLGPROC dlgProc = nullptr;
    LONG_PTR msgResult = 0;
    bool isDialog = false;
};

Window* Find(HWND window);
kernel::HandleTable<Window>& Windows();
const WindowClass* FindClass(const char* name);

// Frame metrics, one set for GetSystemMetrics, AdjustWindowRect and GetWindowRect.
constexpr int kCaptionHeight = 19;  // includes the line under the caption
constexpr int kBorder = 1;
// A sizing frame as wide as a dialog frame: a window sized for a fixed-frame
// style keeps its client area when it takes an overlapped style.
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 3;
constexpr int kEdge = 2;
struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
Insets FrameInsets(DWORD style, DWORD exStyle, bool child);
bool HasCaption(DWORD style);
bool IsTopLevel(const Window& w);
bool HasHostWindow(const Window& w);

// Geometry. Client rect in screen coordinates; window rect in screen coordinates.
inline RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
RECT ClientRectOnScreen(const Window& w);
RECT WindowRectOnScreen(const Window& w);
Window* TopLevelOf(Window* w);       // the top-level ancestor (itself if top-level)
bool IsVisibleChain(const Window& w);  // visible, and all its ancestors too

// Window bookkeeping (window.cpp).
std::vector<HWND>& TopLevelWindows();  // creation order
HWND& FocusSlot();
HWND& ActiveSlot();
HWND& CaptureSlot();
void SetWindowRectInternal(Window& w, const RECT& r);  // moves and sizes, with WM_MOVE and WM_SIZE
// What activates a disabled window activates its enabled owned popup (a
// modal dialog) instead, with the keyboard focus in it.
void ActivateEnabledPopup(Window& owner);
// Whether a window and every parent up to its top-level window are enabled.
bool EnabledChain(const Window& w);

// The display (screen.cpp): a minimised exclusive window loses the display;
// a change of the desktop reaches every top-level window (WM_DISPLAYCHANGE).
void NoteMinimized(Window& w, bool minimized);
void DesktopChanged();

// Painting and presentation (paint.cpp).
void InvalidateWindow(Window& w, const RECT* clientRect, bool erase, bool children);
void UpdateHostWindow(Window& w);  // create, show, hide, move the host window to match
void MarkDirtyOnScreen(Window& hostTop, const RECT& screenRect);
void FlushPresents();
void ReleaseHostWindow(Window& w);
void ResizeStore(Window& w);
Window* NextWindowToPaint();
// A window may have become one to paint without an invalidation (shown,
// restored, given a store).
void PaintsMayWait();
HDC WindowDCFor(Window& w);  // a DC over the whole window, for its frame; ReleaseDC gives it back
void RepresentAll(Window& w);

// Messages (message.cpp).
void PumpHostEvents();
void NoteWindowDestroyed(HWND window);
void SetKeyState(int vk, bool down);  // as if the key were held (tests of Shift+Tab)

// Non-client drawing (nonclient.cpp) and WM_SIZE with the window's state (window.cpp).
void PaintNonClient(Window& w, HDC windowDC);
void SendSize(Window& w);

// Dialog manager hooks (dialog.cpp): the default dialog procedure behaviour.
LRESULT DialogDefault(Window& w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

// CreateWindowEx without the injected failure, for windows that the layer
// makes itself (dialog controls, message boxes).
HWND CreateWindowInternal(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);

// Registration of the built-in classes (BUTTON, STATIC, #32770).
void RegisterSystemClasses();
WindowClass* RegisterClassInternal(const WindowClass& wc);


// ---- dialog.cpp / button.cpp / static.cpp / msgbox.cpp / nonclient.cpp
// The dialog manager's state of a dialog window (Window::control of a dialog).
struct DialogData : ControlData {
    HFONT font = nullptr;
    bool ownsFont = false;   // made from the template: deleted with the dialog
    std::string face;        // the font's family, also used for the caption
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
