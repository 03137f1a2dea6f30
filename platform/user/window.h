// Private to user/: the window object, its class, the frame metrics and the
// geometry, and the hooks by which the room's files reach one another. The
// surface a top-level window shows is in surface.h; the dialog manager and
// the controls are in controls.h. All of it lives on the thread that owns
// the windows.
#pragma once

#ifndef ZENTHOR_USES_USER
#error "user/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <memory>
#include <string>
#include <vector>

#include "../kernel/kernel.h"
#include "../px/rect.h"
#include "../win32.h"
#include "user.h"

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

struct Surface;

struct Window {
    ~Window();  // where Surface is known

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
    // The host window is minimised: the layer asked for it, or the host said
    // it happened. The layer asks the host only for a change of this, so a
    // minimise the window manager did and undid before the layer heard of it
    // is not done again from the stale notice.
    bool hostMinimized = false;
    RECT restoreRect = {0, 0, 0, 0};

    // Painting.
    bool updatePending = false;
    bool erasePending = false;
    RECT update = {0, 0, 0, 0};     // client coordinates
    bool ncPending = false;         // the non-client frame needs drawing (layer-drawn frames)
    RECT paintRect = {0, 0, 0, 0};  // screen rect being painted between BeginPaint and EndPaint

    // What a top-level window shows (surface.h), made when it first gets a
    // store or a host window. A child has none: it paints into its top-level
    // window's.
    std::unique_ptr<Surface> surface;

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
// What the host window of a top-level window is to show, read in one call:
// its client area on the screen, whether it holds the display (full-screen,
// at the screen's size) and whether the host frames it.
struct HostGeometry {
    RECT client = {0, 0, 0, 0};
    bool fullscreen = false;
    bool decorated = true;
    int screenWidth = 0, screenHeight = 0;
};
HostGeometry HostGeometryOf(const Window& w);
Window* TopLevelOf(Window* w);         // the top-level ancestor (itself if top-level)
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

// Painting (paint.cpp).
void InvalidateWindow(Window& w, const RECT* clientRect, bool erase, bool children);
Window* NextWindowToPaint();
// A window may have become one to paint without an invalidation (shown,
// restored, given a store).
void PaintsMayWait();
HDC WindowDCFor(Window& w);  // a DC over the whole window, for its frame; ReleaseDC gives it back
// A window DC or a paint is open: what it drew is in the store, not yet marked.
bool DrawingOpen();

// Messages (message.cpp).
void PumpHostEvents();
void NoteWindowDestroyed(HWND window);
void SetKeyState(int vk, bool down);  // as if the key were held (tests of Shift+Tab)

// Non-client drawing (nonclient.cpp) and WM_SIZE with the window's state (window.cpp).
void PaintNonClient(Window& w, HDC windowDC);
void SendSize(Window& w);

// CreateWindowEx without the injected failure, for windows that the layer
// makes itself (dialog controls, message boxes).
HWND CreateWindowInternal(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);

// Registration of the built-in classes (BUTTON, STATIC, #32770; dialog.cpp).
void RegisterSystemClasses();
WindowClass* RegisterClassInternal(const WindowClass& wc);

}  // namespace user
