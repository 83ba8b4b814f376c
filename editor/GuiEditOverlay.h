#pragma once
// CGuiEditOverlay, the in-place editor of one module's front panel in the schematic: the host module
// whose panel is shown, the panel being edited (the host's or one nested in it), its GUI items and the
// selected ones, their hit tests and the guide shapes drawn over the view. Points are module pixels
// (view pixels with the scroll offset added) unless said otherwise. User-interface thread.

#include <utility>
#include <vector>

#include "core/ModuleGuiRecords.h"
#include "editor/SchematicItem.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInstModuleGui;
class CInstWirelessOut;

namespace Gdiplus {
class Graphics;
}

// A wireless input of the panel and the one wireless output that feeds it.
using CGuiItemGroup = std::pair<CInst*, CInstWirelessOut*>;

class CGuiEditOverlay {
public:
    CGuiEditOverlay() = default;
    explicit CGuiEditOverlay(const CSchematicItem& module) { Attach(module); }

    // ---- state ----------------------------------------------------------------------------------
    void Attach(const CSchematicItem& item);
    void SetEditedModule(const CSchematicItem& item);
    void GoUp();
    const CSchematicItem& GetHost() const { return m_host; }
    const CSchematicItem& GetEdited() const { return m_edited; }
    const std::vector<CSchematicItem>& GetChain() const { return m_chain; }
    const CGuiItemRefList& GetItems() const { return m_items; }
    const CGuiItemRefList& GetSelection() const { return m_selection; }
    void SetSelection(const CGuiItemRefList& selection) { m_selection = selection; }
    void ClearSelection() { m_selection.clear(); }
    const std::vector<CGuiItemGroup>& GetGroups() const { return m_groups; }
    const CGuiItemGroup& GetHitGroup() const { return m_hitGroup; }
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
    bool IsEditingHost() const { return !m_edited.IsEmpty() && m_edited == m_host; }

    // ---- geometry -------------------------------------------------------------------------------
    // The host's panel × z; withHost: placed in view pixels on the host's body. Zero without a panel.
    Gdiplus::RectF GetPanelRect(float z, bool withHost) const;
    Gdiplus::PointF GetPanelOrigin(float z) const;
    // Grid units from the host's panel to the edited one.
    Gdiplus::PointF GetChainOffset() const;
    // Panel-local pixels; zero without a selection.
    Gdiplus::RectF GetSelectionRect(float z) const;
    Gdiplus::RectF GetSelectionViewRect(float z) const;
    Gdiplus::RectF GetCoordTextRect(float z) const;
    CString GetCoordText(float z) const;
    // View pixels to repaint after a change of the selection.
    Gdiplus::RectF GetInvalidRect(const Gdiplus::PointF& scroll, float z) const;
    // The only selected item's GUI component while it lies in the engine's tree; else empty.
    CSchematicItem GetSingleSelectedGui() const;

    // ---- hit tests ------------------------------------------------------------------------------
    bool IsOverItem(const Gdiplus::PointF& p, float z) const;
    bool IsInPanelOrOnEdge(const Gdiplus::PointF& p, float z) const;
    // 1 left, 2 top, 4 right, 8 bottom; 0 unless the host's own panel is edited.
    int GetPanelEdgeAt(const Gdiplus::PointF& p, float z) const;
    int GetAlignHandleAt(const Gdiplus::PointF& p, float z) const;
    // 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right.
    int GetResizeCornerAt(const Gdiplus::PointF& p, float z) const;
    // pGraphics measures the read-out text; null measures nothing and nothing is hit.
    bool IsOnCoordText(const Gdiplus::PointF& p, float z, Gdiplus::Graphics* pGraphics) const;
    // q panel-local pixels; the topmost item under it, after pAfter when given (cycling); null for none.
    const CGuiItemRef* HitItemBelow(const Gdiplus::PointF& q, float z, const CGuiItemRef* pAfter) const;

    // ---- selection ------------------------------------------------------------------------------
    // SHIFT toggles, CTRL steps through the stacked items; false when no item is under p.
    bool ClickSelect(const Gdiplus::PointF& p, float z);
    bool SelectAtKeep(const Gdiplus::PointF& p, float z);
    bool SelectGroupAt(const Gdiplus::PointF& p, float z);
    // r in module pixels; enclosed: only items wholly inside; extend: toggles them.
    void SelectInRect(const Gdiplus::RectF& r, float z, bool enclosed, bool extend);
    void ToggleItem(const CGuiItemRef& item);
    // d in pixels.
    void MoveSelectionBy(const Gdiplus::PointF& d, float z);
    bool IsSelected(const CGuiItemRef& item) const;

    // ---- drawing --------------------------------------------------------------------------------
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& scroll) const;

private:
    void FillLists(const CSchematicItem& module);
    CInstModuleGui* PanelGuiOf(const CSchematicItem& module) const;
    // The edited panel's size × z.
    Gdiplus::SizeF EditedPanelSize(float z) const;
    Gdiplus::PointF HostPanelPosition() const;
    const CGuiItemRef* ItemUnder(const Gdiplus::PointF& p, float z) const;
    Gdiplus::RectF GroupBounds(const CGuiItemGroup& group, float z) const;
    bool GroupHasSelected(const CGuiItemGroup& group) const;
    void DrawItemOutlines(Gdiplus::Graphics* pGraphics, float z) const;
    void DrawCoordText(Gdiplus::Graphics* pGraphics, float z) const;
    void DrawEdges(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& panel, float z) const;
    void DrawAlignHandles(Gdiplus::Graphics* pGraphics, float z) const;

    CSchematicItem m_host;
    CSchematicItem m_edited;
    std::vector<CSchematicItem> m_chain;
    CGuiItemRefList m_items;
    CGuiItemRefList m_selection;
    std::vector<CGuiItemGroup> m_groups;
    CGuiItemGroup m_hitGroup{nullptr, nullptr};
    BYTE m_hidden = 0;
};

// The rectangle covering both; an empty one gives the other.
Gdiplus::RectF UnionRect(const Gdiplus::RectF& a, const Gdiplus::RectF& b);
// Width and height made positive, the rectangle covering the same area.
Gdiplus::RectF NormalisedRect(const Gdiplus::RectF& r);

// The handle squares (pixels) of an item with pixel rectangle r, by bit 1 left, 2 top, 4 right,
// 8 bottom; an absent handle gives an empty rectangle.
Gdiplus::RectF GuiAlignHandleRect(const Gdiplus::RectF& r, int bit, float z);
