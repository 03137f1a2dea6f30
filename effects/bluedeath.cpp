// A blue field, three near-white lines and a grey title bar. The background
// mode stays OPAQUE, so each text's cell box is filled with the background
// colour: invisible blue for the lines, a grey bar for the title, whose
// leading blank makes a grey margin on its left.
#include "effects/bluedeath.h"

#include <cstring>

#include "app/application.h"
#include "effects/effect_manager.h"
#include "res/resource.h"

namespace {

struct TextLine {
    UINT id;
    int x;
    int y;
};

constexpr TextLine kLines[] = {
    {IDS_BSOD_LINE1, 20, 216},
    {IDS_BSOD_LINE2, 20, 236},
    {IDS_BSOD_LINE3, 80, 276},
};
constexpr TextLine kTitle = {IDS_BSOD_TITLE, 130, 166};

void DrawLine(HDC dc, const TextLine& line) {
    char text[100];
    int length = LoadStringA(g_effectApp->instance, line.id, text, 99);
    TextOutA(dc, line.x, line.y, text, length);
}

}  // namespace

void BlueDeathEffect::Start() {
    Effect::Start();
    IDirectDrawSurface7* work = g_effectApp ? g_effectApp->workSurface : nullptr;
    if (!work) return;

    // A fixed-pitch face with an 8 x 10 cell; the face itself is the system's.
    LOGFONTA logFont;
    std::memset(&logFont, 0, sizeof(logFont));
    logFont.lfHeight = 10;
    logFont.lfWidth = 8;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfPitchAndFamily = FIXED_PITCH | FF_DONTCARE;
    HFONT font = CreateFontIndirectA(&logFont);

    HDC dc = nullptr;
    if (work->GetDC(&dc) != DD_OK || !dc) {
        if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
        return;  // nothing drawn; the effect is active all the same
    }

    HBRUSH blue = CreateSolidBrush(BSOD_BLUE);
    RECT field = {0, 0, PICTURE_WIDTH, PICTURE_HEIGHT};
    FillRect(dc, &field, blue);
    DeleteObject(reinterpret_cast<HGDIOBJ>(blue));

    if (font) SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    SetTextColor(dc, BSOD_WHITE);
    SetBkColor(dc, BSOD_BLUE);
    for (const TextLine& line : kLines) DrawLine(dc, line);

    SetTextColor(dc, BSOD_BLUE);
    SetBkColor(dc, BSOD_GREY);
    DrawLine(dc, kTitle);

    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    work->ReleaseDC(dc);
}

void BlueDeathEffect::Draw(HDC) {}
