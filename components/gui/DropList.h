#pragma once
// Drop lists: a nested menu defined by one line of text ("File,<<,Open,Save,>>,-----,Quit"), parsed
// into numbered entries, and the component that shows it as a popup menu at a point of a view. The
// numbering is shared with the scripting side's menus, which build theirs from the same class.
// User-interface thread.

#include <memory>
#include <vector>

#include "core/Inst.h"

struct CDropListItem {
    CString m_text;          // "-----" is a separator
    int m_level = 0;         // submenu depth
    int m_index = -1;        // number over all entries but submenu titles; -1 for a title
    bool m_bSubmenu = false;

    bool IsSeparator() const { return m_text == "-----"; }
};

class CDropListItems {
public:
    explicit CDropListItems(const CString& text = CString()) { SetText(text); }
    // Items between "," or line breaks; "<<" and ">>" open and close a level (never below 0); an item
    // followed by a deeper one becomes that submenu's title and gives its number back.
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    // The first entry with the number (and, with bSkipSeparators, not a separator); null for none.
    const CDropListItem* FindItem(int number, bool bSkipSeparators) const;
    const std::vector<CDropListItem>& GetEntries() const { return m_entries; }

private:
    CString m_text;
    std::vector<CDropListItem> m_entries;
};

// Commands of the drop-list menu start here; the window layer keeps the full number, so long lists
// never wrap at 16 bits.
constexpr UINT kDropListFirstCommand = 63000;

class CSchematicControlArea;
class CSynth;

// Shows the entries as a popup menu at the control area's origin, broken into columns by the layout
// text ("Scroll", "AutoCol" or empty, or the items per column); the entry numbered marked is
// checked and those numbered in disabled are greyed. The chosen entry's number, negative when the
// menu was dismissed.
int TrackDropListMenu(CSchematicControlArea& area, const CDropListItems& items, const CString& layout, int marked,
                      const std::vector<int>& disabled);
// After a drop list closed: the plug-in redraws its whole view, the editor rebuilds the window's.
void RefreshViewAfterDropList(CSynth* pSynth);

// The drop-list component (237). It only asks its View input for a window area; it draws nothing.
class CInstGuiDropList : public CInst {
public:
    CInstGuiDropList(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstGuiDropList() override;
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

    // Builds and shows the menu; returns when it closes.
    void ShowMenu();
    // A number no entry has (or a separator's) counts as a dismissed menu.
    void SelectItem(int number);
    int GetSelected() const { return m_selected; }
    const CDropListItems* GetItems() const { return m_pItems.get(); }

private:
    void ReadItems(bool bSelect);
    void ReadItemsOnce();

    int m_selected = 0;
    std::unique_ptr<CDropListItems> m_pItems;
};
