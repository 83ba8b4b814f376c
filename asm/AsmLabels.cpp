// Labels of one assembly: definitions and the 32-bit placeholders that refer to them.

#include <cstring>

#include "asm/AsmCompiler.h"
#include "asm/CodeModule.h"
#include "platform/win32/DebugOutput.h"

namespace {
std::vector<CAsmLabel> g_definitions;
std::vector<CAsmLabel> g_references;
CString g_labelName;
}

void AddLabelReference(const CAsmLabel& reference) { g_references.push_back(reference); }

const std::vector<CAsmLabel>& GetLabelDefinitions() { return g_definitions; }
const std::vector<CAsmLabel>& GetLabelReferences() { return g_references; }

void ClearLabelTables()
{
    g_definitions.clear();
    g_references.clear();
}

void SetLabelName(const char* first, const char* last) { g_labelName = CString(first, static_cast<int>(last - first)); }

void DefineLabel()
{
    CCodeModule* pModule = GetCurrentAsmModule();
    if (!pModule)
        return;
    const int section = pModule->m_currentSection;
    // The first definition of a name in a section wins.
    for (const CAsmLabel& d : g_definitions)
        if (d.m_section == section && d.m_name == g_labelName)
            return;
    CAsmLabel definition;
    definition.m_name = g_labelName;
    definition.m_section = section;
    definition.m_offset = pModule->GetSectionSize(section);
    g_definitions.push_back(definition);
}

bool ResolveLabelReferences()
{
    CCodeModule* pModule = GetCurrentAsmModule();
    if (!pModule)
        return false;
    for (const CAsmLabel& r : g_references) {
        const CAsmLabel* pDefinition = nullptr;
        for (const CAsmLabel& d : g_definitions)
            if (d.m_section == r.m_section && d.m_name == r.m_name) {
                pDefinition = &d;
                break;
            }
        BYTE* pSection = pModule->GetSectionData(r.m_section);
        if (!pDefinition || !pSection || r.m_offset < 0 || r.m_offset + 4 > pModule->GetSectionSize(r.m_section)) {
            // A jump to nowhere would run off into whatever follows: the whole text fails, with a line
            // that names the label, as a syntax error does.
            pModule->Reset();
            pModule->m_failed = true;
            if (!pDefinition)
                OutputDebugStringA((CString("ASM Code Error: undefined label: ") + r.m_name + "\r\n").GetString());
            return false;
        }
        const int32_t value = pDefinition->m_offset - r.m_offset - 4;
        std::memcpy(pSection + r.m_offset, &value, sizeof value);
    }
    return true;
}
