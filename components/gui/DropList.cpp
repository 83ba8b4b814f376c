#include "components/gui/DropList.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/ModuleGuiRecords.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Window.h"
#include "plugin/RunMode.h"
#include "plugin/StringHelpers.h"

// ---- CDropListItems -------------------------------------------------------------------------------

void CDropListItems::SetText(const CString& text)
{
    m_text = text;
    m_entries.clear();
    if (text.IsEmpty())
        return;
    std::vector<CString> items;
    SplitString(text, items, ",", true, true);
    int level = 0;
    int number = 0;
    for (const CString& item : items) {
        if (item == "<<") {
            ++level;
        } else if (item == ">>") {
            level = std::max(0, level - 1);
        } else if (!item.IsEmpty()) {
            if (!m_entries.empty() && m_entries.back().m_level < level) {
                m_entries.back().m_bSubmenu = true;
                m_entries.back().m_index = -1;
                --number;
            }
            m_entries.push_back({item, level, number++, false});
        }
    }
}

const CDropListItem* CDropListItems::FindItem(int number, bool bSkipSeparators) const
{
    for (const CDropListItem& entry : m_entries)
        if (entry.m_index == number && !(bSkipSeparators && entry.IsSeparator()))
            return &entry;
    return nullptr;
}

// ---- CInstGuiDropList -----------------------------------------------------------------------------

namespace {

enum { kInView, kInX, kInY, kInItems, kInShow, kInSelect, kInStyle };
enum { kOutText, kOutNumber, kOutCount, kOutClosed };

// Rows per column, or 0 for one column that the menu scrolls.
int RowsPerColumn(size_t entries, const CString& style)
{
    const int h = std::max(1, GetSystemMetrics(SM_CYMENUSIZE));
    const int H = GetSystemMetrics(SM_CYSCREEN);
    const int rows = std::max(1, H / h - 1);
    const bool bAuto = static_cast<long long>(entries + 1) * h > H;
    if (style == "Scroll")
        return 0;
    if (style != "AutoCol" && !style.IsEmpty()) {
        const int n = atoi(style);
        if (n > 0)
            return n;
    }
    return bAuto ? rows : 0;
}

// Appends the entries to root: a popup item for every entry followed by a deeper one, command
// kDropListFirstCommand + index for the others, a new column every `rows` items of one menu.
void BuildMenu(HMENU hRoot, const std::vector<CDropListItem>& entries, int rows)
{
    struct Level {
        HMENU hMenu;
        int count;
    };
    std::vector<Level> stack{{hRoot, 0}};
    UINT command = kDropListFirstCommand;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CDropListItem& entry = entries[i];
        if (i > 0)
            for (int up = entries[i - 1].m_level - entry.m_level; up > 0 && stack.size() > 1; --up)
                stack.pop_back();
        Level& top = stack.back();
        const UINT breakFlag = (rows > 0 && top.count > 0 && top.count % rows == 0) ? MF_MENUBARBREAK : 0;
        ++top.count;
        if (i + 1 < entries.size() && entries[i + 1].m_level > entry.m_level) {
            HMENU hSub = ::CreatePopupMenu();
            ::AppendMenu(top.hMenu, MF_POPUP | breakFlag, reinterpret_cast<UINT_PTR>(hSub), entry.m_text);
            stack.push_back({hSub, 0});
        } else {
            const UINT flags = (entry.IsSeparator() ? MF_SEPARATOR : MF_STRING) | breakFlag;
            ::AppendMenu(top.hMenu, flags, command++, entry.m_text);
        }
    }
}

} // namespace

int TrackDropListMenu(CSchematicControlArea& area, const CDropListItems& items, const CString& layout, int marked,
                      const std::vector<int>& disabled)
{
    ISchematicControlParent* pParent = area.GetParent();
    if (!pParent)
        return -1;
    const std::vector<CDropListItem>& entries = items.GetEntries();
    CMenu bar;
    bar.CreateMenu();
    HMENU hRoot = ::CreatePopupMenu();
    BuildMenu(hRoot, entries, RowsPerColumn(entries.size(), layout));
    if (marked >= 0 && items.FindItem(marked, true))
        ::CheckMenuItem(hRoot, kDropListFirstCommand + static_cast<UINT>(marked), MF_BYCOMMAND | MF_CHECKED);
    for (int number : disabled)
        if (number >= 0 && items.FindItem(number, true))
            ::EnableMenuItem(hRoot, kDropListFirstCommand + static_cast<UINT>(number), MF_BYCOMMAND | MF_GRAYED);
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(hRoot), "Dummy");
    const Gdiplus::RectF rect = area.GetRect();
    const POINT point{static_cast<LONG>(rect.X + 0.5f), static_cast<LONG>(rect.Y + 0.5f)};
    const UINT command = pParent->TrackPopupMenu(point, bar.GetSubMenu(0));
    bar.DestroyMenu();
    return static_cast<int>(static_cast<long long>(command) - kDropListFirstCommand);
}

void RefreshViewAfterDropList(CSynth* pSynth)
{
    if (!pSynth)
        return;
    const int mode = GetRunMode();
    if (mode == kRunModeVst2 || mode == kRunModeVst3)
        pSynth->RedrawItem(nullptr, nullptr, 0);
    else if (IWindowSeam* pSeam = GetWindowSeam(); pSeam && pSynth->m_pWnd)
        pSeam->RebuildView(pSynth->m_pWnd);
}

CInstGuiDropList::CInstGuiDropList(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CInstGuiDropList::~CInstGuiDropList() = default;

CString CInstGuiDropList::GetName() { return LoadResString(22397); }

CString CInstGuiDropList::GetDescription() { return LoadResString(22398); }

void CInstGuiDropList::LoadData(CArchive& ar, short version)
{
    (void)version;
    ar >> m_selected;
}

void CInstGuiDropList::SaveData(CArchive& ar) { ar << m_selected; }

void CInstGuiDropList::Init() { ReadItems(true); }

void CInstGuiDropList::ReadItems(bool bSelect)
{
    CConnectorIn* pItems = GetInput(kInItems);
    m_pItems = std::make_unique<CDropListItems>(pItems ? pItems->GetString(NewTriggerId()) : CString());
    if (!bSelect)
        return;
    CConnectorIn* pSelect = GetInput(kInSelect);
    const int number = pSelect ? pSelect->GetInt(NewTriggerId()) : 0;
    m_selected = m_pItems->FindItem(number, true) ? number : 0;
}

void CInstGuiDropList::ReadItemsOnce()
{
    if (!m_pItems)
        ReadItems(false);
}

void CInstGuiDropList::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == kInItems) {
        ReadItems(true);
    } else if (index == kInShow) {
        ShowMenu();
    } else if (index == kInSelect) {
        CConnectorIn* pSelect = GetInput(kInSelect);
        if (!pSelect || pSelect->GetLinkCount() == 0 || !m_pItems)
            return;
        const int number = pSelect->GetInt(NewTriggerId());
        if (m_pItems->FindItem(number, true))
            m_selected = number;
    }
}

int CInstGuiDropList::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    ReadItemsOnce();
    if (index == kOutNumber)
        return m_selected;
    if (index == kOutCount)
        return static_cast<int>(m_pItems->GetEntries().size());
    return 0;
}

CString CInstGuiDropList::R2L_GetString(DWORD id, int index)
{
    (void)id;
    if (index != kOutText)
        return CString();
    ReadItemsOnce();
    const CDropListItem* pEntry = m_pItems->FindItem(m_selected, true);
    return pEntry ? pEntry->m_text : CString();
}

void CInstGuiDropList::ShowMenu()
{
    if (!GetSynth())
        return;
    CConnectorIn* pX = GetInput(kInX);
    CConnectorIn* pY = GetInput(kInY);
    const float x = pX ? pX->GetFloat(NewTriggerId()) : 0.0f;
    const float y = pY ? pY->GetFloat(NewTriggerId()) : 0.0f;
    CConnectorIn* pView = GetInput(kInView);
    CSchematicControlArea* pArea =
        pView ? pView->R2L_GetWndArea(NewTriggerId(), Gdiplus::RectF(x, y, 1, 1), 1.0f) : nullptr;
    if (!pArea || !pArea->GetParent())
        return;

    CConnectorIn* pSelect = GetInput(kInSelect);
    const bool bMark = pSelect && pSelect->GetLinkCount() > 0;
    const int mark = bMark ? pSelect->GetInt(NewTriggerId()) : -1;
    ReadItems(true);
    CConnectorIn* pStyle = GetInput(kInStyle);
    // A dismissed menu answers a negative number, which no entry has.
    SelectItem(TrackDropListMenu(*pArea, *m_pItems, pStyle ? pStyle->GetString(NewTriggerId()) : CString(), mark, {}));
}

void CInstGuiDropList::SelectItem(int number)
{
    if (!m_pItems)
        return;
    if (m_pItems->FindItem(number, true)) {
        m_selected = number;
        if (CConnectorOut* pOut = GetOutput(kOutText))
            pOut->Trigger(NewTriggerId());
        if (CConnectorOut* pOut = GetOutput(kOutNumber))
            pOut->Trigger(NewTriggerId());
    } else if (CConnectorOut* pOut = GetOutput(kOutClosed)) {
        pOut->Trigger(NewTriggerId());
    }
    RefreshViewAfterDropList(GetSynth());
}
