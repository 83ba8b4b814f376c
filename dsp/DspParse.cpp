#include "asm/PredefinedConstants.h"
#include "dsp/DspGrammar.h"
#include "dsp/DspTranslator.h"

namespace {

typedef CDspBase<CDspTranslator> CDspTranslatorGrammar;

CDspTranslatorGrammar::NameTable g_scalarNameTable;
CDspTranslatorGrammar::NameTable g_arrayNameTable;

}  // namespace

bool CDspTranslator::AreWaveNamesReserved() { return State().m_compatibility != 1; }

void CDspTranslator::SetCompatibilityFlag(const char*, const char*) { State().m_compatibility = 1; }

void CDspTranslator::OnDeclarationsStart(const char*, const char*)
{
    if (State().m_compatibility == 1)
        return;
    for (const SPredefinedName& name : PredefinedNames())
        g_scalarNameTable.add(name.pszName);
}

int ParseDspText(const CString& text)
{
    // Built on first use and kept: the rules never change, only the name tables do.
    static CDspTranslatorGrammar::DspGrammer s_grammar(g_scalarNameTable, g_arrayNameTable);
    SDspTranslatorState& state = CDspTranslator::State();
    state.m_compatibility = 0;
    const char* first = text.GetString();
    const char* last = first + text.GetLength();
    state.m_textStart = first;
    g_scalarNameTable = CDspTranslatorGrammar::NameTable();
    g_arrayNameTable = CDspTranslatorGrammar::NameTable();
    const char* stop = RunDspGrammar<CDspTranslator>(s_grammar, first, last);
    return stop == last ? -1 : static_cast<int>(stop - first);
}
