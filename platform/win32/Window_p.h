#pragma once
// The window layer's shared state: the window table, the message queues, timers and input state.
// One lock guards it; it is never held while a window procedure, hook or timer procedure runs.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

namespace Gdiplus {
class Bitmap;
}

namespace wl {

// Rectangle lists: the clip and update areas of the layer (disjoint rectangles).
using RectList = std::vector<RECT>;
bool IsEmptyRect(const RECT& r);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
RectList IntersectList(const RectList& list, const RECT& r);
RectList SubtractRect(const RectList& list, const RECT& r);
RectList SubtractList(const RectList& a, const RectList& b);
RectList UnionList(const RectList& a, const RectList& b);
RECT BoundsOf(const RectList& list);
RectList OffsetList(const RectList& list, int dx, int dy);

struct SClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    HICON hIcon = nullptr;
    int cbWndExtra = 0;
};

struct SWindow {
    UINT gen = 0;
    bool bUsed = false;
    bool bDestroying = false;
    bool bForeign = false;
    unsigned long foreignId = 0;   // the outside window (an X window id or a stand-in host's id)
    std::shared_ptr<SClass> pClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND hParent = nullptr;   // children: the parent; top-level: null
    HWND hOwner = nullptr;
    std::vector<HWND> children;   // z-order, topmost first
    RECT rect{};                  // window rectangle: children in the parent's client coordinates, else screen
    std::string text;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    DWORD thread = 0;
    RECT update{};                // client coordinates: the bounds of updateArea
    RectList updateArea;          // what is invalid, as disjoint rectangles
    bool bUpdate = false;
    bool bErase = false;
    bool bTrackLeave = false;
    bool bMenuBar = false;                     // top-level windows with a menu bar above the client area
    HWND hLastFocus = nullptr;                 // top-level windows: the focus they held last
    bool bManagerFrame = false;                // top-level windows framed by a window manager:
    RECT managerFrame{};                       // its frame's sides replace our border and caption
    std::unique_ptr<Gdiplus::Bitmap> pImage;   // top-level windows: the image of the whole window
    std::vector<BYTE> extra;
};

struct SSent {
    MSG msg{};
    LRESULT result = 0;
    bool bDone = false;
    bool bAbandoned = false;
};

struct SQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<std::shared_ptr<SSent>> sent;
    bool bQuit = false;
    int quitCode = 0;
    MSG current{};
    int wakeFd = -1;
    std::condition_variable_any cv;
};

struct STimer {
    HWND hWnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    ULONGLONG due = 0;
    TIMERPROC proc = nullptr;
    DWORD thread = 0;
    bool bPending = false;   // a WM_TIMER is due and not yet taken
};

struct SHook {
    UINT gen = 0;
    int kind = 0;
    HOOKPROC proc = nullptr;
    DWORD thread = 0;
    bool bUsed = false;
};

struct SLogEntry {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct SState {
    std::recursive_mutex lock;
    std::vector<SWindow> windows;   // index 0 unused
    std::map<std::string, std::shared_ptr<SClass>> classes;   // lower-case names
    std::map<DWORD, std::unique_ptr<SQueue>> queues;
    std::vector<STimer> timers;
    std::vector<SHook> hooks;   // index 0 unused; newest last
    std::vector<LOOPPUMPPROC> pumps;
    UINT_PTR nextThreadTimer = 0x7000;
    HWND hFocus = nullptr;
    HWND hActive = nullptr;
    HWND hCapture = nullptr;
    HWND hDesktop = nullptr;
    HWND hLastMouseTarget = nullptr;
    POINT cursor{0, 0};
    HCURSOR hCursor = nullptr;
    int showCount = 0;
    bool bWorkArea = false;
    RECT workArea{};
    int screenW = 1920;
    int screenH = 1080;
    BYTE keys[256] = {};       // as the keys are now (asynchronous)
    BYTE syncKeys[256] = {};   // as of the input messages taken from the queue
    // the last button press, for double clicks
    UINT lastDownMsg = 0;
    HWND lastDownWnd = nullptr;
    DWORD lastDownTime = 0;
    POINT lastDownPt{0, 0};
    bool bLastWasDouble = false;
    std::map<HWND, std::vector<SLogEntry>> logs;
    PRETRANSLATEPROC pfnPreTranslate = nullptr;
};

SState& State();
std::unique_lock<std::recursive_mutex> Lock();

// Null for a stale or foreign handle value. Lock held.
SWindow* Find(HWND hWnd);
HWND HandleOf(size_t index, UINT gen);
SQueue& QueueOf(DWORD thread);   // lock held
void Wake(SQueue& q);

// Client rectangle inside the window rectangle (window coordinates), from the frame the styles give.
RECT FrameInsets(DWORD style, DWORD exStyle);
// The border and caption of a window: ours from the styles, or the window manager's frame.
RECT OuterFrameOf(const SWindow& w);
// The same with the window's menu bar and scroll bars.
RECT FrameInsets(const SWindow& w);
// A window manager frames a top-level window with these sides: the client area keeps its place
// and size, the window rectangle takes in the frame (no lock held).
void SetManagerFrame(HWND hWnd, const RECT& frame);
// The parts of the non-client area that the layer draws and that take input, in window
// coordinates; empty rectangles for parts the window does not have.
struct SNonClient {
    RECT menuBar{}, vScroll{}, hScroll{}, sizeBox{};
    POINT client{};   // the client area's top-left
};
SNonClient NonClientOf(const SWindow& w);   // lock held
bool NonClientOf(HWND hWnd, SNonClient& out);
// HTMENU, HTVSCROLL or HTHSCROLL for a window point on those parts, else HTNOWHERE.
int HitOf(const SNonClient& n, POINT ptWindow);
// The room of the menu bar (SetMenu); the client area shrinks or grows and hears WM_SIZE.
void SetMenuBarRoom(HWND hWnd, bool bMenuBar);
// After a non-client part was added or removed: a new client size for the window to hear.
void FrameChanged(HWND hWnd);
// Drawing and input of the non-client parts, on the window's thread (no lock held):
// the window's own scroll bars (ScrollBar.cpp) and the menu bar (MenuTrack.cpp).
void DrawWindowBars(HWND hWnd);
void DrawMenuBarItems(HWND hWnd);
bool WindowBarMouse(const MSG& msg);   // true: a press or drag of a window's bar took the message
void TrackWindowBar(HWND hWnd, int hit, POINT ptScreen);
void TrackMenuBar(HWND hWnd, POINT ptScreen);
// Alt with an item's mnemonic opens that item of a window's menu bar; false when none.
bool MenuBarKey(HWND hWnd, UINT vk, bool bAlt);
// Alt or F10 released alone: the bar selected for the keyboard, its first item hot.
void SelectMenuBar(HWND hWnd);
// The Alt or F10 now held no longer selects the bar at its release (menu modes that take it).
void CancelMenuBarKey();
// The client area's top-left in screen coordinates. Lock held.
POINT ClientOriginOnScreen(const SWindow& w);
// The top-level window of a window (itself when top-level). Lock held.
HWND RootOf(HWND hWnd);
// The client area's top-left inside its top-level window's image. Lock held.
POINT ClientOriginInRoot(HWND hWnd);
// Visible part of a window's client area, in its client coordinates, less clipped children and
// siblings (as the styles ask); parents' clips included. Lock held.
RectList VisibleClientArea(HWND hWnd, bool bWholeWindow);
bool IsVisibleChain(HWND hWnd);   // lock held
bool IsOwnerThread(const SWindow& w);
// Off the window's thread: reports "what" and answers false.
bool CheckOwnerThread(HWND hWnd, const char* pszCheck);

void LogMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);   // lock held
// Input routing (WindowInput.cpp): what the loop does before handing out an input message.
bool PrepareInputMessage(MSG& msg);   // false: a hook swallowed it
void CallGetMessageHooks(MSG& msg, UINT removeFlag);
// The newest hook of a kind on the calling thread; 0 without one.
LRESULT CallHook(int kind, int code, WPARAM wParam, LPARAM lParam);
void ForgetWindowInput(HWND hWnd);   // lock held
void PaintNonClient(HWND hWnd);
// Presents the painted part of a top-level window on the back-end.
void Present(HWND hRoot, const RECT& rcWindow);
// The drag image drawn above every window with its top-left at a screen point; null hides it.
void SetDragOverlay(std::shared_ptr<Gdiplus::Bitmap> image, POINT topLeft);

// A back-end that shows top-level windows (none: the headless screen). Its calls come on the
// thread that started it, the lock held for all but pfnDrain.
struct SBackend {
    void (*pfnShow)(HWND hWnd, bool bShow) = nullptr;
    void (*pfnGeometry)(HWND hWnd) = nullptr;
    void (*pfnTitle)(HWND hWnd) = nullptr;   // after the window's text changed
    void (*pfnDestroy)(HWND hWnd) = nullptr;
    void (*pfnPresent)(HWND hRoot, const RECT& rc) = nullptr;
    void (*pfnCursor)(HCURSOR hCursor) = nullptr;
    void (*pfnDrain)() = nullptr;   // turns what the connection holds into input
    int (*pfnFd)() = nullptr;       // the descriptor the loop also waits on
    HWND (*pfnAttachForeign)(unsigned long nativeId) = nullptr;
    void (*pfnReparent)(HWND hWnd) = nullptr;   // after SetParent
    // WM_KEYDOWN/WM_KEYUP sent or posted to a foreign window: the outside program's key event.
    void (*pfnForeignKey)(HWND hForeign, UINT message, WPARAM vk, LPARAM lParam) = nullptr;
    void (*pfnCapture)(HWND hCapture) = nullptr;   // null: the capture ended
    void (*pfnWarp)(int x, int y) = nullptr;       // the pointer to a screen point
    // The character a key types in a keyboard state (0 for none), -1 when the back-end cannot tell.
    // These two are called from any thread.
    int (*pfnCharOf)(UINT vk, const BYTE* keys) = nullptr;
    // Shows the drag image (32-bit ARGB) with its top-left at a screen point, or hides it (null).
    void (*pfnDragImage)(const Gdiplus::Bitmap* pImage, int x, int y) = nullptr;
    // VkKeyScan over the back-end's keyboard mapping.
    SHORT (*pfnVkKeyScan)(unsigned char ch) = nullptr;
    // The layer's active window changed (null: none of ours): the display's keyboard follows it.
    void (*pfnActivate)(HWND hActive) = nullptr;
};
// The monitor's work area as the back-end learns it; null: the default (the screen less a task bar).
void SetWorkArea(const RECT* prcWork);
// Where a popup of cx x cy (a menu, a drop list) goes: its top-left at `at` when it fits in the
// work area; else flipped, so that its right edge is flipX or its bottom edge flipY; and shifted
// inside the work area when even that does not fit.
POINT PlacePopup(int cx, int cy, POINT at, int flipX, int flipY);
// A foreign window of our tree at a screen place, with an image its children of ours paint into.
HWND NewForeignWindow(unsigned long nativeId, const RECT& rc);
// Whether a window shows on the back-end by itself: top-level, or a child of a foreign window.
bool IsShownByBackend(const SWindow& w);
// Screen sizes of 0 keep the current ones.
void SetBackend(const SBackend& backend, int cxScreen, int cyScreen);
const SBackend& Backend();
bool IsBackendThread();
// Input at screen points, routed as real input (the back-ends and the headless screen).
void InjectMove(int x, int y);
void InjectButton(int button, bool bDown, int x, int y);   // 0 left, 1 right, 2 middle
void InjectWheel(int notches, int x, int y);
void InjectKey(UINT vk, bool bDown);

// The character after a single '&' of a menu item's or control's text (before any tab),
// lower-cased; 0 without one. "&&" is a plain '&'.
char MnemonicOf(const std::string& text);

// Invalidates a part of a window given as rectangles of its client area (InvalidateRgn's).
bool InvalidateArea(HWND hWnd, const RectList& area, bool bErase);
// The rectangles of a region; false when the handle names no region.
bool RegionRects(HRGN hRgn, RectList& out);
// The invalid part of a window's client area (empty when it is valid).
RectList UpdateAreaOf(HWND hWnd);

}  // namespace wl
