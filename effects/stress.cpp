// One block copy of the whole picture onto itself per frame: one pixel left,
// one more pixel left, then two pixels right, back where it began.
#include "effects/stress.h"

#include "app/application.h"
#include "effects/effect_manager.h"

void StressEffect::Draw(HDC) {
    IDirectDrawSurface7* work = g_effectApp ? g_effectApp->workSurface : nullptr;
    if (!work) return;

    int phase = frameCount % 3;
    sourceRect = {2 - phase, 0, 507, PICTURE_HEIGHT};
    frameCount = (phase + 1) % 3;
    DWORD x = static_cast<DWORD>(2 - frameCount);
    // Not waiting for a busy blitter: a refused copy only skips this shift.
    work->BltFast(x, 0, work, &sourceRect, DDBLTFAST_NOCOLORKEY);
}
