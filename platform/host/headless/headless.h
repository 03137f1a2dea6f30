// headless/: a host made of memory, for the tests. The test sets the desktop
// (size, depth, pixels, accepted full-screen depths), injects input, window
// events and faults, and reads what the layer did: its host windows, their
// last presented pixels and the message boxes it showed.
//
// Threads: the program's main thread is the "host thread" (the one that calls
// PollEvent); the test drives from another thread. Every operation here is
// safe from either. To look at program state safely, run a closure on the host
// thread with RunAndWait.
#pragma once

#ifndef ZENTHOR_USES_HOST_HEADLESS
#error "host/headless/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../host.h"

namespace host::headless {

struct WindowInfo;

struct Config {
    int width = 1024;
    int height = 768;
    int bitsPerPixel = 32;                        // 16, 24 or 32
    std::vector<int> acceptedDepths{24, 32, 16};  // full-screen 640 x 480 depths the display takes
    // The desktop picture: a COLORREF per pixel. Null: a gradient (red across,
    // green down, blue 0x80).
    std::function<uint32_t(int x, int y)> desktop;
    // What NowMs reads (a virtual clock, say). Null: real milliseconds since
    // the backend was made.
    std::function<uint32_t()> clock;
    // Each present compares the whole frame with the pixels handed (the
    // tests'; wrongPresents counts): too dear for the recorder.
    bool checkPresents = false;
    // Whether the layer compares a window's frames with what it shows, as a
    // host decides it (the X host: not up to scale 2). Null: always.
    std::function<bool(const WindowInfo&)> comparisonPays;
};

struct IconInfo {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB
};

struct WindowInfo {
    WindowId id = 0;
    std::string title;
    px::Rect client;  // screen coordinates, as the layer last set them
    bool decorated = true;
    bool visible = false;
    bool minimized = false;
    bool fullscreen = false;
    int fullscreenWidth = 0, fullscreenHeight = 0;
    bool enabled = true;
    WindowId above = 0;            // the window it is a modal box over
    std::vector<IconInfo> icons;   // as last set
    uint64_t presents = 0;         // Present calls so far
    uint64_t presentedPixels = 0;  // pixels of their dirty rectangles, summed
    uint64_t movedPixels = 0;      // pixels of the moves' destinations, summed
    uint64_t moves = 0;            // moves carried out
    uint64_t wrongPresents = 0;    // with checkPresents: presents after which the frame was not the pixels handed
};

struct MessageBoxInfo {
    WindowId window = 0;
    std::string caption;
    std::string text;
};

class Backend final : public host::Backend {
public:
    explicit Backend(const Config& config);
    ~Backend() override;

    // ---- test side: the desktop
    // The new picture is sampled at the desktop's size and stored in its depth.
    void SetDesktopImage(std::function<uint32_t(int x, int y)> colorref);
    void SetDesktopImage(const px::Buffer& image);  // copied; its size becomes the desktop's
    void SetAcceptedDepths(std::vector<int> depths);
    std::vector<int> DepthQueries() const;  // every AcceptsFullscreenDepth argument, in order

    // ---- test side: faults
    void FailNext(Fault fault, int skip = 0);  // fail the (skip + 1)-th next call
    void FailAlways(Fault fault, bool on);
    int Calls(Fault fault) const;     // ShouldFail calls so far
    int Failures(Fault fault) const;  // of which failed

    // ---- test side: input and window events (PollEvent hands them out in order)
    void InjectEvent(const Event& event);
    void InjectKey(WindowId id, uint32_t vk, bool down, uint8_t modifiers = 0);
    void InjectKeyPress(WindowId id, uint32_t vk, uint8_t modifiers = 0);  // down, then up
    void InjectMouse(WindowId id, int x, int y, Button button, bool down);
    void InjectClick(WindowId id, int x, int y, Button button = Button::Left);  // move, down, up
    void InjectMove(WindowId id, int x, int y);
    // Minimized, Restored, Maximize, Close, FocusGained, FocusLost, Exposed.
    void InjectWindowEvent(WindowId id, Event::Type type);
    void InjectResizeDrag(WindowId id, const px::Rect& proposedClient, int edge);
    void InjectMoved(WindowId id, int x, int y);
    // Changes the desktop (the picture is resampled, or replaced when given)
    // and sends DisplayChanged (window 0: it concerns every window).
    void InjectDisplayChange(const Desktop& desktop, std::function<uint32_t(int x, int y)> colorref = nullptr);
    size_t PendingEvents() const;

    // ---- test side: windows and frames
    std::vector<WindowInfo> Windows() const;  // in creation order
    std::optional<WindowInfo> Window(WindowId id) const;
    WindowId FindWindow(const std::string& title) const;  // the newest window with that title, or 0
    WindowId WaitForWindow(const std::string& title, int timeoutMs) const;
    WindowId FocusedWindow() const;  // the last one raised
    // The last presented pixels, converted to BGRX32 (empty before any Present).
    px::OwnedBuffer Frame(WindowId id) const;
    uint32_t FramePixel(WindowId id, int x, int y) const;  // a COLORREF; 0xFFFFFFFF outside
    uint64_t PresentCount(WindowId id) const;
    // Waits until the window has had n more presents than when called.
    bool WaitForPresents(WindowId id, uint64_t n, int timeoutMs) const;

    // ---- test side: message boxes
    std::vector<MessageBoxInfo> MessageBoxes() const;
    // Returns the next box not yet returned by this call, waiting for it.
    std::optional<MessageBoxInfo> WaitForMessageBox(int timeoutMs);

    // ---- test side: running code on the host thread
    // Runs fn on the thread that next calls PollEvent.
    void RunOnHostThread(std::function<void()> fn);
    // Runs fn there and waits. False when it did not start within timeoutMs
    // (it is then dropped and never runs). From the host thread itself it runs at once.
    bool RunAndWait(std::function<void()> fn, int timeoutMs = 5000);

    // ---- host::Backend
    Desktop GetDesktop() override;
    bool AcceptsFullscreenDepth(int bitsPerPixel) override;
    const px::Buffer* CaptureDesktop() override;
    WindowId CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(WindowId id) override;
    void SetTitle(WindowId id, const char* title) override;
    void SetClientRect(WindowId id, const px::Rect& client) override;
    void SetDecorated(WindowId id, bool decorated) override;
    void Show(WindowId id, bool visible) override;
    void Minimize(WindowId id) override;
    void Restore(WindowId id) override;
    void Raise(WindowId id) override;
    void SetIcon(WindowId id, const IconImage* images, int count) override;
    void SetEnabled(WindowId id, bool enabled) override;
    void SetFullscreen(WindowId id, bool on, int width, int height) override;
    void Present(WindowId id, const px::Buffer& pixels, const px::Rect* dirty, int dirtyCount, const px::Move* moves,
                 int moveCount, px::MoveParts parts = {}) override;
    bool ComparisonPays(WindowId id) override;
    bool PollEvent(Event* event) override;
    uint32_t NowMs() override;
    bool ShouldFail(Fault fault) override;
    void NoteMessageBox(WindowId id, const char* caption, const char* text) override;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Creates a headless backend, installs it as the host and returns it (owned
// by the host slot; valid until the next Install).
Backend* Install(const Config& config = Config());
// The installed headless backend, or null when the host is another one.
Backend* Current();

}  // namespace host::headless
