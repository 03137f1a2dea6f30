// Per frame: copy up to 32 rows of workSurface into the scratch surface, blur
// them there in place, write the first 30 back. Rows 30 and 31 of the band
// only feed the lower neighbours of row 29. Fourteen frames sweep rows 0 to
// 407; rows 408 to 412 never change.
#include "effects/blur.h"

#include <cstdint>
#include <cstring>

#include "app/application.h"
#include "effects/effect_manager.h"
#include "res/resource.h"

int BlurEffect::bandTop = 0;

namespace {

// The filter's last row: row 407 of the picture is the last one written back.
constexpr int SWEEP_END = 408;

// New value of byte k of the pixel at p: the rounded-down mean of the pixel,
// its right, lower-right and lower-left neighbours. Only unwritten bytes are
// read (the right neighbour comes later in the row, the lower ones in the next
// row), so filtering in place gives what a separate buffer would.
template <int B>
inline void BlurRow(uint8_t* row, int pitch, int width) {
    uint8_t* p = row;
    for (int c = 0; c < width - 1; ++c, p += B) {
        for (int k = 0; k < 3; ++k) {
            unsigned sum = p[k] + p[B + k] + p[pitch + B + k] + p[pitch - B + k];
            p[k] = static_cast<uint8_t>(sum >> 2);
        }
        if (B == 4) p[3] = p[2];
    }
}

}  // namespace

BlurEffect::BlurEffect() {
    scratchSurface = CreateScratch(nullptr);
    if (!scratchSurface && g_effectApp) g_effectApp->ShowError(IDS_ERR_SURFACE);
}

BlurEffect::~BlurEffect() {
    if (scratchSurface) scratchSurface->Release();
}

IDirectDrawSurface7* BlurEffect::CreateScratch(const DDPIXELFORMAT* format) {
    if (!g_effectApp || !g_effectApp->directDraw) return nullptr;
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = PICTURE_WIDTH;
    desc.dwHeight = SCRATCH_ROWS;
    if (format) {
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = *format;
    }
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(g_effectApp->directDraw->CreateSurface(&desc, &surface, nullptr))) return nullptr;
    return surface;
}

void BlurEffect::Draw(HDC) {
    IDirectDrawSurface7* work = g_effectApp ? g_effectApp->workSurface : nullptr;
    if (!work || !scratchSurface) return;

    // After a switch to a display of another depth the scratch surface is made
    // anew in the picture's format, so the band copies never convert.
    DDPIXELFORMAT workFormat, scratchFormat;
    std::memset(&workFormat, 0, sizeof(workFormat));
    std::memset(&scratchFormat, 0, sizeof(scratchFormat));
    workFormat.dwSize = scratchFormat.dwSize = sizeof(DDPIXELFORMAT);
    if (work->GetPixelFormat(&workFormat) == DD_OK && scratchSurface->GetPixelFormat(&scratchFormat) == DD_OK &&
        workFormat.dwRGBBitCount != scratchFormat.dwRGBBitCount) {
        scratchSurface->Release();
        scratchSurface = CreateScratch(&workFormat);
        if (!scratchSurface) return;
    }

    int y = bandTop;
    int end = y + 32 >= SWEEP_END ? SWEEP_END : y + 32;
    RECT out = {0, y, PICTURE_WIDTH, end};
    scratchSurface->BltFast(0, 0, work, &out, DDBLTFAST_NOCOLORKEY);

    BlurSurface(scratchSurface);

    int rows = end - y < BAND_ROWS ? end - y : BAND_ROWS;
    RECT back = {0, 0, PICTURE_WIDTH, rows};
    work->BltFast(0, static_cast<DWORD>(y), scratchSurface, &back, DDBLTFAST_NOCOLORKEY);

    bandTop = y + BAND_ROWS >= PICTURE_HEIGHT ? 0 : y + BAND_ROWS;
}

void BlurEffect::BlurSurface(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return;

    int bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    int width = static_cast<int>(desc.dwWidth);
    int height = static_cast<int>(desc.dwHeight);
    int pitch = desc.lPitch;
    uint8_t* base = static_cast<uint8_t*>(desc.lpSurface);
    int bytes = bits / 8;

    // A row shorter than its pixels would send the neighbour terms outside it.
    if ((bits == 24 || bits == 32) && base && pitch >= width * bytes) {
        for (int r = 0; r + 1 < height; ++r) {
            uint8_t* row = base + static_cast<intptr_t>(r) * pitch;
            if (bits == 24)
                BlurRow<3>(row, pitch, width);
            else
                BlurRow<4>(row, pitch, width);
        }
    }
    surface->Unlock(nullptr);
}
