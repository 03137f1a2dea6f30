// The one object of the program: the windows, the DirectDraw object, the
// surfaces and the snapshot, with the display flags.
#pragma once

#include "app/geometry.h"
#include "platform/win32.h"

class EffectManager;

class Application {
public:
    explicit Application(HINSTANCE instance);
    virtual ~Application();

    // Start-up (app/application.cpp).
    bool Initialize(WNDPROC windowProc, DLGPROC panelProc, DLGPROC helpProc);
    bool CreateWindows(WNDPROC windowProc, DLGPROC panelProc);
    HWND CreateIconButton(int iconId, int commandId, int x, int y, int width, int height, DWORD extraStyle);
    bool CreateDirectDraw();
    void ShowError(UINT messageId);

    // Messages and commands (app/window_proc.cpp).
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void PaintFrame(HDC hdc);
    void SelectEffect(int index);
    static void FitOnDesktop(RECT* rect);

    // Display (display/), over the fields below; display/ includes this
    // header, app/ includes nothing of display/.
    bool SetScreenMode(bool windowedMode);
    bool GrabDesktop();
    bool LoadSnapshot();
    void ResetPicture();
    void RestoreSurfaces();

    // A help command that arrived before the manager existed, acted on once it does.
    void RunHeldHelpCommand();

    bool needsRestore = false;
    HWND panelDialog = nullptr;
    EffectManager* manager = nullptr;
    RECT windowRect = {0, 0, 0, 0};
    RECT windowedRect = {0, 0, 0, 0};
    IDirectDraw7* directDraw = nullptr;
    HINSTANCE instance;
    HWND mainWindow = nullptr;
    bool windowed = false;
    IDirectDrawSurface7* sourceSurface = nullptr;
    IDirectDrawSurface7* workSurface = nullptr;
    bool surfacesReady = false;
    IDirectDrawSurface7* primarySurface = nullptr;
    bool messageFromPanel = false;
    DLGPROC helpDlgProc = nullptr;
    HBITMAP snapshotBitmap = nullptr;
    HWND captionButtons[3] = {nullptr, nullptr, nullptr};
    bool helpHeldBack = false;
};

extern Application* g_app;
extern EffectManager* g_manager;

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PanelDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HelpDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
