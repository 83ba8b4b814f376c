#pragma once
// Test helper for the rewrites of generated code: builds a code buffer as a process holds it (entry
// stub, body, exit stub) and runs it on a data block from known registers, so that a rewritten and
// an original version can be compared by what they leave in the block.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/CodeVariables.h"
#include "asm/FixedSlots.h"
#include "dsp/DspTranslator.h"
#include "engine/DataBlockLayout.h"
#include "platform/win32/ExecMemory.h"

namespace generated_code {

constexpr size_t kBlockSize = 16384;

struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
};

inline std::vector<BYTE> Wrapped(const std::vector<BYTE>& body)
{
    std::vector<BYTE> entry(256), exitStub(256);
    entry.resize(CopyConversionStubSection(kStubEntry, entry.data(), 1));
    exitStub.resize(CopyConversionStubSection(kStubExit, exitStub.data(), 1));
    std::vector<BYTE> code = entry;
    code.insert(code.end(), body.begin(), body.end());
    code.insert(code.end(), exitStub.begin(), exitStub.end());
    return code;
}

// The text between the entry and the exit stub, as a process's code buffer holds it.
inline std::vector<BYTE> BufferOf(const std::string& text)
{
    std::vector<BYTE> body(8192);
    body.resize(CopyCachedCodeSection(CString(text.c_str()), body.data(), 1));
    EXPECT_FALSE(body.empty()) << text;
    return Wrapped(body);
}

// The per-sample code of a DSP text in a buffer, its variables from 8192 on, 16 bytes apart or
// more; empty when the text does not translate or assemble. pFixed and pPrivate, when given,
// receive the slots of its constants and of the variables only its code reads.
inline std::vector<BYTE> BufferOfDsp(const char* pszText, std::vector<SFixedSlot>* pFixed = nullptr,
                                     std::vector<int32_t>* pPrivate = nullptr)
{
    std::unique_ptr<CCodeModule> pModule(AssembleCode(TranslateDspCode(pszText), ARCH_X86_64));
    if (!pModule || pModule->m_failed)
        return {};
    int offset = 8192;
    for (CVar* pVar : pModule->m_variables) {
        pModule->SetVariableOffset(pVar->m_name, offset);
        offset += (pVar->GetDataSize() + 15) / 16 * 16;
    }
    if (offset > static_cast<int>(kBlockSize))
        return {};
    if (pFixed)
        CollectFixedSlots(pModule.get(), 8192, *pFixed);
    if (pPrivate)
        CollectPrivateSlots(pModule.get(), 8192, *pPrivate);
    std::vector<BYTE> body(65536);
    body.resize(pModule->CopySection(body.data(), 1));
    return Wrapped(body);
}

// Known values for xmm0 to xmm15 at the start of a call: code that reads a register it never
// wrote then reads the same in both versions, and a rewrite that leans on a leftover value shows
// up as a difference between two sets.
using SRegisterFile = std::array<float, 64>;

inline SRegisterFile RegisterSet(float base)
{
    SRegisterFile regs{};
    for (size_t i = 0; i < regs.size(); ++i)
        regs[i] = base + 0.125f * static_cast<float>(i);
    return regs;
}

// mov rax,imm64, then movups xmmN,[rax+16*N] (or the other way round) for every register; rax is
// scratch for the code.
inline std::vector<BYTE> RegisterMoves(const SRegisterFile& regs, bool bStore)
{
    std::vector<BYTE> bytes = {0x48, 0xB8};
    const uint64_t address = reinterpret_cast<uintptr_t>(regs.data());
    for (int b = 0; b < 8; ++b)
        bytes.push_back(static_cast<BYTE>(address >> (8 * b)));
    for (int i = 0; i < 16; ++i) {
        if (i >= 8)
            bytes.push_back(0x44);
        const BYTE op = bStore ? 0x11 : 0x10;
        bytes.insert(bytes.end(), {0x0F, op, static_cast<BYTE>(0x80 | ((i & 7) << 3))});
        const int32_t offset = 16 * i;
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<BYTE>(offset >> (8 * b)));
    }
    return bytes;
}

// The same varied floats for every run.
inline std::vector<BYTE> PatternBlock()
{
    std::vector<BYTE> block(kBlockSize);
    for (size_t i = 0; i < kBlockSize / 4; ++i) {
        const float v = 0.25f * static_cast<float>(i % 97) - 7.5f;
        std::memcpy(block.data() + 4 * i, &v, 4);
    }
    return block;
}

// Random floats of every size and sign, with now and then a zero, a whole number, a negative
// zero, an infinity or a NaN, so that comparisons, conversions and wraps take all their ways.
inline std::vector<BYTE> RandomBlock(std::mt19937& random)
{
    std::vector<BYTE> block(kBlockSize);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    std::uniform_int_distribution<int> kind(0, 15);
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 1e30f, -1e30f, INFINITY, NAN};
    for (size_t i = 0; i < kBlockSize / 4; ++i) {
        const int k = kind(random);
        const float v = k < static_cast<int>(std::size(specials)) ? (k == 0 ? spread(random) : specials[k])
                                                                  : spread(random) * static_cast<float>(k);
        std::memcpy(block.data() + 4 * i, &v, 4);
    }
    return block;
}

// Runs the code on a copy of the block from the given registers; the block after the call, and
// the registers in pAfter when given. The entry stub's copy of the caller's xmm6 and xmm7 is the
// caller's, not a result, so it is left out.
inline std::vector<BYTE> RunOn(const std::vector<BYTE>& code, const std::vector<BYTE>& start, long counter,
                               const SRegisterFile& regs, SRegisterFile* pAfter = nullptr)
{
    std::unique_ptr<BYTE, FreeDeleter> pBlock(static_cast<BYTE*>(std::aligned_alloc(16, kBlockSize)));
    std::memcpy(pBlock.get(), start.data(), kBlockSize);
    SRegisterFile after{};
    // The registers loaded, a call of the code, the registers kept, ret; then the code.
    std::vector<BYTE> bytes = RegisterMoves(regs, false);
    const std::vector<BYTE> keep = RegisterMoves(after, true);
    const int32_t rel = static_cast<int32_t>(keep.size() + 1);
    bytes.push_back(0xE8);
    for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<BYTE>(rel >> (8 * b)));
    bytes.insert(bytes.end(), keep.begin(), keep.end());
    bytes.push_back(0xC3);
    bytes.insert(bytes.end(), code.begin(), code.end());
    CExecutableBuffer buffer;
    EXPECT_TRUE(buffer.Allocate(bytes.size()));
    std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    EXPECT_TRUE(buffer.Seal());
    // The System V registers of the first four arguments are rdi, rsi, rdx and rcx.
    using Proc = void (*)(void*, void*, void*, long);
    buffer.Entry<Proc>()(nullptr, nullptr, pBlock.get(), counter);
    std::vector<BYTE> block(pBlock.get(), pBlock.get() + kBlockSize);
    std::fill(block.begin() + DataBlock::kXmm6Save, block.begin() + DataBlock::kXmm7Save + 16, BYTE{0});
    if (pAfter)
        *pAfter = after;
    return block;
}

// The registers the calling convention keeps (xmm6 to xmm15) came back as they went in.
inline bool KeepsCalleeSaved(const SRegisterFile& before, const SRegisterFile& after)
{
    return std::memcmp(before.data() + 24, after.data() + 24, 40 * sizeof(float)) == 0;
}

inline std::vector<BYTE> BlockAfter(const std::vector<BYTE>& code, long counter,
                                    const SRegisterFile& regs = RegisterSet(1.0f))
{
    return RunOn(code, PatternBlock(), counter, regs);
}

// The first byte where two blocks differ, -1 for none.
inline long FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    const auto where = std::mismatch(a.begin(), a.end(), b.begin());
    return where.first == a.end() ? -1 : where.first - a.begin();
}

// The constants' bytes where the data's initialisation puts them.
inline void PutFixedSlots(std::vector<BYTE>& block, const std::vector<SFixedSlot>& fixed)
{
    for (const SFixedSlot& slot : fixed)
        std::memcpy(block.data() + slot.disp, slot.bytes, sizeof slot.bytes);
}

// Both versions over many random blocks (the fixed slots as given), several frames in a row (each
// frame's block is the state the next one starts from), from two register sets: they must leave
// the same bytes, and give the caller back the registers it keeps.
// The private slots, which only the code reads and which it writes before reading, are left out
// of the comparison: what they hold after a call is no result.
inline void ExpectSameOverRandomStates(const std::vector<BYTE>& original, const std::vector<BYTE>& rewritten,
                                       unsigned seed, int nStates = 200, int nFrames = 4,
                                       const std::vector<SFixedSlot>& fixed = {},
                                       const std::vector<int32_t>& privateSlots = {})
{
    auto results = [&privateSlots](std::vector<BYTE> block) {
        for (int32_t disp : privateSlots)
            std::fill(block.begin() + disp, block.begin() + disp + 16, BYTE{0});
        return block;
    };
    std::mt19937 random(seed);
    for (int s = 0; s < nStates; ++s) {
        std::vector<BYTE> a = RandomBlock(random);
        PutFixedSlots(a, fixed);
        std::vector<BYTE> b = a;
        const SRegisterFile regs = RegisterSet(s % 2 ? -3.5f : 1.0f);
        for (int frame = 0; frame < nFrames; ++frame) {
            SRegisterFile afterA, afterB;
            a = RunOn(original, a, frame, regs, &afterA);
            b = RunOn(rewritten, b, frame, regs, &afterB);
            const long at = FirstDifference(results(a), results(b));
            ASSERT_EQ(at, -1) << "state " << s << ", frame " << frame << ", byte " << at;
            ASSERT_TRUE(KeepsCalleeSaved(regs, afterA) && KeepsCalleeSaved(regs, afterB))
                << "state " << s << ", frame " << frame;
        }
    }
}

inline bool HasSse41()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") != 0;
}

}  // namespace generated_code
