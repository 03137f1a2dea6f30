// Shared by the effect tests: an Application whose workSurface is a fresh
// 510 x 413 off-screen surface of a chosen depth, reached through
// g_effectApp as the effects expect, and helpers to fill and read pictures.
#pragma once

#include <thread>

#include "app/application.h"
#include "ddraw_support.h"
#include "effects/effect_manager.h"

namespace efftest {

using ddtest::Pixels;

// The per-thread generator, mirrored: what a thread's first draws will be.
class Lcg {
public:
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_ = 1;
};

// Runs fn on a new thread, whose generator starts afresh as in a new process.
template <typename Fn>
void OnFreshThread(Fn fn) {
    std::thread thread(fn);
    thread.join();
}

class EffectTest : public ddtest::DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        app_ = new Application(GetModuleHandleA(nullptr));
        app_->directDraw = dd_;
        g_effectApp = app_;
    }
    void TearDown() override {
        g_effectApp = nullptr;
        // The fixture owns the DirectDraw objects, not the application.
        app_->workSurface = nullptr;
        app_->directDraw = nullptr;
        delete app_;
        DDrawTest::TearDown();
    }

    // A new picture of the given depth (0: the screen's) becomes workSurface.
    IDirectDrawSurface7* MakeWork(int bpp) {
        work_ = Make(PICTURE_WIDTH, PICTURE_HEIGHT, bpp);
        app_->workSurface = work_;
        return work_;
    }

    static int Bpp(IDirectDrawSurface7* s) {
        DDPIXELFORMAT f;
        std::memset(&f, 0, sizeof f);
        f.dwSize = sizeof f;
        return s->GetPixelFormat(&f) == DD_OK ? static_cast<int>(f.dwRGBBitCount) : 0;
    }

    // The native value of one pixel.
    static uint32_t PixelAt(const Pixels& p, int x, int y) { return p[y * PICTURE_WIDTH + x]; }

    Application* app_ = nullptr;
    IDirectDrawSurface7* work_ = nullptr;
};

// A table row for the depths the effects meet.
inline std::string DepthName(int bpp) { return std::to_string(bpp) + " bpp"; }

}  // namespace efftest
