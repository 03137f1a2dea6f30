// Switching between exclusive full-screen 640 x 480 and a window, with the
// surfaces of each mode.
#include "app/application.h"
#include "res/resource.h"

namespace {

// Each switch releases the old surfaces, sets the cooperative level and window style, then creates
// a primary surface and two picture-sized ones and refills them from the snapshot. The window and
// the DirectDraw object must exist beforehand. Surfaces that could not be created stay null, which
// the drawing code checks for. One descriptor serves several creations, so it is cleared and
// filled anew for each kind.
void InitDesc(DDSURFACEDESC2* desc, DWORD flags, DWORD caps) {
    *desc = DDSURFACEDESC2{};
    desc->dwSize = sizeof(DDSURFACEDESC2);
    desc->dwFlags = flags;
    desc->ddsCaps.dwCaps = caps;
}

}  // namespace

// Asking for the current mode again still rebuilds everything, which WM_DISPLAYCHANGE relies on. A
// true result does not prove that the requested mode is on: full-screen can fall back to a window.
bool Application::SetScreenMode(bool windowedMode) {
    if (surfacesReady) {
        // Must come before FitOnDesktop, which measures the desktop. The windowed flag is still
        // false here, so a WM_DISPLAYCHANGE caused by this call starts no nested switch.
        if (!windowed && windowedMode) directDraw->RestoreDisplayMode();
        if (primarySurface) primarySurface->Release();
        if (sourceSurface) sourceSurface->Release();
        if (workSurface) workSurface->Release();
        primarySurface = sourceSurface = workSurface = nullptr;
        surfacesReady = false;
    }

    DDSURFACEDESC2 desc;
    if (windowedMode) {
        if (directDraw->SetCooperativeLevel(mainWindow, DDSCL_NORMAL) != DD_OK) return false;
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
        // The desktop may have shrunk since the window stood there (while
        // full-screen, or just now): it comes back wholly on it.
        FitOnDesktop(&windowedRect);
        SetWindowPos(mainWindow, nullptr, windowedRect.left, windowedRect.top, windowedRect.right - windowedRect.left,
                     windowedRect.bottom - windowedRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        for (HWND button : captionButtons) ShowWindow(button, SW_HIDE);

        InitDesc(&desc, DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
        if (FAILED(directDraw->CreateSurface(&desc, &primarySurface, nullptr))) {
            primarySurface = nullptr;
            ShowError(IDS_ERR_PRIMARY);
            return false;
        }
        // The primary surface covers the whole screen; the clipper confines blits to the visible
        // part of this window.
        IDirectDrawClipper* clipper = nullptr;
        if (FAILED(directDraw->CreateClipper(0, &clipper, nullptr))) {
            ShowError(IDS_ERR_CLIPPER);
            return false;
        }
        if (FAILED(clipper->SetHWnd(0, mainWindow)) || FAILED(primarySurface->SetClipper(clipper))) {
            ShowError(IDS_ERR_CLIPPER);
            clipper->Release();
            return false;
        }
        clipper->Release();  // the primary surface holds its own reference
        surfacesReady = true;
        InvalidateRect(nullptr, nullptr, FALSE);
        ShowWindow(mainWindow, SW_SHOW);
        UpdateWindow(mainWindow);
        windowed = true;
    } else {
        // Remembers where the window stood, for the next switch back.
        GetWindowRect(mainWindow, &windowedRect);
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP));
        ShowWindow(mainWindow, SW_SHOW);
        UpdateWindow(mainWindow);
        InvalidateRect(mainWindow, nullptr, TRUE);
        if (directDraw->SetCooperativeLevel(mainWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT) !=
            DD_OK)
            return false;
        // Set before the mode changes, so that the resulting WM_DISPLAYCHANGE is not taken for a
        // desktop change and answered with a switch to a window.
        windowed = false;
        // Each depth is tried only if the one before it failed. At 16 bits the blur filter leaves
        // the picture alone, as it handles only 24 and 32.
        if (directDraw->SetDisplayMode(SCREEN_WIDTH, SCREEN_HEIGHT, 24, 0, 0) != DD_OK &&
            directDraw->SetDisplayMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0, 0) != DD_OK &&
            directDraw->SetDisplayMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0, 0) != DD_OK) {
            ShowError(IDS_ERR_FULLSCREEN);
            // No surfaces exist at this point, so the nested call skips the release step; the
            // windowed branch has no fallback of its own, so the recursion stops there.
            return SetScreenMode(true);
        }
        for (HWND button : captionButtons) ShowWindow(button, SW_SHOW);
        InitDesc(&desc, DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE);
        if (FAILED(directDraw->CreateSurface(&desc, &primarySurface, nullptr))) {
            primarySurface = nullptr;
            ShowError(IDS_ERR_PRIMARY);
            return false;
        }
        // Set before the picture surfaces are made, so that the next switch releases the primary
        // surface even if one of them fails.
        surfacesReady = true;
    }

    GetWindowRect(mainWindow, &windowRect);
    // With no pixel format given, both surfaces take the display's format, so copies between them
    // need no conversion.
    InitDesc(&desc, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH, DDSCAPS_OFFSCREENPLAIN);
    desc.dwWidth = PICTURE_WIDTH;
    desc.dwHeight = PICTURE_HEIGHT;
    if (FAILED(directDraw->CreateSurface(&desc, &sourceSurface, nullptr))) {
        sourceSurface = nullptr;
        ShowError(IDS_ERR_SURFACE);
        return false;
    }
    if (FAILED(directDraw->CreateSurface(&desc, &workSurface, nullptr))) {
        workSurface = nullptr;
        ShowError(IDS_ERR_SURFACE);
        return false;
    }
    // The order matters: LoadSnapshot fills sourceSurface, and ResetPicture then copies that into
    // workSurface.
    LoadSnapshot();
    ResetPicture();
    return true;
}
