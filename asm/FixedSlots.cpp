#include "asm/FixedSlots.h"

#include <algorithm>
#include <cstring>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"

namespace {

bool IsDeclaredConnector(const std::vector<CConnectorDeclaration>& connectors, const CString& name)
{
    for (const CConnectorDeclaration& c : connectors)
        if (c.name == name)
            return true;
    return false;
}

void AddSlot(std::vector<SFixedSlot>& slots, int32_t disp, const void* pBytes)
{
    if (FindFixedSlot(slots, disp))
        return;
    SFixedSlot slot;
    slot.disp = disp;
    std::memcpy(slot.bytes, pBytes, sizeof slot.bytes);
    slots.push_back(slot);
}

// A variable of the module's own: not fed by a connector, not a stream field, placed by the module.
bool IsOwnVariable(const CCodeModule* pModule, const CVar* pVar, int minOffset)
{
    return pVar && !pVar->m_pConnector && pVar->m_offset >= minOffset && LookupStreamFieldOffset(pVar->m_name) < 0 &&
           !IsDeclaredConnector(pModule->m_inputs, pVar->m_name) && !IsDeclaredConnector(pModule->m_outputs, pVar->m_name);
}

}  // namespace

void CollectFixedSlots(const CCodeModule* pModule, int minOffset, std::vector<SFixedSlot>& slots)
{
    if (!pModule)
        return;
    for (const CString& name : pModule->m_readOnlyVariables) {
        const CVar* pVar = pModule->FindVariable(name);
        if (!IsOwnVariable(pModule, pVar, minOffset))
            continue;
        if (const auto* pFloat = dynamic_cast<const CVarFloat*>(pVar))
            AddSlot(slots, pVar->m_offset, pFloat->m_values);
        else if (const auto* pInt = dynamic_cast<const CVarInt*>(pVar))
            AddSlot(slots, pVar->m_offset, pInt->m_values);
        else if (const auto* pDouble = dynamic_cast<const CVarDouble*>(pVar)) {
            AddSlot(slots, pVar->m_offset, pDouble->m_values);
            AddSlot(slots, pVar->m_offset + 16, pDouble->m_values + 2);
        }
    }
}

void CollectPrivateSlots(const CCodeModule* pModule, int minOffset, std::vector<int32_t>& slots)
{
    if (!pModule)
        return;
    for (CVar* pVar : pModule->m_variables) {
        const bool bScalar = dynamic_cast<const CVarFloat*>(pVar) || dynamic_cast<const CVarInt*>(pVar) ||
                             dynamic_cast<const CVarDouble*>(pVar);
        if (!bScalar || !IsOwnVariable(pModule, pVar, minOffset) ||
            std::any_of(pVar->m_fixUps.begin(), pVar->m_fixUps.end(), [](const CVarFixUp* p) { return p->section == 0; }))
            continue;
        for (int32_t disp = pVar->m_offset; disp < pVar->m_offset + pVar->GetDataSize(); disp += 16)
            if (std::find(slots.begin(), slots.end(), disp) == slots.end())
                slots.push_back(disp);
    }
}

const SFixedSlot* FindFixedSlot(const std::vector<SFixedSlot>& slots, int32_t disp)
{
    for (const SFixedSlot& slot : slots)
        if (slot.disp == disp)
            return &slot;
    return nullptr;
}
