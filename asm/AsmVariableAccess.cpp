#include "asm/AsmVariableAccess.h"

#include <set>
#include <string_view>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"

namespace {

struct SAccessRecord {
    std::set<CString> written;
    bool bEscaped = false;
};

SAccessRecord* g_pRecord = nullptr;
std::string_view g_mnemonic;
SAsmMnemonic g_rows{nullptr, 0};
bool g_bWritesMemory = true;

bool IsX87Store(std::string_view name)
{
    static const std::string_view kStores[] = {"fst", "fstp", "dfst", "dfstp", "fist", "fistp", "fisttp"};
    for (std::string_view store : kStores)
        if (name == store)
            return true;
    return false;
}

// Unknown forms count as writes.
bool FormWritesMemory(EAsmForm form, std::string_view mnemonic)
{
    if (mnemonic == "xchg")
        return true;
    switch (form) {
    case operands_r32_rm32:
    case operands_r64_rm64:
    case operands_r64_rm32:
    case operands_r_rm:
    case operands_cl_rm32:
    case operands_r32_rm32_imm32:
    case operands_xmm_m:
    case operands_xmm_xmmm:
    case operands_xmm_rm32:
    case operands_r32_xmmm:
    case operands_xmm_xmmm_pred:
    case operands_xmm_xmmm_imm8:
        return false;
    case operands_m:
        return IsX87Store(mnemonic);
    default:
        return true;
    }
}

}  // namespace

void NoteAsmMnemonic(const char* first, const char* last, const SAsmMnemonic& mnemonic)
{
    g_mnemonic = std::string_view(first, static_cast<size_t>(last - first));
    g_rows = mnemonic;
}

void NoteAsmEncoder(AsmEncoder pfnEncode)
{
    // A row's encoder may serve several forms; any that writes counts.
    bool bFound = false;
    g_bWritesMemory = false;
    for (int i = 0; i < g_rows.nRows; ++i)
        if (g_rows.pRows[i].pfnEncode == pfnEncode) {
            bFound = true;
            g_bWritesMemory = g_bWritesMemory || FormWritesMemory(g_rows.pRows[i].form, g_mnemonic);
        }
    if (!bFound)
        g_bWritesMemory = true;
}

void NoteVariableAccess(CCodeModule* pModule, const CString& name, int addend, bool bIndexed)
{
    if (!g_pRecord || !pModule)
        return;
    CVar* pVar = pModule->FindVariable(name);
    if (!pVar)
        return;
    if (bIndexed || addend < 0 || addend >= pVar->GetDataSize())
        g_pRecord->bEscaped = true;
    if (g_bWritesMemory)
        g_pRecord->written.insert(name);
}

CAsmVariableAccessScope::CAsmVariableAccessScope() : m_pSaved(g_pRecord) { g_pRecord = new SAccessRecord; }

CAsmVariableAccessScope::~CAsmVariableAccessScope()
{
    delete g_pRecord;
    g_pRecord = static_cast<SAccessRecord*>(m_pSaved);
}

void CAsmVariableAccessScope::Finish(CCodeModule* pModule)
{
    if (!pModule)
        return;
    pModule->m_readOnlyVariables.clear();
    if (g_pRecord->bEscaped)
        return;
    for (CVar* pVar : pModule->m_variables) {
        const bool bScalar = pVar->m_kind == CVAR_FLOAT || pVar->m_kind == CVAR_INT || pVar->m_kind == CVAR_DOUBLE;
        if (bScalar && !g_pRecord->written.count(pVar->m_name))
            pModule->m_readOnlyVariables.insert(pVar->m_name);
    }
}
