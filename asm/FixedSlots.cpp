#include "asm/FixedSlots.h"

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

}  // namespace

void CollectFixedSlots(const CCodeModule* pModule, int minOffset, std::vector<SFixedSlot>& slots)
{
    if (!pModule)
        return;
    for (const CString& name : pModule->m_readOnlyVariables) {
        const CVar* pVar = pModule->FindVariable(name);
        if (!pVar || pVar->m_pConnector || pVar->m_offset < minOffset || LookupStreamFieldOffset(name) >= 0 ||
            IsDeclaredConnector(pModule->m_inputs, name) || IsDeclaredConnector(pModule->m_outputs, name))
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

const SFixedSlot* FindFixedSlot(const std::vector<SFixedSlot>& slots, int32_t disp)
{
    for (const SFixedSlot& slot : slots)
        if (slot.disp == disp)
            return &slot;
    return nullptr;
}
