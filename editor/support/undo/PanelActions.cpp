#include "editor/support/undo/PanelActions.h"

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "editor/SchematicViewport.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

float ShownZoom(const CSchematicViewport* pViewport)
{
    const float z = pViewport ? pViewport->GetZoom() : 1.0f;
    return z > 0 ? z : 1.0f;
}

CInst* ComponentOf(const CGuiItemRef& item) { return item.GetGui(); }

CInst* RetargetComponent(CInst* pComponent, const CSchematicItem& from, const CSchematicItem& to)
{
    return pComponent ? CSchematicItem(pComponent).Retarget(from, to).GetInst() : nullptr;
}

void SetFrontPanelEnabled(const CSchematicItem& module, bool state)
{
    if (module.IsImplicitGuiActive() != state)
        module.ToggleImplicitGui();
}

void SetPropertyPanelEnabled(const CSchematicItem& module, bool state)
{
    if (module.IsImplicitPropertiesActive() != state)
        module.ToggleImplicitProperties();
}

} // namespace

CGuiItemRef GuiItemRefOf(CInst* pComponent)
{
    auto* pGui = dynamic_cast<CInstModuleGui*>(pComponent);
    if (!pGui)
        return CGuiItemRef();
    CConnectorIn* pIn = pGui->GetInputCount() > 0 ? pGui->GetInput(0) : nullptr;
    CInstModuleGui* pPanel = pIn ? pIn->R2L_GetModuleGui(pGui->NewTriggerId()) : nullptr;
    if (pPanel) {
        std::vector<CGuiItemRef> items;
        pPanel->GetGuiItems(items);
        for (CGuiItemRef& item : items) {
            if (item.GetGui() == pGui)
                return item;
        }
    }
    return CGuiItemRef(pGui);
}

// ---- front-panel area ---------------------------------------------------------------------------

CSchematicActionResizeFrontPanel::CSchematicActionResizeFrontPanel(CSchematicViewport* pViewport,
                                                                   const CSchematicItem& module, const RectF& oldRect,
                                                                   const RectF& newRect)
    : CSchematicActionResizeFrontPanel(pViewport, module, oldRect, newRect, ShownZoom(pViewport))
{
}

CSchematicActionResizeFrontPanel::CSchematicActionResizeFrontPanel(CSchematicViewport* pViewport,
                                                                   const CSchematicItem& module, const RectF& oldRect,
                                                                   const RectF& newRect, float zoom)
    : CSchematicAction(pViewport), m_module(module), m_old(oldRect), m_new(newRect), m_zoom(zoom)
{
}

CSchematicAction* CSchematicActionResizeFrontPanel::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionResizeFrontPanel(m_pViewport, m_module.Retarget(from, to), m_old, m_new, m_zoom);
}

// ---- implicit panels ----------------------------------------------------------------------------

CSchematicAction* CSchematicActionChangeFrontPanelState::Clone(const CSchematicItem& from,
                                                               const CSchematicItem& to) const
{
    return new CSchematicActionChangeFrontPanelState(m_pViewport, m_module.Retarget(from, to), m_old, m_new);
}

void CSchematicActionChangeFrontPanelState::Do() { SetFrontPanelEnabled(m_module, m_new); }

void CSchematicActionChangeFrontPanelState::Undo()
{
    SetFrontPanelEnabled(m_module, m_old);
    CInstModuleGui* pGui = m_module.GetModule() ? m_module.GetModule()->GetImplicitGui() : nullptr;
    if (!m_grown || !pGui)
        return;
    pGui->SetSize(m_sizeBefore);
    pGui->ApplyAttachedEdges();
    m_grown = false;
}

void CSchematicActionChangeFrontPanelState::RelinkPhase(int type)
{
    m_module.UpdateWireless();
    m_module.RelinkWireless();
    // The inner panels are reached once the wireless links are back.
    CInstModuleGui* pGui = m_module.GetModule() ? m_module.GetModule()->GetImplicitGui() : nullptr;
    if (type == kActionUndo || !m_new || !pGui)
        return;
    m_sizeBefore = pGui->GetSize();
    m_grown = pGui->GrowToHoldItems();
}

CSchematicAction* CSchematicActionChangePropertyPanelState::Clone(const CSchematicItem& from,
                                                                  const CSchematicItem& to) const
{
    return new CSchematicActionChangePropertyPanelState(m_pViewport, m_module.Retarget(from, to), m_old, m_new);
}

void CSchematicActionChangePropertyPanelState::Do()
{
    // The panel's senders are linked again when it is rebuilt.
    m_module.UnlinkPropertiesOutputs();
    SetPropertyPanelEnabled(m_module, m_new);
    m_module.RebuildPropertyModules();
}

void CSchematicActionChangePropertyPanelState::Undo() { SetPropertyPanelEnabled(m_module, m_old); }

void CSchematicActionChangePropertyPanelState::RelinkPhase(int type)
{
    (void)type;
    m_module.UpdateWireless();
}

// ---- GUI items ----------------------------------------------------------------------------------

CSchematicGuiActionResizeItem::CSchematicGuiActionResizeItem(CSchematicViewport* pViewport, const CGuiItemRef& item,
                                                             const RectF& newRect)
    : CSchematicGuiAction(pViewport, ComponentOf(item)), m_item(item), m_new(newRect), m_old(item.GetViewRect())
{
}

CSchematicAction* CSchematicGuiActionResizeItem::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicGuiActionResizeItem(m_pViewport,
                                             GuiItemRefOf(RetargetComponent(ComponentOf(m_item), from, to)), m_new);
}

CSchematicGuiActionMoveItems::CSchematicGuiActionMoveItems(CSchematicViewport* pViewport, CGuiItemRefList& items,
                                                           const PointF& offset)
    : CSchematicGuiActionMoveItems(pViewport, std::move(items), offset, ShownZoom(pViewport))
{
    items.clear();
}

CSchematicGuiActionMoveItems::CSchematicGuiActionMoveItems(CSchematicViewport* pViewport, CGuiItemRefList items,
                                                           const PointF& offset, float zoom)
    : CSchematicGuiAction(pViewport, items.empty() ? nullptr : ComponentOf(items.front())),
      m_offset(offset),
      m_items(std::move(items)),
      m_zoom(zoom)
{
}

CSchematicAction* CSchematicGuiActionMoveItems::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    CGuiItemRefList mapped;
    for (const CGuiItemRef& item : m_items) {
        if (CInst* pComponent = RetargetComponent(ComponentOf(item), from, to))
            mapped.push_back(GuiItemRefOf(pComponent));
    }
    return new CSchematicGuiActionMoveItems(m_pViewport, std::move(mapped), m_offset, m_zoom);
}

void CSchematicGuiActionMoveItems::MoveBy(float sign)
{
    m_items.MoveBy(PointF(sign * m_offset.X / m_zoom, sign * m_offset.Y / m_zoom));
}

CSchematicGuiActionChangeItemAlignment::CSchematicGuiActionChangeItemAlignment(CSchematicViewport* pViewport,
                                                                               const CGuiItemRef& item, int bit,
                                                                               bool newValue)
    : CSchematicGuiAction(pViewport, ComponentOf(item)),
      m_item(item),
      m_bit(bit),
      m_new(newValue),
      m_old(item.HasAlignment(static_cast<BYTE>(bit)))
{
}

CSchematicAction* CSchematicGuiActionChangeItemAlignment::Clone(const CSchematicItem& from,
                                                                const CSchematicItem& to) const
{
    return new CSchematicGuiActionChangeItemAlignment(
        m_pViewport, GuiItemRefOf(RetargetComponent(ComponentOf(m_item), from, to)), m_bit, m_new);
}
