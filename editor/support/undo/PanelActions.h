#pragma once
// Actions on front panels: the panel area of a module, its implicit front and property panels, and
// the GUI items of a panel while the window edits it in place (moved, resized and aligned through
// each item's own chain of view transforms).

#include "core/ModuleGuiRecords.h"
#include "editor/support/undo/Action.h"
#include "platform/gdiplus/GdiplusTypes.h"

// The reference to the GUI component as the module GUI that shows it reaches it, with the chain of
// transforms between; without such a GUI the reference has no chain. Empty for anything but a
// module GUI.
CGuiItemRef GuiItemRefOf(CInst* pComponent);

class CSchematicActionResizeFrontPanel : public CSchematicAction {
public:
    // Rectangles in view pixels at the zoom shown now, which the action keeps: undo and redo run
    // before the view returns to this module.
    CSchematicActionResizeFrontPanel(CSchematicViewport* pViewport, const CSchematicItem& module,
                                     const Gdiplus::RectF& oldRect, const Gdiplus::RectF& newRect);
    CString GetName() const override { return "Resize Front Panel"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { m_module.SetFrontPanelRect(m_new, m_zoom); }
    void Undo() override { m_module.SetFrontPanelRect(m_old, m_zoom); }
    void Redo() override { Do(); }

private:
    CSchematicActionResizeFrontPanel(CSchematicViewport* pViewport, const CSchematicItem& module,
                                     const Gdiplus::RectF& oldRect, const Gdiplus::RectF& newRect, float zoom);

    CSchematicItem m_module;
    Gdiplus::RectF m_old;
    Gdiplus::RectF m_new;
    float m_zoom;
};

// Switches a module's implicit panel; the copies go to the modules synchronised with the selected one.
class CSchematicActionChangePanelState : public CSchematicAction {
public:
    CSchematicActionChangePanelState(CSchematicViewport* pViewport, const CSchematicItem& module, bool oldState,
                                     bool newState)
        : CSchematicAction(pViewport), m_module(module), m_old(oldState), m_new(newState)
    {
    }
    bool TargetsSelectedModule() const override { return true; }
    void Redo() override { Do(); }

protected:
    CSchematicItem m_module;
    bool m_old;
    bool m_new;
};

class CSchematicActionChangeFrontPanelState : public CSchematicActionChangePanelState {
public:
    using CSchematicActionChangePanelState::CSchematicActionChangePanelState;
    CString GetName() const override { return "Change Front-Panel State"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    // Switched on, the panel grows to hold the panels of the modules inside; undo gives its size back.
    void Do() override;
    void Undo() override;
    void RelinkPhase(int type) override;

private:
    Gdiplus::SizeF m_sizeBefore;
    bool m_grown = false;
};

class CSchematicActionChangePropertyPanelState : public CSchematicActionChangePanelState {
public:
    using CSchematicActionChangePanelState::CSchematicActionChangePanelState;
    CString GetName() const override { return "Change Property-Panel State"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void RelinkPhase(int type) override;
};

class CSchematicGuiActionResizeItem : public CSchematicGuiAction {
public:
    // The old rectangle is the item's when the action is made.
    CSchematicGuiActionResizeItem(CSchematicViewport* pViewport, const CGuiItemRef& item, const Gdiplus::RectF& newRect);
    CString GetName() const override { return "Resize GUI-Item"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { m_item.SetViewRect(m_new); }
    void Undo() override { m_item.SetViewRect(m_old); }
    void Redo() override { Do(); }

private:
    CGuiItemRef m_item;
    Gdiplus::RectF m_new;
    Gdiplus::RectF m_old;
};

class CSchematicGuiActionMoveItems : public CSchematicGuiAction {
public:
    // Takes the items; the offset is in view pixels at the zoom shown now, which the action keeps.
    CSchematicGuiActionMoveItems(CSchematicViewport* pViewport, CGuiItemRefList& items, const Gdiplus::PointF& offset);
    CString GetName() const override { return "Move GUI Items"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { MoveBy(1.0f); }
    void Undo() override { MoveBy(-1.0f); }
    void Redo() override { Do(); }

    const CGuiItemRefList& GetItems() const { return m_items; }

private:
    CSchematicGuiActionMoveItems(CSchematicViewport* pViewport, CGuiItemRefList items, const Gdiplus::PointF& offset,
                                 float zoom);
    void MoveBy(float sign);

    Gdiplus::PointF m_offset;
    CGuiItemRefList m_items;
    float m_zoom;
};

class CSchematicGuiActionChangeItemAlignment : public CSchematicGuiAction {
public:
    // bit: 1 left, 2 top, 4 right, 8 bottom. The old value is the item's when the action is made.
    CSchematicGuiActionChangeItemAlignment(CSchematicViewport* pViewport, const CGuiItemRef& item, int bit,
                                           bool newValue);
    CString GetName() const override { return "Change GUI-Item Alignment"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { m_item.SetAlignment(static_cast<BYTE>(m_bit), m_new); }
    void Undo() override { m_item.SetAlignment(static_cast<BYTE>(m_bit), m_old); }
    void Redo() override { Do(); }

private:
    CGuiItemRef m_item;
    int m_bit;
    bool m_new;
    bool m_old;
};
