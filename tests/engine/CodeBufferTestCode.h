#pragma once
// Hand-encoded x86-64 code for the sound-process tests: the entry and exit stubs, small bodies,
// a stub seam that serves them, and an audio output whose own code is a chosen body.

#include <cstring>
#include <vector>

#include "core/StreamForwarding.h"
#include "engine/AudioOutput.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineSeams.h"
#include "platform/mfc/CString.h"

namespace TestCode {

using Bytes = std::vector<BYTE>;

// push rbp; mov rbp,rdx; movaps [rbp+4208],xmm6; movaps [rbp+4224],xmm7
inline const Bytes kEntry = {0x55, 0x48, 0x89, 0xD5, 0x0F, 0x29, 0xB5, 0x70, 0x10, 0x00, 0x00,
                             0x0F, 0x29, 0xBD, 0x80, 0x10, 0x00, 0x00};
// movaps xmm7,[rbp+4224]; movaps xmm6,[rbp+4208]; pop rbp; ret
inline const Bytes kExit = {0x0F, 0x28, 0xBD, 0x80, 0x10, 0x00, 0x00, 0x0F, 0x28,
                            0xB5, 0x70, 0x10, 0x00, 0x00, 0x5D, 0xC3};
// The float at 12608 grows by 1.0, ecx goes to 12624; xmm6 and xmm7 are clobbered on purpose.
inline const Bytes kCountBody = {
    0xB8, 0x00, 0x00, 0x80, 0x3F,                    // mov eax,0x3F800000
    0x66, 0x0F, 0x6E, 0xC8,                          // movd xmm1,eax
    0xF3, 0x0F, 0x10, 0x85, 0x40, 0x31, 0x00, 0x00,  // movss xmm0,[rbp+12608]
    0xF3, 0x0F, 0x58, 0xC1,                          // addss xmm0,xmm1
    0xF3, 0x0F, 0x11, 0x85, 0x40, 0x31, 0x00, 0x00,  // movss [rbp+12608],xmm0
    0x89, 0x8D, 0x50, 0x31, 0x00, 0x00,              // mov [rbp+12624],ecx
    0x0F, 0x57, 0xF6,                                // xorps xmm6,xmm6
    0x0F, 0x57, 0xFF,                                // xorps xmm7,xmm7
};
// xor eax,eax; mov eax,[rax]
inline const Bytes kNullLoad = {0x31, 0xC0, 0x8B, 0x00};
// Two x87 pushes and another MXCSR, then the load from 0.
inline const Bytes kDirtyNullLoad = {
    0xD9, 0xE8, 0xD9, 0xE8,                                      // fld1; fld1
    0xC7, 0x85, 0x60, 0x31, 0x00, 0x00, 0xC0, 0x9F, 0x00, 0x00,  // mov dword [rbp+12640],0x9FC0
    0x0F, 0xAE, 0x95, 0x60, 0x31, 0x00, 0x00,                    // ldmxcsr [rbp+12640]
    0x31, 0xC0, 0x8B, 0x00,                                      // xor eax,eax; mov eax,[rax]
};

constexpr int kCountCell = 12608;
constexpr int kCounterCell = 12624;

inline float FloatAt(const BYTE* pBlock, int offset)
{
    float v;
    std::memcpy(&v, pBlock + offset, sizeof v);
    return v;
}
inline int IntAt(const BYTE* pBlock, int offset)
{
    int v;
    std::memcpy(&v, pBlock + offset, sizeof v);
    return v;
}

// Stubs 0 and 1; the others have no code here.
inline int CopyStub(int nStub, BYTE* pBuffer, int nCapacity)
{
    const Bytes* pStub = nStub == 0 ? &kEntry : nStub == 1 ? &kExit : nullptr;
    if (!pStub)
        return 0;
    const int n = static_cast<int>(pStub->size());
    if (pBuffer && n <= nCapacity)
        std::memcpy(pBuffer, pStub->data(), pStub->size());
    return n;
}

inline void InstallStubs() { GetCodeSeam().pfnCopyConversionStubSection = CopyStub; }

// An output whose own code is m_body in one sample section and m_initBody in section 0; it can log
// its own compile calls and keep the frame position each frame saw.
class CTestOutput : public IAudioOutputProcessing {
public:
    explicit CTestOutput(CSynth* pSynth) : IAudioOutputProcessing(pSynth) { m_bFrameCells = true; }

    Bytes m_body;
    int m_bodySection = 1;
    Bytes m_initBody;
    std::vector<CString>* m_pLog = nullptr;
    std::vector<float> m_framePositions;
    // Stream values the bodies use, placed from 12608 on.
    int m_nValueBytes = 64;

protected:
    void AllocateInputOffsets(DWORD, int& offset) override { offset += m_nValueBytes; }
    void CompileOwnSection(DWORD, int section, CCodeSink& sink) override
    {
        if (m_pLog) {
            CString line;
            line.Format("own%d", section);
            m_pLog->push_back(line);
        }
        const Bytes& body = section == 0 ? m_initBody : section == m_bodySection ? m_body : Bytes();
        sink.AppendBytes(body.data(), static_cast<int>(body.size()));
    }
    void WriteInputCells(BYTE* pBlock, const SBlockIO*, int nFrame) override
    {
        if (nFrame < static_cast<int>(m_framePositions.size()))
            m_framePositions[nFrame] = FloatAt(pBlock, DataBlock::kFramePosition);
    }
};

}  // namespace TestCode
