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

bool ParseDspText(const CString& text)
{
    namespace sp = boost::spirit::classic;
    // Built on first use and kept: the rules never change, only the name tables do.
    static CDspTranslatorGrammar::DspGrammer s_grammar(g_scalarNameTable, g_arrayNameTable);
    static CDspTranslatorGrammar::DspCommentGrammer s_skipper;
    SDspTranslatorState& state = CDspTranslator::State();
    state.m_compatibility = 0;
    const char* first = text.GetString();
    const char* last = first + text.GetLength();
    state.m_textStart = first;
    g_scalarNameTable = CDspTranslatorGrammar::NameTable();
    g_arrayNameTable = CDspTranslatorGrammar::NameTable();
    sp::parse_info<const char*> info = sp::parse(first, last, s_grammar, s_skipper);
    if (!info.hit)
        return false;
    // Only blanks and comments may follow.
    return sp::parse(info.stop, last, *s_skipper).stop == last;
}
