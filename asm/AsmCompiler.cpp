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

void CAsmCompiler::SetTargetMask(It a, It b)
{
    const size_t n = static_cast<size_t>(b - a);
    int mask = ARCH_X86_BOTH;
    if (n == 6 && std::memcmp(a, "x86_32", 6) == 0)
        mask = ARCH_X86_32;
    else if (n == 6 && std::memcmp(a, "x86_64", 6) == 0)
        mask = ARCH_X86_64;
    ::SetTargetMask(mask);
}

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
