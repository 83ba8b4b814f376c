// Drops from other programs on X11 (XDND version 5). Our top-level windows announce XdndAware;
// so are our children set into a host's window. The source's enter, position, leave and drop
// become the drop targets' calls through the layer's drag entry points, each position answered
// with XdndStatus and the drop with XdndFinished. Off every target the status names a box the
// source need send no more positions in. An asked action offers the source's listed actions to the
// target, which chooses among them as it would among a drag's allowed effects. The
// data are read at the first position (the target may look at them on enter): local file:// URIs
// of text/uri-list as the file-drop list (other URIs left out), UTF-8 or plain text, and image/png
// through the checked decoder. Names are handed on, never opened.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/DragDrop.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "platform/win32/X11Clipboard_p.h"
#include "platform/win32/X11Dnd_p.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef None
#undef Status

namespace {

constexpr long kVersion = 5;
constexpr DWORD kMkAlt = 0x20;   // MK_ALT in a drop's key state

struct SDnd {
    Display* d = nullptr;
    Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0, selection = 0,
         typeList = 0, copy = 0, move = 0, link = 0, ask = 0, actionList = 0, uriList = 0, utf8Mime = 0, plain = 0,
         utf8 = 0, png = 0;
    POINT (*pfnScreenOf)(unsigned long window, int xRoot, int yRoot) = nullptr;
    // The drag over one of our windows.
    Window source = 0;
    Window target = 0;
    std::vector<Atom> types;
    bool bEntered = false;
    bool bFetching = false;
    POINT last{0, 0};
    DWORD allowed = DROPEFFECT_NONE;
    DWORD asked = DROPEFFECT_NONE;   // the source's listed actions, read at its first ask
};

SDnd& D()
{
    static SDnd s;
    return s;
}

void EndSession()
{
    SDnd& n = D();
    if (n.bEntered)
        wl::DragLeaveNow();
    n.source = n.target = 0;
    n.types.clear();
    n.bEntered = false;
    n.asked = DROPEFFECT_NONE;
}

DWORD EffectOfAction(Atom a);

// An atom-list property of the source's window (empty when it has none).
std::vector<Atom> SourceAtoms(Atom property, long maxCount)
{
    SDnd& n = D();
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* p = nullptr;
    if (XGetWindowProperty(n.d, n.source, property, 0, maxCount, False, XA_ATOM, &type, &format, &count, &after, &p) ==
            Success &&
        p && format == 32)
        atoms.assign(reinterpret_cast<Atom*>(p), reinterpret_cast<Atom*>(p) + count);
    if (p)
        XFree(p);
    return atoms;
}

// The actions the source lists for the user to choose from; copy when it lists none we know.
DWORD ListedEffects()
{
    SDnd& n = D();
    if (n.asked != DROPEFFECT_NONE)
        return n.asked;
    for (Atom a : SourceAtoms(n.actionList, 64))
        if (a == n.copy || a == n.move || a == n.link)
            n.asked |= EffectOfAction(a);
    if (n.asked == DROPEFFECT_NONE)
        n.asked = DROPEFFECT_COPY;
    return n.asked;
}

DWORD EffectOfAction(Atom a)
{
    const SDnd& n = D();
    if (a == n.ask)
        return ListedEffects();
    return a == n.move ? DROPEFFECT_MOVE : a == n.link ? DROPEFFECT_LINK : DROPEFFECT_COPY;
}

Atom ActionOfEffect(DWORD effect)
{
    const SDnd& n = D();
    return (effect & DROPEFFECT_COPY) ? n.copy : (effect & DROPEFFECT_MOVE) ? n.move : (effect & DROPEFFECT_LINK) ? n.link : 0;
}

// The key state of a drop from the pointer's modifier mask.
DWORD KeyState()
{
    SDnd& n = D();
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(n.d, DefaultRootWindow(n.d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    DWORD keys = 0;
    keys |= (mask & Button1Mask) ? MK_LBUTTON : 0;
    keys |= (mask & Button2Mask) ? MK_MBUTTON : 0;
    keys |= (mask & Button3Mask) ? MK_RBUTTON : 0;
    keys |= (mask & ShiftMask) ? MK_SHIFT : 0;
    keys |= (mask & ControlMask) ? MK_CONTROL : 0;
    keys |= (mask & Mod1Mask) ? kMkAlt : 0;
    return keys;
}

void SendToSource(Atom type, long l1, long l2, long l3, long l4)
{
    SDnd& n = D();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = n.d;
    e.xclient.window = n.source;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(n.target);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(n.d, n.source, False, NoEventMask, &e);
    XFlush(n.d);
}

bool Offered(Atom a) { return std::find(D().types.begin(), D().types.end(), a) != D().types.end(); }

// The dropped data as a data object of the layer (one reference).
IDataObject* FetchData(Time time)
{
    SDnd& n = D();
    SDropData data;
    std::string bytes;
    if (Offered(n.uriList) && wl::ReadX11Selection(n.selection, n.uriList, time, bytes)) {
        size_t at = 0;
        while (at < bytes.size()) {
            size_t end = bytes.find('\n', at);
            if (end == std::string::npos)
                end = bytes.size();
            std::string line = bytes.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '#')
                continue;   // comments of the list
            const std::string path = PathOfFileUri(line);
            if (!path.empty())
                data.files.push_back(Utf8ToAnsi(path));
        }
    }
    for (Atom a : {n.utf8Mime, n.utf8, n.plain})
        if (Offered(a) && wl::ReadX11Selection(n.selection, a, time, bytes)) {
            data.bText = true;
            data.text = Utf8ToAnsi(bytes.substr(0, bytes.find('\0')));
            break;
        }
    if (Offered(n.png) && wl::ReadX11Selection(n.selection, n.png, time, bytes))
        data.hBitmap = wl::BitmapFromPngBytes(bytes);
    return CreateDataObject(std::move(data));
}

void OnEnter(const XClientMessageEvent& m)
{
    SDnd& n = D();
    EndSession();
    if ((m.data.l[1] >> 24) < 3)
        return;   // too old a protocol: positions differ
    n.source = static_cast<Window>(m.data.l[0]);
    n.target = m.window;
    if (m.data.l[1] & 1) {
        // More than three types: the list is a property of the source.
        n.types = SourceAtoms(n.typeList, 1024);
    } else {
        for (int i = 2; i <= 4; ++i)
            if (m.data.l[i])
                n.types.push_back(static_cast<Atom>(m.data.l[i]));
    }
}

void OnPosition(const XClientMessageEvent& m)
{
    SDnd& n = D();
    if (!n.source || static_cast<Window>(m.data.l[0]) != n.source || n.bFetching)
        return;
    const int rx = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF), ry = static_cast<int>(m.data.l[2] & 0xFFFF);
    const POINT pt = n.pfnScreenOf ? n.pfnScreenOf(m.window, rx, ry) : POINT{rx, ry};
    n.last = pt;
    n.allowed = EffectOfAction(static_cast<Atom>(m.data.l[4]));
    const DWORD keys = KeyState();
    DWORD effect;
    if (!n.bEntered) {
        n.bFetching = true;
        IDataObject* pData = FetchData(static_cast<Time>(m.data.l[3]));
        n.bFetching = false;
        if (!n.source)
            return;   // the source left while we read
        effect = wl::DragEnterAt(pData, keys, pt, n.allowed);
        pData->Release();
        n.bEntered = true;
    } else
        effect = wl::DragOverAt(keys, pt, n.allowed);
    RECT quiet{};
    if (effect == DROPEFFECT_NONE && wl::DropFreeRectAt(pt, &quiet)) {
        // No target anywhere in the box: the source need not tell us of moves inside it (root points).
        const LONG dx = rx - pt.x, dy = ry - pt.y;
        const long x = std::clamp<long>(quiet.left + dx, 0, 0xFFFF), y = std::clamp<long>(quiet.top + dy, 0, 0xFFFF);
        const long w = std::clamp<long>(quiet.right + dx - x, 0, 0xFFFF), h = std::clamp<long>(quiet.bottom + dy - y, 0, 0xFFFF);
        SendToSource(n.status, 0, (x << 16) | y, (w << 16) | h, 0);
        return;
    }
    // Over a target every position counts: its answer may change with the point or the keys.
    SendToSource(n.status, (effect != DROPEFFECT_NONE ? 1 : 0) | 2, 0, 0, static_cast<long>(ActionOfEffect(effect)));
}

void OnDrop(const XClientMessageEvent& m)
{
    SDnd& n = D();
    if (!n.source || static_cast<Window>(m.data.l[0]) != n.source || n.bFetching)
        return;
    const DWORD effect = n.bEntered ? wl::DropAt(KeyState(), n.last, n.allowed) : DROPEFFECT_NONE;
    n.bEntered = false;   // the drop ended the drag: no leave after it
    SendToSource(n.finished, effect != DROPEFFECT_NONE ? 1 : 0, static_cast<long>(ActionOfEffect(effect)), 0, 0);
    EndSession();
}

}  // namespace

namespace wl {

void StartX11Dnd(void* pDisplay, POINT (*pfnScreenOf)(unsigned long window, int xRoot, int yRoot))
{
    SDnd& n = D();
    n = SDnd{};
    n.d = static_cast<Display*>(pDisplay);
    n.pfnScreenOf = pfnScreenOf;
    auto atom = [&](const char* name) { return XInternAtom(n.d, name, False); };
    n.aware = atom("XdndAware");
    n.enter = atom("XdndEnter");
    n.position = atom("XdndPosition");
    n.status = atom("XdndStatus");
    n.leave = atom("XdndLeave");
    n.drop = atom("XdndDrop");
    n.finished = atom("XdndFinished");
    n.selection = atom("XdndSelection");
    n.typeList = atom("XdndTypeList");
    n.copy = atom("XdndActionCopy");
    n.move = atom("XdndActionMove");
    n.link = atom("XdndActionLink");
    n.ask = atom("XdndActionAsk");
    n.actionList = atom("XdndActionList");
    n.uriList = atom("text/uri-list");
    n.utf8Mime = atom("text/plain;charset=utf-8");
    n.plain = atom("text/plain");
    n.utf8 = atom("UTF8_STRING");
    n.png = atom("image/png");
}

void StopX11Dnd()
{
    if (!D().d)
        return;
    EndSession();
    D() = SDnd{};
}

void MakeX11DropAware(unsigned long window)
{
    SDnd& n = D();
    if (!n.d)
        return;
    const Atom version = kVersion;
    XChangeProperty(n.d, window, n.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
}

bool HandleX11DndEvent(void* pEvent)
{
    SDnd& n = D();
    const XEvent& e = *static_cast<const XEvent*>(pEvent);
    if (!n.d || e.type != ClientMessage || e.xclient.format != 32)
        return false;
    const XClientMessageEvent& m = e.xclient;
    if (m.message_type == n.enter)
        OnEnter(m);
    else if (m.message_type == n.position)
        OnPosition(m);
    else if (m.message_type == n.leave) {
        if (n.source && static_cast<Window>(m.data.l[0]) == n.source)
            EndSession();
    } else if (m.message_type == n.drop)
        OnDrop(m);
    else
        return false;
    return true;
}

}  // namespace wl
