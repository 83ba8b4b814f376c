#pragma once
// Windows with Win32 semantics: classes, a tree of windows, message queues and the message loop,
// window timers, input routing (mouse, keyboard, focus, capture, hooks) and cursors. Windows
// belong to the thread that made them (the user-interface thread). Calls marked "any thread" may
// come from other threads; every other changing or painting call from another thread is refused.
// The back-end that shows top-level windows is chosen at start-up: headless (default) or X11.

#include <string>

#include "platform/win32/Types.h"
#include "platform/win32/WinConstants.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000
#define CS_DROPSHADOW 0x00020000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CW_USEDEFAULT (static_cast<int>(0x80000000))
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_MESSAGE (reinterpret_cast<HWND>(-3))

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_ID (-12)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXDRAG 68
#define SM_CYDRAG 69

#define MONITOR_DEFAULTTONULL 0
#define MONITOR_DEFAULTTOPRIMARY 1
#define MONITOR_DEFAULTTONEAREST 2
#define MONITORINFOF_PRIMARY 1

#define WH_GETMESSAGE 3
#define WH_KEYBOARD 2
#define WH_MOUSE 7
#define WH_CBT 5
#define HCBT_CREATEWND 3
#define HC_ACTION 0
#define HC_NOREMOVE 3

#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

struct WNDCLASSEX {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
using WNDCLASSEXA = WNDCLASSEX;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
using WNDCLASSA = WNDCLASS;

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

struct MOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
};

// What a CBT hook gets for HCBT_CREATEWND (before the window's first message).
struct CBT_CREATEWND {
    CREATESTRUCT* lpcs;
    HWND hwndInsertAfter;
};

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// ---- classes and windows ----
ATOM RegisterClassEx(const WNDCLASSEX* pClass);
ATOM RegisterClass(const WNDCLASS* pClass);
BOOL UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInstance);
BOOL GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpszClassName, WNDCLASSEX* pClass);
// A class of that name with the default procedure, the arrow cursor and the style, registered on
// the first call; the name.
LPCSTR RegisterDefaultWindowClass(LPCSTR lpszClassName, UINT style = 0);
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
inline HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,
                          hInstance, lpParam);
}
BOOL DestroyWindow(HWND hWnd);
LRESULT DefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hWnd);   // any thread
BOOL IsWindowVisible(HWND hWnd);   // any thread
BOOL IsWindowEnabled(HWND hWnd);   // any thread
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsChild(HWND hWndParent, HWND hWnd);   // any thread
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);   // any thread
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);   // any thread
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);   // any thread
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);   // any thread
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);   // any thread
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
inline BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu)
{
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
HWND GetParent(HWND hWnd);   // any thread
HWND GetAncestor(HWND hWnd, UINT gaFlags);   // any thread
HWND GetWindow(HWND hWnd, UINT uCmd);   // any thread
HWND GetTopWindow(HWND hWnd);   // any thread
HWND GetDesktopWindow();   // any thread
HWND WindowFromPoint(POINT pt);   // any thread
HWND ChildWindowFromPoint(HWND hWndParent, POINT pt);   // any thread
HWND ChildWindowFromPointEx(HWND hWndParent, POINT pt, UINT uFlags);   // any thread
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex);   // any thread
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
inline LONG GetWindowLong(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex)); }
inline LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, dwNewLong));
}
int GetDlgCtrlID(HWND hWnd);   // any thread
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);   // any thread
int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);   // any thread
int GetWindowTextLength(HWND hWnd);   // any thread
BOOL SetWindowText(HWND hWnd, LPCSTR lpString);
int GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount);   // any thread
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);   // any thread
int GetSystemMetrics(int nIndex);   // any thread
HMONITOR MonitorFromWindow(HWND hWnd, DWORD dwFlags);   // any thread
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);   // any thread
HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags);   // any thread
BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi);   // any thread

// A window of our tree that stands for an outside window (a host's): its messages reach no
// procedure of ours and we never destroy the outside window; our windows may be set into it with
// SetParent. Headless: the id of a stand-in host window; null for an unknown id.
HWND AttachForeignWindow(unsigned long nativeId);

// The X11 back-end on a display (null: DISPLAY), started on the user-interface thread; false when
// the display does not open (the headless screen stays). Stopping goes back to the headless screen.
bool StartX11Backend(const char* pszDisplay);
void StopX11Backend();
// The X window showing a top-level window, 0 for none; the connection (a Display*), or null.
unsigned long X11WindowOf(HWND hWnd);
void* X11Display();
// The X connection's descriptor, -1 without one.
int X11ConnectionFd();

// The largest window side in pixels; larger sizes are limited to it.
constexpr int kMaxWindowSide = 16384;

// ---- messages ----
// A message number of 0xC000 and up for a name, the same for every caller (0 on a bad name). Any thread.
UINT RegisterWindowMessage(LPCSTR lpString);
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);   // any thread (waits for the owner)
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);   // any thread
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);   // any thread
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessage(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);
LONG GetMessageTime();
DWORD GetMessagePos();
BOOL WaitMessage();
BOOL InSendMessage();

// The pre-translation step of the loop (an MFC-style filter): called for each message taken from
// the queue before TranslateMessage; true means the message was handled and is not dispatched.
using PRETRANSLATEPROC = bool (*)(MSG* pMsg);
void SetPreTranslateHook(PRETRANSLATEPROC pfn);
// The blocking loop: runs until WM_QUIT and gives its exit code.
int RunMessageLoop();
// Runs everything due now without blocking (sent, posted, input, paint, timers), for a loop that
// belongs to someone else (a plug-in host's run loop). True when WM_QUIT was seen.
bool PumpMessages();
// Something the loop calls with the layer's clock each time it looks for timers (the engine's
// thread timers register here). Any thread may call.
using LOOPPUMPPROC = void (*)(ULONGLONG nowMs);
void AddLoopPump(LOOPPUMPPROC pfn);

// ---- timers ----
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// ---- input ----
HWND SetFocus(HWND hWnd);
HWND GetFocus();   // any thread
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();   // any thread
HWND GetForegroundWindow();   // any thread
BOOL SetForegroundWindow(HWND hWnd);
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();   // any thread
BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack);
UINT GetDoubleClickTime();   // any thread
SHORT GetKeyState(int nVirtKey);   // any thread
SHORT GetAsyncKeyState(int vKey);   // any thread
BOOL GetKeyboardState(BYTE* lpKeyState);   // any thread
// The message-synchronous key states (what GetKeyState answers); the asynchronous ones stay.
BOOL SetKeyboardState(const BYTE* lpKeyState);
SHORT VkKeyScan(CHAR ch);   // any thread
inline SHORT VkKeyScanA(CHAR ch) { return VkKeyScan(ch); }
UINT MapVirtualKey(UINT uCode, UINT uMapType);   // any thread
inline UINT MapVirtualKeyA(UINT uCode, UINT uMapType) { return MapVirtualKey(uCode, uMapType); }
int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, WORD* lpChar, UINT uFlags);   // any thread
// The character a key types with the current modifier keys, 0 unless exactly one; nFlags the key
// message's flags (high word of lParam). Any thread.
char TranslateKeyToChar(UINT nVirtKey, UINT nFlags);

HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// ---- cursors ----
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();   // any thread
BOOL GetCursorPos(LPPOINT lpPoint);   // any thread
BOOL SetCursorPos(int x, int y);
int ShowCursor(BOOL bShow);
// The show counter (below 0 hides the cursor). Any thread.
int GetShowCursorCount();
