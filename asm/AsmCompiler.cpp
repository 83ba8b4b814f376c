#include "asm/AsmCompiler.h"

#include <cstring>

#include "asm/AsmGrammar.h"
#include "asm/WaveTables.h"
#include "platform/win32/DebugOutput.h"

bool CAsmCompiler::IsWaveTableName(It a, It b)
{
    for (const CString& name : WaveTableNames())
        if (name.GetLength() == b - a && std::memcmp(name.GetString(), a, static_cast<size_t>(b - a)) == 0)
            return true;
    return false;
}

int SectionArchitecture(const char* first, const char* last)
{
    const size_t n = static_cast<size_t>(last - first);
    if (n == 6 && std::memcmp(first, "x86_32", 6) == 0)
        return ARCH_X86_32;
    if (n == 6 && std::memcmp(first, "x86_64", 6) == 0)
        return ARCH_X86_64;
    return ARCH_X86_BOTH;
}

void CAsmCompiler::SetTargetMask(It a, It b) { ::SetTargetMask(SectionArchitecture(a, b)); }

bool ParseAsmText(const CString& text)
{
    ResetAssemblerState();
    const char* begin = text.GetString();
    const char* stop = RunAsmGrammar<CAsmCompiler>(begin, begin + std::strlen(begin));
    if (!stop) {
        ResetAssemblerState();
        return true;
    }
    // The rest of the text may be long: no formatting buffer in between.
    CString message = CString("ASM Code Error near: ") + CString(stop) + "\r\n";
    OutputDebugStringA(message.GetString());
    ResetAssemblerState();
    return false;
}
