// The ten moves of a cycle alternate between the bottom and the top half:
// bandIndex g moves band g when g is odd (left) and band 10 - g when g is even
// (right). Band 0 and row 412 never move.
#include "effects/split.h"

#include <algorithm>

#include "app/application.h"
#include "effects/effect_manager.h"

int SplitEffect::bandIndex = 0;

void SplitEffect::Tick() { pendingTicks.fetch_add(1, std::memory_order_relaxed); }

void SplitEffect::Draw(HDC) {
    IDirectDrawSurface7* work = g_effectApp ? g_effectApp->workSurface : nullptr;
    if (!work) return;

    if (pendingTicks.load(std::memory_order_relaxed) < 1) return;
    pendingTicks.store(0, std::memory_order_relaxed);  // one move however many ticks came

    int g = bandIndex;
    if (g % 2 == 1) {
        int top = BAND_HEIGHT * g;
        RECT band = {1, top, 508, std::min(top + BAND_HEIGHT, 412)};
        work->BltFast(0, static_cast<DWORD>(top), work, &band, DDBLTFAST_NOCOLORKEY);
    } else {
        int top = 400 - BAND_HEIGHT * g;
        RECT band = {0, top, 508, std::min(top + BAND_HEIGHT, 412)};
        work->BltFast(1, static_cast<DWORD>(top), work, &band, DDBLTFAST_NOCOLORKEY);
    }

    bandIndex = g + 1;
    if ((bandIndex + 1) * BAND_HEIGHT >= PICTURE_HEIGHT) bandIndex = 0;
}
