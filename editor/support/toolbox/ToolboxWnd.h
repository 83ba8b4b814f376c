#pragma once
// The toolbox: every entry that can be placed into a module (component types and module files),
// the filters and the search that choose the listed ones, their order, their usage, and new user
// modules made from the schematic. Its list window shows the listed entries. User-interface thread.

#include <memory>
#include <vector>

#include "editor/SchematicItem.h"
#include "editor/support/toolbox/ToolboxFilterWnd.h"
#include "editor/support/toolbox/ToolboxItemsWnd.h"
#include "editor/support/toolbox/ToolboxSearchWnd.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Wnd.h"

class CFolderWatcher;
class CGOToolboxItem;
class CSchematicWnd;

struct CToolboxFilter {
    CString m_search;
    std::vector<CString> m_tags;
    std::vector<int> m_connectorTypes;
    // kToolboxKind* bits; 0: no kind filter.
    int m_kindMask = 0;
};

// Sort modes: the key that comes before the search score and the name.
enum EToolboxSortMode : int { kSortFavouritesFirst = 1, kSortRecentFirst = 2, kSortMostUsedFirst = 3 };

// The name given to a module without label that goes to the toolbox.
constexpr const char* kNewModuleName = "New Module";
// Pause after every item put back onto the toolbox.
constexpr unsigned kAddModulePauseMs = 250;

class CToolboxWnd : public CWnd {
public:
    CToolboxWnd();
    ~CToolboxWnd() override;

    // ---- entries (owned) --------------------------------------------------------------------------
    const std::vector<CGOToolboxItem*>& GetEntries() const { return m_entries; }
    // Appends, taking ownership.
    void AddEntry(CGOToolboxItem* pEntry);
    // Deletes every entry.
    void DeleteAllEntries();
    // -1 when no entry has the type id.
    int FindEntryIndexByTypeId(int typeId) const;
    // The first system module of exactly that name (case-sensitive), or null.
    CGOToolboxItem* FindSystemModuleEntry(const CString& name) const;
    // The first entry of that name, letter case ignored, or null.
    CGOToolboxItem* FindItemByName(const CString& name) const;
    std::vector<CGOToolboxItem*> GetFavouriteEntries() const;
    std::vector<CGOToolboxItem*> GetRecentEntries() const;

    // ---- filter, search and order -----------------------------------------------------------------
    CToolboxFilter& GetFilter() { return m_filter; }
    int GetSortMode() const { return m_sortMode; }
    void SetSortMode(int mode) { m_sortMode = mode; }
    void RebuildList(bool bSelectFirst);
    CToolboxItemsWnd& GetItemsWnd() { return m_itemsWnd; }
    CToolboxSearchWnd& GetSearchWnd() { return m_searchWnd; }
    CToolboxFilterWnd& GetFilterWnd() { return m_filterWnd; }

    // ---- usage ------------------------------------------------------------------------------------
    void RecordInsertion(int typeId);
    bool IsUsageChanged() const { return m_usageChanged != 0; }
    void SetUsageChanged(bool on) { m_usageChanged = on ? 1 : 0; }

    // ---- the schematic window ---------------------------------------------------------------------
    // Detaches the previous window and registers with the new one (null: none).
    void AttachSchematicWindow(CSchematicWnd* pWnd);
    CSchematicWnd* GetSchematicWindow() const { return m_pSchematicWnd; }
    bool CanInsertEntry(const CGOToolboxItem* pEntry) const;
    // The current entry's insert count when pEntry is current, else 0.
    int GetInsertCountOf(const CGOToolboxItem* pEntry) const;

    // ---- new user modules -------------------------------------------------------------------------
    // Every module among the items becomes a user module entry, saved to the user module folder.
    void AddModulesFromSchematic(const std::vector<CSchematicItem>& items);
    // What the schematic window calls for the selection dropped back onto the toolbox.
    void AddModules(const std::vector<CSchematicItem>& items) { AddModulesFromSchematic(items); }
    // Takes the entry; one without module is deleted.
    void AddUserModuleEntry(CGOToolboxItem* pEntry);
    void SaveEntryToFolder(CGOToolboxItem* pEntry, const CString& folderKind);

    // ---- filling and keeping usage (ToolboxFill.cpp) --------------------------------------------------
    // Replaces the entries: one per component type that the toolbox can list (with a specimen), one
    // per module file of the system and user module folders, the tags of the tag files and the
    // stored usage; the watcher is set up on the module folders. A file that cannot be read costs
    // only its own entry.
    void FillEntries();
    // The file of favourites, last uses and use counts.
    static CString GetUsageFilePath();
    void LoadUsage();
    // Writes the usage file when the usage-changed flag is set, and clears the flag. A filled toolbox
    // does it after every recorded insertion and when it closes.
    void SaveUsageIfChanged();

    // ---- folder watcher (owned; may be null) -------------------------------------------------------
    void SetFolderWatcher(std::unique_ptr<CFolderWatcher> pWatcher);
    CFolderWatcher* GetFolderWatcher() const { return m_pWatcher.get(); }

    // Search field, filter panel and list window ids among the toolbox's children.
    static constexpr UINT kSearchWndId = 1, kFilterWndId = 2, kItemsWndId = 3;
    static constexpr int kFilterPanelHeight = 40;
    // The search row: the field and its margins above and below.
    static int GetSearchRowHeight();

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    // A change of the search text lists the entries again.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Layout(int cx, int cy);
    void PauseWatcher();
    void ResumeWatcher();

    CToolboxSearchWnd m_searchWnd;
    CToolboxItemsWnd m_itemsWnd;
    CToolboxFilterWnd m_filterWnd;
    CToolboxFilter m_filter;
    std::vector<CGOToolboxItem*> m_entries;
    int m_sortMode = 0;
    BYTE m_usageChanged = 0;
    CSchematicWnd* m_pSchematicWnd = nullptr;
    std::unique_ptr<CFolderWatcher> m_pWatcher;
    bool m_watcherWasRunning = false;
    // Filled from the folders: the usage goes back to its file.
    bool m_filled = false;
};
