// Dragging files, text and pictures onto the schematic window: file drags go to the front-panel
// component under the pointer when it takes them; in the editor what nobody took becomes
// components, each drop of a file one undo step.

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "components/gui/BitmapComponents.h"
#include "components/gui/MultiLineEdit.h"
#include "core/InstCustom.h"
#include "editor/SchematicWnd.h"
#include "editor/support/export/ModuleTreeSearch.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Window.h"
#include "plugin/BitmapStore.h"
#include "plugin/Paths.h"

using Gdiplus::PointF;
using Gdiplus::SizeF;

namespace {

constexpr WORD kMultiLineTextTypeId = 236;
constexpr WORD kBitmapFileTypeId = 105;
constexpr const char* kBitmapEntryName = "Bitmap";
// The size a dropped text is given, in grid squares.
constexpr float kDroppedTextWidth = 70.0f;
constexpr float kDroppedTextHeight = 30.0f;

bool HasDropFormat(COleDataObject* pData)
{
    return pData && (pData->IsDataAvailable(CF_HDROP) || pData->IsDataAvailable(CF_TEXT) ||
                     pData->IsDataAvailable(CF_BITMAP));
}

// The extension with its dot, in lower case; "" without one.
CString LowerExtension(const CString& path)
{
    CString stem = path;
    CString ext = StripFileExtension(stem);
    ext.MakeLower();
    return ext;
}

bool IsPictureExtension(const CString& ext)
{
    return ext == ".bmp" || ext == ".gif" || ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// A block of CF_TEXT up to its first zero byte: what follows the terminator is no part of the text.
CString ReadDroppedText(HGLOBAL hText)
{
    const SIZE_T size = GlobalSize(hText);
    const char* p = static_cast<const char*>(GlobalLock(hText));
    CString text;
    if (p)
        text = CString(std::string(p, strnlen(p, size)));
    GlobalUnlock(hText);
    return text;
}

} // namespace

// ---- the drop target ----------------------------------------------------------------------------

DROPEFFECT CSchematicDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    m_lastKeyState = 0;
    m_lastPoint = CPoint(-999, -999);
    m_lastEffect = DROPEFFECT_NONE;
    return m_pWnd->DragEnter(pDataObject, dwKeyState, point);
}

DROPEFFECT CSchematicDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    if (dwKeyState == m_lastKeyState && point == m_lastPoint)
        return m_lastEffect;
    m_lastEffect = m_pWnd->DragOver(pDataObject, dwKeyState, point);
    m_lastKeyState = dwKeyState;
    m_lastPoint = point;
    return m_lastEffect;
}

BOOL CSchematicDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    return m_pWnd->Drop(pDataObject, dropEffect, point);
}

void CSchematicDropTarget::OnDragLeave(CWnd*) { m_pWnd->DragLeave(); }

// ---- the window's side ----------------------------------------------------------------------------

std::vector<CString> CSchematicWnd::GetDroppedFileNames(COleDataObject* pData)
{
    std::vector<CString> names;
    HGLOBAL hDrop = pData ? pData->GetGlobalData(CF_HDROP) : nullptr;
    if (!hDrop)
        return names;
    const UINT count = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char buffer[MAX_PATH];
        if (DragQueryFile(hDrop, i, buffer, MAX_PATH) > 0)
            names.emplace_back(buffer);
    }
    GlobalFree(hDrop);
    return names;
}

DROPEFFECT CSchematicWnd::DragEnter(COleDataObject* pData, DWORD keyState, CPoint point)
{
    m_dragFiles = GetDroppedFileNames(pData);
    return DragOver(pData, keyState, point);
}

DROPEFFECT CSchematicWnd::DragOver(COleDataObject* pData, DWORD keyState, CPoint point)
{
    (void)keyState;
    UpdateDragTarget(pData, ToModule(point));
    if (m_dragAccepted)
        return DROPEFFECT_COPY;
    if (!IsEditor())
        return DROPEFFECT_NONE;
    return HasDropFormat(pData) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void CSchematicWnd::UpdateDragTarget(COleDataObject* pData, const PointF& p)
{
    const CPoint client(static_cast<int>(m_viewport.ModuleToView(p).X), static_cast<int>(m_viewport.ModuleToView(p).Y));
    auto endTarget = [&] {
        if (m_dragAccepted)
            Deliver(m_dragTarget, kMouseDragLeave, client, 0, &m_dragFiles);
        m_dragAccepted = 0;
        m_dragTarget = CSchematicItem();
    };
    if ((m_hWnd && ::GetWindow(m_hWnd, GW_CHILD)) || m_gestureMode != kGestureNone || !pData ||
        !pData->IsDataAvailable(CF_HDROP)) {
        endTarget();
        return;
    }
    CSchematicItem item;
    if (!m_viewport.ItemAt(p, item, false))
        item = CSchematicItem();
    // Empty space ends the old target too, so that a drop there is the schematic's.
    if (item != m_dragTarget) {
        endTarget();
        m_dragTarget = item;
    }
    if (m_dragTarget.IsEmpty()) {
        m_dragAccepted = 0;
        return;
    }
    m_dragAccepted = Deliver(m_dragTarget, kMouseDragOver, client, 0, &m_dragFiles) ? 1 : 0;
}

BOOL CSchematicWnd::Drop(COleDataObject* pData, DROPEFFECT effect, CPoint point)
{
    (void)effect;
    const PointF p = ToModule(point);
    UpdateDragTarget(pData, p);
    if (m_dragAccepted) {
        const CSchematicItem target = m_dragTarget;
        const bool handled = Deliver(target, kMouseDrop, point, 0, &m_dragFiles);
        DragLeave();
        return handled;
    }
    bool dropped = false;
    if (IsEditor() && HasDropFormat(pData))
        dropped = DropOnSchematic(pData, p);
    DragLeave();
    return dropped;
}

void CSchematicWnd::DragLeave()
{
    if (m_dragAccepted)
        Deliver(m_dragTarget, kMouseDragLeave, ClientCursorPos(), 0, &m_dragFiles);
    m_dragAccepted = 0;
    m_dragTarget = CSchematicItem();
    m_dragFiles.clear();
}

bool CSchematicWnd::DropOnSchematic(COleDataObject* pData, const PointF& p)
{
    if (!pData)
        return false;
    if (pData->IsDataAvailable(CF_HDROP)) {
        bool any = false;
        for (const CString& path : GetDroppedFileNames(pData)) {
            const CString ext = LowerExtension(path);
            if (ext == ".hom" || ext == ".rmo") {
                const CSchematicItem item = CreateFromModuleFile(p, path);
                if (!item.IsEmpty()) {
                    AddItemsAndSelect({item});
                    any = true;
                }
            } else if (ext == ".txt") {
                CString text;
                if (ReadTextFile(path, text))
                    any = DropText(p, text) || any;
            } else if (IsPictureExtension(ext)) {
                any = DropPicture(p, path, nullptr) || any;
            }
        }
        return any;
    }
    if (pData->IsDataAvailable(CF_TEXT)) {
        HGLOBAL hText = pData->GetGlobalData(CF_TEXT);
        if (!hText)
            return false;
        const CString text = ReadDroppedText(hText);
        GlobalFree(hText);
        return !text.IsEmpty() && DropText(p, text);
    }
    STGMEDIUM medium{};
    if (!pData->GetData(CF_BITMAP, &medium))
        return false;
    const bool dropped = medium.tymed == TYMED_GDI && medium.hBitmap && DropPicture(p, CString(), medium.hBitmap);
    ReleaseStgMedium(&medium);
    return dropped;
}

bool CSchematicWnd::DropText(const PointF& p, const CString& text)
{
    const CSchematicItem item = CreateComponentByCode(p, kMultiLineTextTypeId);
    auto* pText = dynamic_cast<CInstMultiLineEdit*>(item.GetInst());
    if (!pText)
        return false;
    pText->SetText(text, pText->NewTriggerId());
    pText->Resize(SizeF(kDroppedTextWidth, kDroppedTextHeight));
    AddItemsAndSelect({item});
    return true;
}

bool CSchematicWnd::DropPicture(const PointF& p, const CString& path, HBITMAP hBitmap)
{
    const CGOToolboxItem* pEntry = m_toolbox ? m_toolbox->FindItemByName(kBitmapEntryName) : nullptr;
    if (!pEntry)
        return false;
    CSchematicItem item = m_viewport.CreateFromToolboxItem(p, pEntry);
    if (item.IsEmpty())
        return false;
    CInst* pFound = item.GetTypeId() == kBitmapFileTypeId ? item.GetInst()
                    : item.IsModule()                    ? FindInstByTypeId(item.GetModule(), kBitmapFileTypeId)
                                                         : nullptr;
    auto* pPicture = dynamic_cast<CInstBitmapFile*>(pFound);
    if (pPicture) {
        if (hBitmap)
            pPicture->PasteBitmap(hBitmap);
        else
            pPicture->LoadFile(path);
    }
    if (!FitDroppedBitmap(item, pPicture ? pPicture->GetEntry() : nullptr)) {
        item.RemoveFromParent();
        item.DestroyInst();
        return false;
    }
    AddItemsAndSelect({item});
    return true;
}

bool CSchematicWnd::FitDroppedBitmap(const CSchematicItem& item, const CSharedBitmap* pPicture)
{
    if (!pPicture || item.IsEmpty() || pPicture->m_nWidth <= 0 || pPicture->m_nHeight <= 0)
        return false;
    // Eight pixels a square, at most 64 wide and then 43 high.
    float width = static_cast<float>(pPicture->m_nWidth) * 0.125f;
    float height = static_cast<float>(pPicture->m_nHeight) * 0.125f;
    const float aspect = width / height;
    if (width > 64.0f) {
        width = 64.0f;
        height = 64.0f / aspect;
    }
    if (height > 43.0f) {
        height = 43.0f;
        width = aspect * 43.0f;
    }
    item.GetInst()->Resize(SizeF(width + 6.0f, height + 2.0f));
    return true;
}

CSchematicItem CSchematicWnd::CreateFromModuleFile(const PointF& p, const CString& path, const CSchematicItem& module)
{
    CModule entry;
    try {
        if (!entry.Load(path, false) || !entry.GetLoadedModule())
            return CSchematicItem();
    } catch (const std::exception&) {
        // A file that is no module file makes nothing.
        return CSchematicItem();
    }
    const CSchematicItem item = m_viewport.CreateFromModuleFile(p, &entry, module);
    item.RefreshInst();
    return item;
}
