// Dialogs: the template text form, creation of a dialog and its controls, the dialog manager's keys
// and the modal loop.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/Check.h"
#include "platform/win32/Controls_p.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Resources.h"
#include "platform/win32/TemplateText_p.h"
#include "platform/win32/Window_p.h"

namespace {

constexpr char kDialogClass[] = "#32770";
constexpr int kStateOffset = 24;   // after the message result, the dialog procedure and the user's value

struct SDialog {
    HFONT hFont = nullptr;
    bool bEnded = false;
    INT_PTR result = 0;
    int defId = 0;
    HWND hLastFocus = nullptr;
};

SDialog* DialogState(HWND hDlg)
{
    char cls[16];
    if (!GetClassName(hDlg, cls, sizeof cls) || std::string(cls) != kDialogClass)
        return nullptr;
    return reinterpret_cast<SDialog*>(GetWindowLongPtr(hDlg, kStateOffset));
}

std::mutex g_scriptMutex;
std::deque<std::function<void(HWND)>>& Scripts()
{
    static auto* s_p = new std::deque<std::function<void(HWND)>>;
    return *s_p;
}

bool IsControlParent(HWND h) { return (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0; }

// The dialog's controls in tab order: its children in order, those of control parents (pages) in
// their place.
void CollectControls(HWND hParent, std::vector<HWND>& out, int depth)
{
    for (HWND h = GetWindow(hParent, GW_CHILD); h && depth < 8; h = GetWindow(h, GW_HWNDNEXT)) {
        if (IsControlParent(h)) {
            if (IsWindowVisible(h) && IsWindowEnabled(h))
                CollectControls(h, out, depth + 1);
        } else {
            out.push_back(h);
        }
    }
}

bool CanFocus(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

UINT DlgCode(HWND h, MSG* pMsg)
{
    return static_cast<UINT>(SendMessage(h, WM_GETDLGCODE, pMsg ? pMsg->wParam : 0, reinterpret_cast<LPARAM>(pMsg)));
}

// Moves the focus to a control as the dialog manager does: an edit's text gets selected.
void FocusControl(HWND hDlg, HWND hCtl)
{
    if (!hCtl)
        return;
    if (DlgCode(hCtl, nullptr) & DLGC_HASSETSEL)
        SendMessage(hCtl, EM_SETSEL, 0, -1);
    SetFocus(hCtl);
    if (SDialog* s = DialogState(hDlg))
        s->hLastFocus = hCtl;
}

HWND FindCancelButton(HWND hDlg) { return GetDlgItem(hDlg, IDCANCEL); }

void PressButton(HWND hDlg, int id);

// The control whose text has the mnemonic, searched from the focus on: a label hands the focus to
// the control after it, a push button is pressed, a check box or radio button focused and clicked.
bool DialogMnemonic(HWND hDlg, char key)
{
    std::vector<HWND> controls;
    CollectControls(hDlg, controls, 0);
    const size_t n = controls.size();
    const auto at = std::find(controls.begin(), controls.end(), GetFocus());
    const size_t from = at == controls.end() ? 0 : static_cast<size_t>(at - controls.begin()) + 1;
    for (size_t k = 0; k < n; ++k) {
        HWND h = controls[(from + k) % n];
        const UINT code = DlgCode(h, nullptr);
        if (!CanFocus(h) || ((code & DLGC_STATIC) && (GetWindowLongPtr(h, GWL_STYLE) & 0x80 /* no prefix */)))
            continue;
        char text[256];
        GetWindowText(h, text, sizeof text);
        if (wl::MnemonicOf(text) != key)
            continue;
        if (code & DLGC_STATIC) {
            FocusControl(hDlg, GetNextDlgTabItem(hDlg, h, FALSE));
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            PressButton(hDlg, GetDlgCtrlID(h));
        } else {
            FocusControl(hDlg, h);
            if (code & DLGC_BUTTON)
                SendMessage(h, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

int DefaultId(HWND hDlg)
{
    const LRESULT r = SendMessage(hDlg, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
}

void PressButton(HWND hDlg, int id)
{
    HWND hButton = GetDlgItem(hDlg, id);
    if (hButton && !IsWindowEnabled(hButton))
        return;   // a disabled default button does nothing
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(hButton));
}

LRESULT DialogWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        SetWindowLongPtr(hWnd, kStateOffset, reinterpret_cast<LONG_PTR>(new SDialog));
        return TRUE;
    }
    if (msg == WM_NCDESTROY) {
        SDialog* s = reinterpret_cast<SDialog*>(GetWindowLongPtr(hWnd, kStateOffset));
        if (s && s->hFont)
            DeleteObject(s->hFont);
        delete s;
        SetWindowLongPtr(hWnd, kStateOffset, 0);
        return 0;
    }
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hWnd, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtr(hWnd, DWLP_MSGRESULT, 0);
        const INT_PTR r = proc(hWnd, msg, wParam, lParam);
        if (r) {
            // These answer with the procedure's own value; the rest with the stored result.
            if (msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) ||
                msg == WM_QUERYDRAGICON || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_COMPAREITEM)
                return r;
            return GetWindowLongPtr(hWnd, DWLP_MSGRESULT);
        }
    }
    return DefDlgProc(hWnd, msg, wParam, lParam);
}

void RegisterDialogClass()
{
    RegisterControlClasses();
    WNDCLASSEX wc{};
    if (GetClassInfoEx(nullptr, kDialogClass, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogWndProc;
    wc.cbWndExtra = kStateOffset + static_cast<int>(sizeof(LONG_PTR));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassEx(&wc);
}

RECT ToPixels(const RECT& du)
{
    return RECT{MulDiv(du.left, kDialogBaseX, 4), MulDiv(du.top, kDialogBaseY, 8), MulDiv(du.right, kDialogBaseX, 4),
                MulDiv(du.bottom, kDialogBaseY, 8)};
}

}  // namespace

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    const long long v = static_cast<long long>(nNumber) * nNumerator;
    // Rounded half away from zero, as Win32 rounds.
    const long long q = (v >= 0) == (nDenominator > 0) ? (std::llabs(v) + std::llabs(nDenominator) / 2) / std::llabs(nDenominator)
                                                        : -((std::llabs(v) + std::llabs(nDenominator) / 2) / std::llabs(nDenominator));
    if (q > 0x7FFFFFFF || q < -0x7FFFFFFFLL - 1)
        return -1;
    return static_cast<int>(q);
}

bool ParseDialogTemplate(std::string_view text, SDialogTemplate& out)
{
    wl::CTemplateReader r(text);
    out = SDialogTemplate{};
    long long v[4];
    if (!r.TakeWord("DIALOG"))
        return false;
    for (int i = 0; i < 4; ++i)
        if ((i && !r.TakeComma()) || !r.TakeValue(v[i]))
            return false;
    out.rc = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                  static_cast<LONG>(v[1] + v[3])};
    out.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    while (r.Ok() && !r.IsWord("BEGIN")) {
        long long value = 0;
        if (r.TakeWord("STYLE")) {
            if (!r.TakeValue(value))
                return false;
            out.style = static_cast<DWORD>(value);
        } else if (r.TakeWord("EXSTYLE")) {
            if (!r.TakeValue(value))
                return false;
            out.exStyle = static_cast<DWORD>(value);
        } else if (r.TakeWord("CAPTION")) {
            if (!r.TakeString(out.caption))
                return false;
        } else if (r.TakeWord("FONT")) {
            if (!r.TakeValue(value) || !r.TakeComma() || !r.TakeString(out.fontFace) || value <= 0 || value > 72)
                return false;
            out.fontPoints = static_cast<int>(value);
        } else {
            return false;
        }
    }
    if (!r.TakeWord("BEGIN"))
        return false;
    while (r.Ok() && !r.TakeWord("END")) {
        SDialogControl c;
        long long id = 0, style = 0, x = 0, y = 0, cx = 0, cy = 0;
        if (!r.TakeWord("CONTROL") || !r.TakeString(c.text) || !r.TakeComma() || !r.TakeValue(id) || !r.TakeComma() ||
            !r.TakeString(c.className) || !r.TakeComma() || !r.TakeValue(style) || !r.TakeComma() || !r.TakeValue(x) ||
            !r.TakeComma() || !r.TakeValue(y) || !r.TakeComma() || !r.TakeValue(cx) || !r.TakeComma() ||
            !r.TakeValue(cy))
            return false;
        long long ex = 0;
        if (r.TakeComma() && !r.TakeValue(ex))
            return false;
        c.id = static_cast<int>(id);
        c.style = static_cast<DWORD>(style);
        c.exStyle = static_cast<DWORD>(ex);
        c.rc = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + cx), static_cast<LONG>(y + cy)};
        out.controls.push_back(std::move(c));
    }
    return r.Ok() && r.AtEnd();
}

bool LoadDialogTemplate(LPCSTR lpName, SDialogTemplate& out)
{
    HRSRC hRes = FindResource(nullptr, lpName, RT_DIALOG);
    if (!hRes)
        return false;
    const char* p = static_cast<const char*>(LockResource(LoadResource(nullptr, hRes)));
    return ParseDialogTemplate(std::string_view(p, SizeofResource(nullptr, hRes)), out);
}

BOOL MapDialogRect(HWND, LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    *lpRect = ToPixels(*lpRect);
    return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(kDialogBaseX, kDialogBaseY); }

HWND CreateDialogFromTemplate(const SDialogTemplate& tpl, HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    RegisterDialogClass();
    DWORD style = tpl.style;
    DWORD exStyle = tpl.exStyle;
    if (style & DS_CONTROL) {
        // A page inside another dialog: a child its parent's dialog keys reach into.
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    RECT client = ToPixels(tpl.rc);
    RECT wr{0, 0, client.right - client.left, client.bottom - client.top};
    AdjustWindowRectEx(&wr, style, FALSE, exStyle);
    POINT at{client.left, client.top};
    if (!(style & WS_CHILD) && hWndParent && !(style & DS_ABSALIGN))
        ClientToScreen(hWndParent, &at);   // popup dialogs are placed from the owner's client area
    HWND hDlg = CreateWindowEx(exStyle, kDialogClass, tpl.caption.c_str(), style & ~WS_VISIBLE, at.x, at.y,
                               wr.right - wr.left, wr.bottom - wr.top, hWndParent, nullptr, nullptr, nullptr);
    if (!hDlg)
        return nullptr;
    SetWindowLongPtr(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(lpDialogFunc));
    SDialog* s = DialogState(hDlg);
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(tpl.fontPoints, 96, 72);
    lf.lfWeight = 400;
    // The faces dialog templates name are Windows ones; our GUI face stands for them.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    s->hFont = CreateFontIndirect(&lf);
    for (const SDialogControl& c : tpl.controls) {
        const RECT rc = ToPixels(c.rc);
        HWND hCtl = CreateWindowEx(c.exStyle, c.className.c_str(), c.text.c_str(),
                                   (c.style | WS_CHILD | WS_VISIBLE) & ~WS_POPUP, rc.left, rc.top,
                                   rc.right - rc.left, rc.bottom - rc.top, hDlg,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
        if (!hCtl) {
            if (tpl.style & DS_NOFAILCREATE)
                continue;
            OutputDebugString(("CreateDialog>control class " + c.className + "\r\n").c_str());
            DestroyWindow(hDlg);
            return nullptr;
        }
        // Template order is tab order: each control goes below the ones before it.
        SetWindowPos(hCtl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(hCtl, WM_SETFONT, reinterpret_cast<WPARAM>(s->hFont), FALSE);
    }
    HWND hFirst = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    if (SendMessage(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(hFirst), dwInitParam) && IsWindow(hDlg)) {
        if (SDialog* st = DialogState(hDlg))
            st->hLastFocus = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    }
    if (!IsWindow(hDlg))
        return nullptr;
    if (tpl.style & WS_VISIBLE) {
        ShowWindow(hDlg, SW_SHOW);
        if (SDialog* st = DialogState(hDlg))
            FocusControl(hDlg, st->hLastFocus);
    }
    return hDlg;
}

HWND CreateDialogParam(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    SDialogTemplate tpl;
    if (!LoadDialogTemplate(lpTemplateName, tpl))
        return nullptr;
    return CreateDialogFromTemplate(tpl, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR RunModalDialog(HWND hDlg, HWND hWndOwner)
{
    SDialog* s = DialogState(hDlg);
    if (!s)
        return -1;
    HWND hOwner = hWndOwner ? GetAncestor(hWndOwner, GA_ROOT) : nullptr;
    const bool bOwnerWasEnabled = hOwner && IsWindowEnabled(hOwner);
    if (hOwner)
        EnableWindow(hOwner, FALSE);
    ShowWindow(hDlg, SW_SHOW);
    SetActiveWindow(hDlg);
    FocusControl(hDlg, s->hLastFocus ? s->hLastFocus : GetNextDlgTabItem(hDlg, nullptr, FALSE));
    const bool bHeadless = !wl::Backend().pfnShow;
    std::function<void(HWND)> script;
    bool bScript = false;
    if (bHeadless) {
        std::lock_guard lock(g_scriptMutex);
        if (!Scripts().empty()) {
            script = std::move(Scripts().front());
            Scripts().pop_front();
            bScript = true;
        }
    }
    bool bConfirmed = false;
    while (IsWindow(hDlg) && !(s = DialogState(hDlg))->bEnded) {
        MSG m;
        if (bHeadless) {
            if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (bScript) {
                    bScript = false;
                    script(hDlg);
                } else if (!bConfirmed) {
                    // Idle with nothing left to do: the values as they stand are confirmed.
                    bConfirmed = true;
                    PressButton(hDlg, IDOK);
                } else {
                    EndDialog(hDlg, IDCANCEL);   // OK was refused and nobody is there to answer
                }
                continue;
            }
        } else if (!GetMessage(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            EndDialog(hDlg, IDCANCEL);
            break;
        }
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            EndDialog(hDlg, IDCANCEL);
            break;
        }
        if (!IsDialogMessage(hDlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // The owner comes back before the dialog goes, so that the activation returns to it.
    if (hOwner && bOwnerWasEnabled && IsWindow(hOwner))
        EnableWindow(hOwner, TRUE);
    if (!IsWindow(hDlg))
        return -1;
    s = DialogState(hDlg);
    const INT_PTR r = s ? s->result : -1;
    ShowWindow(hDlg, SW_HIDE);
    if (hOwner && IsWindow(hOwner))
        SetActiveWindow(hOwner);
    return r;
}

INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam)
{
    if (!IsUserInterfaceThread()) {
        OutputDebugString("DialogBox>on the user-interface thread\r\n");
        return IDCANCEL;
    }
    HWND hDlg = CreateDialogParam(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam);
    if (!hDlg)
        return -1;
    const INT_PTR r = RunModalDialog(hDlg, hWndParent);
    DestroyWindow(hDlg);
    return r;
}

INT_PTR RunModalDialogCentred(HWND hDlg, HWND hWndOwner)
{
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (hWndOwner && IsWindowVisible(hWndOwner))
        GetWindowRect(hWndOwner, &over);
    RECT wr;
    GetWindowRect(hDlg, &wr);
    SetWindowPos(hDlg, HWND_TOP, (over.left + over.right - (wr.right - wr.left)) / 2,
                 (over.top + over.bottom - (wr.bottom - wr.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    const INT_PTR r = RunModalDialog(hDlg, hWndOwner);
    DestroyWindow(hDlg);
    return r;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    SDialog* s = DialogState(hDlg);
    if (!s)
        return FALSE;
    s->bEnded = true;
    s->result = nResult;
    return TRUE;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> all;
    CollectControls(hDlg, all, 0);
    std::vector<HWND> stops;
    for (HWND h : all)
        if (CanFocus(h) && (GetWindowLongPtr(h, GWL_STYLE) & WS_TABSTOP))
            stops.push_back(h);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), hCtl);
    if (it == stops.end()) {
        // From a control that is no tab stop: the next stop after it in the full order.
        auto at = std::find(all.begin(), all.end(), hCtl);
        if (at == all.end())
            return bPrevious ? stops.back() : stops.front();
        const ptrdiff_t pos = at - all.begin();
        if (bPrevious) {
            for (ptrdiff_t i = pos - 1; i >= 0; --i)
                if (std::find(stops.begin(), stops.end(), all[static_cast<size_t>(i)]) != stops.end())
                    return all[static_cast<size_t>(i)];
            return stops.back();
        }
        for (size_t i = static_cast<size_t>(pos) + 1; i < all.size(); ++i)
            if (std::find(stops.begin(), stops.end(), all[i]) != stops.end())
                return all[i];
        return stops.front();
    }
    const size_t i = static_cast<size_t>(it - stops.begin());
    const size_t n = stops.size();
    return stops[bPrevious ? (i + n - 1) % n : (i + 1) % n];
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    HWND hParent = hCtl ? GetParent(hCtl) : hDlg;
    if (!hParent)
        return nullptr;
    std::vector<HWND> group;
    bool bIn = false;
    for (HWND h = GetWindow(hParent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP) {
            if (bIn)
                break;
            group.clear();
        }
        group.push_back(h);
        if (h == hCtl)
            bIn = true;
    }
    if (!bIn)
        return hCtl;
    const size_t n = group.size();
    const size_t at = static_cast<size_t>(std::find(group.begin(), group.end(), hCtl) - group.begin());
    for (size_t k = 1; k < n; ++k) {
        HWND h = group[bPrevious ? (at + n - k) % n : (at + k) % n];
        if (CanFocus(h))
            return h;
    }
    return hCtl;
}

BOOL IsDialogMessage(HWND hDlg, MSG* lpMsg)
{
    if (!lpMsg || !IsWindow(hDlg) || (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)))
        return FALSE;
    if (lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN) {
        HWND hFocus = GetFocus();
        HWND hTarget = lpMsg->hwnd;
        const UINT code = DlgCode(hTarget, lpMsg);
        const UINT vk = static_cast<UINT>(lpMsg->wParam);
        const bool bAll = (code & DLGC_WANTALLKEYS) != 0;
        if (lpMsg->message == WM_KEYDOWN && !bAll) {
            switch (vk) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                FocusControl(hDlg, GetNextDlgTabItem(hDlg, hFocus, (GetKeyState(VK_SHIFT) & 0x8000) != 0));
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if (code & DLGC_WANTARROWS)
                    break;
                HWND hNext = GetNextDlgGroupItem(hDlg, hFocus, vk == VK_LEFT || vk == VK_UP);
                if (hNext && hNext != hFocus) {
                    FocusControl(hDlg, hNext);
                    if (DlgCode(hNext, nullptr) & DLGC_RADIOBUTTON)
                        SendMessage(hNext, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            case VK_RETURN: {
                // The focused push button, else the default one, else OK.
                const UINT focusCode = hFocus ? DlgCode(hFocus, nullptr) : 0;
                if (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                    PressButton(hDlg, GetDlgCtrlID(hFocus));
                else
                    PressButton(hDlg, DefaultId(hDlg));
                return TRUE;
            }
            case VK_ESCAPE:
                SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                            reinterpret_cast<LPARAM>(FindCancelButton(hDlg)));
                return TRUE;
            }
        }
    }
    // Alt+letter, or the letter alone where the focus takes no characters.
    const bool bSysChar = lpMsg->message == WM_SYSCHAR;
    if (bSysChar || (lpMsg->message == WM_CHAR && !(DlgCode(lpMsg->hwnd, lpMsg) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)))) {
        const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(lpMsg->wParam)));
        if (std::isalnum(static_cast<unsigned char>(key)) && DialogMnemonic(hDlg, key))
            return TRUE;
    }
    TranslateMessage(lpMsg);
    DispatchMessage(lpMsg);
    return TRUE;
}

LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    SDialog* s = DialogState(hDlg);
    switch (Msg) {
    case WM_CLOSE:
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(FindCancelButton(hDlg)));
        return 0;
    case WM_ERASEBKGND: {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        HBRUSH hbr = reinterpret_cast<HBRUSH>(SendMessage(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
        RECT rc;
        GetClientRect(hDlg, &rc);
        FillRect(hdc, &rc, hbr ? hbr : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return 0;
    case DM_GETDEFID: {
        if (s && s->defId)
            return MAKELONG(s->defId, DC_HASDEFID);
        for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (DlgCode(h, nullptr) & DLGC_DEFPUSHBUTTON)
                return MAKELONG(GetDlgCtrlID(h), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID:
        if (s)
            s->defId = static_cast<int>(wParam);
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND hNext = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
        FocusControl(hDlg, hNext);
        return 0;
    }
    case WM_SETFOCUS:
        if (s && IsWindow(s->hLastFocus) && IsChild(hDlg, s->hLastFocus))
            SetFocus(s->hLastFocus);
        else
            FocusControl(hDlg, GetNextDlgTabItem(hDlg, nullptr, FALSE));
        return 0;
    case WM_GETFONT:
        return s ? reinterpret_cast<LRESULT>(s->hFont) : 0;
    }
    return DefWindowProc(hDlg, Msg, wParam, lParam);
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND h = GetDlgItem(hDlg, nIDDlgItem);
    return h ? static_cast<BOOL>(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : ""))) : FALSE;
}

UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    HWND h = GetDlgItem(hDlg, nIDDlgItem);
    if (!h) {
        if (lpString && cchMax > 0)
            lpString[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(h, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    const std::string t = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
    return SetDlgItemText(hDlg, nIDDlgItem, t.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    char buf[64];
    if (lpTranslated)
        *lpTranslated = FALSE;
    HWND h = GetDlgItem(hDlg, nIDDlgItem);
    if (!h || GetWindowTextLength(h) >= static_cast<int>(sizeof buf))
        return 0;
    GetWindowText(h, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool bNeg = *p == '-';
    if (bNeg && !bSigned)
        return 0;
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (v > 0xFFFFFFFFull)
            return 0;   // out of range: not translated
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return 0;
    if (bSigned && v > (bNeg ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    return bNeg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND h = GetDlgItem(hDlg, nIDButton);
    if (!h)
        return FALSE;
    SendMessage(h, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND h = GetDlgItem(hDlg, nIDButton);
    return h ? static_cast<UINT>(SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    for (int id = nIDFirstButton; id <= nIDLastButton && id - nIDFirstButton < 4096; ++id)
        CheckDlgButton(hDlg, id, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND h = GetDlgItem(hDlg, nIDDlgItem);
    return h ? SendMessage(h, Msg, wParam, lParam) : 0;
}

namespace Headless {

void PushDialogScript(std::function<void(HWND)> script)
{
    std::lock_guard lock(g_scriptMutex);
    Scripts().push_back(std::move(script));
}

void ClearDialogScripts()
{
    std::lock_guard lock(g_scriptMutex);
    Scripts().clear();
}

}  // namespace Headless
