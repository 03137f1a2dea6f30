// The real display's per-frame work: the 510 x 413 picture (or the whole
// 640 x 480 screen) from layer pixels into an XRGB8888 window framebuffer.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/host/blit.h"

namespace {

void BlitPicture(benchmark::State& state) {
    const auto format = static_cast<px::Format>(state.range(0));
    const int targetW = static_cast<int>(state.range(1)), targetH = static_cast<int>(state.range(2));
    px::OwnedBuffer src(640, 480, format);
    px::Fill(src.view(), 0, 0, 640, 480, 0x336699);
    std::vector<uint8_t> memory(static_cast<size_t>(targetW) * targetH * 4);
    host::Target t;
    t.bits = memory.data();
    t.pitch = targetW * 4;
    t.width = targetW;
    t.height = targetH;
    const host::Placement at = host::Fit(640, 480, targetW, targetH);
    for (auto _ : state) {
        host::Rect r = host::Blit(t, at, src.view(), {100, 37, 610, 450});
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 510 * 413);
}
// layer depth, framebuffer size (windowed 640 x 480; full-screen at scale 1, 2 and 4)
BENCHMARK(BlitPicture)
    ->Args({32, 640, 480})
    ->Args({24, 640, 480})
    ->Args({16, 640, 480})
    ->Args({24, 1024, 768})
    ->Args({24, 1920, 1080})
    ->Args({24, 3840, 2160});

}  // namespace
