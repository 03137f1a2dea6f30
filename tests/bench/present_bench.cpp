// Presentation of the picture: the Blt of workSurface onto the primary
// surface, through the window's store, to the host; a still picture, a frame
// with a few changed pixels and one with every pixel changed, each beside a
// memcpy of the bytes that frame must write into the store.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/application.h"
#include "effects/effect_manager.h"
#include "platform/host/headless/headless.h"

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A program with its surfaces at the given depth, full-screen.
struct Scene {
    explicit Scene(int depth) {
        host::headless::Config config;
        config.width = 1920;
        config.height = 1080;
        config.acceptedDepths = {depth};
        host::headless::Install(config);
        static int classes = 0;
        std::string className = "PresentBench" + std::to_string(classes++);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = className.c_str();
        RegisterClassA(&wc);
        app = new Application(GetModuleHandleA(nullptr));
        app->mainWindow = CreateWindowExA(0, className.c_str(), "Zenthor", WS_CAPTION, 0, 0, 20, 20, nullptr, nullptr,
                                          nullptr, nullptr);
        app->windowedRect = RECT{0, 0, 646, 505};
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&app->directDraw), IID_IDirectDraw7, nullptr);
        ok = app->SetScreenMode(false);
        if (ok) manager = new EffectManager(app);
    }
    ~Scene() { DestroyWindow(app->mainWindow); }
    Application* app = nullptr;
    EffectManager* manager = nullptr;
    bool ok = false;
};

void BM_PresentStill(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok) return state.SkipWithError("no display");
    for (auto _ : state) s.manager->Present();
}
BENCHMARK(BM_PresentStill)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// Worms' pixels, single ones through the DC: five, as Worm starts, and
// forty, once all its worms crawl.
void BM_PresentWormPixels(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok) return state.SkipWithError("no display");
    const int worms = static_cast<int>(state.range(1));
    int n = 0;
    for (auto _ : state) {
        HDC dc = nullptr;
        s.app->workSurface->GetDC(&dc);
        for (int i = 0; i < worms; ++i)
            SetPixel(dc, (n * 7 + i * 97) % PICTURE_WIDTH, (n * 3 + i * 71) % PICTURE_HEIGHT, RGB(n, i, 9));
        s.app->workSurface->ReleaseDC(dc);
        s.manager->Present();
        ++n;
    }
}
BENCHMARK(BM_PresentWormPixels)
    ->ArgsProduct({{24, 32, 16}, {5, 40}})
    ->ArgNames({"bits", "worms"})
    ->Unit(benchmark::kMicrosecond);

// Every pixel changes, written through a Lock (not a move).
void BM_PresentEveryPixel(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok) return state.SkipWithError("no display");
    uint8_t n = 0;
    for (auto _ : state) {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        if (s.app->workSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return state.SkipWithError("lock");
        auto* bits = static_cast<uint8_t*>(d.lpSurface);
        for (DWORD y = 0; y < d.dwHeight; ++y)
            std::memset(bits + y * d.lPitch, ++n, d.dwWidth * (d.ddpfPixelFormat.dwRGBBitCount / 8));
        s.app->workSurface->Unlock(nullptr);
        s.manager->Present();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PICTURE_WIDTH * PICTURE_HEIGHT *
                            ((state.range(0) + 7) / 8));
}
BENCHMARK(BM_PresentEveryPixel)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// Stress's frame: the picture shifted onto itself, which travels as a move.
void BM_PresentStressFrame(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    if (!s.ok) return state.SkipWithError("no display");
    int n = 0;
    for (auto _ : state) {
        RECT r = {2 - n % 3, 0, 507, PICTURE_HEIGHT};
        s.app->workSurface->BltFast(static_cast<DWORD>(1 + (n + 1) % 3 % 2), 0, s.app->workSurface, &r,
                                    DDBLTFAST_NOCOLORKEY);
        s.manager->Present();
        ++n;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PICTURE_WIDTH * PICTURE_HEIGHT *
                            ((state.range(0) + 7) / 8));
}
BENCHMARK(BM_PresentStressFrame)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// The reference, a memcpy of what a frame must write, is MemcpyTargetBytes
// (host_blit_bench.cpp) in the same binary.

}  // namespace
