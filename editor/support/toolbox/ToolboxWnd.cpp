#include "editor/support/toolbox/ToolboxWnd.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "editor/SchematicWnd.h"
#include "editor/support/Styles.h"
#include "editor/support/toolbox/FolderWatcher.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/Tags.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "platform/win32/Threads.h"
#include "plugin/Paths.h"
#include "plugin/StringHelpers.h"

namespace {

// Points of one term found at pos in name (both lower-case).
int TermPoints(const std::string& name, const std::string& term, size_t pos, bool exactBonusIsLarge)
{
    int p = 0;
    if (pos == 0) {
        p = 1;
        if (name == term)
            p += exactBonusIsLarge ? 100000 : 10;
    } else if (name[pos - 1] == ' ') {
        p = 1;
    }
    const size_t end = pos + term.size();
    if (end == name.size() || name[end] == ' ')
        p += 1;
    p += 1;
    if (pos == 0) {
        p += 80;
    } else {
        int spaces = 0;
        for (size_t k = 1; k < pos && spaces < 4; ++k)
            if (name[k] == ' ')
                ++spaces;
        p += (4 - spaces) * 10;
    }
    return p;
}

std::string Lower(CString text)
{
    text.MakeLower();
    return text.str();
}

// The score of a listed entry; false when the search rejects it.
bool ScoreEntry(const CGOToolboxItem& entry, const std::vector<std::string>& terms, int& score)
{
    score = 0;
    if (terms.empty())
        return true;
    const std::string a = Lower(entry.GetName());
    const std::string b = Lower(entry.GetTitle());
    const bool tryB = !b.empty() && b != a;
    const int n = static_cast<int>(terms.size());
    bool failed = false;
    for (int i = 0; i < n; ++i) {
        const std::string& t = terms[i];
        int points = 0;
        const size_t inA = a.find(t);
        if (inA != std::string::npos) {
            points = TermPoints(a, t, inA, true);
        } else {
            const size_t inB = tryB ? b.find(t) : std::string::npos;
            if (inB == std::string::npos) {
                failed = true;
                break;
            }
            points = TermPoints(b, t, inB, false);
        }
        score += points * (n - i + 1) * 4;
    }
    if (!failed)
        return true;
    if (score > 0)
        return false;
    CString description = entry.GetModuleHelpText();
    if (description.IsEmpty() && !entry.IsModuleEntry())
        description = entry.GetComponentDescription();
    const std::string text = Lower(description);
    for (const std::string& t : terms) {
        if (text.find(t) == std::string::npos)
            return false;
        ++score;
    }
    return true;
}

bool PassesFilters(const CGOToolboxItem& entry, const CToolboxFilter& filter)
{
    if (!entry.IsShownByPreferences())
        return false;
    if (filter.m_kindMask != 0 && (filter.m_kindMask & entry.GetKindValue()) == 0)
        return false;
    for (int code : filter.m_connectorTypes) {
        if (CModule* pModule = entry.GetModule()) {
            if (!pModule->AcceptsConnectorType(code))
                return false;
        } else if (!entry.GetSpecimen() || !entry.GetSpecimen()->SupportsType(code)) {
            return false;
        }
    }
    if (!filter.m_tags.empty() && std::none_of(filter.m_tags.begin(), filter.m_tags.end(),
                                               [&entry](const CString& tag) { return entry.HasTag(tag); }))
        return false;
    return true;
}

// A typed module name as a file name: no zero bytes, no leading dots (no hidden or relative names).
CString FileNameOfModule(const CString& name)
{
    std::string text = name.str();
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    const size_t first = text.find_first_not_of('.');
    text.erase(0, first == std::string::npos ? text.size() : first);
    return CString(text.c_str());
}

// Names in the order of their upper-case forms.
int CompareNames(const CGOToolboxItem* pA, const CGOToolboxItem* pB)
{
    CString a = pA->GetName(), b = pB->GetName();
    a.MakeUpper();
    b.MakeUpper();
    return a.str().compare(b.str());
}

} // namespace

CToolboxWnd::CToolboxWnd() = default;

CToolboxWnd::~CToolboxWnd()
{
    if (m_filled)
        SaveUsageIfChanged();
    if (m_pWatcher)
        m_pWatcher->Stop();
    AttachSchematicWindow(nullptr);
    DeleteAllEntries();
}

int CToolboxWnd::GetSearchRowHeight()
{
    return static_cast<int>(std::lround(GetUiStyle(UiStyle::IntToolboxSearchFieldHeight).AsNumber())) + 8;
}

int CToolboxWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    const int cx = client.Width();
    if (!m_searchWnd.Create(this, kSearchWndId, CRect(0, 0, cx, 1)) ||
        !m_filterWnd.Create(this, kFilterWndId, CRect(0, 1, cx, 2)) ||
        !m_itemsWnd.Create(this, kItemsWndId, CRect(0, 2, cx, 3)))
        return -1;
    Layout(cx, client.Height());
    return 0;
}

void CToolboxWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

BOOL CToolboxWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kSearchWndId || HIWORD(wParam) != EN_CHANGE)
        return CWnd::OnCommand(wParam, lParam);
    m_filter.m_search = m_searchWnd.GetText();
    RebuildList(true);
    return TRUE;
}

// Search row at the top, filter panel under it, the list takes the rest; a short window squeezes
// the list first, then the panel.
void CToolboxWnd::Layout(int cx, int cy)
{
    if (!m_searchWnd.GetSafeHwnd() || !m_filterWnd.GetSafeHwnd() || !m_itemsWnd.GetSafeHwnd())
        return;
    const int searchBottom = std::clamp(GetSearchRowHeight(), 0, cy);
    const int filterBottom = std::clamp(searchBottom + kFilterPanelHeight, searchBottom, cy);
    m_searchWnd.MoveWindow(0, 0, cx, searchBottom);
    m_filterWnd.MoveWindow(0, searchBottom, cx, filterBottom - searchBottom);
    m_itemsWnd.MoveWindow(0, filterBottom, cx, cy - filterBottom);
}

void CToolboxWnd::AddEntry(CGOToolboxItem* pEntry)
{
    if (pEntry)
        m_entries.push_back(pEntry);
}

void CToolboxWnd::DeleteAllEntries()
{
    m_itemsWnd.SetItems({});
    for (CGOToolboxItem* pEntry : m_entries)
        delete pEntry;
    m_entries.clear();
}

void CToolboxWnd::SetFolderWatcher(std::unique_ptr<CFolderWatcher> pWatcher) { m_pWatcher = std::move(pWatcher); }

int CToolboxWnd::FindEntryIndexByTypeId(int typeId) const
{
    for (size_t k = 0; k < m_entries.size(); ++k)
        if (m_entries[k]->GetTypeId() == typeId)
            return static_cast<int>(k);
    return -1;
}

CGOToolboxItem* CToolboxWnd::FindSystemModuleEntry(const CString& name) const
{
    for (CGOToolboxItem* pEntry : m_entries)
        if (pEntry->IsSystemModule() && pEntry->GetName() == name)
            return pEntry;
    return nullptr;
}

CGOToolboxItem* CToolboxWnd::FindItemByName(const CString& name) const
{
    for (CGOToolboxItem* pEntry : m_entries)
        if (pEntry->GetName().CompareNoCase(name) == 0)
            return pEntry;
    return nullptr;
}

std::vector<CGOToolboxItem*> CToolboxWnd::GetFavouriteEntries() const
{
    std::vector<CGOToolboxItem*> found;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(found),
                 [](const CGOToolboxItem* pEntry) { return pEntry->IsFavourite(); });
    std::sort(found.begin(), found.end(),
              [](const CGOToolboxItem* pA, const CGOToolboxItem* pB) { return CompareNames(pA, pB) < 0; });
    return found;
}

std::vector<CGOToolboxItem*> CToolboxWnd::GetRecentEntries() const
{
    std::vector<CGOToolboxItem*> found;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(found),
                 [](const CGOToolboxItem* pEntry) { return pEntry->GetLastUse() != -1; });
    std::sort(found.begin(), found.end(), [](const CGOToolboxItem* pA, const CGOToolboxItem* pB) {
        return pA->GetLastUse() > pB->GetLastUse();
    });
    return found;
}

void CToolboxWnd::RebuildList(bool bSelectFirst)
{
    std::vector<CString> pieces;
    TokenizeByDelimiters(m_filter.m_search, pieces, {"\t", " ", ";", ",", "\r\n", "\n"}, true);
    std::vector<std::string> terms;
    for (const CString& piece : pieces)
        terms.push_back(Lower(piece));

    std::vector<CGOToolboxItem*> listed;
    for (CGOToolboxItem* pEntry : m_entries) {
        if (!PassesFilters(*pEntry, m_filter))
            continue;
        int score = 0;
        if (!ScoreEntry(*pEntry, terms, score))
            continue;
        pEntry->SetSearchScore(score);
        listed.push_back(pEntry);
    }
    const int mode = m_sortMode;
    std::sort(listed.begin(), listed.end(), [mode](const CGOToolboxItem* pA, const CGOToolboxItem* pB) {
        if (mode == kSortMostUsedFirst && pA->GetUseCount() != pB->GetUseCount())
            return pA->GetUseCount() > pB->GetUseCount();
        if (mode == kSortRecentFirst && pA->GetLastUse() != pB->GetLastUse())
            return pA->GetLastUse() > pB->GetLastUse();
        if (mode == kSortFavouritesFirst && pA->IsFavourite() != pB->IsFavourite())
            return pA->IsFavourite();
        if (pA->GetSearchScore() != pB->GetSearchScore())
            return pA->GetSearchScore() > pB->GetSearchScore();
        return CompareNames(pA, pB) < 0;
    });

    m_itemsWnd.SetItems(listed);
    if (bSelectFirst) {
        if (listed.empty())
            m_itemsWnd.SetScrollOffset(0);
        else
            m_itemsWnd.SetCurrentItem(listed.front(), false);
    } else {
        m_itemsWnd.SetScrollOffset(m_itemsWnd.GetScrollOffset());
    }
    m_itemsWnd.Redraw();
    m_itemsWnd.ResetHover();
}

void CToolboxWnd::RecordInsertion(int typeId)
{
    const int index = FindEntryIndexByTypeId(typeId);
    if (index < 0)
        return;
    CGOToolboxItem* pEntry = m_entries[static_cast<size_t>(index)];
    pEntry->SetLastUse(static_cast<int64_t>(std::time(nullptr)));
    pEntry->SetUseCount(pEntry->GetUseCount() + 1);
    m_usageChanged = 1;
    if (m_filled)
        SaveUsageIfChanged();
    if (m_sortMode == kSortRecentFirst || m_sortMode == kSortMostUsedFirst)
        RebuildList(true);
}

void CToolboxWnd::AttachSchematicWindow(CSchematicWnd* pWnd)
{
    if (m_pSchematicWnd == pWnd)
        return;
    if (m_pSchematicWnd)
        m_pSchematicWnd->SetToolbox(nullptr);
    m_pSchematicWnd = pWnd;
    if (m_pSchematicWnd)
        m_pSchematicWnd->SetToolbox(this);
}

bool CToolboxWnd::CanInsertEntry(const CGOToolboxItem* pEntry) const
{
    return m_pSchematicWnd && pEntry && m_pSchematicWnd->GetViewport().GetInsertAllowance(pEntry) != 0;
}

int CToolboxWnd::GetInsertCountOf(const CGOToolboxItem* pEntry) const
{
    return pEntry && m_itemsWnd.GetCurrentItem() == pEntry ? m_itemsWnd.GetInsertCount() : 0;
}

void CToolboxWnd::AddModulesFromSchematic(const std::vector<CSchematicItem>& items)
{
    for (const CSchematicItem& item : items) {
        if (item.IsModule()) {
            CString name = item.GetName();
            if (name.IsEmpty())
                name = kNewModuleName;
            auto pModule = std::make_unique<CModule>(name, item.GetModule());
            CModule* pHeld = pModule.get();
            pHeld->SetCreating(true);
            AddUserModuleEntry(new CGOToolboxItem(this, std::move(pModule)));
            pHeld->SetCreating(false);
        }
        SleepEx(kAddModulePauseMs, TRUE);
    }
    PauseWatcher();
    SaveAllTags(m_entries);
    ResumeWatcher();
    m_itemsWnd.Redraw();
    m_searchWnd.Activate();
}

void CToolboxWnd::AddUserModuleEntry(CGOToolboxItem* pEntry)
{
    if (!pEntry)
        return;
    if (!pEntry->GetModule()) {
        delete pEntry;
        return;
    }
    if (!m_filter.m_tags.empty())
        pEntry->SetTags(m_filter.m_tags);
    m_entries.push_back(pEntry);
    m_filter.m_search.Empty();
    m_filter.m_connectorTypes.clear();
    m_filter.m_kindMask = 0;
    m_searchWnd.Clear(false);
    m_filterWnd.ClearSelection(true);
    RebuildList(true);
    m_itemsWnd.SetCurrentItem(pEntry, false);
    SaveEntryToFolder(pEntry, "User");
}

void CToolboxWnd::SaveEntryToFolder(CGOToolboxItem* pEntry, const CString& folderKind)
{
    if (!pEntry || !pEntry->GetModule())
        return;
    PauseWatcher();
    const CString path = MakeModuleFilePath(FileNameOfModule(pEntry->GetName()), folderKind);
    if (!path.IsEmpty())
        pEntry->GetModule()->Save(path);
    ResumeWatcher();
}

void CToolboxWnd::PauseWatcher()
{
    m_watcherWasRunning = m_pWatcher && m_pWatcher->IsRunning();
    if (m_watcherWasRunning)
        m_pWatcher->Stop();
}

void CToolboxWnd::ResumeWatcher()
{
    if (m_watcherWasRunning)
        m_pWatcher->Start();
    m_watcherWasRunning = false;
}
