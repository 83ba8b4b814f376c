#include "codeeditor/colouring/DspFormatter.h"

#include <cstring>

#include "asm/PredefinedConstants.h"
#include "dsp/DspGrammar.h"

namespace {

typedef CDspBase<CDspFormatter> CDspFormatterGrammar;

CDspFormatterGrammar::NameTable g_scalarNames;
CDspFormatterGrammar::NameTable g_arrayNames;
int g_compatibility = 0;   // CompatibilityMode

}  // namespace

CColourRecorder& CDspFormatter::Recorder()
{
    static CColourRecorder s_recorder;
    return s_recorder;
}

bool CDspFormatter::AreWaveNamesReserved() { return g_compatibility != 1; }

void CDspFormatter::SetCompatibilityFlag(It, It) { g_compatibility = 1; }

void CDspFormatter::OnDeclarationsStart(It, It)
{
    if (g_compatibility == 1)
        return;
    for (const SPredefinedName& name : PredefinedNames())
        g_scalarNames.add(name.pszName);
}

int FormatDspText(const CString& text, CFlatSpanList& spans)
{
    // Built on first use and kept: a run only refills the name tables.
    static CDspFormatterGrammar::DspGrammer s_grammar(g_scalarNames, g_arrayNames);
    const char* first = text.GetString();
    const char* last = first + std::strlen(first);
    CColourRecorder& recorder = CDspFormatter::Recorder();
    recorder.pSpans = &spans;
    recorder.pTextStart = first;
    recorder.errorOffset = -1;
    g_compatibility = 0;
    g_scalarNames = CDspFormatterGrammar::NameTable();
    g_arrayNames = CDspFormatterGrammar::NameTable();
    const char* stop = RunDspGrammar<CDspFormatter>(s_grammar, first, last);
    if (stop != last)
        recorder.errorOffset = static_cast<int>(stop - first);
    return recorder.errorOffset;
}
