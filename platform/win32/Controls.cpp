// Buttons (push, default push, check boxes, radio buttons, group boxes) and static controls (text,
// icons and bitmaps), and what every control shares.

#include <algorithm>
#include <string>

#include "platform/win32/Controls_p.h"
#include "platform/win32/Icons.h"
#include "platform/win32/ScrollBar.h"

namespace wl {

void NotifyParent(HWND hWnd, UINT code)
{
    HWND hParent = GetParent(hWnd);
    if (hParent)
        SendMessage(hParent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hWnd)), static_cast<WORD>(code)),
                    reinterpret_cast<LPARAM>(hWnd));
}

HBRUSH ParentColours(HWND hWnd, HDC hdc, UINT ctlColorMsg, int defaultBrushIndex)
{
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hWnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(hdc, GetSysColor(defaultBrushIndex));
    HWND hParent = GetParent(hWnd);
    HBRUSH hbr = hParent ? reinterpret_cast<HBRUSH>(SendMessage(hParent, ctlColorMsg, reinterpret_cast<WPARAM>(hdc),
                                                                reinterpret_cast<LPARAM>(hWnd)))
                         : nullptr;
    return hbr ? hbr : GetSysColorBrush(defaultBrushIndex);
}

HFONT ControlFont(HFONT hSet) { return hSet ? hSet : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void RegisterControlClass(const char* pszName, WNDPROC proc, UINT style, HCURSOR hCursor)
{
    WNDCLASSEX wc{};
    if (GetClassInfoEx(nullptr, pszName, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = hCursor;
    wc.lpszClassName = pszName;
    RegisterClassEx(&wc);
}

}  // namespace wl

namespace {

using namespace wl;

struct SButton {
    UINT check = BST_UNCHECKED;
    bool bPushed = false;
    bool bFocus = false;
    HFONT hFont = nullptr;
};

UINT TypeOf(HWND hWnd) { return static_cast<UINT>(GetWindowLongPtr(hWnd, GWL_STYLE) & BS_TYPEMASK); }
bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE; }

void DrawLabel(HWND hWnd, HDC hdc, RECT rc, UINT format, HFONT hFont)
{
    char buf[1024];
    const int n = GetWindowText(hWnd, buf, sizeof buf);
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    SetBkMode(hdc, TRANSPARENT);
    DrawText(hdc, buf, n, &rc, format);
    SelectObject(hdc, hOld);
}

void Frame(HDC hdc, const RECT& rc, int index)
{
    FrameRect(hdc, &rc, GetSysColorBrush(index));
}

void PaintButton(HWND hWnd, SButton& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    const UINT type = TypeOf(hWnd);
    const bool bEnabled = IsWindowEnabled(hWnd);
    const HFONT hFont = ControlFont(s.hFont);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        HBRUSH hbr = ParentColours(hWnd, hdc, WM_CTLCOLORBTN, COLOR_BTNFACE);
        (void)hbr;   // a push button's face keeps the button colour, as Win32 draws it
        FillRect(hdc, &rc, GetSysColorBrush(s.bPushed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
        Frame(hdc, rc, COLOR_WINDOWFRAME);
        if (type == BS_DEFPUSHBUTTON) {
            RECT in{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
            Frame(hdc, in, COLOR_WINDOWFRAME);
        }
        SetTextColor(hdc, GetSysColor(bEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawLabel(hWnd, hdc, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, hFont);
        if (s.bFocus) {
            RECT f{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
            Frame(hdc, f, COLOR_BTNSHADOW);
        }
        EndPaint(hWnd, &ps);
        return;
    }
    HBRUSH hbr = ParentColours(hWnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    FillRect(hdc, &rc, hbr);
    if (type == BS_GROUPBOX) {
        RECT box{rc.left, rc.top + 6, rc.right, rc.bottom};
        Frame(hdc, box, COLOR_BTNSHADOW);
        RECT label{rc.left + 8, rc.top, rc.right - 8, rc.top + 14};
        RECT calc = label;
        char buf[512];
        const int n = GetWindowText(hWnd, buf, sizeof buf);
        HGDIOBJ hOld = SelectObject(hdc, hFont);
        DrawText(hdc, buf, n, &calc, DT_SINGLELINE | DT_CALCRECT);
        SelectObject(hdc, hOld);
        RECT gap{label.left - 2, rc.top, std::min(label.right, calc.right + 2), rc.top + 14};
        FillRect(hdc, &gap, hbr);
        DrawLabel(hWnd, hdc, label, DT_LEFT | DT_TOP | DT_SINGLELINE, hFont);
        EndPaint(hWnd, &ps);
        return;
    }
    const int box = 13;
    const int top = (rc.bottom - box) / 2;
    RECT rb{rc.left, top, rc.left + box, top + box};
    if (IsRadio(type)) {
        HGDIOBJ hOldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
        Ellipse(hdc, rb.left, rb.top, rb.right, rb.bottom);
        if (s.check == BST_CHECKED) {
            SelectObject(hdc, GetSysColorBrush(COLOR_WINDOWTEXT));
            Ellipse(hdc, rb.left + 4, rb.top + 4, rb.right - 4, rb.bottom - 4);
        }
        SelectObject(hdc, hOldBrush);
    } else {
        FillRect(hdc, &rb, GetSysColorBrush(COLOR_WINDOW));
        Frame(hdc, rb, COLOR_WINDOWFRAME);
        if (s.check == BST_CHECKED || s.check == BST_INDETERMINATE) {
            HPEN hPen = CreatePen(0, 2, GetSysColor(s.check == BST_CHECKED ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            HGDIOBJ hOldPen = SelectObject(hdc, hPen);
            MoveToEx(hdc, rb.left + 3, rb.top + 6, nullptr);
            LineTo(hdc, rb.left + 5, rb.top + 9);
            LineTo(hdc, rb.left + 10, rb.top + 3);
            SelectObject(hdc, hOldPen);
            DeleteObject(hPen);
        }
    }
    RECT rt{rc.left + box + 4, rc.top, rc.right, rc.bottom};
    DrawLabel(hWnd, hdc, rt, DT_LEFT | DT_VCENTER | DT_SINGLELINE, hFont);
    if (s.bFocus)
        Frame(hdc, rt, COLOR_BTNSHADOW);
    EndPaint(hWnd, &ps);
}

// An auto radio button checks itself and clears the others of its group.
void CheckInGroup(HWND hWnd)
{
    HWND hParent = GetParent(hWnd);
    if (!hParent)
        return;
    const HWND hStart = GroupStart(hParent, hWnd);
    for (HWND h = hStart; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != hStart && (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP))
            break;
        char cls[16];
        GetClassName(h, cls, sizeof cls);
        if (h != hWnd && TypeOf(h) == BS_AUTORADIOBUTTON && std::string(cls) == WC_BUTTON)
            SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SendMessage(hWnd, BM_SETCHECK, BST_CHECKED, 0);
}

void Click(HWND hWnd, SButton& s)
{
    const UINT type = TypeOf(hWnd);
    if (type == BS_AUTOCHECKBOX)
        s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (type == BS_AUTO3STATE)
        s.check = (s.check + 1) % 3;
    else if (type == BS_AUTORADIOBUTTON)
        CheckInGroup(hWnd);
    InvalidateRect(hWnd, nullptr, TRUE);
    NotifyParent(hWnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CommonControlMessage<SButton>(hWnd, msg, wParam, lParam, result))
        return result;
    SButton* s = ControlState<SButton>(hWnd);
    const UINT type = TypeOf(hWnd);
    switch (msg) {
    case WM_PAINT:
        PaintButton(hWnd, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(hWnd);
        SetCapture(hWnd);
        s->bPushed = true;
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP: {
        if (!s->bPushed)
            return 0;
        s->bPushed = false;
        if (GetCapture() == hWnd)
            ReleaseCapture();
        RECT rc;
        GetClientRect(hWnd, &rc);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        InvalidateRect(hWnd, nullptr, TRUE);
        if (x >= 0 && y >= 0 && x < rc.right && y < rc.bottom)
            Click(hWnd, *s);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX) {
            s->bPushed = true;
            InvalidateRect(hWnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s->bPushed) {
            s->bPushed = false;
            Click(hWnd, *s);
        }
        return 0;
    case WM_SETFOCUS:
        s->bFocus = true;
        InvalidateRect(hWnd, nullptr, TRUE);
        // A radio button gets checked when the focus arrives by keys, as Win32's auto radio buttons do.
        return 0;
    case WM_KILLFOCUS:
        s->bFocus = false;
        s->bPushed = false;
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case BM_GETCHECK:
        return (IsCheck(type) || IsRadio(type)) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
        if (IsCheck(type) || IsRadio(type)) {
            const UINT v = static_cast<UINT>(wParam) & 3;
            s->check = (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) ? BST_CHECKED : v;
            InvalidateRect(hWnd, nullptr, TRUE);
        }
        return 0;
    case BM_GETSTATE:
        return s->check | (s->bPushed ? BST_PUSHED : 0) | (s->bFocus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        s->bPushed = wParam != 0;
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case BM_SETSTYLE: {
        const LONG_PTR style = GetWindowLongPtr(hWnd, GWL_STYLE);
        SetWindowLongPtr(hWnd, GWL_STYLE, (style & ~0xFFFF) | (static_cast<LONG_PTR>(wParam) & 0xFFFF));
        if (lParam)
            InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hWnd))
            Click(hWnd, *s);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

struct SStatic {
    HFONT hFont = nullptr;
    HANDLE hImage = nullptr;
};

void PaintStatic(HWND hWnd, SStatic& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    const LONG_PTR style = GetWindowLongPtr(hWnd, GWL_STYLE);
    const UINT type = static_cast<UINT>(style & SS_TYPEMASK);
    HBRUSH hbr = ParentColours(hWnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    if (type == SS_BLACKRECT || type == SS_WHITERECT) {
        FillRect(hdc, &rc, GetSysColorBrush(type == SS_BLACKRECT ? COLOR_WINDOWFRAME : COLOR_WINDOW));
    } else {
        FillRect(hdc, &rc, hbr);
    }
    if (type == SS_ICON && s.hImage) {
        DrawIconEx(hdc, 0, 0, static_cast<HICON>(s.hImage), 0, 0, 0, nullptr, DI_NORMAL);
    } else if (type == SS_BITMAP && s.hImage) {
        HDC hMem = CreateCompatibleDC(hdc);
        HGDIOBJ hOld = SelectObject(hMem, s.hImage);
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, hMem, 0, 0, SRCCOPY);
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    } else if (type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
        UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        format |= (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
        if (style & SS_CENTERIMAGE)
            format |= DT_VCENTER | DT_SINGLELINE;
        if (style & 0x80)   // SS_NOPREFIX
            format |= DT_NOPREFIX;
        DrawLabel(hWnd, hdc, rc, format, ControlFont(s.hFont));
    }
    EndPaint(hWnd, &ps);
}

LRESULT StaticProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CommonControlMessage<SStatic>(hWnd, msg, wParam, lParam, result))
        return result;
    SStatic* s = ControlState<SStatic>(hWnd);
    const LONG_PTR style = GetWindowLongPtr(hWnd, GWL_STYLE);
    switch (msg) {
    case WM_PAINT:
        PaintStatic(hWnd, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        return 0;
    case WM_LBUTTONUP:
        if (style & SS_NOTIFY)
            NotifyParent(hWnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            NotifyParent(hWnd, STN_DBLCLK);
        return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        HANDLE hOld = s->hImage;
        s->hImage = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
        InvalidateRect(hWnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(hOld);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->hImage);
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace

HWND wl::GroupStart(HWND hParent, HWND hCtl)
{
    HWND hStart = GetWindow(hParent, GW_CHILD);
    for (HWND h = hStart; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP)
            hStart = h;
        if (h == hCtl)
            return hStart;
    }
    return hCtl;
}

void RegisterControlClasses()
{
    wl::RegisterControlClass(WC_BUTTON, ButtonProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW));
    wl::RegisterControlClass(WC_STATIC, StaticProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW));
    wl::RegisterControlClass(WC_EDIT, wl::EditProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_IBEAM));
    wl::RegisterControlClass(WC_COMBOBOX, wl::ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW));
    wl::RegisterControlClass(PROGRESS_CLASS, wl::ProgressProc, CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW));
    wl::RegisterControlClass(WC_SCROLLBAR, wl::ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW));
    wl::RegisterControlClass(WC_TABCONTROL, wl::TabControlProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW));
}
