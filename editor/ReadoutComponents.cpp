// Read-out components: a component for a connector type made by creation code, placed at the drop
// point, named after the connector and recorded as one undo step with the new items selected.

#include "editor/ReadoutComponents.h"

#include <algorithm>

#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/ModuleIO.h"
#include "editor/SchematicSync.h"
#include "editor/SchematicWnd.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "editor/support/undo/ItemActions.h"
#include "engine/Synth.h"
#include "platform/win32/Window.h"

using Gdiplus::PointF;

namespace {

constexpr int kRubyEditTypeId = 1110;

struct SReadoutEntry {
    int connectorType;
    int code;
    const char* pszEntry;
};

constexpr SReadoutEntry kReadouts[] = {
    {kConnectorString, 88, nullptr},
    {kConnectorFloat, 11, nullptr},
    {kConnectorInt, 29, nullptr},
    {kConnectorPoly, -kConnectorPoly, "Poly Readout"},
    {kConnectorMono, -kConnectorMono, "Mono Readout"},
    {kConnectorView, -kConnectorView, nullptr},
    {kConnectorArea, 130, nullptr},
    {kConnectorTrigger, -kConnectorTrigger, "Trigger Counter"},
    {kConnectorBoolean, 406, nullptr},
    {kConnectorBitmap, -kConnectorBitmap, "Display Window"},
    {kConnectorFloatArray, 236, nullptr},
    {kConnectorIntArray, 236, nullptr},
    {kConnectorPointArray, 236, nullptr},
    {kConnectorStringArray, 236, nullptr},
    {kConnectorMono4, -kConnectorMono4, "Packed Mono Readout"},
    {kConnectorMonoBoolean, -kConnectorMonoBoolean, "Mono Bool Readout"},
    {kConnectorStream, -kConnectorStream, "Mono Readout"},
    {kConnectorValue, -kConnectorValue, nullptr},
    {kConnectorPoint, 390, nullptr},
};

// The edit components sit at the point itself; everything else two squares higher.
bool PlacedAtPoint(int typeId)
{
    return typeId == 11 || typeId == 29 || typeId == 88 || typeId == 236 || typeId == 406;
}

} // namespace

int ConnectorTypeToComponentType(int connectorType)
{
    for (const SReadoutEntry& entry : kReadouts)
        if (entry.connectorType == connectorType)
            return entry.code;
    return 0;
}

const char* ReadoutEntryName(int code)
{
    if (code >= 0)
        return nullptr;
    for (const SReadoutEntry& entry : kReadouts)
        if (entry.code == code)
            return entry.pszEntry;
    return nullptr;
}

CSchematicItem CSchematicWnd::CreateComponentByCode(const PointF& p, int code, const CSchematicItem& module)
{
    const float z = m_viewport.GetZoom();
    if (code > 0) {
        const float y = PlacedAtPoint(code) ? p.Y : std::max(p.Y - 2 * z, 0.0f);
        return m_viewport.CreateComponent(PointF(p.X, std::max(y, 0.0f)), code, module);
    }
    if (code == -kConnectorView || code == -kConnectorValue)
        return m_viewport.CreateComponent(PointF(p.X, std::max(p.Y, 0.0f)), kRubyEditTypeId, module);
    if (code >= kModuleOutputCodeBase && code < 0)
        return CreateToolboxReadout(PointF(p.X + z, std::max(p.Y - z, 0.0f)), ReadoutEntryName(code), module);
    if (code < kModuleOutputCodeBase) {
        CSynth* pSynth = GetEngine();
        if (!pSynth || !pSynth->m_pShownModule || pSynth->m_pShownModule == pSynth->m_pRootModule)
            return CSchematicItem();
        const CSchematicItem port =
            m_viewport.CreateComponent(PointF(p.X, std::max(p.Y, 0.0f)), kAllOutTypeId, module);
        if (!port.IsEmpty())
            port.SetConnectorType(0, kModuleOutputCodeBase - code);
        return port;
    }
    return CSchematicItem();
}

void CSchematicWnd::CreateReadoutAt(const PointF& p, float z, int type, const CString& description,
                                    CSchematicItem& item, int& input)
{
    item = CSchematicItem();
    input = 0;
    const int code = (GetKeyState(VK_SHIFT) & 0x8000) ? kModuleOutputCodeBase - type : ConnectorTypeToComponentType(type);
    if (code == 0)
        return;
    item = CreateComponentByCode(PointF(p.X, p.Y - z), code);
    if (item.IsEmpty())
        return;
    if (!description.IsEmpty())
        item.SetName(description);
    AddItemsAndSelect({item});
}

void CSchematicWnd::AddItemsAndSelect(const std::vector<CSchematicItem>& items)
{
    if (items.empty())
        return;
    RenewSyncIds(items);
    CSchematicItemList added = items;
    PerformEdit(new CSchematicActionAddItems(&m_viewport, added));
    m_viewport.ClearSelection(true);
    for (const CSchematicItem& item : items)
        m_viewport.SetSelected(item, true);
    for (const CSchematicItem& item : items)
        if (!item.IsModule())
            RecordToolboxUsage(item.GetTypeId());
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
    RedrawToolbox();
}

// The toolbox entry of that name (letter case ignored); nothing without a toolbox or such an entry.
CSchematicItem CSchematicWnd::CreateToolboxReadout(const PointF& p, const char* pszEntry, const CSchematicItem& module)
{
    const CGOToolboxItem* pEntry = pszEntry && m_toolbox ? m_toolbox->FindItemByName(pszEntry) : nullptr;
    return pEntry ? m_viewport.CreateFromToolboxItem(p, pEntry, module) : CSchematicItem();
}

void CSchematicWnd::RecordToolboxUsage(int typeId)
{
    if (m_toolbox)
        m_toolbox->RecordInsertion(typeId);
}

void CSchematicWnd::RedrawToolbox()
{
    if (m_toolbox)
        m_toolbox->GetItemsWnd().Redraw();
}
