// The message box as a dialog of our own, for a real display: an icon for the icon flag, the text
// wrapped, the buttons in Win32's order with the default one focused, Escape for the cancelling
// button where there is one. Shown on the user-interface thread only; elsewhere the box answers
// as the sink's fallback does.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Check.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/MessageBoxDialog.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppMessageBox.h"

namespace {

struct SButtonDef {
    int id;
    const char* text;
};

std::vector<SButtonDef> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {{IDOK, "OK"}};
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    }
    return {};
}

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

struct SBoxState {
    std::vector<SButtonDef> buttons;
    bool bHasCancel = false;
    int defaultId = 0;
    UINT icon = 0;
};

// The icon's picture: a coloured disc (stop, information, question) or triangle (warning) with its
// mark, drawn into the static's place.
LRESULT IconProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    const UINT icon = static_cast<UINT>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
    RECT rc;
    GetClientRect(hWnd, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    const COLORREF fill = icon == MB_ICONHAND ? RGB(200, 30, 30) : icon == MB_ICONEXCLAMATION ? RGB(230, 180, 0) : RGB(30, 90, 200);
    HBRUSH hbr = CreateSolidBrush(fill);
    HGDIOBJ hOldBrush = SelectObject(hdc, hbr);
    if (icon == MB_ICONEXCLAMATION) {
        // A triangle drawn by rows.
        for (int y = 2; y < rc.bottom - 2; ++y) {
            const int half = (y - 2) * (rc.right / 2 - 2) / std::max(1, static_cast<int>(rc.bottom) - 4);
            RECT row{rc.right / 2 - half, y, rc.right / 2 + half + 1, y + 1};
            FillRect(hdc, &row, hbr);
        }
    } else {
        Ellipse(hdc, 2, 2, rc.right - 2, rc.bottom - 2);
    }
    SelectObject(hdc, hOldBrush);
    DeleteObject(hbr);
    const char* mark = icon == MB_ICONHAND ? "X" : icon == MB_ICONQUESTION ? "?" : icon == MB_ICONEXCLAMATION ? "!" : "i";
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HFONT hFont = CreateFont(-18, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ hOldFont = SelectObject(hdc, hFont);
    RECT text = rc;
    text.top += icon == MB_ICONEXCLAMATION ? 6 : 0;
    DrawText(hdc, mark, 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(hdc, hOldFont);
    DeleteObject(hFont);
    EndPaint(hWnd, &ps);
    return 0;
}

INT_PTR BoxProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = reinterpret_cast<SBoxState*>(GetWindowLongPtr(hDlg, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        s = reinterpret_cast<SBoxState*>(lParam);
        SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        if (HWND hIcon = GetDlgItem(hDlg, kIconId)) {
            SetWindowLongPtr(hIcon, GWLP_USERDATA, static_cast<LONG_PTR>(s->icon));
            SetWindowLongPtr(hIcon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IconProc));
        }
        SendMessage(hDlg, DM_SETDEFID, static_cast<WPARAM>(s->defaultId), 0);
        SendMessage(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, s->defaultId)), TRUE);
        return FALSE;   // the focus is set
    }
    if (!s)
        return FALSE;
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        // Escape (and the close box) answer the cancelling button, and only where there is one.
        if (id == IDCANCEL && !s->bHasCancel) {
            if (s->buttons.size() == 1)
                EndDialog(hDlg, s->buttons[0].id);   // a lone OK answers Escape too
            return TRUE;
        }
        for (const SButtonDef& b : s->buttons)
            if (b.id == id) {
                EndDialog(hDlg, id);
                return TRUE;
            }
    }
    return FALSE;
}

}  // namespace

int ShowMessageBoxDialog(const MessageBoxRecord& record)
{
    if (!IsUserInterfaceThread()) {
        // Never modal off the user-interface thread: said on stderr, and a question is declined.
        std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(record.caption.str()).c_str(), AnsiToUtf8(record.text.str()).c_str());
        return UnshownMessageBoxAnswer(record.type);
    }
    SBoxState state;
    state.buttons = ButtonsOf(record.type);
    if (state.buttons.empty())
        return 0;
    for (const SButtonDef& b : state.buttons)
        state.bHasCancel = state.bHasCancel || b.id == IDCANCEL;
    const size_t def = std::min<size_t>((record.type & MB_DEFMASK) >> 8, state.buttons.size() - 1);
    state.defaultId = state.buttons[def].id;
    state.icon = record.type & MB_ICONMASK;

    // The text wrapped at about 60 characters a line, measured in dialog units.
    RegisterControlClasses();
    HDC hdc = CreateCompatibleDC(nullptr);
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(8, 96, 72);
    lf.lfWeight = 400;
    HFONT hFont = CreateFontIndirect(&lf);
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    const int maxWidthPx = MulDiv(240, kDialogBaseX, 4);
    RECT measure{0, 0, maxWidthPx, 0};
    const std::string& text = record.text.str();
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(hdc, hOld);
    DeleteObject(hFont);
    DeleteDC(hdc);
    const int textW = std::max(60, MulDiv(measure.right - measure.left, 4, kDialogBaseX) + 4);
    const int textH = std::max(10, MulDiv(measure.bottom - measure.top, 8, kDialogBaseY) + 2);

    SDialogTemplate tpl;
    tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    tpl.caption = record.caption.IsEmpty() ? "Error" : record.caption.str();
    const int left = state.icon ? 40 : 10;
    const int buttonsW = static_cast<int>(state.buttons.size()) * 55;
    const int width = std::max(left + textW + 10, buttonsW + 20);
    const int bodyH = std::max(textH, state.icon ? 22 : 0);
    tpl.rc = RECT{0, 0, width, 10 + bodyH + 10 + 14 + 7};
    if (state.icon)
        tpl.controls.push_back(SDialogControl{"Static", "", kIconId, SS_LEFT, 0, RECT{10, 10, 31, 31}});
    // The text is plain: no '&' markup and no format.
    tpl.controls.push_back(SDialogControl{"Static", text, kTextId, SS_LEFT | 0x80, 0,
                                          RECT{left, 10, left + textW, 10 + textH}});
    int x = width - buttonsW - 5;
    for (const SButtonDef& b : state.buttons) {
        const DWORD style = WS_TABSTOP | (b.id == state.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                            (x == width - buttonsW - 5 ? WS_GROUP : 0);
        tpl.controls.push_back(SDialogControl{"Button", b.text, b.id, style, 0, RECT{x, 20 + bodyH, x + 50, 34 + bodyH}});
        x += 55;
    }
    HWND hOwner = record.hWndOwner ? GetAncestor(record.hWndOwner, GA_ROOT) : GetActiveWindow();
    HWND hDlg = CreateDialogFromTemplate(tpl, hOwner, BoxProc, reinterpret_cast<LPARAM>(&state));
    if (!hDlg)
        return FirstButtonOf(record.type);
    const INT_PTR r = RunModalDialogCentred(hDlg, hOwner);
    for (const SButtonDef& b : state.buttons)
        if (b.id == r)
            return b.id;
    return FirstButtonOf(record.type);
}
