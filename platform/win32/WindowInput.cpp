// Input for the window layer: focus, activation, capture, mouse and key routing, the keyboard
// layout, hooks, cursors, the default window procedure and the headless screen's input.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Check.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/Clipboard_p.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window_p.h"
#include "plugin/Cursors.h"

using namespace wl;

namespace {

// The US layout: virtual key, scan code, extended, unshifted and shifted character.
struct SKey {
    BYTE vk;
    BYTE scan;
    bool bExtended;
    char normal;
    char shifted;
};

const SKey kKeys[] = {
    {VK_ESCAPE, 0x01, false, 0x1B, 0x1B}, {'1', 0x02, false, '1', '!'}, {'2', 0x03, false, '2', '@'},
    {'3', 0x04, false, '3', '#'}, {'4', 0x05, false, '4', '$'}, {'5', 0x06, false, '5', '%'},
    {'6', 0x07, false, '6', '^'}, {'7', 0x08, false, '7', '&'}, {'8', 0x09, false, '8', '*'},
    {'9', 0x0A, false, '9', '('}, {'0', 0x0B, false, '0', ')'}, {VK_OEM_MINUS, 0x0C, false, '-', '_'},
    {VK_OEM_PLUS, 0x0D, false, '=', '+'}, {VK_BACK, 0x0E, false, 0x08, 0x08}, {VK_TAB, 0x0F, false, '\t', '\t'},
    {'Q', 0x10, false, 'q', 'Q'}, {'W', 0x11, false, 'w', 'W'}, {'E', 0x12, false, 'e', 'E'},
    {'R', 0x13, false, 'r', 'R'}, {'T', 0x14, false, 't', 'T'}, {'Y', 0x15, false, 'y', 'Y'},
    {'U', 0x16, false, 'u', 'U'}, {'I', 0x17, false, 'i', 'I'}, {'O', 0x18, false, 'o', 'O'},
    {'P', 0x19, false, 'p', 'P'}, {VK_OEM_4, 0x1A, false, '[', '{'}, {VK_OEM_6, 0x1B, false, ']', '}'},
    {VK_RETURN, 0x1C, false, '\r', '\r'}, {VK_CONTROL, 0x1D, false, 0, 0}, {'A', 0x1E, false, 'a', 'A'},
    {'S', 0x1F, false, 's', 'S'}, {'D', 0x20, false, 'd', 'D'}, {'F', 0x21, false, 'f', 'F'},
    {'G', 0x22, false, 'g', 'G'}, {'H', 0x23, false, 'h', 'H'}, {'J', 0x24, false, 'j', 'J'},
    {'K', 0x25, false, 'k', 'K'}, {'L', 0x26, false, 'l', 'L'}, {VK_OEM_1, 0x27, false, ';', ':'},
    {VK_OEM_7, 0x28, false, '\'', '"'}, {VK_OEM_3, 0x29, false, '`', '~'}, {VK_SHIFT, 0x2A, false, 0, 0},
    {VK_OEM_5, 0x2B, false, '\\', '|'}, {'Z', 0x2C, false, 'z', 'Z'}, {'X', 0x2D, false, 'x', 'X'},
    {'C', 0x2E, false, 'c', 'C'}, {'V', 0x2F, false, 'v', 'V'}, {'B', 0x30, false, 'b', 'B'},
    {'N', 0x31, false, 'n', 'N'}, {'M', 0x32, false, 'm', 'M'}, {VK_OEM_COMMA, 0x33, false, ',', '<'},
    {VK_OEM_PERIOD, 0x34, false, '.', '>'}, {VK_OEM_2, 0x35, false, '/', '?'}, {VK_RSHIFT, 0x36, false, 0, 0},
    {VK_MULTIPLY, 0x37, false, '*', '*'}, {VK_MENU, 0x38, false, 0, 0}, {VK_SPACE, 0x39, false, ' ', ' '},
    {VK_CAPITAL, 0x3A, false, 0, 0}, {VK_F1, 0x3B, false, 0, 0}, {VK_F2, 0x3C, false, 0, 0},
    {VK_F3, 0x3D, false, 0, 0}, {VK_F4, 0x3E, false, 0, 0}, {VK_F5, 0x3F, false, 0, 0},
    {VK_F6, 0x40, false, 0, 0}, {VK_F7, 0x41, false, 0, 0}, {VK_F8, 0x42, false, 0, 0},
    {VK_F9, 0x43, false, 0, 0}, {VK_F10, 0x44, false, 0, 0}, {VK_NUMLOCK, 0x45, true, 0, 0},
    {VK_SCROLL, 0x46, false, 0, 0}, {VK_NUMPAD7, 0x47, false, '7', '7'}, {VK_NUMPAD8, 0x48, false, '8', '8'},
    {VK_NUMPAD9, 0x49, false, '9', '9'}, {VK_SUBTRACT, 0x4A, false, '-', '-'}, {VK_NUMPAD4, 0x4B, false, '4', '4'},
    {VK_NUMPAD5, 0x4C, false, '5', '5'}, {VK_NUMPAD6, 0x4D, false, '6', '6'}, {VK_ADD, 0x4E, false, '+', '+'},
    {VK_NUMPAD1, 0x4F, false, '1', '1'}, {VK_NUMPAD2, 0x50, false, '2', '2'}, {VK_NUMPAD3, 0x51, false, '3', '3'},
    {VK_NUMPAD0, 0x52, false, '0', '0'}, {VK_DECIMAL, 0x53, false, '.', '.'}, {VK_F11, 0x57, false, 0, 0},
    {VK_F12, 0x58, false, 0, 0}, {VK_DIVIDE, 0x35, true, '/', '/'}, {VK_HOME, 0x47, true, 0, 0},
    {VK_UP, 0x48, true, 0, 0}, {VK_PRIOR, 0x49, true, 0, 0}, {VK_LEFT, 0x4B, true, 0, 0},
    {VK_RIGHT, 0x4D, true, 0, 0}, {VK_END, 0x4F, true, 0, 0}, {VK_DOWN, 0x50, true, 0, 0},
    {VK_NEXT, 0x51, true, 0, 0}, {VK_INSERT, 0x52, true, 0, 0}, {VK_DELETE, 0x53, true, 0, 0},
    {VK_LWIN, 0x5B, true, 0, 0}, {VK_RWIN, 0x5C, true, 0, 0}, {VK_APPS, 0x5D, true, 0, 0},
    {VK_LSHIFT, 0x2A, false, 0, 0}, {VK_LCONTROL, 0x1D, false, 0, 0}, {VK_RCONTROL, 0x1D, true, 0, 0},
    {VK_LMENU, 0x38, false, 0, 0}, {VK_RMENU, 0x38, true, 0, 0},
};

const SKey* FindKey(UINT vk)
{
    for (const SKey& k : kKeys)
        if (k.vk == vk)
            return &k;
    return nullptr;
}

bool IsLetter(UINT vk) { return vk >= 'A' && vk <= 'Z'; }

// The character of a key in a keyboard state, 0 for none: the back-end's keyboard mapping where
// it has one (from any thread), else the US layout.
int CharOf(UINT vk, const BYTE* keys)
{
    if (Backend().pfnCharOf) {
        const int c = Backend().pfnCharOf(vk, keys);
        if (c >= 0)
            return c;
    }
    const SKey* k = FindKey(vk);
    if (!k)
        return 0;
    const bool bShift = (keys[VK_SHIFT] & 0x80) != 0;
    const bool bCtrl = (keys[VK_CONTROL] & 0x80) != 0;
    const bool bAlt = (keys[VK_MENU] & 0x80) != 0;
    if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE && !(keys[VK_NUMLOCK] & 1) && vk != VK_MULTIPLY && vk != VK_ADD &&
        vk != VK_SUBTRACT && vk != VK_DIVIDE)
        return 0;
    if (bCtrl && !bAlt) {
        if (IsLetter(vk))
            return static_cast<int>(vk - 'A' + 1);
        if (vk == VK_OEM_4)
            return 0x1B;
        if (vk == VK_OEM_5)
            return 0x1C;
        if (vk == VK_OEM_6)
            return 0x1D;
        if (vk == VK_RETURN)
            return '\n';
        if (vk == VK_BACK)
            return 0x7F;
        if (vk == VK_SPACE)
            return ' ';
        return 0;
    }
    if (bCtrl && bAlt)
        return 0;
    bool bUpper = bShift;
    if (IsLetter(vk) && (keys[VK_CAPITAL] & 1))
        bUpper = !bUpper;
    return static_cast<unsigned char>(bUpper ? k->shifted : k->normal);
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

std::vector<HOOKPROC> HooksOf(int kind, std::vector<HHOOK>* pHandles)
{
    auto lk = Lock();
    std::vector<HOOKPROC> out;
    const DWORD thread = GetCurrentThreadId();
    auto& hooks = State().hooks;
    for (size_t i = hooks.size(); i-- > 1;)
        if (hooks[i].bUsed && hooks[i].kind == kind && hooks[i].thread == thread) {
            out.push_back(hooks[i].proc);
            if (pHandles)
                pHandles->push_back(reinterpret_cast<HHOOK>((UINT_PTR(hooks[i].gen) << 20) | i));
        }
    return out;
}

LRESULT CallFirstHook(int kind, int code, WPARAM wParam, LPARAM lParam)
{
    std::vector<HOOKPROC> procs = HooksOf(kind, nullptr);
    return procs.empty() ? 0 : procs.front()(code, wParam, lParam);
}

// The focus a top-level window gets back when it is activated: the window it held last while
// that can still take it, else the window itself.
HWND FocusToRestore(HWND hRoot)
{
    auto lk = Lock();
    SWindow* w = Find(hRoot);
    if (!w)
        return nullptr;
    const HWND hBack = w->hLastFocus;
    SWindow* b = Find(hBack);
    if (!b || (hBack != hRoot && !IsChild(hRoot, hBack)) || !IsVisibleChain(hBack))
        return hRoot;
    for (HWND h = hBack; h && h != hRoot;) {
        SWindow* c = Find(h);
        if (!c || (c->style & WS_DISABLED))
            return hRoot;
        h = c->hParent;
    }
    return hBack;
}

// bFocus: the focus comes back with the activation, unless the activation's handlers set one.
void SetActive(HWND hNew, bool bFocus = true)
{
    HWND hOld;
    {
        auto lk = Lock();
        hOld = State().hActive;
        if (hOld == hNew)
            return;
        State().hActive = hNew;
    }
    if (hOld && IsWindow(hOld)) {
        SendMessage(hOld, WM_NCACTIVATE, FALSE, 0);
        SendMessage(hOld, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hNew));
    }
    if (hNew) {
        SendMessage(hNew, WM_NCACTIVATE, TRUE, 0);
        SendMessage(hNew, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(hOld));
    }
    if (Backend().pfnActivate && IsBackendThread())
        Backend().pfnActivate(GetActiveWindow());
    if (!bFocus || !hNew || GetActiveWindow() != hNew)
        return;
    const HWND hFocus = GetFocus();
    if (!hFocus || (hFocus != hNew && !IsChild(hNew, hFocus)))
        if (const HWND hBack = FocusToRestore(hNew))
            SetFocus(hBack);
}

WPARAM MouseKeyBits()
{
    const BYTE* k = State().keys;
    WPARAM w = 0;
    if (k[VK_LBUTTON] & 0x80)
        w |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80)
        w |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80)
        w |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80)
        w |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80)
        w |= MK_CONTROL;
    return w;
}

void QueueInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SWindow* w = Find(hWnd);
    if (!w)
        return;
    SQueue& q = QueueOf(w->thread);
    q.input.push_back(MSG{hWnd, msg, wParam, lParam, GetTickCount(), State().cursor});
    Wake(q);
}

bool OnScreen(int x, int y)
{
    const SState& s = State();
    return x >= -s.screenW && x < 2 * s.screenW && y >= -s.screenH && y < 2 * s.screenH;
}

// The window under the pointer for leave tracking.
void UpdateLeaveTracking(HWND hUnder)
{
    SState& s = State();
    for (size_t i = 1; i < s.windows.size(); ++i) {
        SWindow& w = s.windows[i];
        HWND h = HandleOf(i, w.gen);
        if (w.bUsed && w.bTrackLeave && h != hUnder) {
            w.bTrackLeave = false;
            QueueInput(h, WM_MOUSELEAVE, 0, 0);
        }
    }
}

void RouteMouse(UINT msgDown, int x, int y, WPARAM extra)
{
    SState& s = State();
    const HWND hUnder = WindowFromPoint(POINT{x, y});
    UpdateLeaveTracking(hUnder);
    const HWND hTarget = s.hCapture ? s.hCapture : hUnder;
    if (!hTarget)
        return;
    SWindow* w = Find(hTarget);
    if (!w)
        return;
    POINT o = ClientOriginOnScreen(*w);
    const int cx = x - o.x, cy = y - o.y;
    UINT msg = msgDown;
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
        const DWORD now = GetTickCount();
        const bool bDouble = (w->pClass && (w->pClass->style & CS_DBLCLKS)) && !s.bLastWasDouble &&
                             s.lastDownMsg == msg && s.lastDownWnd == hTarget &&
                             now - s.lastDownTime <= GetDoubleClickTime() &&
                             std::abs(x - s.lastDownPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                             std::abs(y - s.lastDownPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (bDouble)
            msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        s.bLastWasDouble = bDouble;
        s.lastDownMsg = msgDown;
        s.lastDownWnd = hTarget;
        s.lastDownTime = now;
        s.lastDownPt = POINT{x, y};
    }
    QueueInput(hTarget, msg, MouseKeyBits() | extra, MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy)));
}

LPARAM KeyFlags(UINT vk, bool bDown, bool bWasDown)
{
    const SKey* k = FindKey(vk);
    LPARAM l = 1;
    if (k) {
        l |= static_cast<LPARAM>(k->scan) << 16;
        if (k->bExtended)
            l |= LPARAM(1) << 24;
    }
    if (State().keys[VK_MENU] & 0x80)
        l |= LPARAM(1) << 29;
    if (bWasDown)
        l |= LPARAM(1) << 30;
    if (!bDown)
        l |= LPARAM(1) << 31;
    return static_cast<LPARAM>(static_cast<DWORD>(l));
}

}  // namespace

static void ApplyKey(BYTE* keys, UINT vk, bool bDown)
{
    auto one = [&](UINT k) {
        if (bDown) {
            if (!(keys[k] & 0x80))
                keys[k] ^= 1;   // the toggle bit flips with each press
            keys[k] |= 0x80;
        } else
            keys[k] &= ~0x80;
    };
    one(vk);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        one(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        one(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU)
        one(VK_MENU);
}

static bool IsAltKey(WPARAM vk) { return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU; }

// Alt, or F10 without Alt, pressed with no other key or button before its release (that release
// selects the menu bar); 0 when none.
thread_local WPARAM t_barKey = 0;

void wl::CancelMenuBarKey() { t_barKey = 0; }

static WPARAM MenuBarKeyOf(WPARAM vk, LPARAM flags)
{
    if (IsAltKey(vk))
        return VK_MENU;
    return vk == VK_F10 && !(flags & (LPARAM(1) << 29)) ? VK_F10 : 0;
}

// The synchronous key state follows a message taken from the queue.
static void SyncKeyState(const MSG& msg)
{
    auto lk = Lock();
    BYTE* keys = State().syncKeys;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        const WPARAM k = MenuBarKeyOf(msg.wParam, msg.lParam);
        t_barKey = k && (t_barKey == k || !(msg.lParam & (LPARAM(1) << 30))) ? k : 0;
    } else if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN)
        t_barKey = 0;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (msg.wParam < 256)
            ApplyKey(keys, static_cast<UINT>(msg.wParam), msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        ApplyKey(keys, VK_LBUTTON, msg.message != WM_LBUTTONUP);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        ApplyKey(keys, VK_RBUTTON, msg.message != WM_RBUTTONUP);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        ApplyKey(keys, VK_MBUTTON, msg.message != WM_MBUTTONUP);
        break;
    }
}

// ---- routing helpers the loop calls ----
namespace wl {

// A press on a part of the non-client area that the layer runs (menu bar, scroll bars) becomes
// the non-client message with its hit code and screen point, for DefWindowProc to act on.
// The hit code of a pointer message (client coordinates) on such a part, else HTCLIENT.
int NonClientHitOf(const MSG& msg)
{
    if (GetCapture() || (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONDOWN &&
                         msg.message != WM_LBUTTONDBLCLK && msg.message != WM_RBUTTONDOWN && msg.message != WM_MBUTTONDOWN))
        return HTCLIENT;
    SNonClient n;
    if (!NonClientOf(msg.hwnd, n))
        return HTCLIENT;
    const int hit = HitOf(n, POINT{GET_X_LPARAM(msg.lParam) + n.client.x, GET_Y_LPARAM(msg.lParam) + n.client.y});
    return hit == HTNOWHERE ? HTCLIENT : hit;
}

void ToNonClientPress(MSG& msg, int hit)
{
    const UINT nc = msg.message == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : msg.message == WM_LBUTTONDBLCLK ? WM_NCLBUTTONDBLCLK
                    : msg.message == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : 0;
    if (hit == HTCLIENT || !nc)
        return;
    POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ClientToScreen(msg.hwnd, &screen);
    msg.message = nc;
    msg.wParam = static_cast<WPARAM>(hit);
    msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
}

bool PrepareInputMessage(MSG& msg)
{
    SyncKeyState(msg);
    if (IsMouseMessage(msg.message) && WindowBarMouse(msg))
        return false;
    if (IsMouseMessage(msg.message)) {
        MOUSEHOOKSTRUCT mh{msg.pt, msg.hwnd, HTCLIENT, 0};
        if (CallFirstHook(WH_MOUSE, HC_ACTION, msg.message, reinterpret_cast<LPARAM>(&mh)))
            return false;
        const bool bSetCursor = msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONDOWN ||
                                msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN;
        const int hit = IsWindow(msg.hwnd) ? NonClientHitOf(msg) : HTCLIENT;
        if (bSetCursor && !GetCapture() && IsWindow(msg.hwnd)) {
            // The layer's bars show the arrow whatever the client area's cursor is.
            if (hit != HTCLIENT)
                SetCursor(LoadCursor(nullptr, IDC_ARROW));
            else
                SendMessage(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(HTCLIENT, msg.message));
        }
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN) {
            HWND hRoot = GetAncestor(msg.hwnd, GA_ROOT);
            LONG_PTR style = GetWindowLongPtr(hRoot, GWL_STYLE);
            if (hRoot && (style & WS_CAPTION) == WS_CAPTION && GetActiveWindow() != hRoot)
                SetActive(hRoot);
        }
        ToNonClientPress(msg, hit);
    } else if (IsKeyMessage(msg.message) && msg.message != WM_CHAR && msg.message != WM_SYSCHAR) {
        if (!msg.hwnd) {
            // To the focus window; without one, to the active window as a system key.
            msg.hwnd = GetFocus();
            if (!msg.hwnd) {
                msg.hwnd = GetActiveWindow();
                if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
                    msg.message += WM_SYSKEYDOWN - WM_KEYDOWN;
            }
            if (!msg.hwnd)
                return false;
        }
        const LPARAM flags = msg.lParam;
        if (CallFirstHook(WH_KEYBOARD, HC_ACTION, msg.wParam, flags))
            return false;
    }
    return true;
}

void CallGetMessageHooks(MSG& msg, UINT removeFlag)
{
    CallFirstHook(WH_GETMESSAGE, HC_ACTION, removeFlag, reinterpret_cast<LPARAM>(&msg));
}

LRESULT CallHook(int kind, int code, WPARAM wParam, LPARAM lParam) { return CallFirstHook(kind, code, wParam, lParam); }

void ForgetWindowInput(HWND hWnd)
{
    SState& s = State();
    if (s.hFocus == hWnd)
        s.hFocus = nullptr;
    if (s.hActive == hWnd)
        s.hActive = nullptr;
    if (s.hCapture == hWnd) {
        s.hCapture = nullptr;
        if (Backend().pfnCapture && IsBackendThread())
            Backend().pfnCapture(nullptr);
    }
    if (s.lastDownWnd == hWnd)
        s.lastDownWnd = nullptr;
}

}  // namespace wl

// ---- focus, activation, capture ----
HWND SetFocus(HWND hWnd)
{
    HWND hOld;
    {
        auto lk = Lock();
        SState& s = State();
        if (hWnd) {
            SWindow* w = Find(hWnd);
            if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::SetFocus>on the window's thread"))
                return nullptr;
            if (w->style & WS_DISABLED)
                return nullptr;
        }
        hOld = s.hFocus;
        if (hOld == hWnd)
            return hOld;
    }
    if (hWnd) {
        HWND hRoot = GetAncestor(hWnd, GA_ROOT);
        if (GetActiveWindow() != hRoot && (GetWindowLongPtr(hRoot, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
            SetActive(hRoot, false);
    }
    {
        auto lk = Lock();
        State().hFocus = hWnd;
        if (SWindow* r = hWnd ? Find(RootOf(hWnd)) : nullptr)
            r->hLastFocus = hWnd;
    }
    if (hOld && IsWindow(hOld))
        SendMessage(hOld, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && GetFocus() == hWnd)
        SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hOld), 0);
    return hOld;
}

HWND GetFocus()
{
    auto lk = Lock();
    return Find(State().hFocus) ? State().hFocus : nullptr;
}

HWND SetActiveWindow(HWND hWnd)
{
    HWND hOld = GetActiveWindow();
    if (hWnd && !IsWindow(hWnd))
        return nullptr;
    SetActive(hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr);
    return hOld;
}

HWND GetActiveWindow()
{
    auto lk = Lock();
    return Find(State().hActive) ? State().hActive : nullptr;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hWnd) { return SetActiveWindow(hWnd) != nullptr || GetActiveWindow() == hWnd; }

HWND SetCapture(HWND hWnd)
{
    HWND hOld;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::SetCapture>on the window's thread"))
            return nullptr;
        hOld = State().hCapture;
        State().hCapture = hWnd;
        if (Backend().pfnCapture && IsBackendThread())
            Backend().pfnCapture(hWnd);   // input from outside our windows comes too
    }
    if (hOld && hOld != hWnd && IsWindow(hOld))
        SendMessage(hOld, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return hOld;
}

BOOL ReleaseCapture()
{
    HWND hOld;
    {
        auto lk = Lock();
        hOld = State().hCapture;
        State().hCapture = nullptr;
        if (hOld && Backend().pfnCapture && IsBackendThread())
            Backend().pfnCapture(nullptr);
    }
    if (hOld && IsWindow(hOld))
        SendMessage(hOld, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto lk = Lock();
    return Find(State().hCapture) ? State().hCapture : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack)
{
    if (!lpEventTrack)
        return FALSE;
    auto lk = Lock();
    SWindow* w = Find(lpEventTrack->hwndTrack);
    if (!w)
        return FALSE;
    if (lpEventTrack->dwFlags & TME_CANCEL) {
        if (lpEventTrack->dwFlags & TME_LEAVE)
            w->bTrackLeave = false;
        return TRUE;
    }
    if (lpEventTrack->dwFlags & TME_LEAVE) {
        w->bTrackLeave = true;
        // Already outside: the leave comes at once.
        if (WindowFromPoint(State().cursor) != lpEventTrack->hwndTrack)
            UpdateLeaveTracking(WindowFromPoint(State().cursor));
    }
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

// ---- keyboard ----
SHORT GetKeyState(int nVirtKey)
{
    if (nVirtKey < 0 || nVirtKey > 255)
        return 0;
    auto lk = Lock();
    const BYTE k = State().syncKeys[nVirtKey];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vKey)
{
    if (vKey < 0 || vKey > 255)
        return 0;
    auto lk = Lock();
    return static_cast<SHORT>((State().keys[vKey] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* lpKeyState)
{
    if (!lpKeyState)
        return FALSE;
    auto lk = Lock();
    memcpy(lpKeyState, State().syncKeys, 256);
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* lpKeyState)
{
    if (!lpKeyState)
        return FALSE;
    auto lk = Lock();
    memcpy(State().syncKeys, lpKeyState, 256);
    return TRUE;
}

SHORT VkKeyScan(CHAR ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    if (Backend().pfnVkKeyScan)
        return Backend().pfnVkKeyScan(c);
    for (const SKey& k : kKeys) {
        if (k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE)
            continue;   // the main block first, as the layout's table lists it
        if (k.normal && static_cast<unsigned char>(k.normal) == c)
            return k.vk;
        if (k.shifted && static_cast<unsigned char>(k.shifted) == c)
            return static_cast<SHORT>(0x100 | k.vk);
    }
    if (c >= 1 && c <= 26)
        return static_cast<SHORT>(0x200 | ('A' + c - 1));
    return -1;
}

UINT MapVirtualKey(UINT uCode, UINT uMapType)
{
    switch (uMapType) {
    case MAPVK_VK_TO_VSC:
        if (const SKey* k = FindKey(uCode))
            return k->scan;
        return 0;
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        for (const SKey& k : kKeys)
            if (k.scan == uCode && !k.bExtended && k.vk != VK_LSHIFT && k.vk != VK_LCONTROL && k.vk != VK_LMENU)
                return k.vk;
        return 0;
    case MAPVK_VK_TO_CHAR: {
        const SKey* k = FindKey(uCode);
        if (!k || !k->normal)
            return 0;
        return IsLetter(uCode) ? uCode : static_cast<unsigned char>(k->normal);
    }
    }
    return 0;
}

int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, WORD* lpChar, UINT)
{
    if (uVirtKey > 255 || !lpKeyState || (uScanCode & 0x8000))
        return 0;
    const int c = CharOf(uVirtKey, lpKeyState);
    if (!c)
        return 0;
    if (lpChar)
        *lpChar = static_cast<WORD>(c);
    return 1;
}

char TranslateKeyToChar(UINT nVirtKey, UINT nFlags)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    WORD ch = 0;
    return ToAscii(nVirtKey, nFlags & 0xFF, keys, &ch, 0) == 1 ? static_cast<char>(ch) : 0;
}

BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    BYTE keys[256];
    GetKeyboardState(keys);
    const int c = CharOf(static_cast<UINT>(lpMsg->wParam), keys);
    if (!c)
        return FALSE;
    const UINT msg = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    auto lk = Lock();
    SWindow* w = Find(lpMsg->hwnd);
    if (!w)
        return FALSE;
    // Ahead of anything posted later, as the character belongs to this key.
    SQueue& q = QueueOf(w->thread);
    q.posted.push_front(MSG{lpMsg->hwnd, msg, static_cast<WPARAM>(c), lpMsg->lParam, lpMsg->time, lpMsg->pt});
    return TRUE;
}

// ---- hooks ----
HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId)
{
    if (!lpfn || (idHook != WH_KEYBOARD && idHook != WH_MOUSE && idHook != WH_GETMESSAGE && idHook != WH_CBT))
        return nullptr;
    if (dwThreadId == 0)
        return nullptr;   // no hooks across programs here
    auto lk = Lock();
    auto& hooks = State().hooks;
    if (hooks.empty())
        hooks.resize(1);
    hooks.push_back(SHook{static_cast<UINT>(hooks.size() * 7 + 1) & 0xFFF, idHook, lpfn, dwThreadId, true});
    const size_t i = hooks.size() - 1;
    return reinterpret_cast<HHOOK>((UINT_PTR(hooks[i].gen) << 20) | i);
}

static SHook* FindHook(HHOOK hhk)
{
    const UINT_PTR v = reinterpret_cast<UINT_PTR>(hhk);
    const size_t i = v & 0xFFFFF;
    auto& hooks = State().hooks;
    if (i == 0 || i >= hooks.size() || !hooks[i].bUsed || hooks[i].gen != (v >> 20))
        return nullptr;
    return &hooks[i];
}

BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    auto lk = Lock();
    SHook* h = FindHook(hhk);
    if (!h)
        return FALSE;
    h->bUsed = false;
    h->proc = nullptr;
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam)
{
    int kind;
    {
        auto lk = Lock();
        SHook* h = FindHook(hhk);
        if (!h)
            return 0;
        kind = h->kind;
    }
    std::vector<HHOOK> handles;
    std::vector<HOOKPROC> procs = HooksOf(kind, &handles);
    for (size_t i = 0; i + 1 < handles.size(); ++i)
        if (handles[i] == hhk)
            return procs[i + 1](nCode, wParam, lParam);
    return 0;
}

// ---- cursors ----
HCURSOR LoadCursor(HINSTANCE, LPCSTR lpCursorName)
{
    if (!lpCursorName || !IS_INTRESOURCE(lpCursorName))
        return nullptr;
    return LoadAppCursor(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpCursorName)));
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR hOld;
    {
        auto lk = Lock();
        hOld = State().hCursor;
        State().hCursor = hCursor;
    }
    if (hOld != hCursor && Backend().pfnCursor && IsBackendThread())
        Backend().pfnCursor(hCursor);
    return hOld;
}

HCURSOR GetCursor()
{
    auto lk = Lock();
    return State().hCursor;
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    auto lk = Lock();
    *lpPoint = State().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    auto lk = Lock();
    SState& s = State();
    x = std::clamp(x, 0, s.screenW - 1);
    y = std::clamp(y, 0, s.screenH - 1);
    s.cursor = POINT{x, y};
    if (Backend().pfnWarp && IsBackendThread())
        Backend().pfnWarp(x, y);
    RouteMouse(WM_MOUSEMOVE, x, y, 0);   // as a real pointer warp, the windows hear of it
    return TRUE;
}

int ShowCursor(BOOL bShow)
{
    int count;
    HCURSOR hCursor;
    {
        auto lk = Lock();
        count = bShow ? ++State().showCount : --State().showCount;
        hCursor = State().hCursor;
    }
    // Crossing below 0 hides the cursor on a display; back at 0 it shows again.
    if ((count == -1 || count == 0) && Backend().pfnCursor && IsBackendThread())
        Backend().pfnCursor(hCursor);
    return count;
}

int GetShowCursorCount()
{
    auto lk = Lock();
    return State().showCount;
}

// ---- the default window procedure ----
LRESULT DefWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hWnd, &ps))
            EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH hbr = nullptr;
        {
            auto lk = Lock();
            SWindow* w = Find(hWnd);
            if (w && w->pClass)
                hbr = w->pClass->hbrBackground;
        }
        if (!hbr)
            return 0;
        // A class brush may be a system colour index plus one.
        if (reinterpret_cast<UINT_PTR>(hbr) <= COLOR_MENUBAR + 1)
            hbr = GetSysColorBrush(static_cast<int>(reinterpret_cast<UINT_PTR>(hbr)) - 1);
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, hbr);
        return 1;
    }
    case WM_SETCURSOR: {
        HWND hParent = (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        if (hParent && SendMessage(hParent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR hc = nullptr;
            {
                auto lk = Lock();
                SWindow* w = Find(hWnd);
                if (w && w->pClass)
                    hc = w->pClass->hCursor;
            }
            if (hc) {
                SetCursor(hc);
                return TRUE;
            }
            return FALSE;
        }
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return FALSE;
    }
    case WM_WINDOWPOSCHANGED: {
        const WINDOWPOS* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        RECT rc;
        GetClientRect(hWnd, &rc);
        if (!(wp->flags & SWP_NOMOVE))
            SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(wp->x), static_cast<WORD>(wp->y)));
        if (!(wp->flags & SWP_NOSIZE))
            SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        HWND hParent = (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        return hParent ? SendMessage(hParent, uMsg, wParam, lParam) : 0;
    }
    case WM_GETTEXT:
        return GetWindowText(hWnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength(hWnd);
    case WM_SETTEXT: {
        auto lk = Lock();
        if (SWindow* w = Find(hWnd))
            w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        return 1;   // MA_ACTIVATE
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            TrackWindowBar(hWnd, static_cast<int>(wParam), p);
        else if (wParam == HTMENU && uMsg == WM_NCLBUTTONDOWN)
            TrackMenuBar(hWnd, p);
        return 0;
    }
    case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT wr, cr;
        GetWindowRect(hWnd, &wr);
        ScreenToClient(hWnd, &p);
        GetClientRect(hWnd, &cr);
        if (p.x >= 0 && p.y >= 0 && p.x < cr.right && p.y < cr.bottom)
            return HTCLIENT;
        SNonClient n;
        if (NonClientOf(hWnd, n))
            if (const int hit = HitOf(n, POINT{p.x + n.client.x, p.y + n.client.y}); hit != HTNOWHERE)
                return hit;
        return HTBORDER;
    }
    case WM_RBUTTONUP: {
        // A right click asks for the context menu, at the pointer's screen place.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, &p);
        SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_CONTEXTMENU: {
        HWND hParent = (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        return hParent ? SendMessage(hParent, uMsg, wParam, lParam) : 0;
    }
    case WM_SYSKEYUP:
        if (t_barKey && MenuBarKeyOf(wParam, lParam) == t_barKey) {
            t_barKey = 0;
            SendMessage(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_WINDOWPOSCHANGING: {
        // A framed or sizable window is kept within the tracking sizes it answers.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        const LONG_PTR style = GetWindowLongPtr(hWnd, GWL_STYLE);
        if (!wp || (wp->flags & SWP_NOSIZE) || (!(style & WS_THICKFRAME) && (style & (WS_POPUP | WS_CHILD))))
            return 0;
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        mmi.ptMaxTrackSize = POINT{kMaxWindowSide, kMaxWindowSide};
        SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        wp->cx = std::max(std::min(wp->cx, static_cast<int>(mmi.ptMaxTrackSize.x)), static_cast<int>(mmi.ptMinTrackSize.x));
        wp->cy = std::max(std::min(wp->cy, static_cast<int>(mmi.ptMaxTrackSize.y)), static_cast<int>(mmi.ptMinTrackSize.y));
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0)
            SelectMenuBar(hWnd);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (LPARAM(1) << 29)))
            PostMessage(GetAncestor(hWnd, GA_ROOT), WM_CLOSE, 0, 0);
        else
            MenuBarKey(GetAncestor(hWnd, GA_ROOT), static_cast<UINT>(wParam), (lParam & (LPARAM(1) << 29)) != 0);
        return 0;
    }
    return 0;
}

HWND AttachForeignWindow(unsigned long nativeId)
{
    auto lk = Lock();
    SState& s = State();
    for (size_t i = 1; i < s.windows.size(); ++i)
        if (s.windows[i].bUsed && s.windows[i].bForeign && s.windows[i].foreignId == nativeId && nativeId)
            return HandleOf(i, s.windows[i].gen);
    return Backend().pfnAttachForeign && nativeId ? Backend().pfnAttachForeign(nativeId) : nullptr;
}

// ---- the headless screen ----
namespace Headless {

void Reset(int cxScreen, int cyScreen)
{
    std::vector<HWND> tops;
    {
        auto lk = Lock();
        SState& s = State();
        for (size_t i = 1; i < s.windows.size(); ++i) {
            const SWindow& w = s.windows[i];
            const SWindow* p = w.hParent ? Find(w.hParent) : nullptr;
            // Ours: top-level windows and the children we set into foreign windows.
            if (w.bUsed && !w.bForeign && (!w.hParent || (p && p->bForeign)))
                tops.push_back(HandleOf(i, w.gen));
        }
    }
    for (HWND h : tops)
        DestroyWindow(h);
    wl::ForgetClipboard();
    auto lk = Lock();
    SState& s = State();
    for (size_t i = 1; i < s.windows.size(); ++i)
        if (s.windows[i].bUsed && s.windows[i].bForeign) {
            const UINT gen = s.windows[i].gen + 1;
            s.windows[i] = SWindow{};
            s.windows[i].gen = gen;
        }
    s.hDesktop = nullptr;
    s.timers.clear();
    s.hooks.clear();
    for (auto& [thread, q] : s.queues) {
        q->posted.clear();
        q->input.clear();
        q->bQuit = false;
    }
    s.hFocus = s.hActive = s.hCapture = s.lastDownWnd = nullptr;
    s.hCursor = nullptr;
    s.showCount = 0;
    memset(s.keys, 0, sizeof s.keys);
    memset(s.syncKeys, 0, sizeof s.syncKeys);
    s.lastDownMsg = 0;
    s.bLastWasDouble = false;
    s.logs.clear();
    s.screenW = std::clamp(cxScreen, 1, kMaxWindowSide);
    s.screenH = std::clamp(cyScreen, 1, kMaxWindowSide);
    s.cursor = POINT{0, 0};
    s.pfnPreTranslate = nullptr;
    ClearFakeClock();
    SetFakeClock(GetTickCount64());   // the real time, so tables that remember times stay in step
}

void MouseMove(int x, int y) { InjectMove(x, y); }
void MouseButton(EButton button, bool bDown, int x, int y) { InjectButton(button, bDown, x, y); }
void Wheel(int notches, int x, int y) { InjectWheel(notches, x, y); }
void Key(UINT vk, bool bDown) { InjectKey(vk, bDown); }

}  // namespace Headless

void wl::InjectMove(int x, int y)
{
    auto lk = Lock();
    if (!OnScreen(x, y))
        return;
    State().cursor = POINT{x, y};
    RouteMouse(WM_MOUSEMOVE, x, y, 0);
}

void wl::InjectButton(int button, bool bDown, int x, int y)
{
    if (button < 0 || button > 2)
        return;
    auto lk = Lock();
    if (!OnScreen(x, y))
        return;
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const BYTE kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    SState& s = State();
    if (s.cursor.x != x || s.cursor.y != y) {
        s.cursor = POINT{x, y};
        RouteMouse(WM_MOUSEMOVE, x, y, 0);
    }
    if (bDown)
        s.keys[kVk[button]] |= 0x80;
    else
        s.keys[kVk[button]] &= ~0x80;
    RouteMouse(bDown ? kDown[button] : kDown[button] + 1, x, y, 0);
}

void wl::InjectWheel(int notches, int x, int y)
{
    auto lk = Lock();
    if (!OnScreen(x, y) || notches == 0)
        return;
    SState& s = State();
    s.cursor = POINT{x, y};
    HWND hTarget = Find(s.hFocus) ? s.hFocus : (Find(s.hActive) ? s.hActive : nullptr);
    if (!hTarget)
        hTarget = WindowFromPoint(POINT{x, y});
    if (!hTarget)
        return;
    const int delta = std::clamp(notches, -273, 273) * WHEEL_DELTA;
    QueueInput(hTarget, WM_MOUSEWHEEL, MAKELONG(static_cast<WORD>(MouseKeyBits()), static_cast<WORD>(delta)),
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

namespace Headless {

void Click(EButton button, int x, int y)
{
    MouseButton(button, true, x, y);
    MouseButton(button, false, x, y);
}

}  // namespace Headless

void wl::InjectKey(UINT vk, bool bDown)
{
    if (vk == 0 || vk > 255)
        return;
    auto lk = Lock();
    SState& s = State();
    const bool bWasDown = (s.keys[vk] & 0x80) != 0;
    ApplyKey(s.keys, vk, bDown);
    const bool bAlt = (s.keys[VK_MENU] & 0x80) || (!bDown && (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU));
    const bool bCtrl = (s.keys[VK_CONTROL] & 0x80) != 0;
    const bool bSys = (bAlt && !bCtrl) || vk == VK_F10;
    UINT msg = bDown ? WM_KEYDOWN : WM_KEYUP;
    if (bSys)
        msg = bDown ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    LPARAM flags = KeyFlags(vk, bDown, bDown ? bWasDown : true);
    if (!bDown && (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU))
        flags |= LPARAM(1) << 29;
    // The window is the focus when the loop takes the key (PrepareInputMessage).
    SQueue& q = QueueOf(GetCurrentThreadId());
    q.input.push_back(MSG{nullptr, msg, vk, flags, GetTickCount(), s.cursor});
    Wake(q);
}

namespace Headless {

void TypeText(const char* pszText)
{
    for (const char* p = pszText; p && *p; ++p) {
        const SHORT scan = VkKeyScan(*p);
        if (scan == -1)
            continue;
        const UINT vk = scan & 0xFF;
        const bool bShift = (scan & 0x100) != 0, bCtrl = (scan & 0x200) != 0;
        const bool bShiftHeld = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        if (bShift && !bShiftHeld)
            Key(VK_SHIFT, true);
        if (bCtrl)
            Key(VK_CONTROL, true);
        Key(vk, true);
        Key(vk, false);
        if (bCtrl)
            Key(VK_CONTROL, false);
        if (bShift && !bShiftHeld)
            Key(VK_SHIFT, false);
    }
}

void RunUntilIdle() { PumpMessages(); }

void Advance(ULONGLONG ms, ULONGLONG stepMs)
{
    if (stepMs == 0)
        stepMs = 1;
    while (ms > 0) {
        const ULONGLONG step = std::min(ms, stepMs);
        AdvanceFakeClock(step);
        ms -= step;
        PumpMessages();
    }
}

HCURSOR CurrentCursor() { return GetCursor(); }

void StartLog(HWND hWnd)
{
    auto lk = Lock();
    State().logs[hWnd].clear();
}

std::vector<SLogged> TakeLog(HWND hWnd)
{
    auto lk = Lock();
    std::vector<SLogged> out;
    auto it = State().logs.find(hWnd);
    if (it == State().logs.end())
        return out;
    for (const SLogEntry& e : it->second)
        out.push_back(SLogged{e.message, e.wParam, e.lParam});
    it->second.clear();
    return out;
}

unsigned long CreateHostWindow(int x, int y, int cx, int cy)
{
    static unsigned long s_nextId = 0x3A00001;
    auto lk = Lock();
    const unsigned long id = s_nextId++;
    NewForeignWindow(id, RECT{x, y, x + cx, y + cy});
    return id;
}

}  // namespace Headless

HWND wl::NewForeignWindow(unsigned long nativeId, const RECT& rc)
{
    auto lk = Lock();
    SState& s = State();
    if (s.windows.empty())
        s.windows.resize(1);
    const int x = rc.left, y = rc.top, cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    size_t index = 0;
    for (size_t i = 1; i < s.windows.size(); ++i)
        if (!s.windows[i].bUsed) {
            index = i;
            break;
        }
    if (!index) {
        s.windows.emplace_back();
        index = s.windows.size() - 1;
    }
    SWindow& w = s.windows[index];
    w.bUsed = true;
    w.gen = ((w.gen + 1) & 0xFFFFF) ? (w.gen + 1) & 0xFFFFF : 1;
    w.bForeign = true;
    w.foreignId = nativeId;
    w.style = WS_VISIBLE | WS_POPUP;
    w.rect = RECT{x, y, x + std::clamp(cx, 1, kMaxWindowSide), y + std::clamp(cy, 1, kMaxWindowSide)};
    w.thread = GetCurrentThreadId();
    w.pImage = std::make_unique<Gdiplus::Bitmap>(w.rect.right - x, w.rect.bottom - y, PixelFormat32bppARGB);
    DWORD* p = reinterpret_cast<DWORD*>(w.pImage->GetPixelData());
    std::fill(p, p + static_cast<size_t>(w.rect.right - x) * (w.rect.bottom - y), 0xFF404040u);
    s.logs[HandleOf(index, w.gen)];
    return HandleOf(index, w.gen);
}

namespace Headless {

}  // namespace Headless
