// Each drop draws five numbers from this thread's generator: left, top,
// width, height and whether it also steps right. A drop whose destination
// reaches outside the surface is refused by BltFast (no clipping), so the
// picture stays as it was; its numbers are drawn all the same.
#include "effects/water.h"

#include "app/application.h"
#include "effects/effect_manager.h"
#include "effects/random.h"

void WaterEffect::Draw(HDC) {
    IDirectDrawSurface7* work = g_effectApp ? g_effectApp->workSurface : nullptr;
    if (!work) return;

    for (int drop = 0; drop < DROPS_PER_FRAME; ++drop) {
        int x = NextRandom() % 500;
        int y = NextRandom() % 403;
        int w = NextRandom() % 40 + 10;
        int h = NextRandom() % 25 + 30;
        RECT block = {x, y, x + w, y + h};
        int sideways = NextRandom() % 10 == 0 ? 1 : 0;
        work->BltFast(static_cast<DWORD>(x + sideways), static_cast<DWORD>(y + 1), work, &block, DDBLTFAST_NOCOLORKEY);
    }
}
