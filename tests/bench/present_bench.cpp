// One presentation of the picture: the Blt of workSurface onto the primary
// surface, through the window's store, to the host.
#include <benchmark/benchmark.h>

#include "app/application.h"
#include "effects/effect_manager.h"
#include "platform/host/headless/headless.h"

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void BM_Present(benchmark::State& state) {
    host::headless::Config config;
    config.width = 1920;
    config.height = 1080;
    config.acceptedDepths = {static_cast<int>(state.range(0))};
    host::headless::Install(config);

    static int classes = 0;
    std::string className = "PresentBench" + std::to_string(classes++);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = className.c_str();
    RegisterClassA(&wc);
    auto* app = new Application(GetModuleHandleA(nullptr));
    app->mainWindow = CreateWindowExA(0, className.c_str(), "Zenthor", WS_CAPTION, 0, 0, 20, 20, nullptr, nullptr,
                                      nullptr, nullptr);
    app->windowedRect = RECT{0, 0, 646, 505};
    DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&app->directDraw), IID_IDirectDraw7, nullptr);
    if (!app->SetScreenMode(false)) {
        state.SkipWithError("no display");
        return;
    }
    EffectManager manager(app);
    for (auto _ : state) manager.Present();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PICTURE_WIDTH * PICTURE_HEIGHT *
                            (state.range(0) / 8));
    DestroyWindow(app->mainWindow);
}
BENCHMARK(BM_Present)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
