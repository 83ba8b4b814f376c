#include "platform/win32/DragDrop.h"

#include <cstring>
#include <map>

#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Window.h"
#include "platform/win32/Window_p.h"

namespace {

std::map<HWND, IDropTarget*>& Targets()
{
    static auto* s_p = new std::map<HWND, IDropTarget*>;
    return *s_p;
}

// Drops targets whose windows are gone.
void Prune()
{
    auto& t = Targets();
    for (auto it = t.begin(); it != t.end();) {
        if (IsWindow(it->first)) {
            ++it;
        } else {
            it->second->Release();
            it = t.erase(it);
        }
    }
}

// The registered window at a screen point: the deepest window there or one of its parents.
HWND TargetAt(POINT pt, IDropTarget*& pTarget)
{
    Prune();
    for (HWND h = WindowFromPoint(pt); h; h = GetParent(h)) {
        auto it = Targets().find(h);
        if (it != Targets().end()) {
            pTarget = it->second;
            return h;
        }
    }
    pTarget = nullptr;
    return nullptr;
}

struct SDrag {
    IDataObject* pData = nullptr;
    HWND hTarget = nullptr;
    IDropTarget* pTarget = nullptr;
    DWORD effect = DROPEFFECT_NONE;
};
SDrag g_drag;

void LeaveTarget()
{
    if (g_drag.pTarget) {
        g_drag.pTarget->DragLeave();
        g_drag.pTarget->Release();
    }
    g_drag.pTarget = nullptr;
    g_drag.hTarget = nullptr;
}

DWORD Allowed(DWORD effect, DWORD allowed) { return effect & (allowed | DROPEFFECT_SCROLL); }

// Moves to whatever target is under pt (leave the old, enter the new); the effect there.
DWORD Track(DWORD keyState, POINT pt, DWORD allowed, bool* pbEntered)
{
    IDropTarget* pNew = nullptr;
    HWND hNew = TargetAt(pt, pNew);
    *pbEntered = false;
    if (hNew != g_drag.hTarget) {
        LeaveTarget();
        if (hNew) {
            g_drag.hTarget = hNew;
            g_drag.pTarget = pNew;
            pNew->AddRef();
            DWORD effect = allowed;
            if (FAILED(pNew->DragEnter(g_drag.pData, keyState, POINTL{pt.x, pt.y}, &effect)))
                effect = DROPEFFECT_NONE;
            *pbEntered = true;
            return Allowed(effect, allowed);
        }
    }
    return DROPEFFECT_NONE;
}

// The names of a list; false when it runs past its block.
bool ReadNames(HDROP hDrop, std::vector<std::string>& names, POINT* ppt)
{
    names.clear();
    const SIZE_T size = GlobalSize(hDrop);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(hDrop));
    if (!p)
        return false;
    bool bOk = size >= sizeof(DROPFILES);
    DROPFILES head{};
    if (bOk) {
        std::memcpy(&head, p, sizeof head);
        if (ppt)
            *ppt = head.pt;
        bOk = head.pFiles >= sizeof(DROPFILES) && head.pFiles < size;
    }
    if (bOk) {
        const SIZE_T unit = head.fWide ? 2 : 1;
        SIZE_T at = head.pFiles;
        for (;;) {
            if (at + unit > size) {
                bOk = false;   // no closing zero within the block
                break;
            }
            std::u16string wide;
            std::string narrow;
            SIZE_T end = at;
            bool bClosed = false;
            while (end + unit <= size) {
                WORD c = p[end];
                if (unit == 2)
                    std::memcpy(&c, p + end, 2);
                end += unit;
                if (c == 0) {
                    bClosed = true;
                    break;
                }
                if (unit == 2)
                    wide.push_back(static_cast<char16_t>(c));
                else
                    narrow.push_back(static_cast<char>(c));
            }
            if (!bClosed) {
                bOk = false;
                break;
            }
            if (end == at + unit)
                break;   // the empty name closing the list
            names.push_back(unit == 2 ? Utf16ToAnsi(wide) : narrow);
            at = end;
        }
    }
    GlobalUnlock(hDrop);
    if (!bOk)
        names.clear();
    return bOk;
}

class CDataObject : public IDataObject {
public:
    explicit CDataObject(SDropData data) : m_data(std::move(data)) {}
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT QueryGetData(const FORMATETC* f) override
    {
        if (!f)
            return E_INVALIDARG;
        if (f->cfFormat == CF_HDROP && !m_data.files.empty())
            return (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
        if ((f->cfFormat == CF_TEXT || f->cfFormat == CF_UNICODETEXT) && m_data.bText)
            return (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
        if (f->cfFormat == CF_BITMAP && m_data.hBitmap)
            return (f->tymed & TYMED_GDI) ? S_OK : DV_E_TYMED;
        return DV_E_FORMATETC;
    }
    HRESULT GetData(const FORMATETC* f, STGMEDIUM* m) override
    {
        if (!m)
            return E_INVALIDARG;
        const HRESULT hr = QueryGetData(f);
        if (FAILED(hr))
            return hr;
        *m = STGMEDIUM{};
        if (f->cfFormat == CF_HDROP) {
            m->tymed = TYMED_HGLOBAL;
            m->hGlobal = MakeDropFiles(m_data.files, POINT{0, 0});
        } else if (f->cfFormat == CF_TEXT) {
            m->tymed = TYMED_HGLOBAL;
            m->hGlobal = GlobalFromBytes(m_data.text.c_str(), m_data.text.size() + 1);
        } else if (f->cfFormat == CF_UNICODETEXT) {
            std::u16string w = AnsiToUtf16(m_data.text);
            m->tymed = TYMED_HGLOBAL;
            m->hGlobal = GlobalFromBytes(w.c_str(), (w.size() + 1) * 2);
        } else {
            m->tymed = TYMED_GDI;
            m->hBitmap = CopyBitmap(m_data.hBitmap);
        }
        return (m->hGlobal || m->hBitmap) ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~CDataObject() override
    {
        if (m_data.hBitmap)
            DeleteObject(m_data.hBitmap);
    }
    ULONG m_refs = 1;
    SDropData m_data;
};

}  // namespace

void ReleaseStgMedium(STGMEDIUM* pmedium)
{
    if (!pmedium)
        return;
    if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal)
        GlobalFree(pmedium->hGlobal);
    else if (pmedium->tymed == TYMED_GDI && pmedium->hBitmap)
        DeleteObject(pmedium->hBitmap);
    *pmedium = STGMEDIUM{};
}

HRESULT OleInitialize(void*) { return S_OK; }
void OleUninitialize() {}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget)
{
    if (!IsWindow(hwnd))
        return DRAGDROP_E_INVALIDHWND;
    if (!pDropTarget)
        return E_INVALIDARG;
    Prune();
    auto& t = Targets();
    if (t.count(hwnd))
        return DRAGDROP_E_ALREADYREGISTERED;
    pDropTarget->AddRef();
    t[hwnd] = pDropTarget;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd)
{
    auto& t = Targets();
    auto it = t.find(hwnd);
    if (it == t.end())
        return DRAGDROP_E_NOTREGISTERED;
    if (g_drag.hTarget == hwnd)
        LeaveTarget();
    it->second->Release();
    t.erase(it);
    return S_OK;
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    std::vector<std::string> names;
    ReadNames(hDrop, names, nullptr);
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(names.size());
    if (iFile >= names.size()) {
        if (lpszFile && cch)
            lpszFile[0] = '\0';
        return 0;
    }
    const std::string& name = names[iFile];
    if (!lpszFile)
        return static_cast<UINT>(name.size());
    if (name.size() + 1 > cch) {
        if (cch)
            lpszFile[0] = '\0';
        return 0;
    }
    std::memcpy(lpszFile, name.c_str(), name.size() + 1);
    return static_cast<UINT>(name.size());
}

BOOL DragQueryPoint(HDROP hDrop, POINT* ppt)
{
    POINT pt{0, 0};
    std::vector<std::string> names;
    if (!ppt || GlobalSize(hDrop) < sizeof(DROPFILES))
        return FALSE;
    ReadNames(hDrop, names, &pt);
    *ppt = pt;
    DROPFILES head{};
    std::memcpy(&head, GlobalLock(hDrop), sizeof head);
    GlobalUnlock(hDrop);
    return !head.fNC;
}

void DragFinish(HDROP hDrop) { GlobalFree(hDrop); }

HDROP MakeDropFiles(const std::vector<std::string>& names, POINT pt)
{
    std::string block(sizeof(DROPFILES), '\0');
    DROPFILES head{static_cast<DWORD>(sizeof(DROPFILES)), pt, FALSE, FALSE};
    std::memcpy(block.data(), &head, sizeof head);
    for (const std::string& n : names) {
        block += n.substr(0, n.find('\0'));
        block += '\0';
    }
    block += '\0';
    return GlobalFromBytes(block.data(), block.size());
}

IDataObject* CreateDataObject(SDropData data) { return new CDataObject(std::move(data)); }

namespace wl {

DWORD DragEnterAt(IDataObject* pData, DWORD keyState, POINT pt, DWORD allowed)
{
    if (g_drag.pData)
        DragLeaveNow();
    g_drag.pData = pData;
    if (pData)
        pData->AddRef();
    return DragOverAt(keyState, pt, allowed);
}

DWORD DragOverAt(DWORD keyState, POINT pt, DWORD allowed)
{
    if (!g_drag.pData)
        return DROPEFFECT_NONE;
    bool bEntered = false;
    DWORD effect = Track(keyState, pt, allowed, &bEntered);
    if (!bEntered && g_drag.pTarget) {
        effect = allowed;
        if (FAILED(g_drag.pTarget->DragOver(keyState, POINTL{pt.x, pt.y}, &effect)))
            effect = DROPEFFECT_NONE;
        effect = Allowed(effect, allowed);
    }
    g_drag.effect = effect;
    return effect;
}

void DragLeaveNow()
{
    LeaveTarget();
    if (g_drag.pData)
        g_drag.pData->Release();
    g_drag = SDrag{};
}

DWORD DropAt(DWORD keyState, POINT pt, DWORD allowed)
{
    if (!g_drag.pData)
        return DROPEFFECT_NONE;
    bool bEntered = false;
    Track(keyState, pt, allowed, &bEntered);
    DWORD effect = DROPEFFECT_NONE;
    if (g_drag.pTarget) {
        effect = allowed;
        IDropTarget* p = g_drag.pTarget;
        g_drag.pTarget = nullptr;   // a drop ends the drag: no leave after it
        if (FAILED(p->Drop(g_drag.pData, keyState, POINTL{pt.x, pt.y}, &effect)))
            effect = DROPEFFECT_NONE;
        effect = Allowed(effect, allowed);
        p->Release();
    }
    g_drag.hTarget = nullptr;
    DragLeaveNow();
    return effect;
}

bool DropFreeRectAt(POINT pt, RECT* prc)
{
    IDropTarget* pTarget = nullptr;
    const HWND hHit = WindowFromPoint(pt);
    if (!hHit || TargetAt(pt, pTarget) || !prc)
        return false;
    // The hit window clipped by its parents, less every other window that may lie over part of it.
    RECT box{};
    GetWindowRect(hHit, &box);
    HWND hRoot = hHit;
    for (HWND h = GetParent(hHit); h; h = GetParent(h)) {
        RECT r{};
        GetWindowRect(h, &r);
        box = IntersectRects(box, r);
        hRoot = h;
    }
    auto inside = [](const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    std::vector<HWND> stack{GetWindow(hRoot, GW_CHILD)};
    while (!stack.empty() && !IsEmptyRect(box)) {
        const HWND h = stack.back();
        stack.pop_back();
        if (!h)
            continue;
        stack.push_back(GetWindow(h, GW_HWNDNEXT));
        if (!IsWindowVisible(h))
            continue;
        stack.push_back(GetWindow(h, GW_CHILD));
        if (h == hHit || IsChild(h, hHit))
            continue;
        RECT o{};
        GetWindowRect(h, &o);
        if (IsEmptyRect(IntersectRects(o, box)))
            continue;
        if (inside(o, pt))
            return false;   // beneath the hit window, showing elsewhere in it
        // Cut the side that keeps the point and the most room.
        RECT cuts[4] = {box, box, box, box};
        cuts[0].left = o.right;
        cuts[1].right = o.left;
        cuts[2].top = o.bottom;
        cuts[3].bottom = o.top;
        RECT best{};
        LONG bestArea = -1;
        for (const RECT& c : cuts) {
            const LONG area = (c.right - c.left) * (c.bottom - c.top);
            if (inside(c, pt) && area > bestArea) {
                best = c;
                bestArea = area;
            }
        }
        box = best;
    }
    if (IsEmptyRect(box) || !inside(box, pt))
        return false;
    *prc = box;
    return true;
}

}  // namespace wl

namespace Headless {

DWORD DragAlong(IDataObject* pData, const std::vector<POINT>& points, DWORD keyState, DWORD allowed, bool bDrop)
{
    if (!pData || points.empty())
        return DROPEFFECT_NONE;
    DWORD effect = wl::DragEnterAt(pData, keyState, points.front(), allowed);
    for (size_t i = 1; i + (bDrop ? 1 : 0) < points.size(); ++i)
        effect = wl::DragOverAt(keyState, points[i], allowed);
    if (bDrop)
        return wl::DropAt(keyState, points.back(), allowed);
    wl::DragLeaveNow();
    return effect;
}

}  // namespace Headless
