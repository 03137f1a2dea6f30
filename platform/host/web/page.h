// What the C++ half of the web host shares with the page's script
// (page.js, the module's JS library): the staging image of the canvas and
// the calls the program makes into the page.
#pragma once

#ifndef ZENTHOR_USES_HOST_WEB
#error "host/web/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <emscripten/threading.h>

#include <cstddef>
#include <cstdint>

#include "../host.h"

namespace host::web::page {

// The canvas's pending pixels: RGBA at the shown window's size, and the
// rectangles of it the page has not yet put on the canvas. The page reads
// the fields by their offsets (page.js keeps the same numbers), under lock.
constexpr int kMaxRects = 64;
struct Staging {
    int32_t lock = 0;    // 0 free, 1 held; the page only tries it, never waits
    int32_t posted = 0;  // a wake-up is on its way to the page
    int32_t width = 0, height = 0;
    int32_t count = 0;  // rectangles waiting; kMaxRects + 1: all of it
    uint8_t* rgba = nullptr;
    int32_t rects[kMaxRects * 4] = {};  // left, top, right, bottom
};
static_assert(offsetof(Staging, width) == 8 && offsetof(Staging, count) == 16 && offsetof(Staging, rgba) == 20 &&
                  offsetof(Staging, rects) == 24,
              "page.js reads these offsets");

Staging& TheStaging();

// The page holds the lock only to copy out what waits; past a few tries the
// program's thread gives its core up rather than spin against the page's.
inline void Lock(Staging& s) {
    int32_t expected = 0;
    for (int tries = 0; !__atomic_compare_exchange_n(&s.lock, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
         ++tries) {
        expected = 0;
        if (tries >= 64) emscripten_thread_sleep(0.1);
    }
}
inline void Unlock(Staging& s) { __atomic_store_n(&s.lock, 0, __ATOMIC_RELEASE); }

// Adds a rectangle (inside the staging image) to what waits; once the list
// is full everything waits, which is what a frame of many changes costs anyway.
inline void AddRect(Staging& s, const px::Rect& r) {
    if (s.count > kMaxRects) return;
    if (s.count == kMaxRects) {
        s.count = kMaxRects + 1;
        return;
    }
    int32_t* out = s.rects + s.count * 4;
    out[0] = r.left, out[1] = r.top, out[2] = r.right, out[3] = r.bottom;
    ++s.count;
}

// The event types the page pushes (page.js keeps the same numbers).
static_assert(static_cast<int>(Event::Type::Key) == 0 && static_cast<int>(Event::Type::MouseMove) == 1 &&
                  static_cast<int>(Event::Type::MouseButton) == 2 && static_cast<int>(Event::Type::Minimized) == 3 &&
                  static_cast<int>(Event::Type::Restored) == 4 && static_cast<int>(Event::Type::Close) == 8 &&
                  static_cast<int>(Event::Type::FocusGained) == 9 && static_cast<int>(Event::Type::FocusLost) == 10 &&
                  static_cast<int>(Event::Type::Exposed) == 12,
              "page.js pushes events by these numbers");

}  // namespace host::web::page

// The page's functions (page.js), run on the page's main thread; the
// program's thread does not wait for them.
extern "C" {
void zenthor_page_wake();               // pixels wait in the staging image
void zenthor_page_minimized(int on);    // the window was minimised (1) or restored (0)
void zenthor_page_fullscreen(int on);   // the program entered (1) or left (0) full-screen
void zenthor_page_ended(int exitCode);  // WinMain returned
// Asks the browser for full-screen; the page stores the answer in *answer
// (0 while waiting, 1 granted, 2 refused; the program stores 3 once it gave up).
void zenthor_page_ask_fullscreen(int32_t* answer);
}
