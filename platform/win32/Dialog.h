#pragma once
// Dialogs from templates of our own text form in the compiled-in resources (RT_DIALOG), run modally
// (a nested loop, the owner disabled) or modeless, with the dialog keys: Tab and Shift+Tab through
// the tab stops, Enter to the default button, Escape to Cancel, arrows within a radio group.
// Dialog units are converted with fixed base units of the dialog font. User-interface thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Window.h"

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define DM_GETDEFID 0x0400
#define DM_SETDEFID 0x0401
#define DC_HASDEFID 0x534B
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The dialog font's base units: a dialog unit is base/4 pixels across and base/8 down.
constexpr int kDialogBaseX = 6;
constexpr int kDialogBaseY = 13;

struct SDialogControl {
    std::string className;   // "Button", "Edit", "Static", "ComboBox" ...
    std::string text;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rc{};   // dialog units: left, top, right, bottom
};
struct SDialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rc{};   // dialog units
    std::string caption;
    int fontPoints = 8;
    std::string fontFace = "MS Shell Dlg";
    std::vector<SDialogControl> controls;
};
// The text form: DIALOG x, y, cx, cy / STYLE value / EXSTYLE value / CAPTION "text" / FONT points, "face"
// / BEGIN / CONTROL "text", id, "class", style, x, y, cx, cy[, exstyle] ... / END. False for a
// fault in the text.
bool ParseDialogTemplate(std::string_view text, SDialogTemplate& out);
bool LoadDialogTemplate(LPCSTR lpName, SDialogTemplate& out);

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
// nNumber * nNumerator / nDenominator rounded, -1 for a zero divisor or an overflow. Any thread.
int MulDiv(int nNumber, int nNumerator, int nDenominator);
LONG GetDialogBaseUnits();

HWND CreateDialogFromTemplate(const SDialogTemplate& tpl, HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
// The nested loop: the owner is disabled until EndDialog; the code EndDialog gave. Off the
// user-interface thread it answers IDCANCEL at once.
INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
INT_PTR RunModalDialog(HWND hDlg, HWND hWndOwner);
// The same, centred over the owner (else the screen) first; the dialog is destroyed afterwards.
INT_PTR RunModalDialogCentred(HWND hDlg, HWND hWndOwner);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
BOOL IsDialogMessage(HWND hDlg, MSG* lpMsg);
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);

namespace Headless {
// Scripts for modal dialogs, one per dialog in the order pushed: called with the dialog once it is
// shown and idle; it may send input (typing, keys, clicks), which the dialog then takes. A dialog
// still open when its script is done and its input taken confirms (IDOK, as a user pressing OK
// with the values as they stand); without a script it confirms at once.
void PushDialogScript(std::function<void(HWND hDlg)> script);
void ClearDialogScripts();
}  // namespace Headless
