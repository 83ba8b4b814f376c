#pragma once
// Actions on whole items: adding, deleting, moving, resizing and renaming components and modules,
// making a module of a selection, changing a component's editor state and the sync of modules.

#include <vector>

#include "editor/support/undo/Action.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CStateData;

using CSchematicItemList = std::vector<CSchematicItem>;

// The items mapped from below from to the same places below to; empty handles where there are none.
CSchematicItemList RetargetItems(const CSchematicItemList& items, const CSchematicItem& from,
                                 const CSchematicItem& to);
// The same without the items that have no counterpart.
CSchematicItemList RetargetPresentItems(const CSchematicItemList& items, const CSchematicItem& from,
                                        const CSchematicItem& to);

class CSchematicActionAddItems : public CSchematicAction {
public:
    // The items were just put into their module; they are taken out again until the first do.
    CSchematicActionAddItems(CSchematicViewport* pViewport, CSchematicItemList& items);
    ~CSchematicActionAddItems() override;
    CString GetName() const override { return "Add Items"; }
    bool NeedsRecompile() const override;
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override;
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

private:
    CSchematicItemList m_items;
};

class CSchematicActionDeleteItems : public CSchematicAction {
public:
    CSchematicActionDeleteItems(CSchematicViewport* pViewport, CSchematicItemList& items);
    ~CSchematicActionDeleteItems() override;
    CString GetName() const override { return "Delete Items"; }
    bool NeedsRecompile() const override { return true; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

private:
    CSchematicItemList m_items;
};

class CSchematicActionMoveItems : public CSchematicAction {
public:
    // The offset is in view pixels at the zoom shown now; it is kept with that zoom, because undo
    // and redo run before the view returns to this module.
    CSchematicActionMoveItems(CSchematicViewport* pViewport, CSchematicItemList& items, const Gdiplus::PointF& offset);
    CString GetName() const override { return "Move Items"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { MoveBy(1.0f); }
    void Undo() override { MoveBy(-1.0f); }
    void Redo() override { MoveBy(1.0f); }

private:
    CSchematicActionMoveItems(CSchematicViewport* pViewport, CSchematicItemList items, const Gdiplus::PointF& offset,
                              float zoom);
    void MoveBy(float sign);

    CSchematicItemList m_items;
    Gdiplus::PointF m_offset;
    float m_zoom;
};

class CSchematicActionResizeItem : public CSchematicAction {
public:
    // Sizes in grid squares.
    CSchematicActionResizeItem(CSchematicViewport* pViewport, const CSchematicItem& item, const Gdiplus::SizeF& before,
                               const Gdiplus::SizeF& after);
    CString GetName() const override { return "Resize Item"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { m_item.SetSize(m_after, 1.0f); }
    void Undo() override { m_item.SetSize(m_before, 1.0f); }
    void Redo() override { Do(); }

private:
    CSchematicItem m_item;
    Gdiplus::SizeF m_before;
    Gdiplus::SizeF m_after;
};

class CSchematicActionRenameItem : public CSchematicAction {
public:
    CSchematicActionRenameItem(CSchematicViewport* pViewport, const CSchematicItem& item, const CString& name);
    CString GetName() const override { return "Rename Item"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

private:
    bool IsWireless() const;

    CSchematicItem m_item;
    CString m_newName;
    CString m_oldName;
    CString m_savedWirelessName;
    int m_savedWirelessType = 0;
};

class CSchematicActionMakeModule : public CSchematicAction {
public:
    // Takes the viewport's selection.
    explicit CSchematicActionMakeModule(CSchematicViewport* pViewport);
    ~CSchematicActionMakeModule() override;
    CString GetName() const override { return "Make Module"; }
    bool NeedsRecompile() const override { return true; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override;
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

    const CSchematicItemList& GetNewModule() const { return m_newModule; }

private:
    CSchematicActionMakeModule(CSchematicViewport* pViewport, CSchematicItemList replaced);

    CSchematicItemList m_replaced;
    CSchematicItemList m_newModule;
};

// Do, undo and redo are one toggle of the component's property mode.
class CSchematicActionMakeProperty : public CSchematicAction {
public:
    CSchematicActionMakeProperty(CSchematicViewport* pViewport, const CSchematicItem& item);
    CString GetName() const override { return "Make Property"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { m_item.ToggleProperty(); }
    void Undo() override { m_item.ToggleProperty(); }
    void Redo() override { m_item.ToggleProperty(); }

private:
    CSchematicItem m_item;
};

class CSchematicActionChangeData : public CSchematicAction {
public:
    // Takes both records.
    CSchematicActionChangeData(CSchematicViewport* pViewport, const CSchematicItem& item, CStateData* pOld,
                               CStateData* pNew, bool recompile);
    ~CSchematicActionChangeData() override;
    CString GetName() const override { return "Change Data"; }
    bool NeedsRecompile() const override { return m_recompile; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CSchematicItem m_item;
    CStateData* m_pOld;
    CStateData* m_pNew;
    bool m_recompile;
};

class CSchematicActionChangeSync : public CSchematicAction {
public:
    CSchematicActionChangeSync(CSchematicViewport* pViewport, const CSchematicItemList& modules, short newId,
                               bool keepSyncMode);
    CString GetName() const override { return "Change Sync"; }
    bool ReplicatesToSyncedModules() const override { return false; }
    bool KeepsSyncMode() const override { return m_keepSyncMode; }
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CSchematicItemList m_modules;
    std::vector<short> m_oldIds;
    short m_newId;
    bool m_keepSyncMode;
};
