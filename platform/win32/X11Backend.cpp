// The X11 back-end: each visible top-level window of ours is an X window showing its image; X
// input is routed like the headless screen's. One connection, used on the user-interface thread.

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/CursorPicture.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageBoxDialog.h"
#include "platform/win32/X11Clipboard_p.h"
#include "platform/win32/X11Dnd_p.h"
#include "platform/win32/Window_p.h"
#include "plugin/Cursors.h"

// Xlib last: its macros (None, Status) would clash with our names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#undef None
#undef Status

using namespace wl;

namespace {

struct SX11 {
    Display* pDisplay = nullptr;
    int screen = 0;
    std::map<HWND, Window> windows;
    std::map<Window, HWND> byX;
    Atom wmProtocols = 0, wmDelete = 0, netWmName = 0, utf8 = 0, netWmType = 0, typeNormal = 0, typeDialog = 0,
         typeUtility = 0, netWmState = 0, stateAbove = 0;
    Atom netWorkArea = 0, netCurrentDesktop = 0;
    Atom xembed = 0, xembedInfo = 0;
    std::map<unsigned, Cursor> fontCursors;
    std::map<int, Cursor> pictureCursors;   // by shape
    Cursor blank = 0;
    Cursor current = 0;                     // what our windows show
    Window grabbed = 0;                     // the window holding the pointer grab
    unsigned numLockMask = 0, level3Mask = 0;
    unsigned char keycodeOf[256] = {};      // virtual key to the first X key that gives it
    int lastError = 0;
    Window focusX = 0;                      // our X window that holds the keyboard
    bool bManager = false;                  // a window manager runs on the screen
    Atom netSupportingCheck = 0, netActiveWindow = 0;
    Time lastUserTime = 0;                  // of the latest key or button event
    Atom netFrameExtents = 0, netRequestFrameExtents = 0;
    bool bFromServer = false;               // the layer takes a geometry the server reported
    Window dragWindow = 0;                  // the drag image
    const Gdiplus::Bitmap* dragShown = nullptr;
};

SX11& X() { static SX11 s; return s; }

// Calls that may meet a window that is gone run with a handler of their own (the host's handler is
// put back after), so that an error is reported and not fatal.
int (*g_pfnPrevHandler)(Display*, XErrorEvent*) = nullptr;

int OnXError(Display*, XErrorEvent* e)
{
    X().lastError = e->error_code;
    OutputDebugString(("X11 error " + std::to_string(e->error_code) + " on request " +
                       std::to_string(e->request_code) + "\r\n").c_str());
    return 0;
}

template <class F>
void Guarded(F&& f)
{
    Display* d = X().pDisplay;
    XSync(d, False);
    g_pfnPrevHandler = XSetErrorHandler(OnXError);
    f();
    XSync(d, False);
    XSetErrorHandler(g_pfnPrevHandler);
}

Atom AtomOf(const char* name) { return XInternAtom(X().pDisplay, name, False); }

void SetTitle(Window xw, const std::string& ansi)
{
    SX11& x = X();
    const std::string utf8 = AnsiToUtf8(ansi);
    XChangeProperty(x.pDisplay, xw, x.netWmName, x.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XStoreName(x.pDisplay, xw, utf8.c_str());
}

bool IsManaged(const SWindow& w) { return !(w.style & WS_POPUP) || (w.style & WS_CAPTION) == WS_CAPTION; }

// The part of a top-level window's image that its X window shows, in image coordinates: all of
// it, or what is inside the window manager's frame.
RECT ShownPart(const SWindow& w)
{
    const int cx = w.rect.right - w.rect.left, cy = w.rect.bottom - w.rect.top;
    if (!w.bManagerFrame)
        return RECT{0, 0, cx, cy};
    const RECT& f = w.managerFrame;
    return RECT{f.left, f.top, std::max<LONG>(f.left, cx - f.right), std::max<LONG>(f.top, cy - f.bottom)};
}

Window Ensure(HWND hWnd)
{
    SX11& x = X();
    auto it = x.windows.find(hWnd);
    if (it != x.windows.end())
        return it->second;
    SWindow* w = Find(hWnd);
    if (!w || !IsShownByBackend(*w))
        return 0;
    if (w->hParent) {
        // A child of an outside window (a host's): an X child window there.
        SWindow* p = Find(w->hParent);
        XSetWindowAttributes a{};
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                       LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
        Window xw = 0;
        Guarded([&] {
            xw = XCreateWindow(x.pDisplay, p->foreignId, w->rect.left, w->rect.top,
                               static_cast<unsigned>(std::max<LONG>(1, w->rect.right - w->rect.left)),
                               static_cast<unsigned>(std::max<LONG>(1, w->rect.bottom - w->rect.top)), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &a);
        });
        if (!xw || x.lastError) {
            x.lastError = 0;
            return 0;
        }
        // An embedded client: protocol version 0, mapped.
        const long info[2] = {0, 1};
        XChangeProperty(x.pDisplay, xw, x.xembedInfo, x.xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        x.windows[hWnd] = xw;
        x.byX[xw] = hWnd;
        if (x.current)
            XDefineCursor(x.pDisplay, xw, x.current);
        // Sources that look into a host's window for the deepest aware window find ours.
        MakeX11DropAware(xw);
        return xw;
    }
    XSetWindowAttributes a{};
    a.override_redirect = IsManaged(*w) ? False : True;
    a.background_pixel = WhitePixel(x.pDisplay, x.screen);
    a.event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                   PropertyChangeMask;
    if (x.bManager && IsManaged(*w) && !w->bManagerFrame) {
        // The manager draws border and caption: until it tells its frame's sides, ours stand in.
        w->bManagerFrame = true;
        w->managerFrame = FrameInsets(w->style, w->exStyle);
    }
    const RECT shown = ShownPart(*w);
    const int cx = std::max(1, static_cast<int>(shown.right - shown.left));
    const int cy = std::max(1, static_cast<int>(shown.bottom - shown.top));
    Window xw = XCreateWindow(x.pDisplay, RootWindow(x.pDisplay, x.screen), w->rect.left, w->rect.top,
                              static_cast<unsigned>(cx), static_cast<unsigned>(cy), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XSetWMProtocols(x.pDisplay, xw, &x.wmDelete, 1);
    XClassHint hint{const_cast<char*>("quarnel"), const_cast<char*>("Quarnel")};
    XSetClassHint(x.pDisplay, xw, &hint);
    SetTitle(xw, w->text);
    XSizeHints size{};
    size.flags = PPosition | USPosition;
    size.x = w->rect.left;
    size.y = w->rect.top;
    if (!(w->style & WS_THICKFRAME)) {
        size.flags |= PMinSize | PMaxSize;
        size.min_width = size.max_width = cx;
        size.min_height = size.max_height = cy;
    }
    XSetWMNormalHints(x.pDisplay, xw, &size);
    Atom type = (w->exStyle & WS_EX_TOOLWINDOW) ? x.typeUtility : w->hOwner ? x.typeDialog : x.typeNormal;
    XChangeProperty(x.pDisplay, xw, x.netWmType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    if (w->exStyle & WS_EX_TOPMOST)
        XChangeProperty(x.pDisplay, xw, x.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&x.stateAbove), 1);
    if (w->hOwner) {
        auto owner = x.windows.find(w->hOwner);
        if (owner != x.windows.end())
            XSetTransientForHint(x.pDisplay, xw, owner->second);
    }
    x.windows[hWnd] = xw;
    x.byX[xw] = hWnd;
    if (x.current)
        XDefineCursor(x.pDisplay, xw, x.current);
    if (IsManaged(*w))
        MakeX11DropAware(xw);
    if (w->bManagerFrame) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xw;
        e.xclient.message_type = x.netRequestFrameExtents;
        e.xclient.format = 32;
        XSendEvent(x.pDisplay, RootWindow(x.pDisplay, x.screen), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    return xw;
}

unsigned FontCursorOf(ECursorShape shape)
{
    switch (shape) {
    case ECursorShape::IBeam:
        return XC_xterm;
    case ECursorShape::Wait:
    case ECursorShape::AppStarting:
        return XC_watch;
    case ECursorShape::Cross:
        return XC_crosshair;
    case ECursorShape::UpArrow:
        return XC_sb_up_arrow;
    case ECursorShape::SizeNWSE:
        return XC_bottom_right_corner;
    case ECursorShape::SizeNESW:
        return XC_bottom_left_corner;
    case ECursorShape::SizeWE:
        return XC_sb_h_double_arrow;
    case ECursorShape::SizeNS:
        return XC_sb_v_double_arrow;
    case ECursorShape::SizeAll:
        return XC_fleur;
    case ECursorShape::No:
        return XC_pirate;
    case ECursorShape::Hand:
        return XC_hand2;
    case ECursorShape::Help:
        return XC_question_arrow;
    default:
        return XC_left_ptr;
    }
}

UINT VkOfKeysym(KeySym k)
{
    if (k >= XK_a && k <= XK_z)
        return static_cast<UINT>('A' + (k - XK_a));
    if (k >= XK_A && k <= XK_Z)
        return static_cast<UINT>('A' + (k - XK_A));
    if (k >= XK_0 && k <= XK_9)
        return static_cast<UINT>('0' + (k - XK_0));
    if (k >= XK_F1 && k <= XK_F24)
        return static_cast<UINT>(VK_F1 + (k - XK_F1));
    if (k >= XK_KP_0 && k <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (k - XK_KP_0));
    static const std::pair<KeySym, UINT> kTable[] = {
        {XK_BackSpace, VK_BACK},   {XK_Tab, VK_TAB},         {XK_Return, VK_RETURN},     {XK_KP_Enter, VK_RETURN},
        {XK_Escape, VK_ESCAPE},    {XK_space, VK_SPACE},     {XK_Prior, VK_PRIOR},       {XK_Next, VK_NEXT},
        {XK_End, VK_END},          {XK_Home, VK_HOME},       {XK_Left, VK_LEFT},         {XK_Up, VK_UP},
        {XK_Right, VK_RIGHT},      {XK_Down, VK_DOWN},       {XK_Insert, VK_INSERT},     {XK_Delete, VK_DELETE},
        {XK_Shift_L, VK_SHIFT},    {XK_Shift_R, VK_SHIFT},   {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},       {XK_Alt_R, VK_MENU},      {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK},
        {XK_Scroll_Lock, VK_SCROLL}, {XK_Pause, VK_PAUSE},   {XK_Print, VK_SNAPSHOT},    {XK_Menu, VK_APPS},
        {XK_Super_L, VK_LWIN},     {XK_Super_R, VK_RWIN},    {XK_semicolon, VK_OEM_1},   {XK_colon, VK_OEM_1},
        {XK_equal, VK_OEM_PLUS},   {XK_plus, VK_OEM_PLUS},   {XK_comma, VK_OEM_COMMA},   {XK_less, VK_OEM_COMMA},
        {XK_minus, VK_OEM_MINUS},  {XK_underscore, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD}, {XK_greater, VK_OEM_PERIOD},
        {XK_slash, VK_OEM_2},      {XK_question, VK_OEM_2},  {XK_grave, VK_OEM_3},       {XK_asciitilde, VK_OEM_3},
        {XK_bracketleft, VK_OEM_4}, {XK_braceleft, VK_OEM_4}, {XK_backslash, VK_OEM_5},  {XK_bar, VK_OEM_5},
        {XK_bracketright, VK_OEM_6}, {XK_braceright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7}, {XK_quotedbl, VK_OEM_7},
        {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},  {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
        {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Home, VK_HOME},   {XK_KP_Up, VK_UP},          {XK_KP_Prior, VK_PRIOR},
        {XK_KP_Left, VK_LEFT},     {XK_KP_Begin, VK_CLEAR},  {XK_KP_Right, VK_RIGHT},    {XK_KP_End, VK_END},
        {XK_KP_Down, VK_DOWN},     {XK_KP_Next, VK_NEXT},    {XK_KP_Insert, VK_INSERT},  {XK_KP_Delete, VK_DELETE},
    };
    for (auto [sym, vk] : kTable)
        if (sym == k)
            return vk;
    return 0;
}

// The virtual key of an X key: by its symbol, the keypad's digits while Num Lock is on, and keys
// whose symbol has no virtual key (other layouts' letters) by their place on the keyboard.
UINT VkOfKeycode(unsigned keycode, bool bNumLock)
{
    Display* d = X().pDisplay;
    const KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(keycode), 0, 0);
    if (bNumLock) {
        const KeySym alt = XkbKeycodeToKeysym(d, static_cast<KeyCode>(keycode), 0, 1);
        if (IsKeypadKey(alt) && VkOfKeysym(alt))
            return VkOfKeysym(alt);
    }
    if (const UINT vk = VkOfKeysym(sym))
        return vk;
    constexpr unsigned kFirstScanKey = 8;   // X key codes of the main block are scan codes + 8
    if (sym != NoSymbol && !IsKeypadKey(sym) && keycode > kFirstScanKey && keycode <= kFirstScanKey + 0x58)
        return MapVirtualKey(keycode - kFirstScanKey, MAPVK_VSC_TO_VK);
    return 0;
}

void FillKeyTable();

void ReadKeyboardMapping()
{
    SX11& x = X();
    Display* d = x.pDisplay;
    int minKey = 0, maxKey = 0;
    XDisplayKeycodes(d, &minKey, &maxKey);
    std::memset(x.keycodeOf, 0, sizeof x.keycodeOf);
    for (bool bNumLock : {false, true})
        for (int kc = minKey; kc <= maxKey && kc < 256; ++kc) {
            const UINT vk = VkOfKeycode(static_cast<unsigned>(kc), bNumLock);
            if (vk && vk < 256 && !x.keycodeOf[vk])
                x.keycodeOf[vk] = static_cast<unsigned char>(kc);
        }
    x.numLockMask = x.level3Mask = 0;
    if (XModifierKeymap* map = XGetModifierMapping(d)) {
        for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod)
            for (int i = 0; i < map->max_keypermod; ++i) {
                const KeyCode kc = map->modifiermap[mod * map->max_keypermod + i];
                if (!kc)
                    continue;
                const KeySym sym = XkbKeycodeToKeysym(d, kc, 0, 0);
                if (sym == XK_Num_Lock)
                    x.numLockMask |= 1u << mod;
                if (sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch)
                    x.level3Mask |= 1u << mod;
            }
        XFreeModifiermap(map);
    }
    FillKeyTable();
}

// The Windows-1252 character of a key symbol, 0 for none.
int AnsiOfKeysym(KeySym sym)
{
    static const std::pair<KeySym, int> kControls[] = {
        {XK_BackSpace, 0x08}, {XK_Tab, '\t'}, {XK_Return, '\r'}, {XK_KP_Enter, '\r'}, {XK_Escape, 0x1B}};
    for (auto [k, c] : kControls)
        if (k == sym)
            return c;
    char32_t u = 0;
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        u = static_cast<char32_t>(sym);   // Latin-1 symbols are their characters
    else if (sym >= 0x1000100 && sym <= 0x100FFFF)
        u = static_cast<char32_t>(sym - 0x1000000);
    else if (sym == XK_EuroSign)
        u = 0x20AC;
    if (!u)
        return 0;
    if (u < 0x80)
        return static_cast<int>(u);
    const std::string ansi = Utf8ToAnsi(Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(u))));
    if (ansi.size() != 1 || ansi[0] == '?')
        return 0;
    return static_cast<unsigned char>(ansi[0]);
}

// The text of a key under a modifier state, read through Xlib's own lookup.
int LookupChar(unsigned keycode, unsigned state)
{
    SX11& x = X();
    XKeyEvent k{};
    k.type = KeyPress;
    k.display = x.pDisplay;
    k.root = k.window = RootWindow(x.pDisplay, x.screen);
    k.keycode = keycode;
    k.state = state;
    k.same_screen = True;
    char buf[8];
    KeySym sym = 0;
    XLookupString(&k, buf, sizeof buf, &sym, nullptr);
    return AnsiOfKeysym(sym);
}

SHORT ScanOfChar(unsigned char c)
{
    SX11& x = X();
    KeySym sym = 0;
    switch (c) {
    case 0x08: sym = XK_BackSpace; break;
    case '\t': sym = XK_Tab; break;
    case '\r': sym = XK_Return; break;
    case 0x1B: sym = XK_Escape; break;
    default:
        if (c >= 1 && c <= 26)
            return static_cast<SHORT>(0x200 | ('A' + c - 1));   // Ctrl and a letter
        if (c < 0x20 || c == 0x7F)
            return -1;
        const std::u16string u = Utf8ToUtf16(AnsiToUtf8(std::string(1, static_cast<char>(c))));
        if (u.size() != 1)
            return -1;
        sym = u[0] < 0x100 ? u[0] : u[0] == 0x20AC ? XK_EuroSign : 0x1000000 + u[0];
    }
    const KeyCode kc = XKeysymToKeycode(x.pDisplay, sym);
    const UINT vk = kc ? VkOfKeycode(kc, false) : 0;
    if (!vk)
        return -1;
    static const SHORT kLevelBits[4] = {0, 0x100, 0x600, 0x700};   // Shift; Ctrl+Alt; both
    for (int level = 0; level < 4; ++level)
        if (XkbKeycodeToKeysym(x.pDisplay, kc, 0, level) == sym)
            return static_cast<SHORT>(kLevelBits[level] | vk);
    return -1;
}

// The layout's answers worked out on the back-end's thread whenever the mapping changes, so that
// any thread (the Ruby thread types through ToAscii too) reads the real layout without Xlib.
struct SKeyTable {
    enum { kShift = 1, kLock = 2, kNumLock = 4, kAlt = 8, kLevel3 = 16, kStates = 32 };
    std::mutex lock;
    bool bKnown[256] = {};               // the virtual key has an X key
    short chars[256][kStates] = {};
    SHORT scans[256] = {};
};

SKeyTable& KeyTable() { static SKeyTable t; return t; }

void FillKeyTable()
{
    SX11& x = X();
    SKeyTable& t = KeyTable();
    std::lock_guard<std::mutex> g(t.lock);
    for (unsigned vk = 0; vk < 256; ++vk) {
        t.bKnown[vk] = x.keycodeOf[vk] != 0;
        for (unsigned f = 0; f < SKeyTable::kStates; ++f) {
            if (!t.bKnown[vk] || ((f & SKeyTable::kLevel3) && (!x.level3Mask || (f & SKeyTable::kAlt)))) {
                t.chars[vk][f] = 0;
                continue;
            }
            unsigned state = 0;
            state |= (f & SKeyTable::kShift) ? ShiftMask : 0;
            state |= (f & SKeyTable::kLock) ? LockMask : 0;
            state |= (f & SKeyTable::kNumLock) ? x.numLockMask : 0;
            state |= (f & SKeyTable::kAlt) ? Mod1Mask : 0;
            state |= (f & SKeyTable::kLevel3) ? x.level3Mask : 0;
            int c = LookupChar(x.keycodeOf[vk], state);
            // Ctrl+Alt on a key without an AltGr symbol types nothing, as on Windows.
            if ((f & SKeyTable::kLevel3) && c == LookupChar(x.keycodeOf[vk], state & ~x.level3Mask))
                c = 0;
            t.chars[vk][f] = static_cast<short>(c);
        }
    }
    for (unsigned c = 0; c < 256; ++c)
        t.scans[c] = ScanOfChar(static_cast<unsigned char>(c));
}

int CharOfKey(UINT vk, const BYTE* keys)
{
    const bool bShift = keys[VK_SHIFT] & 0x80, bCtrl = keys[VK_CONTROL] & 0x80, bAlt = keys[VK_MENU] & 0x80;
    SKeyTable& t = KeyTable();
    std::lock_guard<std::mutex> g(t.lock);
    if (vk > 255 || !t.bKnown[vk] || (bCtrl && !bAlt))
        return -1;   // control characters follow the virtual key, as on Windows
    unsigned f = bCtrl && bAlt ? SKeyTable::kLevel3 : bAlt ? SKeyTable::kAlt : 0;   // Ctrl+Alt stands for AltGr
    f |= bShift ? SKeyTable::kShift : 0;
    f |= (keys[VK_CAPITAL] & 1) ? SKeyTable::kLock : 0;
    f |= (keys[VK_NUMLOCK] & 1) ? SKeyTable::kNumLock : 0;
    return t.chars[vk][f];
}

SHORT VkKeyScanOf(unsigned char c)
{
    SKeyTable& t = KeyTable();
    std::lock_guard<std::mutex> g(t.lock);
    return t.scans[c];
}

void ReadWorkArea()
{
    SX11& x = X();
    const Window root = RootWindow(x.pDisplay, x.screen);
    auto cardinals = [&](Atom prop, std::vector<long>& out) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* p = nullptr;
        out.clear();
        if (XGetWindowProperty(x.pDisplay, root, prop, 0, 1024, False, XA_CARDINAL, &type, &format, &n, &after, &p) ==
                Success &&
            p && format == 32)
            out.assign(reinterpret_cast<long*>(p), reinterpret_cast<long*>(p) + n);
        if (p)
            XFree(p);
    };
    std::vector<long> area, desk;
    cardinals(x.netWorkArea, area);
    cardinals(x.netCurrentDesktop, desk);
    const size_t i = desk.empty() ? 0 : static_cast<size_t>(std::max(0L, desk[0]));
    if (area.size() < (i + 1) * 4) {
        // No window manager says: the whole screen.
        const RECT all{0, 0, DisplayWidth(x.pDisplay, x.screen), DisplayHeight(x.pDisplay, x.screen)};
        SetWorkArea(&all);
        return;
    }
    const long* a = &area[i * 4];
    const RECT rc{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
                  static_cast<LONG>(a[1] + a[3])};
    SetWorkArea(&rc);
}

void OnCapture(HWND hCapture)
{
    SX11& x = X();
    if (!x.pDisplay)
        return;
    if (x.grabbed) {
        XUngrabPointer(x.pDisplay, CurrentTime);
        XSync(x.pDisplay, False);   // done by the server before we go on: other clients may take the pointer
        x.grabbed = 0;
    }
    // The grab goes on the X window that shows the capturing window.
    for (HWND h = hCapture; h && !x.grabbed;) {
        auto it = x.windows.find(h);
        if (it != x.windows.end()) {
            const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
            if (XGrabPointer(x.pDisplay, it->second, True, mask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) ==
                GrabSuccess)
                x.grabbed = it->second;
            break;
        }
        SWindow* w = Find(h);
        h = w ? w->hParent : nullptr;
    }
    XFlush(x.pDisplay);
}

void OnWarp(int px, int py)
{
    SX11& x = X();
    if (!x.pDisplay)
        return;
    XWarpPointer(x.pDisplay, 0, RootWindow(x.pDisplay, x.screen), 0, 0, 0, 0, px, py);
    XFlush(x.pDisplay);
}

// An X cursor from one of our pictures: ink in the foreground, the rim in the background colour.
Cursor PictureCursor(HCURSOR hCursor)
{
    SX11& x = X();
    SCursorPicture pic;
    if (!GetCursorPicture(hCursor, pic) || pic.IsEmpty())
        return x.blank;
    constexpr int N = SCursorPicture::kSide, kRowBytes = N / 8;
    char ink[N * kRowBytes] = {}, mask[N * kRowBytes] = {};
    for (int yy = 0; yy < N; ++yy)
        for (int xx = 0; xx < N; ++xx) {
            const BYTE p = pic.At(xx, yy);
            const char bit = static_cast<char>(1 << (xx % 8));   // bitmaps are least significant bit first
            if (p == SCursorPicture::Black)
                ink[yy * kRowBytes + xx / 8] |= bit;
            if (p != SCursorPicture::Clear)
                mask[yy * kRowBytes + xx / 8] |= bit;
        }
    const Window root = RootWindow(x.pDisplay, x.screen);
    Pixmap src = XCreateBitmapFromData(x.pDisplay, root, ink, N, N);
    Pixmap msk = XCreateBitmapFromData(x.pDisplay, root, mask, N, N);
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    black.flags = white.flags = DoRed | DoGreen | DoBlue;
    const Cursor c = XCreatePixmapCursor(x.pDisplay, src, msk, &black, &white, static_cast<unsigned>(pic.hotX),
                                         static_cast<unsigned>(pic.hotY));
    XFreePixmap(x.pDisplay, src);
    XFreePixmap(x.pDisplay, msk);
    return c;
}

void OnShow(HWND hWnd, bool bShow)
{
    SX11& x = X();
    if (!x.pDisplay)
        return;
    if (bShow) {
        if (Window xw = Ensure(hWnd))
            XMapRaised(x.pDisplay, xw);
    } else {
        auto it = x.windows.find(hWnd);
        if (it != x.windows.end())
            XUnmapWindow(x.pDisplay, it->second);
    }
    XFlush(x.pDisplay);
}

// Whether a window manager runs: the root names a window that names itself (a manager that
// died leaves a stale name behind).
void ReadManager()
{
    SX11& x = X();
    auto checkOf = [&](Window w) -> Window {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* p = nullptr;
        Window found = 0;
        if (XGetWindowProperty(x.pDisplay, w, x.netSupportingCheck, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                               &p) == Success &&
            p && format == 32 && n == 1)
            found = static_cast<Window>(*reinterpret_cast<long*>(p));
        if (p)
            XFree(p);
        return found;
    };
    Window check = checkOf(RootWindow(x.pDisplay, x.screen));
    Window self = 0;
    if (check)
        Guarded([&] { self = checkOf(check); });
    x.lastError = 0;
    x.bManager = check && self == check;
}

// The keyboard goes to our active window: asked of the window manager, or set by us where none
// runs (nobody else gives our windows the keyboard then).
void OnActivate(HWND hActive)
{
    SX11& x = X();
    auto lk = Lock();
    SWindow* w = Find(hActive);
    auto it = x.windows.find(hActive);
    if (!x.pDisplay || !w || it == x.windows.end() || w->hParent || !IsManaged(*w) || x.focusX == it->second)
        return;
    const Window xw = it->second;
    if (x.bManager) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xw;
        e.xclient.message_type = x.netActiveWindow;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;   // from an application
        e.xclient.data.l[1] = static_cast<long>(x.lastUserTime);
        XSendEvent(x.pDisplay, RootWindow(x.pDisplay, x.screen), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        XWindowAttributes a{};
        Guarded([&] {
            if (XGetWindowAttributes(x.pDisplay, xw, &a) && a.map_state == IsViewable)
                XSetInputFocus(x.pDisplay, xw, RevertToPointerRoot, CurrentTime);
        });
        x.lastError = 0;
    }
    XFlush(x.pDisplay);
}

void OnGeometry(HWND hWnd)
{
    SX11& x = X();
    auto it = x.windows.find(hWnd);
    SWindow* w = Find(hWnd);
    // What the server reported goes back to it never: a manager would take it as a new request.
    if (!x.pDisplay || it == x.windows.end() || !w || x.bFromServer)
        return;
    // Under a manager the place is its frame's corner (the window's gravity is north-west).
    const RECT shown = ShownPart(*w);
    XMoveResizeWindow(x.pDisplay, it->second, w->rect.left, w->rect.top,
                      static_cast<unsigned>(std::max<LONG>(1, shown.right - shown.left)),
                      static_cast<unsigned>(std::max<LONG>(1, shown.bottom - shown.top)));
    XFlush(x.pDisplay);
}

void OnTitle(HWND hWnd)
{
    SX11& x = X();
    auto it = x.windows.find(hWnd);
    SWindow* w = Find(hWnd);
    if (!x.pDisplay || it == x.windows.end() || !w || w->hParent)
        return;
    SetTitle(it->second, w->text);
    XFlush(x.pDisplay);
}

void OnDestroy(HWND hWnd)
{
    SX11& x = X();
    auto it = x.windows.find(hWnd);
    if (!x.pDisplay || it == x.windows.end())
        return;
    x.byX.erase(it->second);
    const Window xw = it->second;
    Guarded([&] { XDestroyWindow(x.pDisplay, xw); });
    x.windows.erase(it);
    XFlush(x.pDisplay);
}

// The drag image: a window above the others that shows the picture's opaque pixels (its background,
// so the server repaints it) and lets the pointer through (an empty input shape), so the windows
// below keep hearing the mouse.
void OnDragImage(const Gdiplus::Bitmap* pImage, int px, int py)
{
    SX11& x = X();
    Display* d = x.pDisplay;
    if (!pImage) {
        if (x.dragWindow)
            XUnmapWindow(d, x.dragWindow);
        x.dragShown = nullptr;
        XFlush(d);
        return;
    }
    const unsigned w = pImage->GetWidth(), h = pImage->GetHeight();
    if (!x.dragWindow) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        x.dragWindow = XCreateWindow(d, RootWindow(d, x.screen), px, py, w, h, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect, &a);
        XShapeCombineRectangles(d, x.dragWindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }
    if (x.dragShown != pImage) {
        XResizeWindow(d, x.dragWindow, w, h);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        Pixmap mask = XCreatePixmap(d, x.dragWindow, w, h, 1);
        GC maskGc = XCreateGC(d, mask, 0, nullptr);
        XSetForeground(d, maskGc, 0);
        XFillRectangle(d, mask, maskGc, 0, 0, w, h);
        XSetForeground(d, maskGc, 1);
        std::vector<XPoint> opaque;
        for (unsigned yy = 0; yy < h; ++yy)
            for (unsigned xx = 0; xx < w; ++xx) {
                Gdiplus::Color c;
                pImage->GetPixel(static_cast<int>(xx), static_cast<int>(yy), &c);
                pixels[yy * w + xx] = (static_cast<uint32_t>(c.GetR()) << 16) | (c.GetG() << 8) | c.GetB();
                if (c.GetA() >= 128)
                    opaque.push_back(XPoint{static_cast<short>(xx), static_cast<short>(yy)});
            }
        if (!opaque.empty())
            XDrawPoints(d, mask, maskGc, opaque.data(), static_cast<int>(opaque.size()), CoordModeOrigin);
        XShapeCombineMask(d, x.dragWindow, ShapeBounding, 0, 0, mask, ShapeSet);
        XFreeGC(d, maskGc);
        XFreePixmap(d, mask);
        Pixmap picture = XCreatePixmap(d, x.dragWindow, w, h, static_cast<unsigned>(DefaultDepth(d, x.screen)));
        if (XImage* img = XCreateImage(d, DefaultVisual(d, x.screen), 24, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
                                       w, h, 32, static_cast<int>(w * 4))) {
            XPutImage(d, picture, DefaultGC(d, x.screen), img, 0, 0, 0, 0, w, h);
            img->data = nullptr;
            XDestroyImage(img);
        }
        XSetWindowBackgroundPixmap(d, x.dragWindow, picture);
        XFreePixmap(d, picture);
        XClearWindow(d, x.dragWindow);
        x.dragShown = pImage;
    }
    XMoveWindow(d, x.dragWindow, px, py);
    XMapRaised(d, x.dragWindow);
    XFlush(d);
}

void OnPresent(HWND hRoot, const RECT& rc)
{
    SX11& x = X();
    SWindow* w = Find(hRoot);
    if (!x.pDisplay || !w || !w->pImage)
        return;
    if (w->bForeign) {
        // The image of an outside window holds our children: each shows its part.
        for (HWND c : w->children) {
            auto cx = x.windows.find(c);
            SWindow* cw = Find(c);
            if (cx == x.windows.end() || !cw)
                continue;
            const RECT part = IntersectRects(rc, cw->rect);
            if (IsEmptyRect(part))
                continue;
            Gdiplus::Bitmap& img = *w->pImage;
            XImage* pImage = XCreateImage(x.pDisplay, DefaultVisual(x.pDisplay, x.screen), 24, ZPixmap, 0,
                                          reinterpret_cast<char*>(img.GetPixelData()), img.GetWidth(), img.GetHeight(),
                                          32, img.GetStride());
            if (!pImage)
                continue;
            const Window dst = cx->second;
            Guarded([&] {
                XPutImage(x.pDisplay, dst, DefaultGC(x.pDisplay, x.screen), pImage, part.left, part.top,
                          part.left - cw->rect.left, part.top - cw->rect.top,
                          static_cast<unsigned>(part.right - part.left), static_cast<unsigned>(part.bottom - part.top));
            });
            pImage->data = nullptr;
            XDestroyImage(pImage);
        }
        return;
    }
    auto it = x.windows.find(hRoot);
    if (it == x.windows.end())
        return;
    Gdiplus::Bitmap& img = *w->pImage;
    const int iw = static_cast<int>(img.GetWidth()), ih = static_cast<int>(img.GetHeight());
    const RECT shown = ShownPart(*w);
    const RECT r = IntersectRects(IntersectRects(rc, RECT{0, 0, iw, ih}), shown);
    if (IsEmptyRect(r))
        return;
    // The image rows are 32-bit little-endian ARGB, as a 24-bit TrueColor visual takes them.
    XImage* pImage = XCreateImage(x.pDisplay, DefaultVisual(x.pDisplay, x.screen), 24, ZPixmap, 0,
                                  reinterpret_cast<char*>(img.GetPixelData()), static_cast<unsigned>(iw),
                                  static_cast<unsigned>(ih), 32, img.GetStride());
    if (!pImage)
        return;
    XPutImage(x.pDisplay, it->second, DefaultGC(x.pDisplay, x.screen), pImage, r.left, r.top, r.left - shown.left,
              r.top - shown.top, static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
    pImage->data = nullptr;   // the pixels stay the image's
    XDestroyImage(pImage);
    XFlush(x.pDisplay);
}

void OnCursor(HCURSOR hCursor)
{
    SX11& x = X();
    if (!x.pDisplay)
        return;
    const ECursorShape shape = CursorShapeOf(hCursor);
    Cursor c = x.blank;
    if (GetShowCursorCount() >= 0) {
        if (shape >= ECursorShape::LinkBend) {   // the program's own: our picture
            Cursor& pc = x.pictureCursors[static_cast<int>(shape)];
            if (!pc)
                pc = PictureCursor(hCursor);
            c = pc;
        } else {
            const unsigned id = FontCursorOf(shape);
            Cursor& fc = x.fontCursors[id];
            if (!fc)
                fc = XCreateFontCursor(x.pDisplay, id);
            c = fc;
        }
    }
    x.current = c;
    for (auto& [h, xw] : x.windows)
        XDefineCursor(x.pDisplay, xw, c);
    XFlush(x.pDisplay);
}

// A child of ours in an outside window (a host's).
bool IsEmbedded(HWND h)
{
    auto lk = Lock();
    SWindow* w = Find(h);
    SWindow* p = w && w->hParent ? Find(w->hParent) : nullptr;
    return p && p->bForeign;
}

// Where an event at a window point lies on our screen. Inside a host's window the host may have
// moved since it was wrapped, so the point is taken from our window's own place.
POINT ScreenPointOf(HWND h, int x, int y, int xRoot, int yRoot)
{
    POINT p{xRoot, yRoot};
    if (IsEmbedded(h)) {
        p = POINT{x, y};
        ClientToScreen(h, &p);
    }
    return p;
}

// Our screen's point of a root point over one of our X windows (a drag's position).
POINT ScreenOfRoot(unsigned long xw, int xRoot, int yRoot)
{
    SX11& x = X();
    auto it = x.byX.find(xw);
    if (it == x.byX.end() || !IsEmbedded(it->second))
        return POINT{xRoot, yRoot};
    int wx = 0, wy = 0;
    Window child = 0;
    Guarded([&] { XTranslateCoordinates(x.pDisplay, RootWindow(x.pDisplay, x.screen), xw, xRoot, yRoot, &wx, &wy, &child); });
    x.lastError = 0;
    return ScreenPointOf(it->second, wx, wy, xRoot, yRoot);
}

// Whether the focus is the window or inside it.
bool IsOwnFocus(HWND h)
{
    const HWND f = GetFocus();
    return f && (f == h || IsChild(h, f));
}

// The embedder's messages: focus in and out, window activation and deactivation.
void OnXEmbed(HWND h, long opcode)
{
    enum { kActivate = 1, kDeactivate = 2, kFocusIn = 4, kFocusOut = 5 };
    switch (opcode) {
    case kActivate:
    case kDeactivate:
        SendMessage(h, WM_ACTIVATE, opcode == kActivate ? WA_ACTIVE : WA_INACTIVE, 0);
        break;
    case kFocusIn:
        if (!IsOwnFocus(h))
            SetFocus(h);
        break;
    case kFocusOut:
        if (IsOwnFocus(h))
            SetFocus(nullptr);
        break;
    default:
        break;
    }
}

// The sides of the frame the window manager drew around our window (left, right, top, bottom).
void ReadFrameExtents(HWND h, Window xw)
{
    SX11& x = X();
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* p = nullptr;
    long sides[4] = {};
    bool bRead = false;
    Guarded([&] {
        if (XGetWindowProperty(x.pDisplay, xw, x.netFrameExtents, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
                               &p) == Success &&
            p && format == 32 && n == 4) {
            std::memcpy(sides, p, sizeof sides);
            bRead = true;
        }
    });
    x.lastError = 0;
    if (p)
        XFree(p);
    {
        auto lk = Lock();
        SWindow* w = Find(h);
        if (!bRead || !w || !w->bManagerFrame)
            return;
    }
    auto side = [](long v) { return static_cast<LONG>(std::clamp(v, 0L, 1000L)); };
    x.bFromServer = true;
    SetManagerFrame(h, RECT{side(sides[0]), side(sides[2]), side(sides[1]), side(sides[3])});
    x.bFromServer = false;
}

void HandleEvent(XEvent& e)
{
    SX11& x = X();
    if (HandleX11ClipboardEvent(&e))
        return;
    if (e.type == MappingNotify) {
        XRefreshKeyboardMapping(&e.xmapping);
        ReadKeyboardMapping();
        return;
    }
    if (e.type == PropertyNotify && e.xproperty.window == RootWindow(x.pDisplay, x.screen)) {
        if (e.xproperty.atom == x.netWorkArea || e.xproperty.atom == x.netCurrentDesktop)
            ReadWorkArea();
        if (e.xproperty.atom == x.netSupportingCheck)
            ReadManager();
        return;
    }
    auto it = x.byX.find(e.xany.window);
    if (it == x.byX.end())
        return;
    const HWND h = it->second;
    switch (e.type) {
    case Expose: {
        RECT r{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
        SWindow* w = Find(h);
        if (w && w->hParent) {   // a child of an outside window: its place in that window's image
            r = RECT{r.left + w->rect.left, r.top + w->rect.top, r.right + w->rect.left, r.bottom + w->rect.top};
            Present(w->hParent, r);
        } else if (w) {
            const RECT shown = ShownPart(*w);
            Present(h, RECT{r.left + shown.left, r.top + shown.top, r.right + shown.left, r.bottom + shown.top});
        }
        break;
    }
    case ClientMessage:
        if (HandleX11DndEvent(&e))
            break;
        if (e.xclient.message_type == x.xembed)
            OnXEmbed(h, e.xclient.data.l[1]);
        else if (static_cast<Atom>(e.xclient.data.l[0]) == x.wmDelete)
            PostMessage(h, WM_CLOSE, 0, 0);
        break;
    case ButtonPress:
    case ButtonRelease: {
        const bool bDown = e.type == ButtonPress;
        const POINT at = ScreenPointOf(h, e.xbutton.x, e.xbutton.y, e.xbutton.x_root, e.xbutton.y_root);
        const int bx = at.x, by = at.y;
        x.lastUserTime = e.xbutton.time;
        if (bDown && IsEmbedded(h)) {
            // A click takes the keyboard, so that keys reach the window in hosts that forward none.
            const Window xw = e.xany.window;
            Guarded([&] { XSetInputFocus(x.pDisplay, xw, RevertToParent, CurrentTime); });
            x.lastError = 0;
        }
        if (e.xbutton.button == 4 || e.xbutton.button == 5) {
            if (bDown)
                InjectWheel(e.xbutton.button == 4 ? 1 : -1, bx, by);
        } else if (e.xbutton.button >= 1 && e.xbutton.button <= 3) {
            static const int kButton[4] = {0, 0, 2, 1};
            InjectButton(kButton[e.xbutton.button], bDown, bx, by);
        }
        break;
    }
    case MotionNotify: {
        XEvent next;
        while (XCheckTypedWindowEvent(x.pDisplay, e.xany.window, MotionNotify, &next))
            e = next;   // only the latest position counts
        const POINT at = ScreenPointOf(h, e.xmotion.x, e.xmotion.y, e.xmotion.x_root, e.xmotion.y_root);
        InjectMove(at.x, at.y);
        break;
    }
    case LeaveNotify:
        InjectMove(-100000, -100000);
        break;
    case KeyPress:
    case KeyRelease: {
        const bool bDown = e.type == KeyPress;
        x.lastUserTime = e.xkey.time;
        if (XkbKeycodeToKeysym(x.pDisplay, static_cast<KeyCode>(e.xkey.keycode), 0, 0) == XK_ISO_Level3_Shift) {
            // AltGr reaches programs as Ctrl+Alt, the way Windows reports it.
            InjectKey(bDown ? VK_CONTROL : VK_MENU, bDown);
            InjectKey(bDown ? VK_MENU : VK_CONTROL, bDown);
            break;
        }
        const UINT vk = VkOfKeycode(e.xkey.keycode, (e.xkey.state & x.numLockMask) != 0);
        if (vk)
            InjectKey(vk, bDown);
        break;
    }
    case FocusIn: {
        if (IsEmbedded(h)) {
            if (e.xfocus.detail != NotifyPointer && !IsOwnFocus(h))
                SetFocus(h);
            break;
        }
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab || e.xfocus.detail == NotifyPointer)
            break;
        x.focusX = e.xany.window;
        SetActiveWindow(h);   // with the focus the window held when it lost the keyboard
        break;
    }
    case FocusOut: {
        if (IsEmbedded(h)) {
            if (e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior && e.xfocus.mode == NotifyNormal &&
                IsOwnFocus(h))
                SetFocus(nullptr);
            break;
        }
        // Grabs (ours for menus and capture) and moves inside the window are no loss of focus.
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab || e.xfocus.detail == NotifyInferior ||
            e.xfocus.detail == NotifyPointer)
            break;
        if (x.focusX == e.xany.window)
            x.focusX = 0;
        if (GetActiveWindow() != h)
            break;
        // Keys held when the keyboard went elsewhere are released there: they would stay down here.
        for (UINT vk : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_SHIFT, VK_CONTROL, VK_MENU})
            if (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000)
                InjectKey(vk, false);
        SetFocus(nullptr);
        SetActiveWindow(nullptr);
        break;
    }
    case MapNotify:
        // Where no manager gives the keyboard, our active window takes it once it can.
        if (!x.bManager && GetActiveWindow() == h)
            OnActivate(h);
        break;
    case ConfigureNotify: {
        RECT old{}, frame{};
        {
            auto lk = Lock();
            SWindow* w = Find(h);
            if (!w || !IsManaged(*w))
                break;
            old = w->rect;
            if (w->bManagerFrame)
                frame = w->managerFrame;
        }
        // Under a frame of the window manager's the event's place is inside the frame; a sent one
        // (the manager's) and our own translation give the place on the screen.
        int sx = e.xconfigure.x, sy = e.xconfigure.y;
        if (!e.xconfigure.send_event) {
            Window child = 0;
            Guarded([&] {
                XTranslateCoordinates(x.pDisplay, e.xconfigure.window, RootWindow(x.pDisplay, x.screen), 0, 0, &sx,
                                      &sy, &child);
            });
            x.lastError = 0;
        }
        sx -= frame.left;
        sy -= frame.top;
        const int cx = e.xconfigure.width + frame.left + frame.right;
        const int cy = e.xconfigure.height + frame.top + frame.bottom;
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (sx == old.left && sy == old.top)
            flags |= SWP_NOMOVE;
        if (cx == old.right - old.left && cy == old.bottom - old.top)
            flags |= SWP_NOSIZE;
        if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
            x.bFromServer = true;
            SetWindowPos(h, nullptr, sx, sy, cx, cy, flags);
            x.bFromServer = false;
        }
        break;
    }
    case PropertyNotify:
        if (e.xproperty.atom == x.netFrameExtents)
            ReadFrameExtents(h, e.xany.window);
        break;
    }
}

void Drain()
{
    SX11& x = X();
    if (!x.pDisplay)
        return;
    while (XPending(x.pDisplay)) {
        XEvent e;
        XNextEvent(x.pDisplay, &e);
        HandleEvent(e);
    }
}

int Fd() { return X().pDisplay ? ConnectionNumber(X().pDisplay) : -1; }

}  // namespace

void wl::DrainX11Events() { Drain(); }

namespace {

HWND AttachForeign(unsigned long id)
{
    SX11& x = X();
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned gw = 0, gh = 0, border = 0, depth = 0;
    int ok = 0;
    int sx = 0, sy = 0;
    Window child = 0;
    Guarded([&] {
        ok = XGetGeometry(x.pDisplay, id, &root, &gx, &gy, &gw, &gh, &border, &depth);
        if (ok)
            XTranslateCoordinates(x.pDisplay, id, root, 0, 0, &sx, &sy, &child);
    });
    if (!ok || x.lastError) {
        x.lastError = 0;
        return nullptr;   // no such window (the error went to the debug output)
    }
    return NewForeignWindow(id, RECT{sx, sy, sx + static_cast<int>(gw), sy + static_cast<int>(gh)});
}

// A key message for an outside window goes to its X window as a key event of the same key.
void OnForeignKey(HWND hForeign, UINT message, WPARAM vk, LPARAM lParam)
{
    SX11& x = X();
    SWindow* w = Find(hForeign);
    if (!x.pDisplay || !w || !w->bForeign || !w->foreignId || vk > 255 || !x.keycodeOf[vk])
        return;
    (void)lParam;
    XKeyEvent k{};
    k.type = message == WM_KEYDOWN ? KeyPress : KeyRelease;
    k.display = x.pDisplay;
    k.window = w->foreignId;
    k.root = RootWindow(x.pDisplay, x.screen);
    k.time = CurrentTime;
    k.same_screen = True;
    k.keycode = x.keycodeOf[vk];
    if (GetKeyState(VK_SHIFT) & 0x8000)
        k.state |= ShiftMask;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        k.state |= ControlMask;
    if (GetKeyState(VK_MENU) & 0x8000)
        k.state |= Mod1Mask;
    const long mask = k.type == KeyPress ? KeyPressMask : KeyReleaseMask;
    Guarded([&] { XSendEvent(x.pDisplay, w->foreignId, True, mask, reinterpret_cast<XEvent*>(&k)); });
    x.lastError = 0;
}

void Reparent(HWND hWnd)
{
    SX11& x = X();
    auto it = x.windows.find(hWnd);
    if (it != x.windows.end())
        OnDestroy(hWnd);   // its X window was for its old place
    SWindow* w = Find(hWnd);
    if (w && IsShownByBackend(*w) && (w->style & WS_VISIBLE))
        if (Window xw = Ensure(hWnd)) {
            XMapRaised(x.pDisplay, xw);
            XFlush(x.pDisplay);
        }
}

}  // namespace

bool StartX11Backend(const char* pszDisplay)
{
    SX11& x = X();
    if (x.pDisplay)
        return true;
    x.pDisplay = XOpenDisplay(pszDisplay);
    if (!x.pDisplay)
        return false;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbLibraryVersion(&major, &minor)) {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(x.pDisplay, True, &supported);   // repeats come as presses only
    }
    x.screen = DefaultScreen(x.pDisplay);
    x.wmProtocols = AtomOf("WM_PROTOCOLS");
    x.wmDelete = AtomOf("WM_DELETE_WINDOW");
    x.netWmName = AtomOf("_NET_WM_NAME");
    x.utf8 = AtomOf("UTF8_STRING");
    x.netWmType = AtomOf("_NET_WM_WINDOW_TYPE");
    x.typeNormal = AtomOf("_NET_WM_WINDOW_TYPE_NORMAL");
    x.typeDialog = AtomOf("_NET_WM_WINDOW_TYPE_DIALOG");
    x.typeUtility = AtomOf("_NET_WM_WINDOW_TYPE_UTILITY");
    x.netWmState = AtomOf("_NET_WM_STATE");
    x.stateAbove = AtomOf("_NET_WM_STATE_ABOVE");
    // Boxes are dialogs of ours on the display; the clipboard is the CLIPBOARD selection.
    SetMessageBoxPresenter(ShowMessageBoxDialog);
    StartX11Clipboard(x.pDisplay);
    StartX11Dnd(x.pDisplay, ScreenOfRoot);
    x.netWorkArea = AtomOf("_NET_WORKAREA");
    x.netCurrentDesktop = AtomOf("_NET_CURRENT_DESKTOP");
    x.xembed = AtomOf("_XEMBED");
    x.xembedInfo = AtomOf("_XEMBED_INFO");
    x.netSupportingCheck = AtomOf("_NET_SUPPORTING_WM_CHECK");
    x.netActiveWindow = AtomOf("_NET_ACTIVE_WINDOW");
    x.netFrameExtents = AtomOf("_NET_FRAME_EXTENTS");
    x.netRequestFrameExtents = AtomOf("_NET_REQUEST_FRAME_EXTENTS");
    {
        // The empty cursor, for a ShowCursor count below 0.
        const char none[1] = {0};
        Pixmap p = XCreateBitmapFromData(x.pDisplay, RootWindow(x.pDisplay, x.screen), none, 1, 1);
        XColor black{};
        x.blank = XCreatePixmapCursor(x.pDisplay, p, p, &black, &black, 0, 0);
        XFreePixmap(x.pDisplay, p);
    }
    XSelectInput(x.pDisplay, RootWindow(x.pDisplay, x.screen), PropertyChangeMask);   // the work area
    ReadKeyboardMapping();
    ReadManager();
    SBackend b;
    b.pfnShow = OnShow;
    b.pfnGeometry = OnGeometry;
    b.pfnTitle = OnTitle;
    b.pfnDestroy = OnDestroy;
    b.pfnPresent = OnPresent;
    b.pfnCursor = OnCursor;
    b.pfnDrain = Drain;
    b.pfnFd = Fd;
    b.pfnAttachForeign = AttachForeign;
    b.pfnReparent = Reparent;
    b.pfnForeignKey = OnForeignKey;
    b.pfnCapture = OnCapture;
    b.pfnWarp = OnWarp;
    b.pfnCharOf = CharOfKey;
    b.pfnDragImage = OnDragImage;
    b.pfnVkKeyScan = VkKeyScanOf;
    b.pfnActivate = OnActivate;
    SetBackend(b, DisplayWidth(x.pDisplay, x.screen), DisplayHeight(x.pDisplay, x.screen));
    ReadWorkArea();
    return true;
}

void StopX11Backend()
{
    SX11& x = X();
    if (!x.pDisplay)
        return;
    SetBackend(SBackend{}, 0, 0);
    SetMessageBoxPresenter(nullptr);
    StopX11Clipboard();
    StopX11Dnd();
    SetWorkArea(nullptr);
    if (x.dragWindow)
        XDestroyWindow(x.pDisplay, x.dragWindow);
    x.dragWindow = 0;
    x.dragShown = nullptr;
    XCloseDisplay(x.pDisplay);
    x.pDisplay = nullptr;
    x.windows.clear();
    x.byX.clear();
    x.fontCursors.clear();
    x.pictureCursors.clear();
    x.blank = x.current = 0;
    x.grabbed = 0;
    x.focusX = 0;
    x.bManager = false;
}

unsigned long X11WindowOf(HWND hWnd)
{
    auto it = X().windows.find(hWnd);
    return it == X().windows.end() ? 0 : it->second;
}

void* X11Display() { return X().pDisplay; }

int X11ConnectionFd() { return Fd(); }
