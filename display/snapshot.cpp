// The desktop snapshot, its road into the picture surfaces, presentation of
// every frame and the recovery of lost surfaces.
#include "app/application.h"
#include "effects/effect_manager.h"
#include "res/resource.h"

bool Application::GrabDesktop() {
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = PICTURE_WIDTH;
    info.bmiHeader.biHeight = PICTURE_HEIGHT;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    snapshotBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!snapshotBitmap) {
        DeleteDC(memory);
        DeleteDC(screen);
        ShowError(IDS_ERR_GRAB);
        return false;
    }
    SelectObject(memory, snapshotBitmap);
    // The default stretching mode ANDs the pixels it drops: dark text on a
    // light ground stays readable.
    StretchBlt(memory, 0, 0, PICTURE_WIDTH, PICTURE_HEIGHT, screen, 0, 0, GetDeviceCaps(screen, HORZRES),
               GetDeviceCaps(screen, VERTRES), SRCCOPY);
    DeleteDC(memory);
    DeleteDC(screen);
    return true;
}

bool Application::LoadSnapshot() {
    if (!sourceSurface) return true;
    HDC surfaceDC = nullptr;
    if (sourceSurface->GetDC(&surfaceDC) != DD_OK || !surfaceDC) return true;
    if (snapshotBitmap) {
        HDC memory = CreateCompatibleDC(surfaceDC);
        HGDIOBJ old = SelectObject(memory, snapshotBitmap);
        BitBlt(surfaceDC, 0, 0, PICTURE_WIDTH, PICTURE_HEIGHT, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    // Without a snapshot the picture stays blank, as the new surface is.
    sourceSurface->ReleaseDC(surfaceDC);
    return true;
}

void Application::ResetPicture() {
    if (!workSurface || !sourceSurface) return;
    workSurface->BltFast(0, 0, sourceSurface, nullptr, DDBLTFAST_NOCOLORKEY);
}

void Application::RestoreSurfaces() {
    if (workSurface && workSurface->IsLost() != DD_OK) workSurface->Restore();
    if (primarySurface && primarySurface->IsLost() != DD_OK) primarySurface->Restore();
    if (sourceSurface && sourceSurface->IsLost() != DD_OK) {
        sourceSurface->Restore();
        LoadSnapshot();
        ResetPicture();
    }
}

void EffectManager::Present() {
    Application* a = app;
    // Read even when nothing is presented: an edge drag keeps this rectangle.
    GetWindowRect(a->mainWindow, &a->windowRect);
    // After a failed switch some surfaces are missing: no frame until the next switch.
    if (!a->primarySurface || !a->workSurface) {
        a->needsRestore = false;
        return;
    }
    RECT dest = {0, 0, PICTURE_WIDTH, PICTURE_HEIGHT};
    RECT frame = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(a->mainWindow, GWL_STYLE)), FALSE);
    const int dx = a->windowRect.left - frame.left + PICTURE_LEFT;
    const int dy = a->windowRect.top - frame.top + PICTURE_TOP;
    dest.left += dx;
    dest.right += dx;
    dest.top += dy;
    dest.bottom += dy;
    HRESULT result = a->primarySurface->Blt(&dest, a->workSurface, nullptr, 0, nullptr);
    if (result == DDERR_SURFACELOST && a->needsRestore) a->RestoreSurfaces();
    a->needsRestore = false;
}
