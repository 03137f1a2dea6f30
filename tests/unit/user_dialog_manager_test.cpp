// The dialog manager's behaviour: what DefDlgProc answers and does by
// default, the keyboard interface of a modal dialog (Enter, Escape, Tab), and
// the modal loop (owner disabled, other windows served, WM_QUIT passed on).
#include "platform/res/res.h"
#include "user_dialog_support.h"

namespace {

// A dialog with two tab stops (A, then the default button B), a button
// without a tab stop (C) and a text.
res::DialogTemplate TestTemplate(DWORD style) {
    // Positions and sizes here are dialog units, scaled by the font, not pixels.
    // BackgroundIsButtonFaceUnlessTheProcedureErasesItself probes fixed pixels, so after scaling
    // the dialog must still cover (200, 100), leave (300, 100) free, and keep its controls off
    // both inner points.
    res::DialogTemplate t;
    t.style = style | DS_SETFONT;
    t.cx = 160;
    t.cy = 80;
    t.pointSize = 8;
    t.face = "Arial";
    t.charset = DEFAULT_CHARSET;
    t.caption = "Test";
    auto add = [&](int id, const char* cls, const char* text, DWORD itemStyle, short x, short y) {
        res::DialogItem item;
        item.id = static_cast<DWORD>(id);
        item.classUtf8 = cls;
        item.titleUtf8 = text;
        item.style = WS_CHILD | WS_VISIBLE | itemStyle;
        item.x = x;
        item.y = y;
        item.cx = 40;
        item.cy = 14;
        t.items.push_back(item);
    };
    // The order of these calls is the order of the items, and Tab follows it: 10, 11, then back to
    // 10. The ids are also written out in the expected values of the tests.
    add(10, "BUTTON", "A", WS_TABSTOP | BS_PUSHBUTTON, 5, 5);
    add(11, "BUTTON", "B", WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 5);
    add(12, "BUTTON", "C", BS_PUSHBUTTON, 95, 5);
    add(13, "STATIC", "text", SS_LEFT, 5, 30);
    return t;
}

// ---------------------------------------------------------------- DefDlgProc

struct ProcAnswer {
    // Serves both as the handled flag and, for colour messages, as the answer itself, hence
    // INT_PTR and not a bool.
    INT_PTR returns = FALSE;
    LONG_PTR msgResult = 0;
    std::vector<dlgtest::Note> seen;
};
// Shared by the procedures and the test bodies. Each case assigns it afresh before sending, so
// that `seen` starts empty and its first entry belongs to that case.
ProcAnswer g_answer;

// WM_INITDIALOG is answered before anything is recorded or stored. For other messages
// DWLP_MSGRESULT is written just when `returns` is nonzero, so an unhandled case leaves the slot
// as it was.
INT_PTR CALLBACK AnsweringProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    g_answer.seen.push_back(dlgtest::Note{message, wParam, lParam});
    if (g_answer.returns) SetWindowLongPtrA(dialog, DWLP_MSGRESULT, g_answer.msgResult);
    return g_answer.returns;
}

// Each case sets what the procedure will answer, sends one message and compares what SendMessageA
// returns. The order matters a little: the colour case is the last to store a result, 7, and the
// final case, whose 9 is never stored, must still give 0 and not that leftover.
TEST(DialogManager, DefDlgProcAnswersAsTheProcedureSays) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 400, 300);
    HWND dialog = user::CreateDialogFromTemplate(TestTemplate(WS_CHILD | WS_VISIBLE), nullptr, main, AnsweringProc, 0,
                                                 false);
    ASSERT_NE(dialog, nullptr);
    HDC dc = GetDC(dialog);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        INT_PTR returns;
        LONG_PTR msgResult;
        LRESULT expected;
    } cases[] = {
        {"handled: the answer is DWLP_MSGRESULT", WM_USER + 5, 0, TRUE, 42, 42},
        {"handled without a result: 0", WM_USER + 5, 0, TRUE, 0, 0},
        {"colour messages answer with the procedure's own value", WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
         0x5678, 7, 0x5678},
        {"not handled: the default brush", WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), FALSE, 0,
         reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE))},
        {"not handled: the default button", DM_GETDEFID, 0, FALSE, 0, MAKELONG(11, DC_HASDEFID)},
        {"not handled, nothing to do by default", WM_USER + 5, 0, FALSE, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_answer = ProcAnswer{c.returns, c.msgResult, {}};
        EXPECT_EQ(SendMessageA(dialog, c.message, c.wParam, 0), c.expected);
        // Fatal on purpose: front() on an empty vector is undefined.
        ASSERT_FALSE(g_answer.seen.empty());
        EXPECT_EQ(g_answer.seen.front().message, c.message);  // the procedure is asked first
    }
    ReleaseDC(dialog, dc);

    // WM_CLOSE is not a destruction: the dialog is told to cancel.
    g_answer = ProcAnswer{};
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dialog));
    // No message is pumped between the send and this check, so the cancel command has to arrive by
    // a direct call before SendMessageA returns. Entry 0 is WM_CLOSE itself, entry 1 the command.
    ASSERT_EQ(g_answer.seen.size(), 2u);
    EXPECT_EQ(g_answer.seen[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(g_answer.seen[1].wParam, MAKEWPARAM(IDCANCEL, BN_CLICKED));

    // DM_SETDEFID moves the default.
    g_answer = ProcAnswer{};
    SendMessageA(dialog, DM_SETDEFID, 10, 0);
    // The low word is the id and the high word DC_HASDEFID, which tells a real default from none.
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(10, DC_HASDEFID));
    // The dialog is a child of the host window and goes with it.
    DestroyWindow(main);
}

// A nonzero answer claims the erasing is done although nothing is painted, so whatever lay beneath
// the dialog stays visible.
INT_PTR CALLBACK ErasingProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    return message == WM_ERASEBKGND ? g_answer.returns : FALSE;
}

TEST(DialogManager, BackgroundIsButtonFaceUnlessTheProcedureErasesItself) {
    for (INT_PTR procErases : {FALSE, TRUE}) {
        SCOPED_TRACE(procErases ? "the procedure answers WM_ERASEBKGND" : "default erasing");
        g_answer = ProcAnswer{procErases, 0, {}};
        HWND main = dlgtest::MakeHostWindow(0, 0, 400, 300);  // white background
        HWND dialog = user::CreateDialogFromTemplate(TestTemplate(WS_CHILD | WS_VISIBLE), nullptr, main, ErasingProc, 0,
                                                     false);
        ASSERT_NE(dialog, nullptr);
        dlgtest::Pump();
        // A point of the dialog that no control covers.
        const COLORREF expected = procErases ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
        // The child dialog is drawn into the host window of `main`, so the pixel is read there.
        // When the procedure claims the erasing, the white of the host's class brush must show
        // through.
        EXPECT_EQ(dlgtest::HostPixel(main, 2, 2), expected);
        EXPECT_EQ(dlgtest::HostPixel(main, 200, 100), expected);
        EXPECT_EQ(dlgtest::HostPixel(main, 300, 100), RGB(255, 255, 255));  // past the dialog
        DestroyWindow(main);
    }
}

// The expected walk is A, B, A. C and the text lack WS_TABSTOP, so a search starting from C passes
// the text, wraps and finds A. A null start means from the first item going forward and from the
// last going back, which gives A and B.
TEST(DialogManager, TabOrderSkipsControlsWithoutTabStop) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 400, 300);
    HWND dialog = user::CreateDialogFromTemplate(TestTemplate(WS_CHILD | WS_VISIBLE), nullptr, main, AnsweringProc, 0,
                                                 false);
    ASSERT_NE(dialog, nullptr);
    HWND a = GetDlgItem(dialog, 10), b = GetDlgItem(dialog, 11), c = GetDlgItem(dialog, 12);
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), a);
    EXPECT_EQ(GetNextDlgTabItem(dialog, a, FALSE), b);
    EXPECT_EQ(GetNextDlgTabItem(dialog, b, FALSE), a);  // wraps, C is no tab stop
    EXPECT_EQ(GetNextDlgTabItem(dialog, c, FALSE), a);
    EXPECT_EQ(GetNextDlgTabItem(dialog, a, TRUE), b);
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, TRUE), b);
    EnableWindow(b, FALSE);
    // With B disabled the search goes all the way round and returns its own starting control, not
    // null.
    EXPECT_EQ(GetNextDlgTabItem(dialog, a, FALSE), a);  // the only one left
    EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
    EXPECT_EQ(GetDlgCtrlID(c), 12);
    EXPECT_EQ(GetDlgCtrlID(main), 0);  // not a child
    // B was disabled above, but that blocks mouse and keyboard input, not sent messages, so it
    // still answers.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 11, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // This handle is made up, not returned by a create call; the answer must be null.
    EXPECT_EQ(GetNextDlgTabItem(reinterpret_cast<HWND>(0x11000999), nullptr, FALSE), nullptr);
    DestroyWindow(main);
}

// ------------------------------------------------------------ modal keyboard

// A script of posted messages, run by a modal dialog: it records the commands
// it gets and the focus at each WM_APP, and ends on WM_APP + 1.
struct Script {
    std::vector<MSG> post;  // hwnd 0: the dialog; a control id in `time` picks the control
    std::vector<dlgtest::Note> commands;
    std::vector<int> focus;  // the focused control's id at each WM_APP
    bool shift = false;
};
Script g_script;

INT_PTR CALLBACK ScriptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The whole script is queued before the modal loop starts. Posted messages are taken in
        // order, so a WM_APP placed after a key sees the focus that key left behind.
        for (const MSG& m : g_script.post) {
            HWND target = m.time ? GetDlgItem(dialog, static_cast<int>(m.time)) : dialog;
            PostMessageA(target, m.message, m.wParam, m.lParam);
        }
        // TRUE leaves the initial focus to the dialog manager, which gives it to the first tab
        // stop; the Tab cases rely on 10 being focused at the first WM_APP.
        return TRUE;
    // The command is recorded without ending the dialog, so the script runs on to WM_APP + 1 and
    // extra commands would show up in the count.
    case WM_COMMAND: g_script.commands.push_back(dlgtest::Note{message, wParam, lParam}); return TRUE;
    case WM_APP:
        user::SetKeyState(VK_SHIFT, g_script.shift);
        g_script.focus.push_back(GetDlgCtrlID(GetFocus()));
        return TRUE;
    // 77 differs from the -1 that RunScript returns on failure and the -2 it passes to the loop,
    // so it can be told apart from both.
    case WM_APP + 1: EndDialog(dialog, 77); return TRUE;
    default: return FALSE;
    }
}

// The control id travels in the `time` field, since the window does not exist yet when the cases
// are written. The lParam of 1 is a repeat count of one.
MSG Key(int controlId, WPARAM vk) { return MSG{nullptr, WM_KEYDOWN, vk, 1, static_cast<DWORD>(controlId), {}}; }
MSG App(UINT message) { return MSG{nullptr, message, 0, 0, 0, {}}; }

// Does by hand the steps around a modal dialog: create, disable the owner, show, run the loop.
// EXPECT is used because the fatal ASSERT macros need a function returning void. Nothing here
// enables the owner again; the caller checks that it is enabled once the loop has returned.
INT_PTR RunScript(HWND owner) {
    HWND dialog = user::CreateDialogFromTemplate(TestTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME), nullptr, owner,
                                                 ScriptProc, 0, true);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return -1;
    EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOWNORMAL);
    return user::RunModalLoop(dialog, owner, true, -2);
}

// The window a key is posted to matters, not just the focus: in the second case 10 has the focus,
// yet Enter posted to the text 13 must click the default button 11. In the Tab case the focus
// reads 10, then 11, then 10 again after the wrap.
TEST(DialogManager, EnterEscapeAndTabInAModalDialog) {
    struct Case {
        const char* what;
        std::vector<MSG> post;
        bool shift;
        std::vector<WPARAM> commands;
        std::vector<int> focus;
    } cases[] = {
        {"Enter on a focused push button clicks it",
         {Key(10, VK_RETURN), App(WM_APP + 1)},
         false,
         {MAKEWPARAM(10, BN_CLICKED)},
         {}},
        {"Enter elsewhere clicks the default button",
         {Key(13, VK_RETURN), App(WM_APP + 1)},
         false,
         {MAKEWPARAM(11, BN_CLICKED)},
         {}},
        {"Escape cancels", {Key(10, VK_ESCAPE), App(WM_APP + 1)}, false, {MAKEWPARAM(IDCANCEL, BN_CLICKED)}, {}},
        {"Tab moves on and wraps, skipping C",
         {App(WM_APP), Key(10, VK_TAB), App(WM_APP), Key(11, VK_TAB), App(WM_APP), App(WM_APP + 1)},
         false,
         {},
         {10, 11, 10}},
        {"Shift+Tab moves back", {App(WM_APP), Key(10, VK_TAB), App(WM_APP), App(WM_APP + 1)}, true, {}, {10, 11}},
        {"Space clicks the focused button",
         {Key(10, VK_SPACE), MSG{nullptr, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u), 10, {}},
          App(WM_APP + 1)},
         false,
         {MAKEWPARAM(10, BN_CLICKED)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND main = dlgtest::MakeHostWindow(0, 0, 500, 400);
        g_script = Script{c.post, {}, {}, c.shift};
        user::SetKeyState(VK_SHIFT, c.shift);
        EXPECT_EQ(RunScript(main), 77);
        // The key state outlives the dialog, so Shift is released before the fatal check below can
        // leave the test.
        user::SetKeyState(VK_SHIFT, false);
        ASSERT_EQ(g_script.commands.size(), c.commands.size());
        for (size_t i = 0; i < c.commands.size(); ++i) EXPECT_EQ(g_script.commands[i].wParam, c.commands[i]);
        EXPECT_EQ(g_script.focus, c.focus);
        EXPECT_TRUE(IsWindowEnabled(main));
        EXPECT_EQ(GetFocus(), main);
        DestroyWindow(main);
    }
}

// The real help dialog: Enter and Escape reach its procedure as commands.
std::vector<WPARAM> g_helpCommands;
// The key to try comes in as the init parameter and is posted to the OK button, so it passes
// through the modal loop like a typed one. The result carries the command id: IDOK gives 101,
// IDCANCEL 102.
INT_PTR CALLBACK HelpLikeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: PostMessageA(GetDlgItem(dialog, IDOK), WM_KEYDOWN, static_cast<WPARAM>(lParam), 1); return TRUE;
    case WM_COMMAND:
        g_helpCommands.push_back(wParam);
        EndDialog(dialog, 100 + LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

TEST(DialogManager, HelpDialogEndsOnEnterAndEscape) {
    for (WPARAM key : {static_cast<WPARAM>(VK_RETURN), static_cast<WPARAM>(VK_ESCAPE)}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
        HWND main = dlgtest::MakeHostWindow(0, 0, 640, 480);
        g_helpCommands.clear();
        INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "IDD_HELP", main, HelpLikeProc,
                                         static_cast<LPARAM>(key));
        const int id = key == VK_RETURN ? IDOK : IDCANCEL;
        EXPECT_EQ(result, 100 + id);
        // Exactly one command: a key that was both translated and handled by the button would give
        // two.
        ASSERT_EQ(g_helpCommands.size(), 1u);
        EXPECT_EQ(g_helpCommands[0], MAKEWPARAM(id, BN_CLICKED));
        DestroyWindow(main);
    }
}

// ---------------------------------------------------------------- modal loop

HWND g_modal = nullptr;
// Ends the dialog from another window's procedure. It can run only if the modal loop dispatches
// messages for windows other than the dialog.
LRESULT CALLBACK EndingOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 7) {
        EndDialog(g_modal, 55);
        return 0;
    }
    return dlgtest::RecordingProc(window, message, wParam, lParam);
}

INT_PTR CALLBACK PostsToOwnerProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    // Stored before the message is posted, so the owner's procedure finds a valid handle when it
    // runs.
    g_modal = dialog;
    // lParam 0: the owner is asked (by a posted message) to end us; 1: the program quits.
    if (lParam == 0) PostMessageA(GetParent(dialog), WM_APP + 7, 0, 0);
    else PostQuitMessage(3);
    return TRUE;
}

TEST(DialogManager, ModalLoopServesOtherWindowsAndPassesQuitOn) {
    HWND main = dlgtest::MakeHostWindow(0, 0, 640, 480);
    // The host window is redirected to EndingOwnerProc, which passes on to RecordingProc what it
    // does not handle. Being disabled as an owner does not keep posted messages from it.
    SetWindowLongPtrA(main, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(EndingOwnerProc));
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "IDD_HELP", main, PostsToOwnerProc, 0), 55);
    EXPECT_FALSE(IsWindow(g_modal));

    // Here nobody calls EndDialog: the quit message alone must end the loop, with result 0, the
    // dialog destroyed and the owner enabled.
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "IDD_HELP", main, PostsToOwnerProc, 1), 0);
    EXPECT_FALSE(IsWindow(g_modal));
    EXPECT_TRUE(IsWindowEnabled(main));
    MSG msg;
    // The quit must still be in the queue for the outer loop, with its exit code 3. Removing it
    // here also keeps it from ending a loop in a later test.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(main);
}

}  // namespace
