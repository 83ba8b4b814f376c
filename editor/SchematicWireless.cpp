#include "editor/SchematicWireless.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/Wireless.h"
#include "editor/support/export/ModuleTreeSearch.h"

namespace {

constexpr WORD kStaticReceiverTypeId = 402;
constexpr WORD kDynamicReceiverTypeId = 703;
constexpr int kReceiverFlags = kWirelessComponent | kWirelessReceiver;
constexpr int kInternalSenderFlags = kWirelessComponent | kWirelessSender | kWirelessInternal;
constexpr int kExternalSenderFlags = kWirelessComponent | kWirelessSender | kWirelessExternal;
constexpr int kHoldsExternalFlags = kWirelessHoldsExternal | kWirelessSender;
const char* const kPropertiesName = "Properties";

bool Has(int flags, int bits) { return (flags & bits) == bits; }

CConnectorBase* FirstConnector(CInst* pInst)
{
    if (CConnectorIn* pIn = pInst->GetInput(0))
        return pIn;
    return pInst->GetOutput(0);
}

std::vector<CInstWirelessIn*> Receivers(CInstCustom* pModule)
{
    std::vector<CInst*> found;
    pModule->FindComponentsByType(found, kStaticReceiverTypeId, 0);
    pModule->FindComponentsByType(found, kDynamicReceiverTypeId, 0);
    std::vector<CInstWirelessIn*> receivers;
    for (CInst* pInst : found)
        if (auto* pIn = dynamic_cast<CInstWirelessIn*>(pInst))
            receivers.push_back(pIn);
    return receivers;
}

void AppendMatching(const std::vector<CInstWirelessIn*>& receivers, CInst* pSender,
                    std::vector<CInstWirelessIn*>& found)
{
    auto* pOut = dynamic_cast<CInstWirelessOut*>(pSender);
    if (!pOut)
        return;
    for (CInstWirelessIn* pIn : receivers)
        if (pIn->MatchesOut(pOut))
            found.push_back(pIn);
}

std::vector<CInstWirelessOut*> PropertiesSenders(CInstCustom* pModule)
{
    std::vector<CInstWirelessOut*> found;
    FindWirelessMatches(pModule, nullptr, found, kConnectorView, kPropertiesName);
    return found;
}

// The partners in the order the component keeps them; receivers list their senders.
std::vector<CInst*> Partners(CInst* pInst, bool& isInput)
{
    std::vector<CInst*> partners;
    isInput = Has(pInst->GetWirelessFlags(), kReceiverFlags);
    if (isInput) {
        std::vector<CInstWirelessOut*> outs;
        if (auto* pIn = dynamic_cast<CInstWirelessIn*>(pInst))
            pIn->AppendLinkedOuts(outs);
        partners.assign(outs.begin(), outs.end());
    } else {
        std::vector<CInstWirelessIn*> ins;
        if (auto* pOut = dynamic_cast<CInstWirelessOut*>(pInst))
            pOut->AppendLinkedIns(ins);
        partners.assign(ins.begin(), ins.end());
    }
    return partners;
}

bool IsWireless(const CSchematicItem& item)
{
    return !item.IsEmpty() && (item.GetInst()->GetWirelessFlags() & kWirelessComponent) != 0;
}

} // namespace

// ---- item handle ------------------------------------------------------------------------------------

int CSchematicItem::RelinkWireless() const
{
    if (!m_pInst || m_pInst->IsRemoved(false))
        return -1;
    CConnectorBase* pFirst = FirstConnector(m_pInst);
    const int previous = pFirst && pFirst->GetPreviousType() != pFirst->GetType() ? pFirst->GetPreviousType() : 0;
    RelinkWirelessOfType(previous);
    return previous;
}

void CSchematicItem::RelinkWirelessOfType(int type) const
{
    if (m_pInst)
        UpdateWirelessLinks(m_pInst->GetParent(), m_pInst, type, GetEditCaption());
}

void CSchematicItem::RelinkWirelessAs(const CString& name) const
{
    if (!m_pInst)
        return;
    CConnectorBase* pFirst = FirstConnector(m_pInst);
    UpdateWirelessLinks(m_pInst->GetParent(), m_pInst, pFirst ? pFirst->GetType() : 0, name);
}

void CSchematicItem::UpdateWireless() const
{
    if (CInstCustom* pModule = GetModule())
        RelinkWirelessOuts(pModule);
}

void CSchematicItem::UnlinkPropertiesOutputs() const
{
    if (CInstCustom* pModule = GetModule())
        for (CInstWirelessOut* pOut : PropertiesSenders(pModule))
            pOut->UnlinkAll();
}

void CSchematicItem::RebuildPropertyModules() const
{
    CInstCustom* pModule = GetModule();
    if (!pModule)
        return;
    pModule->CreatePropertyModules();
    for (CInstWirelessOut* pOut : PropertiesSenders(pModule))
        pOut->ReLink();
    pModule->RefreshProperties();
}

// ---- free functions ---------------------------------------------------------------------------------

void RelinkWirelessInputs(const CSchematicItem& module, const std::vector<CSchematicItem>& items,
                          std::vector<CInstWirelessIn*>& found)
{
    CInstCustom* pModule = module.GetModule();
    if (!pModule)
        return;
    std::vector<CInst*> senders;
    for (const CSchematicItem& item : items) {
        if (item.IsEmpty())
            continue;
        const int flags = item.GetInst()->GetWirelessFlags();
        if (Has(flags, kHoldsExternalFlags) && item.IsModule())
            item.GetModule()->CollectExternalWirelessOuts(senders);
        else if (Has(flags, kInternalSenderFlags))
            senders.push_back(item.GetInst());
    }
    const std::vector<CInstWirelessIn*> receivers = Receivers(pModule);
    for (CInst* pSender : senders)
        AppendMatching(receivers, pSender, found);
    CInstCustom* pOuter = pModule->GetParent();
    if (!pOuter)
        return;
    const std::vector<CInstWirelessIn*> outerReceivers = Receivers(pOuter);
    for (const CSchematicItem& item : items)
        if (!item.IsEmpty() && Has(item.GetInst()->GetWirelessFlags(), kExternalSenderFlags))
            AppendMatching(outerReceivers, item.GetInst(), found);
}

CSchematicItem NextWirelessPartner(const CSchematicItem& wireless, const CSchematicItem& current, bool reverse)
{
    if (!IsWireless(wireless))
        return CSchematicItem();
    bool isInput = false;
    std::vector<CInst*> partners = Partners(wireless.GetInst(), isInput);
    if (reverse)
        std::reverse(partners.begin(), partners.end());
    if (current == wireless)
        return partners.empty() ? wireless : CSchematicItem(partners.front());
    const auto it = std::find(partners.begin(), partners.end(), current.GetInst());
    if (it != partners.end() && it + 1 != partners.end())
        return CSchematicItem(*(it + 1));
    return wireless;
}

int GetWirelessPartnerPosition(const CSchematicItem& wireless, const CSchematicItem& item, int& count, bool& isInput)
{
    count = 0;
    isInput = false;
    if (!IsWireless(wireless))
        return -1;
    const std::vector<CInst*> partners = Partners(wireless.GetInst(), isInput);
    count = static_cast<int>(partners.size());
    if (item == wireless)
        return 0;
    const auto it = std::find(partners.begin(), partners.end(), item.GetInst());
    return it == partners.end() ? -1 : static_cast<int>(it - partners.begin()) + 1;
}
