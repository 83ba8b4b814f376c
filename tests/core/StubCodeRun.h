#pragma once
// Runs compiled stream code on a data block of its own, called as the sound processes call a code
// buffer: the entry stub, the code, the exit stub; the block in rdx; a fault fails the test.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "asm/CodeStubCache.h"
#include "core/StreamForwarding.h"
#include "platform/win32/ExecMemory.h"
#include "platform/win32/FaultGuard.h"

class CStubCodeRun {
public:
    static constexpr int kBlockSize = 16384;
    static constexpr int kCodeCapacity = 8192;

    CStubCodeRun()
        : m_pBlock(static_cast<BYTE*>(std::aligned_alloc(16, kBlockSize))), m_code(kCodeCapacity)
    {
        std::memset(m_pBlock.get(), 0, kBlockSize);
        m_sink.BindBytes(m_code.data(), kCodeCapacity);
    }
    CStubCodeRun(const CStubCodeRun&) = delete;
    CStubCodeRun& operator=(const CStubCodeRun&) = delete;

    // The sink bound to this run's code area.
    CCodeSink& Sink() { return m_sink; }

    void WriteFloats(int offset, const std::vector<float>& lanes) { Write(offset, lanes); }
    void WriteDoubles(int offset, const std::vector<double>& lanes) { Write(offset, lanes); }
    std::vector<float> ReadFloats(int offset, int n) const { return Read<float>(offset, n); }
    std::vector<double> ReadDoubles(int offset, int n) const { return Read<double>(offset, n); }

    // Runs what the sink holds; false (with a test failure) when it overflowed or cannot run.
    bool Run()
    {
        if (m_sink.HasOverflowed()) {
            ADD_FAILURE() << "code area overflowed";
            return false;
        }
        std::vector<BYTE> code(256);
        code.resize(CopyConversionStubSection(kStubEntry, code.data(), 1));
        code.insert(code.end(), m_code.begin(), m_code.begin() + m_sink.GetSize());
        std::vector<BYTE> exitStub(256);
        exitStub.resize(CopyConversionStubSection(kStubExit, exitStub.data(), 1));
        code.insert(code.end(), exitStub.begin(), exitStub.end());
        CExecutableBuffer buffer;
        if (!buffer.Allocate(code.size())) {
            ADD_FAILURE() << "no executable memory";
            return false;
        }
        std::memcpy(buffer.Data(), code.data(), code.size());
        if (!buffer.Seal()) {
            ADD_FAILURE() << "code area cannot be sealed";
            return false;
        }
        // The System V registers of the first four arguments are rdi, rsi, rdx and rcx.
        using Proc = void (*)(void*, void*, void*, long);
        FaultInfo fault;
        if (!GuardedCall([&] { buffer.Entry<Proc>()(nullptr, nullptr, m_pBlock.get(), 0); }, &fault)) {
            ADD_FAILURE() << "the code faulted";
            return false;
        }
        return true;
    }

private:
    struct FreeDeleter {
        void operator()(BYTE* p) const { std::free(p); }
    };

    template <class T> void Write(int offset, const std::vector<T>& lanes)
    {
        ASSERT_LE(offset + lanes.size() * sizeof(T), static_cast<size_t>(kBlockSize));
        std::memcpy(m_pBlock.get() + offset, lanes.data(), lanes.size() * sizeof(T));
    }
    template <class T> std::vector<T> Read(int offset, int n) const
    {
        std::vector<T> lanes(static_cast<size_t>(n));
        if (offset >= 0 && offset + n * sizeof(T) <= static_cast<size_t>(kBlockSize))
            std::memcpy(lanes.data(), m_pBlock.get() + offset, n * sizeof(T));
        return lanes;
    }

    std::unique_ptr<BYTE, FreeDeleter> m_pBlock;
    std::vector<BYTE> m_code;
    CCodeSink m_sink;
};
