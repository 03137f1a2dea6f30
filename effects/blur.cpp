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

// Bytes per chunk of a row: a multiple of 3 and of 4, so chunks end on pixels.
constexpr int CHUNK_BYTES = 4032;

// One row of the filter. Byte i of a pixel becomes the rounded-down mean of
// itself (row[i]), its right neighbour (row[i + B]), the lower-right
// (next[i + B]) and the lower-left (next[i - B]; for column 0 that lands on
// the last B bytes of this row's pitch span). Only bytes not yet written are
// read: the right neighbour comes later in the row and both lower ones lie in
// the next row. So each chunk is computed into a local buffer and then
// stored, left to right, which gives what filtering in place would.
void BlurRow(uint8_t* row, int pitch, int width, int bytesPerPixel) {
    const int B = bytesPerPixel;
    const uint8_t* next = row + pitch;
    const int rowBytes = (width - 1) * B;  // the last column stays
    uint8_t out[CHUNK_BYTES];
    for (int begin = 0; begin < rowBytes; begin += CHUNK_BYTES) {
        const int n = rowBytes - begin < CHUNK_BYTES ? rowBytes - begin : CHUNK_BYTES;
        const uint8_t* self = row + begin;
        const uint8_t* below = next + begin;
        int i = 0;
        // Blocks of a fixed size, which the compiler turns into vector code.
        constexpr int BLOCK = 32;
        for (; i + BLOCK <= n; i += BLOCK) {
            const uint8_t* s = self + i;
            const uint8_t* t = below + i;
            for (int j = 0; j < BLOCK; ++j)
                out[i + j] = static_cast<uint8_t>((s[j] + s[j + B] + t[j + B] + t[j - B]) >> 2);
        }
        for (; i < n; ++i) {
            unsigned sum = self[i] + self[i + B] + below[i + B] + below[i - B];
            out[i] = static_cast<uint8_t>(sum >> 2);
        }
        // The fourth byte of a 32-bit pixel copies the third: its own mean is dropped.
        if (B == 4)
            for (int k = 3; k < n; k += 4) out[k] = out[k - 1];
        std::memcpy(row + begin, out, static_cast<size_t>(n));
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
            BlurRow(base + static_cast<intptr_t>(r) * pitch, pitch, width, bytes);
        }
    }
    surface->Unlock(nullptr);
}
