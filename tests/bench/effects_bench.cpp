// The cost of one rendered frame with all six effects active, and of each
// effect alone, on a 510 x 413 picture at 24 and 32 bits per pixel. The
// yardstick is a memcpy of the picture's bytes in the same run: compare
// figures as ratios to it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/application.h"
#include "effects/bluedeath.h"
#include "effects/blur.h"
#include "effects/effect_manager.h"
#include "effects/split.h"
#include "effects/stress.h"
#include "effects/water.h"
#include "effects/worm.h"
#include "platform/host/headless/headless.h"

namespace {

// An application with a DirectDraw object and a work surface, the effects of
// the manager's array, and a tick that moves Worm and Split before each frame.
class Picture {
public:
    explicit Picture(int bpp) {
        if (!host::headless::Current()) host::headless::Install();
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd_), IID_IDirectDraw7, nullptr);
        app_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
        app_->directDraw = dd_;
        g_effectApp = app_.get();

        DDSURFACEDESC2 d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = PICTURE_WIDTH;
        d.dwHeight = PICTURE_HEIGHT;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = bpp;
        d.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        d.ddpfPixelFormat.dwGBitMask = 0x00FF00;
        d.ddpfPixelFormat.dwBBitMask = 0x0000FF;
        dd_->CreateSurface(&d, &work_, nullptr);
        app_->workSurface = work_;
        Fill();

        effects_[0] = std::make_unique<StressEffect>();
        effects_[1] = std::make_unique<BlurEffect>();
        effects_[2] = std::make_unique<WaterEffect>();
        effects_[3] = std::make_unique<WormEffect>();
        effects_[4] = std::make_unique<SplitEffect>();
        effects_[5] = std::make_unique<BlueDeathEffect>();
    }
    ~Picture() {
        for (auto& e : effects_) e.reset();
        g_effectApp = nullptr;
        app_->workSurface = nullptr;
        app_->directDraw = nullptr;
        if (work_) work_->Release();
        if (dd_) dd_->Release();
    }

    // A picture with detail, so the worms have colours to steer by.
    void Fill() {
        DDSURFACEDESC2 d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        if (work_->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return;
        auto* bits = static_cast<uint8_t*>(d.lpSurface);
        for (int y = 0; y < PICTURE_HEIGHT; ++y)
            for (int x = 0; x < d.lPitch; ++x) bits[y * d.lPitch + x] = static_cast<uint8_t>(x * 7 + y * 13);
        work_->Unlock(nullptr);
    }

    // Starts the chosen effects; Worm grows to its full 40 worms.
    void Start(const std::vector<int>& indices) {
        for (int i : indices) {
            effects_[i]->Start();
            if (i == 3)
                for (int t = 0; t < 36 * WormEffect::TICKS_PER_BIRTH; ++t) effects_[i]->Tick();
        }
    }

    // What a tick pass leaves for the next frame.
    void Tick() {
        for (auto& e : effects_)
            if (e->IsActive()) e->Tick();
    }

    // One frame as the manager renders it: the DC pass, then the others.
    void Frame() {
        HDC dc = nullptr;
        if (effects_[3]->IsActive() && work_->GetDC(&dc) == DD_OK) {
            effects_[3]->Draw(dc);
            work_->ReleaseDC(dc);
        }
        for (auto& e : effects_)
            if (e->IsActive() && !e->usesDC) e->Draw(nullptr);
    }

private:
    IDirectDraw7* dd_ = nullptr;
    IDirectDrawSurface7* work_ = nullptr;
    std::unique_ptr<Application> app_;
    std::unique_ptr<Effect> effects_[EFFECT_COUNT];
};

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT * state.range(0) / 8;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->ArgName("bpp")->Arg(24)->Arg(32);

void BM_AllSixFrame(benchmark::State& state) {
    Picture picture(static_cast<int>(state.range(0)));
    picture.Start({0, 1, 2, 3, 4, 5});
    for (auto _ : state) {
        picture.Tick();
        picture.Frame();
    }
}
BENCHMARK(BM_AllSixFrame)->ArgName("bpp")->Arg(24)->Arg(32);

// Each effect alone; BlueDeath's cost is its Start, which paints the screen.
void BM_Effect(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    Picture picture(static_cast<int>(state.range(1)));
    if (index == 5) {
        for (auto _ : state) {
            picture.Start({5});
            state.PauseTiming();
            picture.Fill();
            state.ResumeTiming();
        }
        return;
    }
    picture.Start({index});
    for (auto _ : state) {
        picture.Tick();
        picture.Frame();
    }
}
BENCHMARK(BM_Effect)->ArgNames({"effect", "bpp"})->ArgsProduct({{0, 1, 2, 3, 4, 5}, {24, 32}});

}  // namespace
