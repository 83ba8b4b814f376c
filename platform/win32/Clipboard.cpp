#include "platform/win32/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/Clipboard_p.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"

namespace {

struct SEntry {
    UINT format = 0;
    HANDLE h = nullptr;
    bool bMade = false;   // converted from another format on request
};

struct SClipboard {
    std::recursive_mutex mutex;
    bool bOpen = false;
    HWND hOpen = nullptr;
    DWORD openThread = 0;
    bool bEmptied = false;   // EmptyClipboard since this open: the opener owns what it sets
    HWND hOwner = nullptr;
    std::vector<SEntry> entries;
    std::map<std::string, UINT> names;   // upper-case name to number
    UINT nextFormat = 0xC000;
    const wl::SClipboardBackend* pBackend = nullptr;
};

SClipboard& Board()
{
    static auto* s_p = new SClipboard;
    return *s_p;
}

void FreeHandle(UINT format, HANDLE h)
{
    if (!h)
        return;
    if (format == CF_BITMAP)
        DeleteObject(h);
    else if (IsGlobalHandle(h))
        GlobalFree(h);
}

void FreeAll(SClipboard& b)
{
    for (const SEntry& e : b.entries)
        FreeHandle(e.format, e.h);
    b.entries.clear();
}

SEntry* FindEntry(SClipboard& b, UINT format)
{
    for (SEntry& e : b.entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

bool IsOpenHere(const SClipboard& b) { return b.bOpen && b.openThread == GetCurrentThreadId(); }

bool IsTextFormat(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

SEntry* FindText(SClipboard& b, bool bWide)
{
    for (SEntry& e : b.entries)
        if (!e.bMade && IsTextFormat(e.format) && (e.format == CF_UNICODETEXT) == bWide)
            return &e;
    return nullptr;
}

bool Available(SClipboard& b, UINT format)
{
    return FindEntry(b, format) || (IsTextFormat(format) && (FindText(b, false) || FindText(b, true)));
}

// A text format made from the text that is there (the narrow ones are the same bytes here).
HANDLE MakeText(SClipboard& b, UINT format)
{
    std::string ansi;
    std::u16string wide;
    SEntry* pNarrow = FindText(b, false);
    SEntry* pWide = FindText(b, true);
    if (format == CF_UNICODETEXT) {
        if (!pNarrow || !wl::ReadGlobalText(pNarrow->h, ansi))
            return nullptr;
        wide = AnsiToUtf16(ansi);
        wide.push_back(0);
        return GlobalFromBytes(wide.data(), wide.size() * sizeof(char16_t));
    }
    if (pNarrow) {
        if (!wl::ReadGlobalText(pNarrow->h, ansi))
            return nullptr;
    } else {
        if (!pWide || !wl::ReadGlobalWideText(pWide->h, wide))
            return nullptr;
        ansi = Utf16ToAnsi(wide);
    }
    ansi.push_back('\0');
    return GlobalFromBytes(ansi.data(), ansi.size());
}

}  // namespace

namespace wl {

bool ReadGlobalText(HANDLE h, std::string& out)
{
    const SIZE_T n = GlobalSize(h);
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p)
        return false;
    // The text ends at its terminator or at the block's end, whichever comes first.
    const SIZE_T len = std::min<SIZE_T>(strnlen(p, n), kMaxClipboardTransfer);
    out.assign(p, len);
    GlobalUnlock(h);
    return true;
}

bool ReadGlobalWideText(HANDLE h, std::u16string& out)
{
    const SIZE_T n = GlobalSize(h) / sizeof(char16_t);
    const char16_t* p = static_cast<const char16_t*>(GlobalLock(h));
    if (!p)
        return false;
    SIZE_T len = 0;
    while (len < n && len < kMaxClipboardTransfer / 2 && p[len])
        ++len;
    out.assign(p, len);
    GlobalUnlock(h);
    return true;
}

void SetClipboardBackend(const SClipboardBackend* pBackend)
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    b.pBackend = pBackend;
}

void ReplaceClipboardFromOutside(std::vector<std::pair<UINT, HANDLE>> formats)
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    FreeAll(b);
    b.hOwner = nullptr;
    for (auto& [format, h] : formats)
        b.entries.push_back(SEntry{format, h, false});
}

std::vector<std::pair<UINT, HANDLE>> ClipboardContents()
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    std::vector<std::pair<UINT, HANDLE>> out;
    for (const SEntry& e : b.entries)
        if (!e.bMade)
            out.emplace_back(e.format, e.h);
    return out;
}

bool ClipboardOwnedHere()
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    return b.hOwner != nullptr;
}

void ForgetClipboard()
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    FreeAll(b);
    b.bOpen = false;
    b.hOpen = b.hOwner = nullptr;
    b.openThread = 0;
}

}  // namespace wl

BOOL OpenClipboard(HWND hWndNewOwner)
{
    SClipboard& b = Board();
    const wl::SClipboardBackend* pBackend;
    {
        std::lock_guard lock(b.mutex);
        if (hWndNewOwner && !IsWindow(hWndNewOwner))
            return FALSE;
        if (b.bOpen) {
            // Another window (or thread) holding it open keeps it.
            if (b.hOpen != hWndNewOwner || b.openThread != GetCurrentThreadId())
                return FALSE;
            return TRUE;
        }
        b.bOpen = true;
        b.hOpen = hWndNewOwner;
        b.openThread = GetCurrentThreadId();
        b.bEmptied = false;
        pBackend = b.pBackend;
    }
    // What another program owns is read when the clipboard is opened.
    if (pBackend && pBackend->pfnRefresh)
        pBackend->pfnRefresh();
    return TRUE;
}

BOOL CloseClipboard()
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    if (!IsOpenHere(b))
        return FALSE;
    b.bOpen = false;
    b.hOpen = nullptr;
    b.openThread = 0;
    return TRUE;
}

BOOL EmptyClipboard()
{
    SClipboard& b = Board();
    HWND hOld = nullptr;
    const wl::SClipboardBackend* pBackend;
    {
        std::lock_guard lock(b.mutex);
        if (!IsOpenHere(b))
            return FALSE;
        hOld = b.hOwner;
        FreeAll(b);
        b.hOwner = b.hOpen ? b.hOpen : GetDesktopWindow();
        b.bEmptied = true;
        pBackend = b.pBackend;
    }
    if (hOld && hOld != b.hOwner && IsWindow(hOld))
        SendMessage(hOld, WM_DESTROYCLIPBOARD, 0, 0);
    if (pBackend && pBackend->pfnOwn)
        pBackend->pfnOwn();
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    if (!IsOpenHere(b) || !b.bEmptied || uFormat == 0 || !hMem)
        return nullptr;
    if (uFormat != CF_BITMAP && !IsGlobalHandle(hMem))
        return nullptr;
    // A new format replaces the old and whatever was made from the other text format.
    auto it = std::remove_if(b.entries.begin(), b.entries.end(), [&](const SEntry& e) {
        const bool bGone = e.format == uFormat || (e.bMade && IsTextFormat(e.format) && IsTextFormat(uFormat));
        if (bGone && e.h != hMem)
            FreeHandle(e.format, e.h);
        return bGone;
    });
    b.entries.erase(it, b.entries.end());
    b.entries.push_back(SEntry{uFormat, hMem, false});
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat)
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    if (!IsOpenHere(b))
        return nullptr;
    if (SEntry* p = FindEntry(b, uFormat))
        return p->h;
    if (!Available(b, uFormat))
        return nullptr;
    HANDLE h = MakeText(b, uFormat);
    if (h)
        b.entries.push_back(SEntry{uFormat, h, true});
    return h;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    return Available(b, format);
}

namespace {

std::vector<UINT> FormatList(SClipboard& b)
{
    std::vector<UINT> out;
    for (const SEntry& e : b.entries)
        out.push_back(e.format);
    for (UINT f : {UINT(CF_TEXT), UINT(CF_OEMTEXT), UINT(CF_UNICODETEXT)})
        if (std::find(out.begin(), out.end(), f) == out.end() && Available(b, f))
            out.push_back(f);
    return out;
}

}  // namespace

UINT EnumClipboardFormats(UINT format)
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    if (!IsOpenHere(b))
        return 0;
    const std::vector<UINT> list = FormatList(b);
    if (format == 0)
        return list.empty() ? 0 : list.front();
    auto it = std::find(list.begin(), list.end(), format);
    return (it == list.end() || ++it == list.end()) ? 0 : *it;
}

int CountClipboardFormats()
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    return static_cast<int>(FormatList(b).size());
}

UINT RegisterClipboardFormat(LPCSTR lpszFormat)
{
    if (!lpszFormat || !*lpszFormat)
        return 0;
    std::string key(lpszFormat);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    auto [it, bNew] = b.names.emplace(key, b.nextFormat);
    if (bNew) {
        if (b.nextFormat == 0xFFFF) {
            b.names.erase(it);
            return 0;
        }
        ++b.nextFormat;
    }
    return it->second;
}

int GetClipboardFormatName(UINT format, LPSTR lpszFormatName, int cchMaxCount)
{
    if (!lpszFormatName || cchMaxCount <= 0)
        return 0;
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    for (const auto& [name, id] : b.names)
        if (id == format) {
            const int n = std::min(static_cast<int>(name.size()), cchMaxCount - 1);
            std::memcpy(lpszFormatName, name.data(), n);
            lpszFormatName[n] = '\0';
            return n;
        }
    lpszFormatName[0] = '\0';
    return 0;
}

HWND GetClipboardOwner()
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    return b.hOwner && IsWindow(b.hOwner) ? b.hOwner : nullptr;
}

HWND GetOpenClipboardWindow()
{
    SClipboard& b = Board();
    std::lock_guard lock(b.mutex);
    return b.bOpen ? b.hOpen : nullptr;
}

bool GetClipboardTextAnsi(HWND hWnd, std::string& out)
{
    if (!OpenClipboard(hWnd))
        return false;
    HANDLE h = GetClipboardData(CF_TEXT);
    const bool bOk = h && wl::ReadGlobalText(h, out);
    CloseClipboard();
    return bOk;
}

bool SetClipboardTextAnsi(HWND hWnd, const std::string& text)
{
    if (!OpenClipboard(hWnd))
        return false;
    bool bOk = false;
    if (EmptyClipboard()) {
        HGLOBAL h = GlobalFromBytes(text.c_str(), text.size() + 1);
        bOk = h && SetClipboardData(CF_TEXT, h);
        if (h && !bOk)
            GlobalFree(h);
    }
    CloseClipboard();
    return bOk;
}

// Win32 keeps one table of names for clipboard formats and window messages.
UINT RegisterWindowMessage(LPCSTR lpString) { return RegisterClipboardFormat(lpString); }
