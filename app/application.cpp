// Start-up, the main loop and the error box.
#include "app/application.h"

#include "effects/effect_manager.h"
#include "res/resource.h"

// Start-up goes in a fixed order: windows, DirectDraw object, desktop snapshot, screen mode, then
// the effect manager. SetScreenMode needs the main window and the DirectDraw object, and copies
// the snapshot into the surfaces it makes. After that each pass of the loop handles one message,
// or renders one frame if the queue is empty. A failure in the windows, DirectDraw or the screen
// mode ends the program with a non-zero code; a failed grab does not.
Application* g_app = nullptr;
EffectManager* g_manager = nullptr;

namespace {
const char kClassName[] = "ZenthorClass";
// The exit code after a start-up failure: the failure has been shown, and
// the caller must not take it for success.
constexpr int kStartupFailed = 1;
}  // namespace

Application::Application(HINSTANCE moduleInstance) : instance(moduleInstance) {}

Application::~Application() {
    if (directDraw) {
        if (!windowed) directDraw->RestoreDisplayMode();
        directDraw->Release();
        directDraw = nullptr;
    }
}

bool Application::Initialize(WNDPROC windowProc, DLGPROC panelProc, DLGPROC helpProc) {
    helpDlgProc = helpProc;
    if (!CreateWindows(windowProc, panelProc)) return false;
    if (!CreateDirectDraw()) return false;
    GrabDesktop();  // a failed grab has shown its message; the picture stays blank
    return true;
}

bool Application::CreateWindows(WNDPROC windowProc, DLGPROC panelProc) {
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "Zenthor");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc)) {
        ShowError(IDS_ERR_REGISTERCLASS);
        return false;
    }

    // Creation already sends messages to windowProc, which reach HandleMessage through g_app, so
    // g_app must be set before Initialize runs. The 20 x 20 size is provisional and replaced
    // below.
    mainWindow = CreateWindowExA(0, kClassName, "Zenthor", WS_CAPTION, 0, 0, 20, 20, nullptr, nullptr, instance,
                                 nullptr);
    if (!mainWindow) {
        ShowError(IDS_ERR_CREATEWINDOW);
        return false;
    }

    windowedRect = RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    // Grows the 640 x 480 client area by the frame, so left and top turn negative. A 3-pixel
    // border and a 23-pixel caption give (-3, -26, 643, 483), which is 646 x 509; centred on a
    // 1920 x 1080 desktop the window stands at (637, 286).
    AdjustWindowRect(&windowedRect, static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE)), FALSE);
    const int width = windowedRect.right - windowedRect.left;
    const int height = windowedRect.bottom - windowedRect.top;
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    windowedRect = RECT{left, top, left + width, top + height};
    SetWindowPos(mainWindow, nullptr, windowedRect.left, windowedRect.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    // Three 16-pixel buttons with 2-pixel gaps, ending at x = 638 of 640. SetScreenMode shows them
    // in full-screen, where the window has no caption, and hides them in a window.
    captionButtons[0] = CreateIconButton(IDI_MINIMIZE, IDM_MINIMIZE, 586, 1, 16, 16, 0);
    captionButtons[1] = CreateIconButton(IDI_RESTORE, IDM_SCREENMODE, 604, 1, 16, 16, 0);
    captionButtons[2] = CreateIconButton(IDI_CLOSE, IDM_EXIT, 622, 1, 16, 16, 0);

    panelDialog = CreateDialogParamA(instance, "IDD_VIR", mainWindow, panelProc, 0);
    if (!panelDialog) {
        ShowError(IDS_ERR_PANEL);
        return false;
    }
    return true;
}

HWND Application::CreateIconButton(int iconId, int commandId, int x, int y, int width, int height, DWORD extraStyle) {
    // For a child window the menu argument is its identifier, which comes back in the low word of
    // WM_COMMAND on a click.
    HWND button = CreateWindowExA(0, "BUTTON", "B", extraStyle | WS_CHILD | WS_VISIBLE | BS_ICON, x, y, width, height,
                                  mainWindow, reinterpret_cast<HMENU>(static_cast<intptr_t>(commandId)), instance,
                                  nullptr);
    HANDLE icon = LoadImageA(instance, MAKEINTRESOURCEA(iconId), IMAGE_ICON, 0, 0, LR_MONOCHROME);
    SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    return button;
}

bool Application::CreateDirectDraw() {
    if (DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr) != DD_OK) {
        directDraw = nullptr;
        ShowError(IDS_ERR_DIRECTDRAW);
        return false;
    }
    return true;
}

// The message box runs its own message loop, so posted messages are still dispatched while it is
// open and can arrive before the manager exists.
void Application::ShowError(UINT messageId) {
    char text[512];
    LoadStringA(instance, messageId, text, 511);
    MessageBoxA(nullptr, text, "Error", MB_OK);
}

void Application::RunHeldHelpCommand() {
    if (!helpHeldBack) return;
    helpHeldBack = false;
    PostMessageA(mainWindow, WM_COMMAND, IDC_HELPBUTTON, 0);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_app = new Application(instance);
    if (!g_app->Initialize(MainWndProc, PanelDlgProc, HelpDlgProc)) {
        delete g_app;
        g_app = nullptr;
        return kStartupFailed;
    }
    if (!g_app->SetScreenMode(false)) {
        delete g_app;
        g_app = nullptr;
        return kStartupFailed;
    }
    EffectManager* manager = new EffectManager(g_app);
    g_manager = manager;
    g_app->manager = manager;
    g_app->RunHeldHelpCommand();

    HACCEL accelerators = LoadAcceleratorsA(instance, "ZENTHOR");
    MSG msg;
    for (;;) {
        // Holds the loop to roughly 100 passes a second, so that it does not keep a processor core
        // busy.
        Sleep(10);
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            if (!TranslateAcceleratorA(g_app->mainWindow, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            g_manager->RenderFrame();
        }
    }
    // The process ends here: the tick thread, the surfaces and the display
    // mode go with it.
    return 0;
}
