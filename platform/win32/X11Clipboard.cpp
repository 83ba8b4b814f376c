// The clipboard on X11: our text is offered as the CLIPBOARD selection (UTF8_STRING, TEXT and
// STRING, made from Windows-1252) and our bitmap as image/png; another program's text (UTF8_STRING,
// else STRING) and picture (image/png, through the drawing layer's checked decoder) are asked for
// when the clipboard is opened, waiting at most 1 s each (and at most 1 s between the pieces of a
// transfer too large for one property, which goes in pieces both ways: INCR).

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <list>
#include <memory>
#include <vector>
#include <poll.h>
#include <string>
#include <thread>

#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Stream.h"
#include "platform/win32/Clipboard_p.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/X11Clipboard_p.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef None
#undef Status

namespace {

// A transfer to another program in pieces: each piece is written once it has deleted the last.
struct SOutgoing {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::vector<BYTE> bytes;
    size_t sent = 0;
    bool bDone = false;   // the empty piece that ends it is written
    std::chrono::steady_clock::time_point last;
};

struct SClip {
    Display* pDisplay = nullptr;
    Window win = 0;
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, incr = 0, property = 0, png = 0;
    bool bWaiting = false;
    bool bGot = false;
    Atom gotProperty = 0;
    bool bPiece = false;   // a new piece of an incoming transfer is in our property
    std::list<SOutgoing> outgoing;
};

SClip& C() { static SClip s; return s; }

// The largest piece one property takes on this server.
size_t PieceSize(Display* d) { return static_cast<size_t>(XMaxRequestSize(d)) * 4 - 1024; }

void WritePiece(SOutgoing& o)
{
    SClip& c = C();
    const size_t n = std::min(PieceSize(c.pDisplay), o.bytes.size() - o.sent);
    XChangeProperty(c.pDisplay, o.requestor, o.property, o.type, 8, PropModeReplace, o.bytes.data() + o.sent,
                    static_cast<int>(n));
    o.sent += n;
    o.bDone = n == 0;
    o.last = std::chrono::steady_clock::now();
    XFlush(c.pDisplay);
}

// The requestor took a piece (deleted the property): the next one, or the end.
bool ServePiece(const XPropertyEvent& e)
{
    SClip& c = C();
    const auto now = std::chrono::steady_clock::now();
    bool bOurs = false;
    for (auto it = c.outgoing.begin(); it != c.outgoing.end();) {
        const bool bThis = e.window == it->requestor && e.atom == it->property;
        bOurs = bOurs || bThis;
        if (bThis && e.state == PropertyDelete) {
            if (it->bDone) {
                XSelectInput(c.pDisplay, it->requestor, NoEventMask);
                it = c.outgoing.erase(it);
                continue;
            }
            WritePiece(*it);
        } else if (now - it->last > std::chrono::seconds(5)) {
            // A requestor that stopped taking pieces is given up.
            XSelectInput(c.pDisplay, it->requestor, NoEventMask);
            it = c.outgoing.erase(it);
            continue;
        }
        ++it;
    }
    return bOurs;
}

std::string OurText()
{
    for (const auto& [format, h] : wl::ClipboardContents()) {
        std::string s;
        if (format == CF_TEXT && wl::ReadGlobalText(h, s))
            return s;
        std::u16string w;
        if (format == CF_UNICODETEXT && wl::ReadGlobalWideText(h, w))
            return Utf16ToAnsi(w);
    }
    return {};
}

bool OurPng(std::vector<BYTE>& out)
{
    for (const auto& [format, h] : wl::ClipboardContents())
        if (format == CF_BITMAP)
            if (Gdiplus::Bitmap* p = BitmapImage(static_cast<HBITMAP>(h)))
                return p->SaveAsPng(out) == Gdiplus::Ok;
    return false;
}

// A bitmap from PNG bytes another program gave; null when they do not decode.
HBITMAP DecodePng(const std::string& bytes)
{
    IStream* pStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &pStream)) || !pStream)
        return nullptr;
    ULONG written = 0;
    pStream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER zero{};
    pStream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::unique_ptr<Gdiplus::Bitmap> p(Gdiplus::Bitmap::FromStream(pStream));
    pStream->Release();
    if (!p || p->GetLastStatus() != Gdiplus::Ok || p->GetWidth() == 0)
        return nullptr;
    return CreateBitmapFromImage(*p);
}

std::string AnsiToLatin1(const std::string& ansi)
{
    std::string out;
    for (char16_t c : AnsiToUtf16(ansi))
        out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
}

std::string Latin1ToAnsi(const std::string& latin1)
{
    std::u16string w;
    for (unsigned char c : latin1)
        w += static_cast<char16_t>(c);
    return Utf16ToAnsi(w);
}

// A registered format of ours goes by its name; 0 for the built-in formats.
Atom RegisteredAtom(UINT format)
{
    char name[256];
    if (format < 0xC000 || GetClipboardFormatName(format, name, sizeof name) <= 0)
        return 0;
    return XInternAtom(C().pDisplay, name, False);
}

// The handle of the registered format our store holds under that name, or null.
HANDLE OurRegistered(Atom target)
{
    for (const auto& [format, h] : wl::ClipboardContents())
        if (format >= 0xC000 && RegisteredAtom(format) == target)
            return h;
    return nullptr;
}

// The format registered here under an atom's name, without registering it; 0 when none.
UINT FormatOfAtom(Atom atom)
{
    char* pszName = XGetAtomName(C().pDisplay, atom);
    if (!pszName)
        return 0;
    UINT found = 0;
    char name[256];
    for (UINT format = 0xC000; !found && GetClipboardFormatName(format, name, sizeof name) > 0; ++format)
        if (strcasecmp(name, pszName) == 0)
            found = format;
    XFree(pszName);
    return found;
}

// The bytes into the requestor's property as one piece, or with INCR in pieces as the requestor
// deletes each one; false for nothing to send.
bool SendBytes(Window requestor, Atom property, Atom type, std::vector<BYTE> bytes)
{
    SClip& c = C();
    if (bytes.empty())
        return false;
    if (bytes.size() <= PieceSize(c.pDisplay)) {
        XChangeProperty(c.pDisplay, requestor, property, type, 8, PropModeReplace, bytes.data(),
                        static_cast<int>(bytes.size()));
        return true;
    }
    XSelectInput(c.pDisplay, requestor, PropertyChangeMask);
    const long size = static_cast<long>(std::min<size_t>(bytes.size(), 0x7FFFFFFF));
    XChangeProperty(c.pDisplay, requestor, property, c.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    c.outgoing.push_back(SOutgoing{requestor, property, type, std::move(bytes), 0, false, std::chrono::steady_clock::now()});
    return true;
}

void Serve(const XSelectionRequestEvent& r)
{
    SClip& c = C();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    const Atom property = r.property ? r.property : r.target;
    reply.xselection.property = 0;
    if (r.selection == c.clipboard && wl::ClipboardOwnedHere()) {
        std::vector<BYTE> png;
        if (r.target == c.targets) {
            std::vector<Atom> list = {c.targets, c.utf8, c.text, XA_STRING};
            if (OurPng(png))
                list.push_back(c.png);
            for (const auto& [format, h] : wl::ClipboardContents())
                if (const Atom atom = RegisteredAtom(format))
                    list.push_back(atom);
            XChangeProperty(c.pDisplay, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.xselection.property = property;
        } else if (r.target == c.png) {
            if (OurPng(png) && SendBytes(r.requestor, property, c.png, std::move(png)))
                reply.xselection.property = property;
        } else if (HANDLE h = OurRegistered(r.target)) {
            const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
            std::vector<BYTE> bytes(p, p + (p ? GlobalSize(h) : 0));
            if (p)
                GlobalUnlock(h);
            if (SendBytes(r.requestor, property, r.target, std::move(bytes)))
                reply.xselection.property = property;
        } else if (r.target == c.utf8 || r.target == c.text || r.target == XA_STRING) {
            const std::string ansi = OurText();
            const std::string bytes = r.target == XA_STRING ? AnsiToLatin1(ansi) : AnsiToUtf8(ansi);
            XChangeProperty(c.pDisplay, r.requestor, property, r.target == XA_STRING ? XA_STRING : c.utf8, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
            reply.xselection.property = property;
        }
    }
    XSendEvent(c.pDisplay, r.requestor, False, NoEventMask, &reply);
    XFlush(c.pDisplay);
}

void Own()
{
    SClip& c = C();
    if (c.pDisplay) {
        XSetSelectionOwner(c.pDisplay, c.clipboard, c.win, CurrentTime);
        XSync(c.pDisplay, False);   // owned at once, not at our next request
    }
}

// Waits at most 1 s for a flag the event handler sets, taking our other events meanwhile (input
// is queued for the loop).
bool WaitFor(const bool& bFlag)
{
    SClip& c = C();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!bFlag && std::chrono::steady_clock::now() < until) {
        wl::DrainX11Events();
        if (bFlag)
            break;
        pollfd p{ConnectionNumber(c.pDisplay), POLLIN, 0};
        poll(&p, 1, 10);
    }
    return bFlag;
}

// Reads and deletes our property: its type, format and bytes (at most the transfer limit).
bool TakeProperty(Atom& type, int& format, std::string& out)
{
    SClip& c = C();
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.pDisplay, c.win, c.property, 0, static_cast<long>(wl::kMaxClipboardTransfer / 4), True,
                           AnyPropertyType, &type, &format, &n, &after, &data) != Success)
        return false;
    const size_t bytes = format == 32 ? n * sizeof(long) : format == 16 ? n * 2 : n;
    out.assign(data ? reinterpret_cast<const char*>(data) : "", data ? bytes : 0);
    if (data)
        XFree(data);
    XFlush(c.pDisplay);
    return after == 0;   // a property beyond the limit is refused
}

// Asks a selection's owner for one target; the bytes, or false.
bool AskSelection(Atom selection, Atom target, Time time, std::string& out, int wanted = 8)
{
    SClip& c = C();
    c.bGot = false;
    c.bWaiting = true;
    XDeleteProperty(c.pDisplay, c.win, c.property);
    XConvertSelection(c.pDisplay, selection, target, c.property, c.win, time);
    XFlush(c.pDisplay);
    WaitFor(c.bGot);
    c.bWaiting = false;
    if (!c.bGot || !c.gotProperty)
        return false;
    Atom type = 0;
    int format = 0;
    if (!TakeProperty(type, format, out))
        return false;
    if (type != c.incr)
        return format == wanted;
    // In pieces: each new value of the property is the next one (taking it asks for more), until an
    // empty one; the whole is limited as one property is.
    c.bPiece = false;
    out.clear();
    for (;;) {
        if (!WaitFor(c.bPiece))
            return false;
        c.bPiece = false;
        std::string piece;
        if (!TakeProperty(type, format, piece) || format != 8)
            return false;
        if (piece.empty())
            return true;
        if (out.size() + piece.size() > wl::kMaxClipboardTransfer)
            return false;
        out += piece;
    }
}

bool Ask(Atom target, std::string& out) { return AskSelection(C().clipboard, target, CurrentTime, out); }

void Refresh()
{
    SClip& c = C();
    if (!c.pDisplay)
        return;
    const Window owner = XGetSelectionOwner(c.pDisplay, c.clipboard);
    if (owner == c.win)
        return;   // ours: the store holds it
    if (!owner) {
        if (!wl::ClipboardOwnedHere())
            wl::ReplaceClipboardFromOutside({});
        return;
    }
    std::vector<std::pair<UINT, HANDLE>> formats;
    std::string bytes, ansi;
    bool bText = true;
    if (Ask(c.utf8, bytes))
        ansi = Utf8ToAnsi(bytes);
    else if (Ask(XA_STRING, bytes))
        ansi = Latin1ToAnsi(bytes);
    else
        bText = false;
    if (bText) {
        ansi = ansi.substr(0, ansi.find('\0'));
        ansi.push_back('\0');
        formats.emplace_back(CF_TEXT, GlobalFromBytes(ansi.data(), ansi.size()));
    }
    if (Ask(c.png, bytes))
        if (HBITMAP hbm = DecodePng(bytes))
            formats.emplace_back(CF_BITMAP, hbm);
    // The formats registered here too (our own programs' records) come by their names.
    std::string targets;
    if (AskSelection(c.clipboard, c.targets, CurrentTime, targets, 32)) {
        const size_t n = targets.size() / sizeof(long);
        for (size_t i = 0; i < n; ++i) {
            long atom = 0;
            std::memcpy(&atom, targets.data() + i * sizeof(long), sizeof(long));
            const UINT format = FormatOfAtom(static_cast<Atom>(atom));
            if (format && Ask(static_cast<Atom>(atom), bytes) && !bytes.empty())
                formats.emplace_back(format, GlobalFromBytes(bytes.data(), bytes.size()));
        }
    }
    wl::ReplaceClipboardFromOutside(std::move(formats));
}

const wl::SClipboardBackend kBackend{Own, Refresh};

}  // namespace

namespace wl {

bool ReadX11Selection(unsigned long selection, unsigned long target, unsigned long time, std::string& out)
{
    return C().pDisplay && AskSelection(selection, target, time, out);
}

HBITMAP BitmapFromPngBytes(const std::string& bytes) { return DecodePng(bytes); }

void StartX11Clipboard(void* pDisplay)
{
    SClip& c = C();
    c.pDisplay = static_cast<Display*>(pDisplay);
    c.win = XCreateSimpleWindow(c.pDisplay, DefaultRootWindow(c.pDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(c.pDisplay, c.win, PropertyChangeMask);   // the pieces of incoming transfers
    c.clipboard = XInternAtom(c.pDisplay, "CLIPBOARD", False);
    c.targets = XInternAtom(c.pDisplay, "TARGETS", False);
    c.utf8 = XInternAtom(c.pDisplay, "UTF8_STRING", False);
    c.text = XInternAtom(c.pDisplay, "TEXT", False);
    c.incr = XInternAtom(c.pDisplay, "INCR", False);
    c.property = XInternAtom(c.pDisplay, "QN_CLIPBOARD", False);
    c.png = XInternAtom(c.pDisplay, "image/png", False);
    SetClipboardBackend(&kBackend);
    if (ClipboardOwnedHere())
        Own();
}

void StopX11Clipboard()
{
    SClip& c = C();
    if (!c.pDisplay)
        return;
    SetClipboardBackend(nullptr);
    XDestroyWindow(c.pDisplay, c.win);
    c = SClip{};
}

bool HandleX11ClipboardEvent(void* pEvent)
{
    SClip& c = C();
    XEvent& e = *static_cast<XEvent*>(pEvent);
    if (!c.pDisplay)
        return false;
    if (e.type == PropertyNotify && e.xany.window != c.win && !c.outgoing.empty())
        return ServePiece(e.xproperty);
    if (e.xany.window != c.win)
        return false;
    if (e.type == PropertyNotify) {
        if (e.xproperty.atom == c.property && e.xproperty.state == PropertyNewValue)
            c.bPiece = true;
        return true;
    }
    if (e.type == SelectionRequest)
        Serve(e.xselectionrequest);
    else if (e.type == SelectionClear)
        ReplaceClipboardFromOutside({});   // another program owns it now
    else if (e.type == SelectionNotify && c.bWaiting) {
        c.bGot = true;
        c.gotProperty = e.xselection.property;
    }
    return true;
}

}  // namespace wl
