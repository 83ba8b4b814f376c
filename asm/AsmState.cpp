#include "asm/AsmState.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "asm/AsmCompiler.h"
#include "asm/AsmVariableAccess.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "asm/PredefinedConstants.h"
#include "asm/WaveTables.h"

namespace {

struct SNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
typedef std::unordered_set<std::string, SNameHash, std::equal_to<>> NameTable;

CCodeModule* g_pCurrentModule = nullptr;
int g_targetMask = ARCH_X86_BOTH;
int g_compatibility = COMPAT_NONE;
int g_stageDigit = 2;
NameTable g_declaredNames;
NameTable g_symbolNames;

int ModuleTarget() { return g_pCurrentModule ? g_pCurrentModule->m_target : ARCH_X86_64; }

std::string_view View(const char* first, const char* last)
{
    return std::string_view(first, static_cast<size_t>(last - first));
}

// Limits of the stored module record: byte connector counts, 16-bit variable and fix-up counts.
constexpr size_t kMaxConnectors = 255;
constexpr size_t kMaxVariables = 32767;
constexpr int kMaxFixUps = 32767;

}  // namespace

CCodeModule* GetCurrentAsmModule() { return g_pCurrentModule; }
void SetCurrentAsmModule(CCodeModule* pModule) { g_pCurrentModule = pModule; }

bool IsCode64()
{
    return g_targetMask == ARCH_X86_64 || (g_targetMask & ModuleTarget()) == ARCH_X86_64;
}

bool SectionMatchesTarget() { return (g_targetMask & ModuleTarget()) == ModuleTarget(); }

bool IsCompatibilityMode() { return g_compatibility == COMPAT_3_0_8; }

void SetTargetMask(int mask) { g_targetMask = mask; }
int GetTargetMask() { return g_targetMask; }
void SetCompatibilityMode(int mode) { g_compatibility = mode; }

void ResetAssemblerState()
{
    g_targetMask = ARCH_X86_BOTH;
    g_compatibility = COMPAT_NONE;
    g_declaredNames.clear();
    g_symbolNames.clear();
    for (const CString& name : WaveTableNames())
        g_symbolNames.emplace(name.GetString());
}

void EnterPredefinedNames()
{
    if (IsCompatibilityMode())
        return;
    for (const SPredefinedName& name : PredefinedNames())
        g_declaredNames.emplace(name.pszName);
}

bool IsDeclaredName(const char* first, const char* last) { return g_declaredNames.count(View(first, last)) != 0; }
bool IsSymbolName(const char* first, const char* last) { return g_symbolNames.count(View(first, last)) != 0; }
void EnterDeclaredName(const char* first, const char* last) { g_declaredNames.emplace(View(first, last)); }
void EnterSymbolName(const char* first, const char* last) { g_symbolNames.emplace(View(first, last)); }

void SelectStage(int digit)
{
    g_stageDigit = digit;
    // Stage 1 runs before stage 2 in the per-sample buffer, so their sections swap.
    int section = digit == 1 ? 2 : digit == 2 ? 1 : digit;
    if (g_pCurrentModule)
        g_pCurrentModule->SelectSection(section);
}

int GetStageDigit() { return g_stageDigit; }

bool ModuleFitsRecord()
{
    const CCodeModule* pModule = g_pCurrentModule;
    if (!pModule)
        return true;
    if (pModule->m_inputs.size() > kMaxConnectors || pModule->m_outputs.size() > kMaxConnectors ||
        pModule->m_variables.size() > kMaxVariables)
        return false;
    // Only the variable of the statement just parsed can have gained a fix-up.
    const CString& name = GetAsmInstruction().m_operand.m_variableName;
    if (!name.IsEmpty())
        if (CVar* pVar = pModule->FindVariable(name))
            return pVar->GetFixUpCount() <= kMaxFixUps;
    return true;
}

void EmitLabelReference()
{
    CCodeModule* pModule = g_pCurrentModule;
    if (!pModule)
        return;
    CAsmLabel reference;
    reference.m_name = GetAsmInstruction().m_jumpLabel;
    reference.m_section = pModule->m_currentSection;
    reference.m_offset = pModule->GetSectionSize(pModule->m_currentSection);
    AddLabelReference(reference);
    pModule->EmitDword(0);
}

CCodeModule* AssembleCode(const CString& text, int target)
{
    CCodeModule* pModule = new CCodeModule;
    pModule->m_target = target;
    CCodeModule* pPrevious = g_pCurrentModule;
    g_pCurrentModule = pModule;
    ClearLabelTables();
    BeginInstruction(nullptr, nullptr);
    CAsmVariableAccessScope access;
    if (!ParseAsmText(text)) {
        pModule->Reset();
        pModule->m_failed = true;
    } else if (ResolveLabelReferences()) {
        access.Finish(pModule);
    }
    ClearLabelTables();
    g_pCurrentModule = pPrevious;
    return pModule;
}
