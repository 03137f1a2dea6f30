// The dialog manager: dialogs built from extended templates, the default
// dialog procedure, the keyboard interface (IsDialogMessage), modal loops,
// dialog units, and the registration of the built-in classes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "../host/host.h"
#include "../res/res.h"
#include "controls.h"

namespace user {
namespace {

constexpr char kDialogClass[] = "#32770";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kScreenDpi = 96;

// Climbs the parent chain from the window, which counts as its own descendant. The climb ends at a
// top-level window, so a popup is not a descendant of its owner.
bool IsDescendant(HWND ancestor, HWND window) {
    for (Window* w = Find(window); w; w = IsTopLevel(*w) ? nullptr : Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// Messages whose answer is what the dialog procedure returns, not DWLP_MSGRESULT.
bool AnswersWithProcResult(UINT message) {
    // For these the return value itself carries the answer, such as a brush or whether to set the
    // focus, so DefDlgProcA must hand it back unchanged.
    switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case 0x0137:  // WM_CTLCOLORSCROLLBAR
    case 0x0039:  // WM_COMPAREITEM
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
        return true;
    default: return false;
    }
}

bool IsTabStop(const Window& c) { return (c.style & WS_TABSTOP) && (c.style & WS_VISIBLE) && !(c.style & WS_DISABLED); }

// Asks the control rather than comparing class names, so a program's own button class takes part
// too if it answers with one of these codes.
bool IsPushButton(HWND control) {
    return (SendMessageA(control, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The command of a push button: only an enabled button (or none at all) gives it.
void SendButtonCommand(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // With no such control the command still goes out, with a null lParam: Escape and WM_CLOSE
    // thus reach a dialog that has no Cancel button.
    if (control && !IsWindowEnabled(control)) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

int DefaultButtonId(HWND dialog) {
    LRESULT r = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // Without a default button Enter still means IDOK.
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
}

HFONT CreateTemplateFont(const res::DialogTemplate& t) {
    LOGFONTA lf{};
    // A negative height asks for the character height without internal leading. 8 points give 8 *
    // 96 / 72 = 10.67, rounded to 11, so -11.
    lf.lfHeight = -MulDivRound(t.pointSize, kScreenDpi, 72);
    lf.lfWeight = t.weight;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.charset;
    // The structure starts zeroed and one byte is left out of the copy, so a face name that is too
    // long is cut but still terminated.
    std::strncpy(lf.lfFaceName, t.face.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

bool LoadTemplate(HINSTANCE instance, LPCSTR name, res::DialogTemplate* out) {
    if (!name || !kernel::IsMainModule(instance)) return false;
    res::Span span;
    if (!res::Embedded().Find(res::Name::From(RT_DIALOG), res::Name::From(name), 0, &span)) return false;
    return res::ParseDialogEx(span, out);
}

std::string ItemClass(const res::DialogItem& item) {
    // A class given by name wins over an ordinal. An ordinal other than these two, such as 0x81
    // for an edit control, gives an empty name.
    if (!item.classUtf8.empty()) return item.classUtf8;
    if (item.windowClass.isId) {
        if (item.windowClass.id == 0x80) return "BUTTON";
        if (item.windowClass.id == 0x82) return "STATIC";
    }
    return std::string();
}

}  // namespace

// The product is formed in 64 bits, so it cannot overflow before the division. Rounding works on
// magnitudes and the sign is put back last, so halves go away from zero: 7 * 6 / 4 = 10.5 gives
// 11, and -7 gives -11. A zero denominator answers -1.
int MulDivRound(int value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t p = static_cast<int64_t>(value) * numerator;
    const bool negative = (p < 0) != (denominator < 0);
    const int64_t d = std::llabs(denominator);
    const int64_t q = (std::llabs(p) + d / 2) / d;
    return static_cast<int>(negative ? -q : q);
}

// Measures in a temporary memory DC; a null font means the system font. On failure the outputs
// stay untouched, so a caller can preset fallbacks. The width is rounded by halving late: 340
// pixels for 52 letters give 340 / 26 = 13, then (13 + 1) / 2 = 7.
bool FontBaseUnits(HFONT font, int* baseX, int* baseY) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    SIZE size{};
    TEXTMETRICA tm{};
    const bool ok = GetTextExtentPoint32A(dc, kLetters, 52, &size) && GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    if (!ok || size.cx <= 0 || tm.tmHeight <= 0) return false;
    *baseX = (size.cx / 26 + 1) / 2;
    *baseY = tm.tmHeight;
    return true;
}

// Null for a dead handle, for a window that is no dialog, and for a dialog whose data is not
// attached yet. Call it again after anything that may run program code, since the data dies with
// the window.
DialogData* DialogOf(HWND dialog) {
    Window* w = Find(dialog);
    if (!w || !w->isDialog) return nullptr;
    return dynamic_cast<DialogData*>(w->control.get());
}

// Measures the font, sizes and places the frame, creates the hidden window, attaches its data,
// adds the controls and then sends WM_INITDIALOG. Null means no dialog is left. Program code can
// run during many of these steps and destroy the window, which is why the handle is looked up
// again and again.
HWND CreateDialogFromTemplate(const res::DialogTemplate& t, HINSTANCE instance, HWND parent, DLGPROC proc, LPARAM init,
                              bool modal) {
    Window* parentWindow = parent ? Find(parent) : nullptr;
    if (parent && !parentWindow) return nullptr;
    const DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    // Set before AdjustWindowRectEx, so that the wider frame is counted in the window size.
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if ((style & WS_CHILD) && !parentWindow) return nullptr;

    HFONT font = nullptr;
    bool ownsFont = false;
    if (style & DS_SETFONT) {
        font = CreateTemplateFont(t);
        // Only a font made here may be deleted later; the stock font used as the fallback is not
        // ours.
        ownsFont = font != nullptr;
    }
    if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    int baseX = 8, baseY = 16;  // the system font's, should measuring fail
    FontBaseUnits(font, &baseX, &baseY);

    // The template gives the client size; the frame comes on top of it.
    RECT r{0, 0, MulDivRound(t.cx, baseX, 4), MulDivRound(t.cy, baseY, 8)};
    // The frame pushes left and top below zero, so the size is the difference of the edges. A
    // width of 200 units with baseX 6 is a client width of 300 pixels before the frame is added.
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    const int width = r.right - r.left, height = r.bottom - r.top;
    int x = MulDivRound(t.x, baseX, 4), y = MulDivRound(t.y, baseY, 8);
    if (!(style & WS_CHILD)) {
        // Centred over the parent's window if there is one, else on the screen: an area from 100
        // to 900 and a width of 300 give x = 100 + 500 / 2 = 350.
        if (style & DS_CENTER) {
            RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            if (parentWindow) GetWindowRect(parent, &area);
            x = area.left + (area.right - area.left - width) / 2;
            y = area.top + (area.bottom - area.top - height) / 2;
        } else if (parentWindow) {
            // A popup is placed in screen coordinates, while the template counts from the owner's
            // client area. A child dialog skips this and stays relative to its parent.
            POINT origin{0, 0};
            ClientToScreen(parent, &origin);
            x += origin.x;
            y += origin.y;
        }
    }

    const char* cls = t.hasClass && !t.classUtf8.empty() ? t.classUtf8.c_str() : kDialogClass;
    // Created hidden, so that it does not appear half built. The dialog procedure is not attached
    // yet and so misses the messages sent during creation.
    HWND dialog = CreateWindowInternal(exStyle, cls, t.caption.c_str(), style & ~WS_VISIBLE, x, y, width, height,
                                       parent, nullptr, instance, nullptr);
    Window* w = Find(dialog);
    if (!w) {
        if (ownsFont) DeleteObject(font);
        return nullptr;
    }
    auto data = std::make_unique<DialogData>();
    data->font = font;
    data->ownsFont = ownsFont;
    data->face = (style & DS_SETFONT) ? t.face : std::string();
    data->baseX = baseX;
    data->baseY = baseY;
    data->modal = modal;
    // From here on the dialog owns the font, and WM_NCDESTROY deletes it; the failure paths below
    // must not. The data goes in before the procedure, which may already call MapDialogRect when
    // WM_SETFONT arrives.
    w->control = std::move(data);
    w->isDialog = true;
    w->dlgProc = proc;
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const res::DialogItem& item : t.items) {
        if (!Find(dialog)) return nullptr;
        const std::string itemClass = ItemClass(item);
        // An ordinal title (an icon's id for SS_ICON) travels as "#id".
        const std::string text = item.titleIsId ? "#" + std::to_string(item.title.id) : item.titleUtf8;
        // Positions and sizes use the same units as the dialog: quarters of baseX and eighths of
        // baseY. For a child the menu parameter carries the id; the cast through int keeps an id
        // of 0xFFFFFFFF as -1.
        HWND control = CreateWindowInternal(
            item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), text.c_str(), item.style | WS_CHILD,
            MulDivRound(item.x, baseX, 4), MulDivRound(item.y, baseY, 8), MulDivRound(item.cx, baseX, 4),
            MulDivRound(item.cy, baseY, 8), dialog,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(static_cast<int>(item.id))), instance, nullptr);
        // One control that cannot be made undoes the whole dialog, rather than leaving it
        // incomplete.
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!Find(dialog)) return nullptr;

    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero answer asks for the focus to go to the proposed control; zero means the procedure
    // has placed it itself. It may also have destroyed the control or the dialog, so both are
    // checked again.
    const LRESULT wantsFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
    if (!Find(dialog)) return nullptr;
    if (wantsFocus && first && Find(first)) SetFocus(first);
    // A modal dialog is left hidden for DialogBoxParamA, which shows it only if WM_INITDIALOG has
    // not ended it.
    if (!modal && (style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
    return Find(dialog) ? dialog : nullptr;
}

INT_PTR RunModalLoop(HWND dialog, HWND owner, bool reenableOwner, INT_PTR quitResult) {
    INT_PTR result = quitResult;
    for (;;) {
        // Fetched anew on each pass, since the message just dispatched may have destroyed the
        // dialog. The end flag is tested before another message is taken, so EndDialog stops the
        // loop as soon as its message is done.
        DialogData* d = DialogOf(dialog);
        if (!d) break;  // destroyed under the loop
        if (d->ended) {
            result = d->result;
            break;
        }
        MSG msg;
        // No window filter: the program's other windows keep getting their messages. An empty
        // queue is polled every 10 ms.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(10);
            continue;
        }
        if (msg.message == WM_QUIT) {
            // The loop that owns the program must see it too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The owner is enabled before the dialog goes away, so that activation can fall back to it; a
    // disabled window could not take the focus below either.
    if (reenableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (owner && IsWindow(owner) && IsWindowEnabled(owner)) SetFocus(owner);
    return result;
}

namespace {

// What the dialog manager does with a message the dialog procedure left
// alone; *handled is false for what goes on to DefWindowProc.
LRESULT DialogDefault(Window& w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    HWND dialog = w.handle;
    DialogData* d = w.isDialog ? dynamic_cast<DialogData*>(w.control.get()) : nullptr;
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Sent to the dialog itself, so that its procedure can choose the brush; if it declines,
        // DefWindowProcA supplies the button face brush.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
        RECT r;
        GetClientRect(dialog, &r);
        FillRect(dc, &r, brush);
        return 1;
    }
    case WM_CLOSE:
        // A dialog is not destroyed by closing: it is told to cancel.
        SendButtonCommand(dialog, IDCANCEL);
        return 0;
    case DM_GETDEFID:
        // An id set by the program wins over the search. A plain 0 means that there is none, which
        // DefaultButtonId turns into IDOK.
        if (d && d->defId) return MAKELONG(d->defId, DC_HASDEFID);
        // Walks a copy, because the messages sent to the controls may run code that changes the
        // list of children.
        for (HWND c : std::vector<HWND>(w.children)) {
            Window* cw = Find(c);
            if (cw && (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) return MAKELONG(cw->id, DC_HASDEFID);
        }
        return 0;
    case DM_SETDEFID:
        if (d) d->defId = static_cast<int>(wParam);
        return TRUE;
    case WM_NEXTDLGCTL: {
        // With lParam set, wParam is the control itself; otherwise it is the direction, nonzero
        // meaning backwards.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target && IsDescendant(dialog, target)) SetFocus(target);
        return 0;
    }
    case WM_SETFOCUS: {
        // The dialog hands the focus on to its first control that takes it.
        HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (first) SetFocus(first);
        return 0;
    }
    case WM_NCDESTROY:
        // Freed this late because the controls were given the same font handle. Clearing the flag
        // keeps a repeated message from deleting it twice, and the message still goes on to
        // DefWindowProcA.
        if (d && d->ownsFont) {
            DeleteObject(d->font);
            d->ownsFont = false;
        }
        *handled = false;
        return 0;
    default: *handled = false; return 0;
    }
}

}  // namespace

// Has to run before the first dialog is built: the names here are those that ItemClass and the
// default dialog class refer to.
void RegisterSystemClasses() {
    WindowClass button;
    button.name = "BUTTON";
    button.proc = ButtonWndProc;
    RegisterClassInternal(button);
    WindowClass text;
    text.name = "STATIC";
    text.proc = StaticWndProc;
    RegisterClassInternal(text);
    WindowClass dialog;
    dialog.name = kDialogClass;
    dialog.proc = DefDlgProcA;
    RegisterClassInternal(dialog);
}

}  // namespace user

using namespace user;

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init) {
    if (host::Get().ShouldFail(host::Fault::CreateDialog)) return nullptr;
    if (parent && !IsWindow(parent)) return nullptr;
    res::DialogTemplate t;
    if (!LoadTemplate(instance, templateName, &t)) return nullptr;
    return CreateDialogFromTemplate(t, instance, parent, proc, init, false);
}

// Returns -1 when no dialog could be built, 0 when WM_QUIT or outside destruction ended it, and
// otherwise the result given to EndDialog.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init) {
    if (host::Get().ShouldFail(host::Fault::CreateDialog)) return -1;
    Window* ownerWindow = owner ? Find(owner) : nullptr;
    if (owner && !ownerWindow) return -1;
    res::DialogTemplate t;
    if (!LoadTemplate(instance, templateName, &t)) return -1;
    // The owner of a modal dialog is the top-level window of the one given.
    Window* top = ownerWindow ? TopLevelOf(ownerWindow) : nullptr;
    HWND topOwner = top ? top->handle : nullptr;
    // Built while the owner is still enabled, so a failure leaves nothing to undo.
    HWND dialog = CreateDialogFromTemplate(t, instance, topOwner, proc, init, true);
    if (!dialog) return -1;
    // An owner that was already disabled, for instance by another modal dialog, must stay so
    // afterwards; only what is disabled here is enabled again.
    const bool reenable = topOwner && IsWindowEnabled(topOwner);
    if (reenable) EnableWindow(topOwner, FALSE);
    DialogData* d = DialogOf(dialog);
    // EndDialog may have been called during WM_INITDIALOG. The dialog is then never shown, and the
    // loop returns its result at once.
    if (d && !d->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        // Disabling the owner may have taken the focus from nowhere to nowhere.
        if (!IsDescendant(dialog, GetFocus())) {
            HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
            SetFocus(first ? first : dialog);
        }
    }
    return RunModalLoop(dialog, topOwner, reenable, 0);
}

// Only marks the dialog; RunModalLoop destroys it later, so the calling procedure can go on using
// its window. A modeless dialog is merely hidden, and destroying it is left to the program.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogData* d = DialogOf(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    if (!d->modal) ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// The dialog procedure comes first, and a nonzero return means it has dealt with the message.
// Otherwise DialogDefault gets it, then DefWindowProcA.
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(dialog);
    if (!w) return 0;
    if (w->isDialog && w->dlgProc) {
        const INT_PTR r = w->dlgProc(dialog, message, wParam, lParam);
        // The procedure may have destroyed the window, so the old pointer must not be used again.
        w = Find(dialog);
        if (r) {
            if (AnswersWithProcResult(message)) return r;
            return w ? w->msgResult : 0;
        }
        if (!w) return 0;
    }
    bool handled = false;
    LRESULT r = DialogDefault(*w, message, wParam, lParam, &handled);
    if (handled) return r;
    return DefWindowProcA(dialog, message, wParam, lParam);
}

// TRUE means the message is used up, dispatch included, so the caller must not dispatch it again.
// FALSE is kept for messages that do not belong to this dialog.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !Find(dialog) || !msg->hwnd || !IsDescendant(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        // Answering the query may have destroyed the dialog; TRUE keeps the caller from
        // dispatching to it.
        if (!Find(dialog)) return TRUE;
        if (!(code & DLGC_WANTALLKEYS)) {
            switch (msg->wParam) {
            case VK_TAB:
                // Leaves the switch for the normal dispatch below, so a control that wants Tab
                // receives the key.
                if (code & DLGC_WANTTAB) break;
                {
                    HWND focus = GetFocus();
                    HWND next = GetNextDlgTabItem(dialog, IsDescendant(dialog, focus) ? focus : nullptr,
                                                  KeyDown(VK_SHIFT) ? TRUE : FALSE);
                    if (next) SetFocus(next);
                }
                return TRUE;
            case VK_RETURN: {
                // A focused push button is the default for the moment.
                int id = (msg->hwnd != dialog && IsPushButton(msg->hwnd)) ? GetDlgCtrlID(msg->hwnd)
                                                                          : DefaultButtonId(dialog);
                SendButtonCommand(dialog, id);
                return TRUE;
            }
            case VK_ESCAPE: SendButtonCommand(dialog, IDCANCEL); return TRUE;
            default: break;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

// Looks at direct children only. When several share an id, the first in child order is returned.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Window* w = Find(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && cw->id == id) return c;
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND window) {
    Window* w = Find(window);
    return w && (w->style & WS_CHILD) ? w->id : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    // A missing control also answers 0, which the caller cannot tell from a control's own 0.
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    DialogData* d = DialogOf(dialog);
    if (!d || !rect) return FALSE;
    // With base units 6 and 13, a right edge of 50 becomes 75 and a bottom of 14 becomes 22.75,
    // rounded to 23.
    rect->left = MulDivRound(rect->left, d->baseX, 4);
    rect->right = MulDivRound(rect->right, d->baseX, 4);
    rect->top = MulDivRound(rect->top, d->baseY, 8);
    rect->bottom = MulDivRound(rect->bottom, d->baseY, 8);
    return TRUE;
}

// Tab order is the order of the child list, walked as a ring. The last step comes back to the
// starting control, so a lone tab stop returns itself; null means there is none.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = Find(dialog);
    if (!d) return nullptr;
    const std::vector<HWND>& children = d->children;
    const int n = static_cast<int>(children.size());
    if (n == 0) return nullptr;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (children[i] == control) at = i;
    if (at < 0) at = previous ? 0 : n - 1;  // from no control: the first (or the last) in order
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the index from going negative: with 3 children, one step back from 0
        // gives (0 - 1 + 3) % 3 = 2.
        const int i = previous ? (at - k + n) % n : (at + k) % n;
        Window* c = Find(children[i]);
        if (c && IsTabStop(*c)) return children[i];
    }
    return nullptr;
}
