#pragma once
// Test helper: translates and assembles a DSP text and runs its code sections on a private data
// block, with lane readers and writers for the four value types.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "asm/AsmState.h"
#include "asm/CodeFault.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "dsp/DspTranslator.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/ExecMemory.h"
#include "platform/win32/FaultGuard.h"


class CDspRunner {
public:
    bool Build(const char* pszSource)
    {
        m_text = TranslateDspCode(pszSource);
        ClearDebugOutput();
        m_pModule.reset(AssembleCode(m_text, ARCH_X86_64));
        if (m_pModule->m_failed)
            return false;
        m_storage.assign(kBlockSize + 16, 0);
        m_pBlock = m_storage.data() + (16 - reinterpret_cast<uintptr_t>(m_storage.data()) % 16) % 16;
        int offset = kFirstVariable;   // past the stream fields
        for (CVar* pVar : m_pModule->m_variables) {
            m_pModule->SetVariableOffset(pVar->m_name, offset);
            BYTE* pBlock = m_pBlock;
            pVar->WriteLanes(0, pBlock);
            offset += (pVar->GetDataSize() + 15) / 16 * 16;
            if (offset > kBlockSize)
                return false;
        }
        // Section 1 holds stage 2 (every sample), section 0 stage 0 (once at start).
        return Seal(m_pModule->m_sections[1], m_code, m_codeSize) && Seal(m_pModule->m_sections[0], m_startCode, m_startSize);
    }

    // Runs the per-sample code once; the code finds the sample counter in ecx.
    bool Run(long long sampleCounter = 0) { return Call(m_code, m_codeSize, sampleCounter); }
    // Runs the stage 0 code once.
    bool RunStart() { return Call(m_startCode, m_startSize, 0); }

    BYTE* Lanes(const char* pszName) const
    {
        CVar* pVar = m_pModule->FindVariable(pszName);
        return pVar ? m_pBlock + pVar->m_offset : nullptr;
    }

    CString m_text;

private:
    // push rbp; mov rbp,rdx; keep xmm6 and xmm7 (callee-saved) in the block as the entry stub does.
    static bool Seal(const std::vector<BYTE>& body, CExecutableBuffer& code, size_t& size)
    {
        const BYTE prologue[] = {0x55, 0x48, 0x89, 0xD5, 0x0F, 0x11, 0xB5, 0x70, 0x10, 0x00, 0x00,
                                 0x0F, 0x11, 0xBD, 0x80, 0x10, 0x00, 0x00};
        const BYTE epilogue[] = {0x0F, 0x10, 0xB5, 0x70, 0x10, 0x00, 0x00, 0x0F, 0x10, 0xBD,
                                 0x80, 0x10, 0x00, 0x00, 0x5D, 0xC3};
        size = sizeof prologue + body.size() + sizeof epilogue;
        if (!code.Allocate(size))
            return false;
        std::memcpy(code.Data(), prologue, sizeof prologue);
        if (!body.empty())
            std::memcpy(code.Data() + sizeof prologue, body.data(), body.size());
        std::memcpy(code.Data() + sizeof prologue + body.size(), epilogue, sizeof epilogue);
        return code.Seal();
    }

    bool Call(CExecutableBuffer& code, size_t size, long long counter)
    {
        typedef void(WIN64_ABI * Proc)(long long, BYTE*);
        Proc pfn = code.Entry<Proc>();
        BYTE* pBlock = m_pBlock;
        return CallCodeGuarded(code.Data(), static_cast<int>(size), [pfn, counter, pBlock] { pfn(counter, pBlock); });
    }

    static constexpr int kBlockSize = 1 << 16;
    static constexpr int kFirstVariable = 8192;
    std::unique_ptr<CCodeModule> m_pModule;
    std::vector<BYTE> m_storage;
    BYTE* m_pBlock = nullptr;
    CExecutableBuffer m_code, m_startCode;
    size_t m_codeSize = 0, m_startSize = 0;
};

// Lane values travel as doubles; a bool lane is 1 for all bits set, 0 for zero, 0.5 for anything else.
inline void WriteLane(BYTE* p, int type, int lane, double value)
{
    switch (type) {
    case DSP_FLOAT: {
        float f = static_cast<float>(value);
        std::memcpy(p + 4 * lane, &f, 4);
        break;
    }
    case DSP_DOUBLE: std::memcpy(p + 8 * lane, &value, 8); break;
    case DSP_INT: {
        int32_t i = static_cast<int32_t>(value);
        std::memcpy(p + 4 * lane, &i, 4);
        break;
    }
    default: {
        uint32_t b = value != 0 ? 0xFFFFFFFFu : 0u;
        std::memcpy(p + 4 * lane, &b, 4);
        break;
    }
    }
}

inline double ReadLane(const BYTE* p, int type, int lane)
{
    switch (type) {
    case DSP_FLOAT: {
        float f;
        std::memcpy(&f, p + 4 * lane, 4);
        return f;
    }
    case DSP_DOUBLE: {
        double d;
        std::memcpy(&d, p + 8 * lane, 8);
        return d;
    }
    case DSP_INT: {
        int32_t i;
        std::memcpy(&i, p + 4 * lane, 4);
        return i;
    }
    default: {
        uint32_t b;
        std::memcpy(&b, p + 4 * lane, 4);
        return b == 0xFFFFFFFFu ? 1.0 : b == 0 ? 0.0 : 0.5;
    }
    }
}

// Bit-exact for float and double lanes (keeps the sign of zero); any NaN matches any NaN.
inline bool SameLane(double expected, double actual, int type)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    if (type == DSP_FLOAT || type == DSP_DOUBLE)
        return std::memcmp(&expected, &actual, sizeof expected) == 0;
    return expected == actual;
}

// One text over inputs a and b (it declares a, b and y); the lane function gives y's lane i.
struct SDspLaneCase {
    const char* pszName;
    const char* pszSource;
    int aType, bType, yType;
    double a[4], b[4];
    std::function<double(double a, double b, int lane)> expected;
    // 0: the lane must match exactly; else |actual - expected| <= tolerance * max(1, |expected|).
    double tolerance = 0;
};

// Builds the case's text, writes a and b, runs the per-sample code once and checks every lane of y.
inline void ExpectLanes(const SDspLaneCase& c)
{
    CDspRunner runner;
    ASSERT_TRUE(runner.Build(c.pszSource)) << runner.m_text.GetString();
    for (int i = 0; i < 4; ++i) {
        WriteLane(runner.Lanes("a"), c.aType, i, c.a[i]);
        WriteLane(runner.Lanes("b"), c.bType, i, c.b[i]);
    }
    ASSERT_TRUE(runner.Run()) << runner.m_text.GetString();
    for (int i = 0; i < 4; ++i) {
        const double expected = c.expected(c.a[i], c.b[i], i);
        const double actual = ReadLane(runner.Lanes("y"), c.yType, i);
        const bool bSame = c.tolerance == 0 ? SameLane(expected, actual, c.yType)
                                            : std::fabs(actual - expected) <= c.tolerance * std::fmax(1.0, std::fabs(expected));
        EXPECT_TRUE(bSame) << "lane " << i << ": expected " << expected << ", got " << actual << "\n"
                           << runner.m_text.GetString();
    }
}

// The translation, or "error: " and the translator's message.
inline CString TranslateOrError(const char* pszSource)
{
    try {
        return TranslateDspCode(pszSource);
    } catch (const CDspTranslatorError& error) {
        return "error: " + error.m_message;
    }
}

// Shows the line ends and tabs so that a failing golden text reads as the text it compares.
inline std::string VisibleText(const CString& text)
{
    std::string s;
    for (const char* p = text.GetString(); *p; ++p) {
        if (*p == '\r')
            s += "\\r";
        else if (*p == '\n')
            s += "\\n\n";
        else if (*p == '\t')
            s += "\\t";
        else
            s += *p;
    }
    return s;
}

struct SDspGoldenCase {
    const char* pszName;
    const char* pszSource;
    const char* pszExpected;
};

// The exact text, which the assembler must also accept for both targets.
inline void ExpectGolden(const SDspGoldenCase& c)
{
    const CString actual = TranslateOrError(c.pszSource);
    EXPECT_EQ(VisibleText(c.pszExpected), VisibleText(actual));
    if (actual.Left(7) == "error: ")
        return;
    ClearDebugOutput();
    std::unique_ptr<CCodeModule> pModule(AssembleCode(actual, ARCH_X86_BOTH));
    CString errors;
    for (const CString& line : TakeDebugOutput())
        errors += line;
    EXPECT_FALSE(pModule->m_failed) << errors.GetString();
}

// Failing cases print their names, not their bytes.
inline void PrintTo(const SDspLaneCase& c, std::ostream* os) { *os << c.pszName; }
inline void PrintTo(const SDspGoldenCase& c, std::ostream* os) { *os << c.pszName; }
