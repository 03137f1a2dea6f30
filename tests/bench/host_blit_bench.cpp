// The real display's per-frame work: the 510 x 413 picture (or the whole
// 640 x 480 screen) from layer pixels into an XRGB8888 window framebuffer,
// every pixel or a few changed tiles, beside a memcpy of the bytes written.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/px/blit.h"

namespace {

struct Framebuffer {
    Framebuffer(int w, int h) : memory(static_cast<size_t>(w) * h * 4) {
        t.bits = memory.data();
        t.pitch = w * 4;
        t.width = w;
        t.height = h;
    }
    std::vector<uint8_t> memory;
    px::Target t;
};

void BlitPicture(benchmark::State& state) {
    const auto format = static_cast<px::Format>(state.range(0));
    const int targetW = static_cast<int>(state.range(1)), targetH = static_cast<int>(state.range(2));
    px::OwnedBuffer src(640, 480, format);
    px::Fill(src.view(), 0, 0, 640, 480, 0x336699);
    Framebuffer fb(targetW, targetH);
    const px::Placement at = px::Fit(640, 480, targetW, targetH);
    for (auto _ : state) {
        px::Rect r = px::Blit(fb.t, at, src.view(), {100, 37, 610, 450});
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 510 * 413 * 4 * at.scale * at.scale);
}
// layer depth, framebuffer size (windowed 640 x 480; full-screen at scale 1, 2 and 4)
BENCHMARK(BlitPicture)
    ->Args({32, 640, 480})
    ->Args({24, 640, 480})
    ->Args({16, 640, 480})
    ->Args({24, 1024, 768})
    ->Args({24, 1920, 1080})
    ->Args({32, 1920, 1080})
    ->Args({24, 3840, 2160})
    ->Unit(benchmark::kMicrosecond);

// Five scattered 16 x 16 tiles (a few worms' pixels) at scale 2.
void BlitFewTiles(benchmark::State& state) {
    px::OwnedBuffer src(640, 480, static_cast<px::Format>(state.range(0)));
    Framebuffer fb(1920, 1080);
    const px::Placement at = px::Fit(640, 480, 1920, 1080);
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            const int x = 112 + i * 96, y = 48 + i * 64;
            benchmark::DoNotOptimize(px::Blit(fb.t, at, src.view(), {x, y, x + 16, y + 16}));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 5 * 32 * 32 * 4);
}
BENCHMARK(BlitFewTiles)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

// What a blit or a frame must write, copied: the reference for the blits
// here and for the frames of present_bench.cpp.
void MemcpyTargetBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(MemcpyTargetBytes)
    ->Arg(5 * 16 * 16 * 4)  // five tiles at 32 bits per pixel
    ->Arg(5 * 32 * 32 * 4)  // five tiles at scale 2
    ->Arg(510 * 413 * 3)    // the picture at 24 bits per pixel
    ->Arg(510 * 413 * 4)    // the picture at scale 1
    ->Arg(1020 * 826 * 4)   // at scale 2
    ->Arg(2040 * 1652 * 4)  // at scale 4
    ->Unit(benchmark::kMicrosecond);

}  // namespace
