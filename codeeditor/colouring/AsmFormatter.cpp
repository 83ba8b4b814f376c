#include "codeeditor/colouring/AsmFormatter.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "asm/AsmCompiler.h"
#include "asm/AsmGrammar.h"
#include "asm/AsmState.h"
#include "asm/PredefinedConstants.h"
#include "asm/WaveTables.h"
#include "platform/win32/DebugOutput.h"

namespace {

struct SNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
typedef std::unordered_set<std::string, SNameHash, std::equal_to<>> NameTable;

int g_architecture = ARCH_X86_BOTH;
int g_compatibility = COMPAT_NONE;
NameTable g_variableNames;
NameTable g_pointerNames;

std::string_view View(const char* first, const char* last)
{
    return std::string_view(first, static_cast<size_t>(last - first));
}

bool IsLocalKeyword(std::string_view word)
{
    return word == "float" || word == "double" || word == "int" || word == "bool" || word == "__const";
}

}  // namespace

CColourRecorder& CAsmFormatter::Recorder()
{
    static CColourRecorder s_recorder;
    return s_recorder;
}

void ResetAsmFormatState()
{
    CAsmFormatter::Recorder().errorOffset = -1;
    g_architecture = ARCH_X86_BOTH;
    g_compatibility = COMPAT_NONE;
    g_variableNames.clear();
    g_pointerNames.clear();
    for (const CString& name : WaveTableNames())
        g_pointerNames.emplace(name.GetString());
}

bool CAsmFormatter::IsCode64() { return (g_architecture & ARCH_X86_64) != 0; }
bool CAsmFormatter::SectionMatchesTarget() { return (g_architecture & ARCH_X86_64) != 0; }
bool CAsmFormatter::IsCompatibilityMode() { return g_compatibility == COMPAT_3_0_8; }
bool CAsmFormatter::IsDeclaredName(It a, It b) { return g_variableNames.count(View(a, b)) != 0; }
bool CAsmFormatter::IsSymbolName(It a, It b) { return g_pointerNames.count(View(a, b)) != 0; }
bool CAsmFormatter::IsWaveTableName(It a, It b) { return CAsmCompiler::IsWaveTableName(a, b); }

void CAsmFormatter::SetCompatibility(It a, It b)
{
    g_compatibility = COMPAT_3_0_8;
    Record(a, b, 2);
}

void CAsmFormatter::EnterPredefinedNames(It, It)
{
    if (IsCompatibilityMode())
        return;
    for (const SPredefinedName& name : PredefinedNames())
        g_variableNames.emplace(name.pszName);
}

void CAsmFormatter::SetTargetMask(It a, It b) { g_architecture = SectionArchitecture(a, b); }

void CAsmFormatter::SetDeclarationKeyword(It a, It b) { Record(a, b, IsLocalKeyword(View(a, b)) ? 17 : 16); }

void CAsmFormatter::EnterDeclaredName(It a, It b)
{
    g_variableNames.emplace(View(a, b));
    Record(a, b, 18);
}

void CAsmFormatter::EnterSymbolName(It a, It b)
{
    g_pointerNames.emplace(View(a, b));
    Record(a, b, 28);
}

int FormatAsmText(const CString& text, CFlatSpanList& spans)
{
    CColourRecorder& recorder = CAsmFormatter::Recorder();
    recorder.pSpans = &spans;
    ResetAsmFormatState();
    const char* previousStart = recorder.pTextStart;
    const char* first = text.GetString();
    const char* last = first + std::strlen(first);
    recorder.pTextStart = first;
    const char* stop = RunAsmGrammar<CAsmFormatter>(first, last);
    int errorOffset = -1;
    if (stop) {
        // The comments in front of the failing item were recorded while the grammar looked past them.
        const char* position = CAsmBase<CAsmFormatter>::SkipBlanksAndComments(stop, last);
        OutputDebugStringA((CString("ASM Code Error near: ") + CString(position) + "\r\n").GetString());
        errorOffset = static_cast<int>(position - first);
    }
    ResetAsmFormatState();
    recorder.errorOffset = errorOffset;
    recorder.pTextStart = previousStart;
    return errorOffset;
}
