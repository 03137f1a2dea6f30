// The start-up desktop shrink: a 32-bit desktop squeezed into the 510 x 413
// 24-bit bottom-up snapshot with StretchBlt in the default mode (BLACKONWHITE),
// against plain reads of the same bytes as the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/win32.h"

namespace {

// Each benchmark calls this before it creates a DC or asks for the desktop, because both read from
// the installed host.
void InstallDesktop(int width, int height) {
    host::headless::Config config;
    config.width = width;
    config.height = height;
    config.bitsPerPixel = 32;
    // RGB keeps the low byte of each argument, so the colours wrap and neighbouring pixels differ:
    // x = 100, y = 20 gives red 300 - 256 = 44, green 100 and blue 100 ^ 20 = 112.
    config.desktop = [](int x, int y) -> uint32_t { return RGB(x * 3, y * 5, (x ^ y) & 0xFF); };
    host::headless::Install(config);
}

// The caller owns the bitmap and must delete it. The pointer to its bits is dropped, since the
// benchmarks draw only through a DC.
HBITMAP Snapshot() {
    BITMAPINFO info{};
    // A positive height makes the DIB bottom-up. Rows are padded to four bytes, so 510 * 3 = 1530
    // becomes 1532; the image size may stay 0 for BI_RGB.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 510, 413, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// The whole grab, as start-up does it: display DC, memory DC, DIB, shrink.
void BM_GrabDesktop(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    InstallDesktop(w, h);
    for (auto _ : state) {
        // Creating and deleting the DCs and the DIB is inside the timed loop, so their cost counts
        // as part of the grab.
        HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HDC memory = CreateCompatibleDC(display);
        HBITMAP snapshot = Snapshot();
        HGDIOBJ old = SelectObject(memory, snapshot);
        StretchBlt(memory, 0, 0, 510, 413, display, 0, 0, GetDeviceCaps(display, HORZRES),
                   GetDeviceCaps(display, VERTRES), SRCCOPY);
        // The snapshot has to leave the DC before DeleteObject, which fails on a bitmap that is
        // still selected.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteDC(display);
        DeleteObject(snapshot);
    }
    // Counts source bytes, not the snapshot's: 1920 * 1080 * 4 = 8294400 per pass, which makes the
    // rate comparable with the yardsticks.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w) * h * 4);
}

// The shrink alone (the display DC's capture made once).
void BM_StretchBltOnly(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    InstallDesktop(w, h);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(display);
    HBITMAP snapshot = Snapshot();
    HGDIOBJ old = SelectObject(memory, snapshot);
    for (auto _ : state) {
        StretchBlt(memory, 0, 0, 510, 413, display, 0, 0, w, h, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w) * h * 4);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteDC(display);
    DeleteObject(snapshot);
}

// Yardstick: read every byte of the desktop once (a sum of 64-bit words).
void BM_ReadDesktopBytes(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    InstallDesktop(w, h);
    const px::Buffer* desktop = host::Get().CaptureDesktop();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int y = 0; y < desktop->height; ++y) {
            const uint8_t* row = desktop->Row(y);
            // Takes whole 8-byte words only: 1920 pixels are 7680 bytes, or 960 words. An odd
            // width would leave its last pixel unread.
            for (int x = 0; x + 8 <= desktop->width * 4; x += 8) {
                uint64_t v;
                // memcpy loads the word without alignment or aliasing trouble.
                std::memcpy(&v, row + x, 8);
                sum += v;
            }
        }
        // Without a use of the sum the compiler could drop the reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w) * h * 4);
}

// Yardstick: copy the desktop's bytes.
void BM_CopyDesktopBytes(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    InstallDesktop(w, h);
    const px::Buffer* desktop = host::Get().CaptureDesktop();
    // Uses the pitch, so any row padding is copied and counted too.
    const size_t bytes = static_cast<size_t>(desktop->pitch) * desktop->height;
    std::vector<uint8_t> copy(bytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), desktop->bits, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_GrabDesktop)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBltOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDesktopBytes)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDesktopBytes)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
