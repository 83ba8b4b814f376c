#pragma once
// Every message box of the system goes through one sink: shown on screen, or, headless,
// recorded and answered from a queue that a test sets (default: the first button).

#include <functional>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// Buttons (MB_TYPEMASK).
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_CANCELTRYCONTINUE 0x00000006
// Icons (MB_ICONMASK).
#define MB_ICONHAND 0x00000010
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_USERICON 0x00000080
// Default button (MB_DEFMASK).
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFBUTTON4 0x00000300
// Modality (MB_MODEMASK) and the rest.
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_HELP 0x00004000
#define MB_NOFOCUS 0x00008000
#define MB_SETFOREGROUND 0x00010000
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000
#define MB_TOPMOST 0x00040000
#define MB_RIGHT 0x00080000
#define MB_RTLREADING 0x00100000
#define MB_SERVICE_NOTIFICATION 0x00200000
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00
#define MB_MODEMASK 0x00003000
#define MB_MISCMASK 0x0000C000

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

struct MessageBoxRecord {
    HWND hWndOwner = nullptr;
    CString text;
    CString caption;
    UINT type = MB_OK;
    UINT helpId = 0;
};

// Headless: boxes are recorded and answered from the queue; otherwise the presenter shows them.
// Any thread may call.
void SetMessageSinkHeadless(bool bHeadless);
bool IsMessageSinkHeadless();

// Shows a box on screen and returns the pressed button. Set by the window layer; it is called
// on the thread that raised the box and must bring the box to the user interface itself.
// Without one, boxes go to stderr and answer their first button. Any thread may call.
void SetMessageBoxPresenter(std::function<int(const MessageBoxRecord&)> presenter);

// Headless answers, taken one per box in the order pushed. Any thread may call.
void PushMessageBoxAnswer(int nAnswer);
void ClearMessageBoxAnswers();
// The boxes recorded headless since the last take or clear. Any thread may call.
std::vector<MessageBoxRecord> TakeMessageBoxes();
void ClearMessageBoxes();

// The first button of a box type: IDOK, IDABORT, IDYES, IDRETRY or IDCANCEL; 0 for a type
// that has no buttons defined.
int FirstButtonOf(UINT uType);

// The boxes themselves. Each returns the button pressed, or 0 for an unknown button type
// (nothing is shown then). Any thread may call.
int MessageBox(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType);
inline int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType)
{
    return MessageBox(hWnd, lpText, lpCaption, uType);
}
int MessageBoxW(HWND hWnd, const WCHAR* lpText, const WCHAR* lpCaption, UINT uType);
// The application's boxes carry its title, as the application object gives it; without one the
// caption is empty (shown as "Error", as a box without a caption). Any thread may call.
void SetAppMessageBoxTitle(const CString& title);
int AfxMessageBox(const char* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is string resource nIDPrompt (empty when it is missing); the help id defaults to it.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
