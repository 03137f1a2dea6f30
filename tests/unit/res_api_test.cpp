// The resource functions of the API over the embedded resources: strings
// with Windows truncation, accelerator tables and their translation of real
// key input, bitmaps, icons and the arrow cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/host/headless/headless.h"
#include "platform/win32.h"
#include "res/resource.h"

namespace {

// Stands for a module other than the program. The lookups must fail for it even with ids and names
// that exist.
const HINSTANCE kForeign = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10000000));

TEST(ResApi, LoadStringCopiesUtf8) {
    char buffer[512];
    const char* text = "Nepodařilo se zaregistrovat třídu okna.";
    // The result counts bytes without the terminating zero, so the accented letters count as two
    // each, just as strlen counts them.
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), IDS_ERR_REGISTERCLASS, buffer, 511), int(strlen(text)));
    EXPECT_STREQ(buffer, text);
    // A null instance means the program's own resources. The leading space belongs to the string
    // and is part of the 31.
    EXPECT_EQ(LoadStringA(nullptr, IDS_BSOD_TITLE, buffer, sizeof buffer), 31);
    EXPECT_STREQ(buffer, " Error Reading Disk in Drive C:");
}

// The limit includes the terminating zero, so at most bufferMax - 1 bytes of text fit, and the cut
// moves back to the last whole UTF-8 character. With 8 there is room for 7 bytes, but the seventh
// would be half a letter, so 6 remain.
TEST(ResApi, LoadStringTruncates) {
    // "Nepodařilo ...": 'ř' takes bytes 6 and 7.
    struct Row {
        int bufferMax;
        int result;
        const char* text;
    } rows[] = {
        {1, 0, ""},        {2, 1, "N"},         {7, 6, "Nepoda"}, {8, 6, "Nepoda"},  // 7 bytes would cut 'ř' in half
        {9, 8, "Nepodař"}, {10, 9, "Nepodaři"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bufferMax);
        // Larger than the biggest limit in the table, 10, so the byte just past the limit can be
        // read and must still hold the filler.
        char buffer[16];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(nullptr, IDS_ERR_DIRECTDRAW, buffer, row.bufferMax), row.result);
        EXPECT_STREQ(buffer, row.text);
        EXPECT_EQ(buffer[row.bufferMax], 'x');  // nothing written past the buffer
    }
    // "Please Insert Disk DATA" (23) into 100 with a limit of 99: whole.
    char buffer[100];
    EXPECT_EQ(LoadStringA(nullptr, IDS_BSOD_LINE1, buffer, 99), 23);
}

// On a missing string the result is 0 and the buffer becomes empty, so a caller never shows old
// text. The last two cases cannot store even a terminator: with size 0 the buffer stays untouched,
// and a null buffer gives 0.
TEST(ResApi, LoadStringMissing) {
    char buffer[8] = "keep";
    EXPECT_EQ(LoadStringA(nullptr, 4, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    strcpy(buffer, "keep");
    EXPECT_EQ(LoadStringA(kForeign, IDS_ERR_GRAB, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    strcpy(buffer, "keep");
    EXPECT_EQ(LoadStringA(nullptr, IDS_ERR_GRAB, buffer, 0), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(LoadStringA(nullptr, IDS_ERR_GRAB, nullptr, 10), 0);
}

// Filled by the window procedure, which is a plain function and cannot reach the fixture. It
// outlives a test, so SetUp and each table row clear it.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;

// Keeps both parameters of WM_COMMAND and stops it there; the rest gets default handling.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_commands.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Sends key presses through the headless host to a real window, so the tests cover the way from
// host event to message to WM_COMMAND, including the state of the modifier keys.
class Accelerators : public testing::Test {
protected:
    void SetUp() override {
        backend_ = host::headless::Install();
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ResAccelTest";
        // The result is not checked here; if the class were not available, creating the window
        // would fail and the assertion after it would stop the test.
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "ResAccelTest", "accel", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // Keys are injected by the host's own window id, which is found through the title given
        // above.
        hostWindow_ = backend_->FindWindow("accel");
        ASSERT_NE(hostWindow_, 0u);
        // Loaded before the first Pump, which passes the table to TranslateAcceleratorA.
        table_ = LoadAcceleratorsA(GetModuleHandleA(nullptr), "Zenthor");
        ASSERT_NE(table_, nullptr);
        // A plain key leaves Shift, Control and Alt up, whatever ran before.
        backend_->InjectKeyPress(hostWindow_, VK_SPACE, 0);
        Pump();
        g_commands.clear();
    }
    void TearDown() override {
        // SetUp can stop at a failed assertion before there is a window.
        if (window_) DestroyWindow(window_);
        Pump();
    }
    // Runs the main loop's step: translate, else dispatch.
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A translated key must not be dispatched as well. TranslateAcceleratorA sends
            // WM_COMMAND straight to the window procedure, so the command is recorded by the time
            // Pump returns.
            if (TranslateAcceleratorA(window_, table_, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    host::headless::Backend* backend_ = nullptr;
    HWND window_ = nullptr;
    host::WindowId hostWindow_ = 0;
    HACCEL table_ = nullptr;
};

// An entry matches when the modifiers are exactly those it names: an extra Shift or Ctrl defeats
// it as much as a missing Alt. The keypad digit has a virtual key of its own and does not count as
// the digit 1.
TEST_F(Accelerators, KeysWithExactModifiers) {
    using host::kAlt;
    using host::kCtrl;
    using host::kShift;
    struct Row {
        const char* what;
        uint32_t vk;
        uint8_t modifiers;
        int command;  // -1: none
    } rows[] = {
        {"1", 0x31, 0, IDC_STRESS},
        {"6", 0x36, 0, IDC_BLUEDEATH},
        {"shift 1", 0x31, kShift, -1},
        {"ctrl 1", 0x31, kCtrl, -1},
        {"alt 1", 0x31, kAlt, -1},
        {"keypad 1", VK_NUMPAD0 + 1, 0, -1},
        {"escape", VK_ESCAPE, 0, IDM_EXIT},
        {"F1", VK_F1, 0, IDC_HELPBUTTON},
        {"F5", VK_F5, 0, IDM_MINIMIZE},
        {"F10 (a system key without alt)", VK_F10, 0, -1},
        {"enter", VK_RETURN, 0, -1},
        {"alt enter", VK_RETURN, kAlt, IDM_SCREENMODE},
        {"alt shift enter", VK_RETURN, kAlt | kShift, -1},
        {"x", 0x58, 0, -1},
        {"alt x", 0x58, kAlt, IDM_EXIT},
        {"ctrl alt x", 0x58, kAlt | kCtrl, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_commands.clear();
        backend_->InjectKeyPress(hostWindow_, row.vk, row.modifiers);
        Pump();
        if (row.command < 0) {
            EXPECT_TRUE(g_commands.empty());
        } else {
            // Exactly one command for each press; a second one would mean that the same key was
            // translated twice.
            ASSERT_EQ(g_commands.size(), 1u);
            EXPECT_EQ(g_commands[0].first, MAKEWPARAM(row.command, 1));  // from an accelerator
            EXPECT_EQ(g_commands[0].second, 0);
        }
    }
}

// The key in the message is one that does translate, so each refusal is due to the message kind or
// the bad argument alone. The successful call at the end proves it with the same message.
TEST_F(Accelerators, OnlyKeyDownMessagesAndValidArguments) {
    MSG msg{};
    msg.hwnd = window_;
    msg.wParam = 0x31;
    for (UINT message : {UINT(WM_KEYUP), UINT(WM_CHAR), UINT(WM_SYSKEYUP), UINT(WM_MOUSEMOVE)}) {
        msg.message = message;
        EXPECT_EQ(TranslateAcceleratorA(window_, table_, &msg), 0) << message;
    }
    msg.message = WM_KEYDOWN;
    EXPECT_EQ(TranslateAcceleratorA(window_, nullptr, &msg), 0);
    // A window handle is a valid handle of the wrong kind, and must be recognised as no
    // accelerator table.
    EXPECT_EQ(TranslateAcceleratorA(window_, reinterpret_cast<HACCEL>(window_), &msg), 0);  // foreign handle
    EXPECT_EQ(TranslateAcceleratorA(window_, table_, nullptr), 0);
    EXPECT_EQ(TranslateAcceleratorA(nullptr, table_, &msg), 0);
    EXPECT_TRUE(g_commands.empty());
    // The message's own window does not matter: the command goes to the given one.
    msg.hwnd = nullptr;
    EXPECT_EQ(TranslateAcceleratorA(window_, table_, &msg), 1);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(LOWORD(g_commands[0].first), IDC_STRESS);
}

// Table names are compared without regard to case. A name or number without an accelerator table,
// and a foreign module, give null.
TEST(ResApi, LoadAcceleratorsLookup) {
    EXPECT_NE(LoadAcceleratorsA(nullptr, "ZENTHOR"), nullptr);
    EXPECT_NE(LoadAcceleratorsA(nullptr, "zenthor"), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "IDD_VIR"), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(kForeign, "ZENTHOR"), nullptr);
}

// A requested size of 0 by 0 keeps the bitmap's own size. The caller owns each bitmap returned and
// deletes it.
TEST(ResApi, LoadImageBitmaps) {
    struct Row {
        int id, cx, cy, width, height;
    } rows[] = {
        {IDB_WATER, 0, 0, 55, 29},    {IDB_STRESS, 0, 0, 56, 30}, {IDB_BLUR, 0, 0, 55, 29},
        {IDB_WORM, 0, 0, 53, 29},     {IDB_SPLIT, 0, 0, 58, 27},  {IDB_BLUEDEATH, 0, 0, 53, 29},
        {IDB_STRESS, 28, 15, 28, 15},  // a size asked for is a resampled copy
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        HANDLE h = LoadImageA(nullptr, MAKEINTRESOURCE(row.id), IMAGE_BITMAP, row.cx, row.cy, LR_CREATEDIBSECTION);
        ASSERT_NE(h, nullptr);
        BITMAP bm{};
        ASSERT_NE(GetObjectA(static_cast<HGDIOBJ>(h), sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, row.width);
        EXPECT_EQ(bm.bmHeight, row.height);
        DeleteObject(static_cast<HGDIOBJ>(h));
    }
    // Each of these fails for one reason: no such bitmap, a foreign module, a request for a file
    // in place of a resource, or the wrong image type for an existing id.
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(119), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImageA(kForeign, MAKEINTRESOURCE(IDB_WATER), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(IDB_WATER), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(IDB_WATER), IMAGE_CURSOR, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(IDB_WATER), IMAGE_ICON, 0, 0, 0), nullptr);  // not an icon
}

// With size 0 by 0 an icon keeps its own size, 48 for the named one, unless LR_DEFAULTSIZE asks
// for the system's 32. An explicit size such as 16 is honoured.
TEST(ResApi, LoadImageIcons) {
    struct Row {
        LPCSTR name;
        int cx, cy;
        UINT flags;
        int width, height;
    } rows[] = {
        {MAKEINTRESOURCE(IDI_MINIMIZE), 0, 0, LR_MONOCHROME, 10, 10},
        {MAKEINTRESOURCE(IDI_RESTORE), 0, 0, LR_MONOCHROME, 10, 10},
        {MAKEINTRESOURCE(IDI_CLOSE), 0, 0, LR_MONOCHROME, 10, 10},
        {"ZENTHOR", 0, 0, 0, 48, 48},
        {"Zenthor", 16, 16, 0, 16, 16},
        {"zenthor", 0, 0, LR_DEFAULTSIZE, 32, 32},
    };
    for (const Row& row : rows) {
        // A numeric id is carried in the pointer itself, so it is printed as a number; reading it
        // as text would access an invalid address.
        SCOPED_TRACE(IS_INTRESOURCE(row.name) ? std::to_string(reinterpret_cast<uintptr_t>(row.name)) : row.name);
        HICON icon = static_cast<HICON>(LoadImageA(nullptr, row.name, IMAGE_ICON, row.cx, row.cy, row.flags));
        ASSERT_NE(icon, nullptr);
        int w = 0, h = 0;
        ASSERT_TRUE(gdi::IconSize(icon, &w, &h));
        EXPECT_EQ(w, row.width);
        EXPECT_EQ(h, row.height);
        EXPECT_TRUE(DestroyIcon(icon));
        // The second call must notice that the handle is already gone and report failure.
        EXPECT_FALSE(DestroyIcon(icon));
    }
    // LoadIconA takes no size and delivers a shared icon, so it is not destroyed here.
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), "Zenthor");
    int w = 0, h = 0;
    ASSERT_TRUE(gdi::IconSize(icon, &w, &h));
    EXPECT_EQ(w, 32);  // the system's large icon size, from the 48-pixel image
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(125)), nullptr);  // a bitmap, not an icon
    EXPECT_EQ(LoadIconA(kForeign, "ZENTHOR"), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "NOICON"), nullptr);
}

TEST(ResApi, ArrowCursor) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    // Loading the arrow again gives the same handle: the cursor is shared, and callers may compare
    // handles and need not free it.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(32513)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "ARROW"), nullptr);
}

}  // namespace
