// Placing components by type id and wrapping components into a new module.

#include <algorithm>
#include <cmath>

#include "components/system/Sdk.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/Wireless.h"
#include "editor/ComponentPlacement.h"
#include "editor/SchematicLinkSets.h"
#include "editor/SchematicViewport.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "engine/Synth.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

float RoundHalfAway(float v) { return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

// Keeps the component inside the schematic area.
void PullBackInside(CInst* pInst)
{
    const RectF r = CSchematicItem(pInst).GetRect(1.0f);
    const float dx = std::max(0.0f, r.X + r.Width - kSchematicAreaSize);
    const float dy = std::max(0.0f, r.Y + r.Height - kSchematicAreaSize);
    if (dx > 0 || dy > 0)
        pInst->MoveBy(PointF(-dx, -dy));
}

// Restores the trigger-on-link switch on every way out.
class CTriggerOnLinkOff {
public:
    CTriggerOnLinkOff() : m_saved(GetTriggerOnLink()) { SetTriggerOnLink(false); }
    ~CTriggerOnLinkOff() { SetTriggerOnLink(m_saved); }
    CTriggerOnLinkOff(const CTriggerOnLinkOff&) = delete;
    CTriggerOnLinkOff& operator=(const CTriggerOnLinkOff&) = delete;

private:
    bool m_saved;
};

// A new module port, the outside link it stands for, and where its outer partner's pin is.
struct SNewPort {
    CSchematicItem port;
    CLink* pOuter = nullptr;
    float key = 0;
};

// Spaced at least 4 squares apart in the order of their outer partners, none above -4.
void SpacePorts(std::vector<SNewPort>& ports)
{
    std::stable_sort(ports.begin(), ports.end(), [](const SNewPort& a, const SNewPort& b) { return a.key < b.key; });
    float previous = 0;
    for (size_t k = 0; k < ports.size(); ++k) {
        CInst* pPort = ports[k].port.GetInst();
        const float y = static_cast<float>(pPort->GetY());
        const float wanted = k == 0 ? std::max(y, -4.0f) : std::max(y, previous + 4);
        if (wanted != y)
            pPort->MoveBy(PointF(0, wanted - y));
        previous = static_cast<float>(pPort->GetY());
    }
}

template <class Port> int PortNumber(const std::vector<Port*>& ports, CInst* pPort)
{
    const auto it = std::find(ports.begin(), ports.end(), pPort);
    return it == ports.end() ? -1 : static_cast<int>(it - ports.begin());
}

} // namespace

int CSchematicViewport::CanPlaceType(int typeId) const { return ::CanPlaceType(m_pSynth, typeId); }
bool CSchematicViewport::IsTypePlaceable(int typeId) const { return ::IsTypePlaceable(m_pSynth, typeId); }

CSchematicItem CSchematicViewport::CreateComponent(const PointF& p, int typeId, const CSchematicItem& parent)
{
    CInstCustom* pModule = parent.IsEmpty() ? ShownModule() : parent.GetModule();
    if (!pModule || !ShownModule())
        return CSchematicItem();
    const float b = CSchematicItem(pModule).GetZoom();
    const float e = kSchematicAreaSize * GetZoom();
    const float x = std::max(std::min(p.X, e), b);
    const float y = std::max(std::min(p.Y, e), 0.0f);
    const float position[2] = {RoundHalfAway(x / b), RoundHalfAway(y / b)};
    CInst* pInst = CreateInstById(static_cast<DWORD>(typeId), pModule, position);
    if (!pInst)
        return CSchematicItem();
    pModule->GetModuleContents().AddInst(pInst);
    const CSchematicItem item(pInst);
    if (pInst->GetWirelessFlags() & kWirelessStatic) {
        pInst->SetLabel(m_newComponentName);
        item.SetConnectorType(0, m_newComponentType);
    }
    RefreshModuleConnectors(pModule);
    PullBackInside(pInst);
    return item;
}

int CSchematicViewport::CanPlaceToolboxItem(const CGOToolboxItem* pItem) const
{
    return pItem ? CanPlaceType(pItem->GetTypeId()) : 0;
}

CSchematicItem CSchematicViewport::CreateFromModuleFile(const PointF& p, CModule* pEntry, const CSchematicItem& parent)
{
    CInstCustom* pModule = parent.IsEmpty() ? ShownModule() : parent.GetModule();
    if (!pModule || !pEntry || !ShownModule())
        return CSchematicItem();
    const float b = CSchematicItem(pModule).GetZoom();
    const float e = kSchematicAreaSize * GetZoom();
    const float x = std::trunc(std::max(std::min(p.X, e), 2 * b));
    const float y = std::trunc(std::max(std::min(p.Y, e), 0.0f));
    CInstCustom* pInst = pEntry->CreateInstance(pModule, x, y, b);
    if (!pInst)
        return CSchematicItem();
    RefreshModuleConnectors(pModule);
    PullBackInside(pInst);
    return CSchematicItem(pInst);
}

CSchematicItem CSchematicViewport::CreateFromToolboxItem(const PointF& p, const CGOToolboxItem* pItem,
                                                         const CSchematicItem& parent)
{
    if (!pItem)
        return CSchematicItem();
    if (pItem->GetModule())
        return CreateFromModuleFile(p, pItem->GetModule(), parent);
    const CSchematicItem made = CreateComponent(p, pItem->GetTypeId(), parent);
    if (pItem->GetTypeId() == kSdkComponentTypeId && pItem->GetSdkModule())
        if (auto* pSdk = dynamic_cast<CInstSdk*>(made.GetInst())) {
            pSdk->SetModule(pItem->GetSdkModule());
            pSdk->CreateSdkInstance(nullptr, 0);
        }
    return made;
}

CSchematicItem CSchematicViewport::MakeModule(std::vector<CSchematicItem>& items)
{
    std::vector<CSchematicItem> wrapped;
    wrapped.swap(items);
    if (wrapped.empty() || wrapped.front().GetParent().IsEmpty())
        return CSchematicItem();
    const CSchematicItem outer = wrapped.front().GetParent();
    const float z = outer.GetZoom();
    const RectF ext = GetItemsExtents(wrapped, false, false, false);
    const CSchematicItem made = CreateComponent(PointF(ext.X + ext.Width / 2 - 4 * z, ext.Y), kModuleTypeId, outer);
    CInstCustom* pNew = made.GetModule();
    if (!pNew)
        return CSchematicItem();
    std::stable_sort(wrapped.begin(), wrapped.end(), [](const CSchematicItem& a, const CSchematicItem& b) {
        return a.GetInst()->GetContentsIndex() < b.GetInst()->GetContentsIndex();
    });

    std::vector<SNewPort> ins, outs;
    const CTriggerOnLinkOff quiet;
    {
        const std::vector<CSchematicItem> copies = PasteItems(wrapped, made);
        if (copies.size() != wrapped.size())
            return made;
        // The inner links may reach left of and above the items; the copies keep that room.
        const RectF withLinks = GetItemsExtents(wrapped, true, false, false);
        const RectF start = GetItemsExtents(copies, false, false, false);
        MoveItemsBy(copies, PointF(20 * z + (ext.X - withLinks.X) - start.X, 3 * z + (ext.Y - withLinks.Y) - start.Y));
        const RectF v = GetItemsExtents(copies, false, false, false);
        const float xIn = std::max(v.X - 16 * z, z);
        const float xOut = std::min(v.X + v.Width + 10 * z, 1000 * z);

        for (CLink* pLink : GetIncomingLinks(wrapped)) {
            const CSchematicItem copy = copies[static_cast<size_t>(FindItemIndex(CSchematicLink(pLink).GetToItem(), wrapped))];
            const int input = pLink->GetToIndex();
            const CSchematicItem port = CreateComponent(PointF(xIn, copy.GetPinPoint(input, z).Y - z), kAllInTypeId, made);
            if (port.IsEmpty())
                continue;
            port.SetName(copy.GetConnectorDescription(input));
            port.AddLinkTo(port.GetInputCount(), copy, input, true, -1, pLink->GetToOrder());
            ins.push_back({port, pLink, pLink->GetFrom()->GetPosition().Y});
        }
        for (CLink* pLink : GetOutgoingLinks(wrapped)) {
            const CSchematicLink link(pLink);
            const CSchematicItem copy = copies[static_cast<size_t>(FindItemIndex(link.GetFromItem(), wrapped))];
            const int output = link.GetFromIndex();
            const CSchematicItem port =
                CreateComponent(PointF(xOut, copy.GetPinPoint(output, z).Y - z), kAllOutTypeId, made);
            if (port.IsEmpty())
                continue;
            port.SetName(copy.GetConnectorDescription(output));
            copy.AddLinkTo(output, port, 0, true, pLink->GetFromOrder(), -1);
            outs.push_back({port, pLink, pLink->GetTo()->GetPosition().Y});
        }
    }
    SpacePorts(ins);
    SpacePorts(outs);
    RefreshModuleConnectors(pNew);
    // The outside links go to the module's connectors once the ports are in their final order.
    for (const SNewPort& in : ins) {
        const CSchematicLink link(in.pOuter);
        link.GetFromItem().AddLinkTo(link.GetFromIndex(), made, PortNumber(pNew->GetAllIns(), in.port.GetInst()),
                                     true, in.pOuter->GetFromOrder(), -1);
    }
    for (const SNewPort& out : outs) {
        const int number = PortNumber(pNew->GetAllOuts(), out.port.GetInst());
        made.AddLinkTo(number < 0 ? -1 : made.GetInputCount() + number, CSchematicLink(out.pOuter).GetToItem(),
                       out.pOuter->GetToIndex(), true, -1, out.pOuter->GetToOrder());
    }
    pNew->Resize(Gdiplus::SizeF(static_cast<float>(pNew->GetPanelWidth() + 2), 0));
    return made;
}
