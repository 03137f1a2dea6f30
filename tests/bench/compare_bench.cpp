// The comparison of a frame with what the host shows, by block size: a frame
// whose every block is marked and unchanged, one whose every block changed in
// one pixel, and a whole-picture move of one pixel over a flat picture (the
// move dropped) and over a busy one (the move kept); beside a memcpy of the
// frame's bytes. Items are blocks: the time per item is the cost a block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/px/shown.h"

namespace {

constexpr int kW = 640, kH = 480;

void Paint(const px::Buffer& b, bool busy) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px::StoreNative(b, x, y, busy ? static_cast<uint32_t>(x * 7 + y * 131) & 0xFFFFFF : 0x0000AA);
}

int64_t Blocks(int block) { return int64_t{(kW + block - 1) / block} * ((kH + block - 1) / block); }

void BM_CompareUnchanged(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    px::OwnedBuffer frame(kW, kH, px::Format::BGRX32);
    Paint(frame.view(), true);
    px::Shown shown(block);
    std::vector<px::Rect> rects;
    std::vector<px::Move> moves;
    const px::Rect all{0, 0, kW, kH};
    shown.Take(frame.view(), &all, 1, nullptr, 0, &rects, &moves);
    for (auto _ : state) {
        shown.Take(frame.view(), &all, 1, nullptr, 0, &rects, &moves);
        benchmark::DoNotOptimize(rects.data());
    }
    state.SetItemsProcessed(state.iterations() * Blocks(block));
}
BENCHMARK(BM_CompareUnchanged)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_CompareChanged(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    px::OwnedBuffer frame(kW, kH, px::Format::BGRX32);
    Paint(frame.view(), true);
    px::Shown shown(block);
    std::vector<px::Rect> rects;
    std::vector<px::Move> moves;
    const px::Rect all{0, 0, kW, kH};
    shown.Take(frame.view(), &all, 1, nullptr, 0, &rects, &moves);
    uint32_t v = 0;
    for (auto _ : state) {
        // One pixel in the middle of each block: its rows up to there compare equal.
        ++v;
        for (int y = block / 2; y < kH; y += block)
            for (int x = block / 2; x < kW; x += block) px::StoreNative(frame.view(), x, y, v & 0xFFFFFF);
        shown.Take(frame.view(), &all, 1, nullptr, 0, &rects, &moves);
        benchmark::DoNotOptimize(rects.data());
    }
    state.SetItemsProcessed(state.iterations() * Blocks(block));
}
BENCHMARK(BM_CompareChanged)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// The picture moved one pixel left and back, as Stress moves it.
void BM_CompareMove(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const bool busy = state.range(1) != 0;
    px::OwnedBuffer frame(kW, kH, px::Format::BGRX32);
    Paint(frame.view(), busy);
    px::Shown shown(block);
    std::vector<px::Rect> rects;
    std::vector<px::Move> moves;
    const px::Rect all{0, 0, kW, kH};
    shown.Take(frame.view(), &all, 1, nullptr, 0, &rects, &moves);
    int dx = -1;
    for (auto _ : state) {
        const px::Move m{dx < 0 ? px::Rect{1, 0, kW, kH} : px::Rect{0, 0, kW - 1, kH}, dx, 0};
        px::Copy(frame.view(), m.from.left + dx, 0, frame.view(), m.from.left, 0, kW - 1, kH);
        shown.Take(frame.view(), nullptr, 0, &m, 1, &rects, &moves);
        benchmark::DoNotOptimize(moves.data());
        dx = -dx;
    }
    state.SetItemsProcessed(state.iterations() * Blocks(block));
}
BENCHMARK(BM_CompareMove)->Args({16, 0})->Args({16, 1})->Args({8, 1})->Args({32, 1})->Unit(benchmark::kMicrosecond);

// The reference: the frame's bytes copied once (items: 16 x 16 blocks).
void BM_CompareMemcpyFrame(benchmark::State& state) {
    std::vector<uint8_t> a(kW * kH * 4, 1), b(kW * kH * 4, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Blocks(16));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_CompareMemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
