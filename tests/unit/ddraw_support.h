// Helpers for the DirectDraw tests: a DirectDraw object, off-screen surfaces
// of a chosen depth, and reading or writing their pixels through Lock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/px/pixels.h"
#include "platform/win32.h"

namespace ddtest {

// A depth other than 16 or 24 falls through to BGRX32, so 0 or 8 would be read as four-byte
// pixels; pass the depth the surface really has.
inline px::Format FormatOf(int bpp) {
    return bpp == 16 ? px::Format::RGB565 : bpp == 24 ? px::Format::BGR24 : px::Format::BGRX32;
}

inline DDSURFACEDESC2 OffscreenDesc(int width, int height, int bpp, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddsCaps.dwCaps = caps;
    // With bpp 0 the DDSD_PIXELFORMAT flag stays unset, so the zeroed format is not taken as a
    // request for a depth.
    if (bpp) {
        d.dwFlags |= DDSD_PIXELFORMAT;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = bpp;
        if (bpp == 16) {
            d.ddpfPixelFormat.dwRBitMask = 0xF800;
            d.ddpfPixelFormat.dwGBitMask = 0x07E0;
            d.ddpfPixelFormat.dwBBitMask = 0x001F;
        } else {
            // 24 and 32 bits share these masks; only dwRGBBitCount tells them apart.
            d.ddpfPixelFormat.dwRBitMask = 0xFF0000;
            d.ddpfPixelFormat.dwGBitMask = 0x00FF00;
            d.ddpfPixelFormat.dwBBitMask = 0x0000FF;
        }
    }
    return d;
}

// Pixels of a surface as native values, row-major.
using Pixels = std::vector<uint32_t>;

class DDrawTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks dd_ for null.
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd_), IID_IDirectDraw7, nullptr), DD_OK);
    }
    void TearDown() override {
        // Surfaces go before the DirectDraw object that created them.
        for (IDirectDrawSurface7* s : surfaces_) s->Release();
        if (dd_) dd_->Release();
        if (auto* host = host::headless::Current()) {
            // A test that stops early on an ASSERT may leave a lasting fault switched on; clearing
            // each one keeps it out of the next test.
            for (int f = 0; f < static_cast<int>(host::Fault::Count); ++f) {
                host->FailAlways(static_cast<host::Fault>(f), false);
            }
        }
    }

    // An off-screen surface the fixture releases; bpp 0 takes the screen's format.
    IDirectDrawSurface7* Make(int width, int height, int bpp, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
        DDSURFACEDESC2 d = OffscreenDesc(width, height, bpp, caps);
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        // A failed creation marks the test as failed but does not stop it, so the caller can
        // receive null.
        if (s) surfaces_.push_back(s);
        return s;
    }

    // Runs fn over the locked memory of the whole surface (or of rect, then at its corner).
    static void WithLock(IDirectDrawSurface7* s, const std::function<void(const px::Buffer&)>& fn,
                         RECT* rect = nullptr) {
        DDSURFACEDESC2 d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        // A failed lock returns from WithLock alone: fn is not run and the calling test goes on.
        ASSERT_EQ(s->Lock(rect, &d, DDLOCK_WAIT, nullptr), DD_OK);
        px::Buffer b;
        // A rect of {2, 3, 5, 7} gives a 3 x 4 buffer, while the pitch still steps by whole
        // surface rows.
        b.width = rect ? rect->right - rect->left : static_cast<int>(d.dwWidth);
        b.height = rect ? rect->bottom - rect->top : static_cast<int>(d.dwHeight);
        b.pitch = d.lPitch;
        b.format = FormatOf(d.ddpfPixelFormat.dwRGBBitCount);
        b.bits = static_cast<uint8_t*>(d.lpSurface);
        fn(b);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    }

    // Gives every pixel a distinct native value.
    static void FillPattern(IDirectDrawSurface7* s, uint32_t seed = 1) {
        WithLock(s, [&](const px::Buffer& b) {
            // The mask keeps the unused top byte of a 32-bit pixel at zero. With seed 1, pixel (2,
            // 1) gets 1 + 14 + 131 = 146.
            const uint32_t mask = b.format == px::Format::RGB565 ? 0xFFFF : 0xFFFFFF;
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) px::StoreNative(b, x, y, (seed + x * 7 + y * 131) & mask);
        });
    }

    // Pixel (x, y) lands at index y * width + x, without row padding, which the tests rely on when
    // they build expected pictures. The result is empty if the lock fails.
    static Pixels Read(IDirectDrawSurface7* s) {
        Pixels out;
        WithLock(s, [&](const px::Buffer& b) {
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) out.push_back(px::LoadNative(b, x, y));
        });
        return out;
    }

    IDirectDraw7* dd_ = nullptr;
    // Holds the references that TearDown releases, so a test must not release a pointer it got
    // from Make.
    std::vector<IDirectDrawSurface7*> surfaces_;
};

}  // namespace ddtest
