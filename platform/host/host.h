// The contract between the layer and the real machine. A backend gives the
// desktop, host windows, presentation, input, a clock and (for tests) fault
// injection. It knows nothing of HWNDs, messages or GDI: user/, gdi/ and
// ddraw/ speak to it in host window ids, client coordinates and pixel buffers.
#pragma once

#ifndef ZENTHOR_USES_HOST
#error "host/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <memory>
#include <string>

#include "../px/pixels.h"
#include "../px/rect.h"

namespace host {

using WindowId = uint32_t;  // 0 is no window

enum Modifier : uint8_t { kShift = 1, kCtrl = 2, kAlt = 4 };
enum class Button : uint8_t { Left = 1, Right = 2 };

struct Event {
    enum class Type : uint8_t {
        Key,          // vk, down, modifiers
        MouseMove,    // x, y in client coordinates
        MouseButton,  // button, down, x, y
        Minimized,    // the user or the system minimised the window
        Restored,     // back from minimised (or maximised)
        Maximize,     // the user asked to maximise; nothing has changed yet
        ResizeDrag,   // the user drags an edge: rect is the proposed client rect (screen)
        Moved,        // the client area now stands at (x, y) on the screen
        Close,        // the user asked to close the window
        FocusGained,
        FocusLost,
        DisplayChanged,  // the desktop's size or depth changed
        Exposed,         // the host lost the window's pixels; present them all again
    };
    Type type = Type::Key;
    WindowId window = 0;
    uint32_t vk = 0;  // Windows virtual-key code
    bool down = false;
    uint8_t modifiers = 0;
    Button button = Button::Left;
    int x = 0, y = 0;
    int edge = 0;  // WMSZ_* for ResizeDrag
    px::Rect rect;
};

struct WindowDesc {
    const char* title = "";  // UTF-8
    px::Rect client;         // screen coordinates of the client area
    bool decorated = true;   // false: no frame of the host's own
    bool visible = false;
    // A modal box over this window: the host keeps it above that one and
    // gives it the keyboard once it is on the screen.
    WindowId above = 0;
};

// One image of a window's icon: rows top-down, 0xAARRGGBB, straight alpha.
struct IconImage {
    int width = 0, height = 0;
    const uint32_t* pixels = nullptr;
};

struct Desktop {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
};

// Points where tests make the layer fail as the real system might.
enum class Fault : uint8_t {
    RegisterWindowClass,  // (not RegisterClass: win32.h maps that name)
    CreateWindow,
    CreateDialog,
    DirectDrawCreate,
    CooperativeLevel,
    CreateSurface,
    CreateClipper,
    ClipperSetHWnd,
    SetClipper,
    CreateDIBSection,
    ThreadStart,
    BusyBlitter,
    GetSurfaceDC,
    Count
};

class Backend {
public:
    virtual ~Backend() = default;

    // Desktop: size and depth, the depths accepted for full-screen 640 x 480,
    // and its pixels (valid until the next call, or until the layer says it
    // is done with them: a capture may be large). The desktop is the primary
    // monitor. A capture that gives nothing (a refused desktop portal) is a
    // failed grab, which the layer turns into the program's (its snapshot's
    // bitmap fails); the host says why on stderr.
    virtual Desktop GetDesktop() = 0;
    virtual bool AcceptsFullscreenDepth(int bitsPerPixel) = 0;
    virtual const px::Buffer* CaptureDesktop() = 0;
    virtual void ReleaseDesktop() {}

    // Host windows.
    virtual WindowId CreateWindow(const WindowDesc& desc) = 0;
    virtual void DestroyWindow(WindowId id) = 0;
    virtual void SetTitle(WindowId id, const char* title) = 0;
    // Screen coordinates start at the primary monitor's top-left corner. A
    // host that has no window positions (a native Wayland window) takes the
    // size alone and reports no Moved.
    virtual void SetClientRect(WindowId id, const px::Rect& client) = 0;
    virtual void SetDecorated(WindowId id, bool decorated) = 0;
    virtual void Show(WindowId id, bool visible) = 0;
    virtual void Minimize(WindowId id) = 0;
    virtual void Restore(WindowId id) = 0;
    virtual void Raise(WindowId id) = 0;  // bring to front and give it the keyboard
    // The icon of the title bar and the task list, in every size it has
    // (copied; count 0: none). A host whose windows carry no icon of their
    // own (a native Wayland window) names the desktop entry instead, whose
    // icon the desktop shows.
    virtual void SetIcon(WindowId id, const IconImage* images, int count) = 0;
    // A disabled window takes no command of the host's own: what the host
    // can keep from offering (an edge drag, maximise) it does not offer; what
    // it still reports the layer refuses.
    virtual void SetEnabled(WindowId id, bool enabled) = 0;
    // Full-screen: the window fills the primary monitor and shows width x
    // height pixels scaled up; off: back to a normal window at its client rect.
    virtual void SetFullscreen(WindowId id, bool on, int width, int height) = 0;

    // Presentation of a window's client pixels. The moves come first, in
    // order, on what the window shows; then the dirty rects are drawn from
    // pixels (null dirty: everything, and the moves do not matter). pixels
    // is what the window must show once both are done. parts, where given,
    // say what of each move's destination it changes.
    virtual void Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount,
                         const px::Move* moves, int moveCount, px::MoveParts parts = {}) = 0;
    // Whether comparing each frame with what the window shows pays: not
    // where a copy or a draw request costs more than the pixels it would
    // leave out. Then the damage goes as the program made it.
    virtual bool ComparisonPays(WindowId) { return true; }

    // Input and window events, without waiting.
    virtual bool PollEvent(Event* event) = 0;

    // Milliseconds since an arbitrary start.
    virtual uint32_t NowMs() = 0;

    // Fault injection: true when the operation is to fail this time.
    virtual bool ShouldFail(Fault fault) {
        (void)fault;
        return false;
    }

    // A message box is showing in this window (tests read the texts).
    virtual void NoteMessageBox(WindowId id, const char* caption, const char* text) {
        (void)id, (void)caption, (void)text;
    }
};

// The backend in use. The process entry installs one before WinMain runs;
// tests install the headless one.
Backend& Get();
void Install(std::unique_ptr<Backend> backend);
bool Installed();

// Text from the user or the environment made safe for a terminal: control
// bytes (NUL, ESC, BEL, DEL and the C1 controls) as \xNN, the rest as it is.
std::string Printable(const std::string& text);

}  // namespace host
