#include "editor/SchematicSync.h"

#include <algorithm>

#include "components/stream/StreamCode.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "platform/win32/DebugOutput.h"

namespace {

const char* const kLinkCompareNote = "=============== CanSyncWith failed when comparing links\r\n";

CString ScriptText(CInst* pInst)
{
    const auto text = GetModuleContentsServices().pfnGetScriptText;
    return text ? text(pInst) : CString();
}

bool SameComponent(CInst* a, CInst* b)
{
    if (!a->GetSymbol() || !b->GetSymbol() || a->GetTypeId() != b->GetTypeId())
        return false;
    const WORD typeId = a->GetTypeId();
    if (typeId == kAsmCodeTypeId || typeId == kDspCodeTypeId) {
        auto* pa = dynamic_cast<CInstStreamCode*>(a);
        auto* pb = dynamic_cast<CInstStreamCode*>(b);
        return pa && pb && pa->GetText() == pb->GetText();
    }
    if (typeId == kScriptComponentTypeId)
        return ScriptText(a) == ScriptText(b);
    return true;
}

// The owner's place in the child list; the list's length when it is not there.
int ChildPosition(const std::vector<CInst*>& children, const CConnectorBase* pEnd)
{
    CInst* pOwner = pEnd ? pEnd->GetOwner() : nullptr;
    const auto it = std::find(children.begin(), children.end(), pOwner);
    return static_cast<int>(it - children.begin());
}

bool SameOwnerPlace(const std::vector<CInst*>& childrenA, const CConnectorBase* pEndA,
                    const std::vector<CInst*>& childrenB, const CConnectorBase* pEndB)
{
    const int a = ChildPosition(childrenA, pEndA);
    const int b = ChildPosition(childrenB, pEndB);
    if (a == static_cast<int>(childrenA.size()) || b == static_cast<int>(childrenB.size()))
        OutputDebugString(kLinkCompareNote);
    return a == b;
}

bool SameStructure(CInstCustom* pA, CInstCustom* pB)
{
    const CModuleContents& a = pA->GetModuleContents();
    const CModuleContents& b = pB->GetModuleContents();
    if (a.GetLinkCount() != b.GetLinkCount() || a.GetInstCount() != b.GetInstCount())
        return false;
    const std::vector<CInst*>& childrenA = a.GetInsts();
    const std::vector<CInst*>& childrenB = b.GetInsts();
    for (size_t i = 0; i < childrenA.size(); ++i) {
        CInst* ca = childrenA[i];
        CInst* cb = childrenB[i];
        if (static_cast<short>(ca->GetX()) != static_cast<short>(cb->GetX()) ||
            static_cast<short>(ca->GetY()) != static_cast<short>(cb->GetY()) || ca->GetLabel() != cb->GetLabel() ||
            ca->GetInputCount() != cb->GetInputCount() || ca->GetOutputCount() != cb->GetOutputCount())
            return false;
        if (cb->IsModule()) {
            if (!ca->IsModule() || !SameStructure(static_cast<CInstCustom*>(ca), static_cast<CInstCustom*>(cb)))
                return false;
        } else if (!SameComponent(ca, cb)) {
            return false;
        }
    }
    const std::vector<CLink*>& linksA = a.GetLinks();
    const std::vector<CLink*>& linksB = b.GetLinks();
    for (size_t i = 0; i < linksA.size(); ++i) {
        const CLink* l = linksA[i];
        const CLink* m = linksB[i];
        if (l->GetToIndex() != m->GetToIndex() || l->GetFromPinIndex() != m->GetFromPinIndex() ||
            l->GetFromOrder() != m->GetFromOrder() || l->GetToOrder() != m->GetToOrder())
            return false;
        if (!SameOwnerPlace(childrenA, l->GetFrom(), childrenB, m->GetFrom()) ||
            !SameOwnerPlace(childrenA, l->GetTo(), childrenB, m->GetTo()))
            return false;
    }
    return true;
}

} // namespace

// ---- item handle ------------------------------------------------------------------------------------

short CSchematicItem::GetSyncId() const
{
    CInstCustom* pModule = GetModule();
    return pModule ? pModule->GetSyncId() : short(0);
}

void CSchematicItem::SetSyncId(short id) const
{
    if (CInstCustom* pModule = GetModule())
        pModule->SetSyncId(id);
}

void CSchematicItem::EnsureSyncId() const
{
    CInstCustom* pModule = GetModule();
    if (pModule && pModule->GetSyncId() < 1 && pModule->GetSynth())
        pModule->SetSyncId(pModule->GetSynth()->NewSyncId());
}

bool CSchematicItem::IsSynced() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->IsSynced(nullptr);
}

bool CSchematicItem::SharesSyncId(const CSchematicItem& other) const
{
    const short id = GetSyncId();
    return IsModule() && other.IsModule() && id > 0 && id == other.GetSyncId();
}

int CSchematicItem::GetSyncCount() const
{
    CInstCustom* pModule = GetModule();
    return pModule ? pModule->GetSyncCount() : 0;
}

bool CSchematicItem::CanSyncWith(const CSchematicItem& other) const
{
    CInstCustom* pA = GetModule();
    CInstCustom* pB = other.GetModule();
    return pA && pB && SameStructure(pA, pB);
}

// ---- free functions ---------------------------------------------------------------------------------

CSchematicItem FindSyncedAncestor(const CSchematicItem& item)
{
    for (CInst* pInst = item.GetInst(); pInst; pInst = pInst->GetParent())
        if (pInst->IsModule() && static_cast<CInstCustom*>(pInst)->IsSynced(nullptr))
            return CSchematicItem(pInst);
    return CSchematicItem();
}

bool IsSyncedWithin(const CSchematicItem& item, const std::vector<CSchematicItem>& pasted)
{
    CInstCustom* pModule = item.GetModule();
    if (!pModule)
        return false;
    // Every pasted module counts: consulting only the first would drop the id of that one always.
    for (const CSchematicItem& other : pasted)
        if (other.IsModule() && CInstCustom::ContainsSyncId(pModule->GetSyncId(), other.GetInst(), pModule))
            return true;
    return false;
}

void DropUnsharedSyncIds(const CSchematicItem& item, const std::vector<CSchematicItem>& pasted)
{
    CInstCustom* pModule = item.GetModule();
    if (!pModule)
        return;
    if (pModule->GetSyncId() > 0 && !IsSyncedWithin(item, pasted))
        pModule->SetSyncId(0);
    for (CInst* pChild : pModule->GetModuleContents().GetInsts())
        DropUnsharedSyncIds(CSchematicItem(pChild), pasted);
}

void AssignFreshSyncIds(const CSchematicItem& item, std::map<short, short>& renewed)
{
    CInstCustom* pModule = item.GetModule();
    if (!pModule)
        return;
    const short id = pModule->GetSyncId();
    if (id > 0) {
        auto it = renewed.find(id);
        if (it == renewed.end()) {
            const short fresh = pModule->GetSynth() ? pModule->GetSynth()->NewSyncId() : short(0);
            it = renewed.emplace(id, fresh).first;
        }
        pModule->SetSyncId(it->second);
    }
    for (CInst* pChild : pModule->GetModuleContents().GetInsts())
        AssignFreshSyncIds(CSchematicItem(pChild), renewed);
}

void RenewSyncIds(const std::vector<CSchematicItem>& pasted)
{
    for (const CSchematicItem& item : pasted)
        DropUnsharedSyncIds(item, pasted);
    std::map<short, short> renewed;
    for (const CSchematicItem& item : pasted)
        AssignFreshSyncIds(item, renewed);
}
