#include "components/stream/StreamWaveMemory.h"

#include <algorithm>
#include <cmath>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "components/maths/Fft.h"
#include "components/stream/EventPulls.h"
#include "core/Listeners.h"
#include "engine/EngineMutex.h"

using namespace eventpulls;

namespace {

constexpr int kMaxHopExponent = 12;

// The reading part of the wave reader, after its declarations; the hop reader runs it only on the
// samples its mask lets through.
const char* const kWaveReadHead =
    "memrefin mem;float fZERO = 0;int iTmp;";
const char* const kWaveReadBody =
    "mov rax,mem[3];cmp eax,1;jg stereo;je mono;jmp end;mono:movaps xmm0,in1;maxps xmm0,fZERO;"
    "minps xmm0,mem[4];cvtps2dq xmm0,xmm0;movaps iTmp,xmm0;push rcx;mov rax,mem[0];mov ecx,iTmp[0];"
    " fld [rax+rcx*4]; fst out0[0]; fstp out1[0];mov ecx,iTmp[1]; fld [rax+rcx*4]; fst out0[1];"
    " fstp out1[1];mov ecx,iTmp[2]; fld [rax+rcx*4]; fst out0[2]; fstp out1[2];mov ecx,iTmp[3];"
    " fld [rax+rcx*4]; fst out0[3]; fstp out1[3];pop rcx;jmp end;stereo:movaps xmm0,in1;maxps xmm0,fZERO;"
    "minps xmm0,mem[4];cvtps2dq xmm0,xmm0;movaps iTmp,xmm0;push rcx;mov rax,mem[0];mov ecx,iTmp[0];"
    " fld [rax+rcx*8]; fstp out0[0]; fld [rax+rcx*8+4]; fstp out1[0];mov ecx,iTmp[1]; fld [rax+rcx*8];"
    " fstp out0[1]; fld [rax+rcx*8+4]; fstp out1[1];mov ecx,iTmp[2]; fld [rax+rcx*8]; fstp out0[2];"
    " fld [rax+rcx*8+4]; fstp out1[2];mov ecx,iTmp[3]; fld [rax+rcx*8]; fstp out0[3]; fld [rax+rcx*8+4];"
    " fstp out1[3];pop rcx;jmp end;end:";

} // namespace

CString GetWaveReadTemplate() { return CString(kWaveReadHead) + kWaveReadBody; }

CString GetWaveReadHopTemplate()
{
    return CString(kWaveReadHead) + "__const p_hop;mov rax,p_hop; mov eax,[rax];and eax,ecx;cmp eax,0;jnz end;" +
           kWaveReadBody;
}

CString GetWaveArrayReadTemplate()
{
    return "memarrayrefin mem;float fZERO=0;int iWave;int iIdx;float fLimit;cmp mem[0],0;jz bypass;"
           "movaps xmm0,in1;maxps xmm0,fZERO;minps xmm0,mem[2];cvtps2dq xmm0,xmm0;movaps iWave,xmm0;push rbx;"
           "push rcx;push rdx;mov rcx,mem[7];mov eax,iWave[0]; mov eax,[rcx+eax*4]; mov fLimit[0],eax;"
           "mov eax,iWave[1]; mov eax,[rcx+eax*4]; mov fLimit[1],eax;mov eax,iWave[2]; mov eax,[rcx+eax*4];"
           " mov fLimit[2],eax;mov eax,iWave[3]; mov eax,[rcx+eax*4]; mov fLimit[3],eax;movaps xmm0,in2;"
           "maxps xmm0,fZERO;minps xmm0,fLimit;cvtps2dq xmm0,xmm0;movaps iIdx,xmm0;mov edx,3;"
           "loopStart:mov eax,iWave[edx*4];mov rcx,mem[4];mov ecx,[rcx+eax*4];cmp ecx,1;jg stereo;je mono;"
           "jmp end;mono:mov rbx,mem[5];mov rax,[rbx+eax*8];mov ebx,iIdx[edx*4];mov ecx,[rax+ebx*4];"
           "mov out0[edx*4],ecx;mov out1[edx*4],ecx;jmp chanDone;stereo:mov rbx,mem[5];mov rax,[rbx+eax*8];"
           "mov ebx,iIdx[edx*4];mov ecx,[rax+ebx*8];mov out0[edx*4],ecx;mov ecx,[rax+ebx*8+4];"
           "mov out1[edx*4],ecx;chanDone:sub edx,1;jl end;jmp loopStart;end:pop rdx;pop rcx;pop rbx;bypass:";
}

CString GetWaveWriteMonoTemplate()
{
    return "memrefin mem;float fZERO = 0;int iTmp;int iMask;movaps xmm2,in2;movaps out0,xmm2;mov rax,mem[0];"
           "cmp rax,0;je end;movaps xmm0,in1;maxps xmm0,fZERO;movaps xmm1,xmm0;cvtps2dq xmm0,xmm0;"
           "movaps iTmp,xmm0;cmpleps xmm1,mem[4];andps xmm1,_CHANNEL_MASK_OFFSET;movaps iMask,xmm1;"
           "mov rax,mem[0];push rcx;cmp iMask[0],0;je sse0done;mov ecx,iTmp[0]; fld in2[0]; fstp [rax+rcx*4];"
           "cmp _IS_POLY_PROCESS,0;je sse3done;sse0done:cmp iMask[1],0;je sse1done;mov ecx,iTmp[1]; fld in2[1];"
           " fstp [rax+rcx*4];sse1done:cmp iMask[2],0;je sse2done;mov ecx,iTmp[2]; fld in2[2]; fstp [rax+rcx*4];"
           "sse2done:cmp iMask[3],0;je sse3done;mov ecx,iTmp[3]; fld in2[3]; fstp [rax+rcx*4];sse3done:pop rcx;"
           "end:";
}

CString GetWaveWriteStereoTemplate()
{
    return "memrefin mem;float fZERO = 0;float fONE = 1;int iTmp;int iMask;movaps xmm2,in2;movaps out0,xmm2;"
           "movaps xmm3,in3;movaps out1,xmm3;mov rax,mem[0];cmp rax,0;je end;movaps xmm2,mem[2];"
           "shufps xmm2,xmm2,0;psrld xmm2,1;cvtdq2ps xmm2,xmm2;subps xmm2,fONE;movaps xmm0,in1;maxps xmm0,fZERO;"
           "movaps xmm1,xmm0;cvtps2dq xmm0,xmm0;movaps iTmp,xmm0;cmpleps xmm1,xmm2;"
           "andps xmm1,_CHANNEL_MASK_OFFSET;movaps iMask,xmm1;mov rax,mem[0];push rcx;cmp iMask[0],0;"
           "je sse0done;mov ecx,iTmp[0]; fld in3[0]; fld in2[0]; fstp [rax+rcx*8]; fstp [rax+rcx*8+4];"
           "cmp _IS_POLY_PROCESS,0;je sse3done;sse0done:cmp iMask[1],0;je sse1done;mov ecx,iTmp[1]; fld in3[1];"
           " fld in2[1]; fstp [rax+rcx*8]; fstp [rax+rcx*8+4];sse1done:cmp iMask[2],0;je sse2done;"
           "mov ecx,iTmp[2]; fld in3[2]; fld in2[2]; fstp [rax+rcx*8]; fstp [rax+rcx*8+4];"
           "sse2done:cmp iMask[3],0;je sse3done;mov ecx,iTmp[3]; fld in3[3]; fld in2[3]; fstp [rax+rcx*8];"
           " fstp [rax+rcx*8+4];sse3done:pop rcx;end:";
}

CString GetTableReadTemplate()
{
    return "memrefin mem;__const p_floatSampleMul;__const p_floatWaveLimit;__const p_intSampleMask;"
           "__const p_intWaveMask;__const p_intBits;int iONE=1;float fNEGHALF=-0.5;float fHALF=0.5;"
           "float ramp=0.0;float fRest=0.0;float fUpper=0.0;float fLower=0.0;float prev=0.0;float tmp;"
           "movaps xmm0,in3;movaps xmm7,prev;movaps prev,xmm0;andnps xmm7,xmm0;andnps xmm7,ramp;push rcx;"
           "mov rcx,mem[0];cmp rcx,0;jz end;movaps xmm3,in1;rcpps xmm0,xmm3;mov rax,p_floatWaveLimit;"
           "minps xmm0,[rax];addps xmm0,fNEGHALF;cvtps2dq xmm6,xmm0;mov rax,p_intWaveMask;pand xmm6,[rax];"
           "mov rax,p_intBits;pslld xmm6,[rax];mulps xmm3,fHALF;addps xmm3,xmm7;cvttps2dq xmm4,xmm3;"
           "cvtdq2ps xmm4,xmm4;subps xmm3,xmm4;movaps ramp,xmm3;addps xmm7,in2;mov rax,p_floatSampleMul;"
           "mulps xmm7,[rax];cvtps2dq xmm5,xmm7;movaps xmm4,xmm5;paddd xmm5,iONE;cvtps2dq xmm2,xmm7;"
           "cvtdq2ps xmm2,xmm2;subps xmm2,xmm7;addps xmm2,fNEGHALF;mov rax,p_intSampleMask;movaps xmm7,[rax];"
           "pand xmm4,xmm7;paddd xmm4,xmm6;movaps tmp,xmm4;mov eax,tmp[0]; fld [rax*4+rcx]; fstp fLower[0];"
           "mov eax,tmp[1]; fld [rax*4+rcx]; fstp fLower[1];mov eax,tmp[2]; fld [rax*4+rcx]; fstp fLower[2];"
           "mov eax,tmp[3]; fld [rax*4+rcx]; fstp fLower[3];pand xmm5,xmm7;paddd xmm5,xmm6;movaps tmp,xmm5;"
           "mov eax,tmp[0]; fld [rax*4+rcx]; fstp fUpper[0];mov eax,tmp[1]; fld [rax*4+rcx]; fstp fUpper[1];"
           "mov eax,tmp[2]; fld [rax*4+rcx]; fstp fUpper[2];mov eax,tmp[3]; fld [rax*4+rcx]; fstp fUpper[3];"
           "movaps xmm0,fLower;movaps xmm1,xmm0;subps xmm0,fUpper;mulps xmm0,xmm2;addps xmm0,xmm1;"
           "movaps out0,xmm0;end:pop rcx;";
}

// ---- memory readers and writers -------------------------------------------------------------------

CInstStreamMemBase::CInstStreamMemBase(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                                       UINT descriptionId, const char* pszKey, TemplateFn pfnTemplate)
    : CInstStreamFrame(typeId, pParent, pPosition, nameId, descriptionId)
{
    BuildCode(pszKey, pfnTemplate);
}

void CInstStreamMemBase::TieMemory()
{
    if (!m_pCodeModule)
        return;
    if (CVar* pVar = m_pCodeModule->FindVariable("mem"))
        pVar->SetConnector(GetInput(0));
}

void CInstStreamMemBase::RefreshMemory(DWORD id)
{
    if (!m_pCodeModule)
        return;
    // The running code reads the variable under the same mutex.
    CEngineLock lock(g_engineMutex);
    m_pCodeModule->InitVariableInProcesses("mem", id);
}

void CInstStreamMemBase::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        RefreshMemory(id);
}

void CInstStreamMemBase::L2R_ReLinkType(DWORD id, int index)
{
    // The type wave stops here: the outputs are plain streams.
    if (index == 0)
        RefreshMemory(id);
}

CInstStreamWaveRead::CInstStreamWaveRead(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMemBase(typeId, pParent, pPosition, 24928, 24929, "CInstStreamWaveRead", &GetWaveReadTemplate)
{
    TieMemory();
}

CInstStreamWaveReadHop::CInstStreamWaveReadHop(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMemBase(typeId, pParent, pPosition, 24990, 24991, "CInstStreamWaveReadHop",
                         &GetWaveReadHopTemplate),
      m_pHopMask(static_cast<int*>(AllocateCell(4 * sizeof(int))))
{
    BindCell("p_hop", m_pHopMask);
    TieMemory();
}

void CInstStreamWaveReadHop::Update(DWORD id, int index)
{
    if (index != 0 && index != 2)
        return;
    RefreshMemory(id);
    const int k = std::clamp(PullInt(this, 2, id), 0, kMaxHopExponent);
    *m_pHopMask = (1 << k) - 1;
}

void CInstStreamWaveReadHop::L2R_TriggerId(DWORD id, int index) { Update(id, index); }

void CInstStreamWaveReadHop::L2R_ReLinkType(DWORD id, int index) { Update(id, index); }

CInstStreamWaveArrayRead::CInstStreamWaveArrayRead(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMemBase(kTypeId, pParent, pPosition, 24918, 24919, "CInstStreamWaveArrayRead",
                         &GetWaveArrayReadTemplate)
{
    (void)typeId;
    TieMemory();
}

void CInstStreamWaveArrayRead::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    RefreshMemory(id);
}

void CInstStreamWaveArrayRead::L2R_ReLinkType(DWORD id, int index)
{
    if (index == 0)
        RefreshMemory(id);
    CInst::L2R_ReLinkType(id, index);
}

CInstStreamWaveWriteMono::CInstStreamWaveWriteMono(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMemBase(typeId, pParent, pPosition, 24936, 24937, "CInstStreamWaveWriteMono",
                         &GetWaveWriteMonoTemplate)
{
    TieMemory();
}

CInstStreamWaveWriteStereo::CInstStreamWaveWriteStereo(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMemBase(typeId, pParent, pPosition, 24944, 24945, "CInstStreamWaveWriteStereo",
                         &GetWaveWriteStereoTemplate)
{
    TieMemory();
}

// ---- table reader ---------------------------------------------------------------------------------

CInstStreamTableRead::CInstStreamTableRead(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMemBase(typeId, pParent, pPosition, 24962, 24963, "CInstStreamTableRead", &GetTableReadTemplate),
      m_pSampleMul(static_cast<float*>(AllocateCell(16))), m_pWaveLimit(static_cast<float*>(AllocateCell(16))),
      m_pSampleMask(static_cast<int*>(AllocateCell(16))), m_pWaveMask(static_cast<int*>(AllocateCell(16))),
      m_pBits(static_cast<int*>(AllocateCell(16)))
{
    BindCell("p_floatSampleMul", m_pSampleMul);
    BindCell("p_floatWaveLimit", m_pWaveLimit);
    BindCell("p_intSampleMask", m_pSampleMask);
    BindCell("p_intWaveMask", m_pWaveMask);
    BindCell("p_intBits", m_pBits);
    TieMemory();
}

int CInstStreamTableRead::TableCount(long long nBytes)
{
    if (nBytes < 8)
        return 0;
    const auto root = static_cast<uint32_t>(std::sqrt(static_cast<double>(nBytes) * 0.125));
    // Masks and the shift only fit a power of two: the largest one within the block.
    return static_cast<int>(FloorPowerOfTwo(root));
}

void CInstStreamTableRead::Refresh(DWORD id)
{
    if (!m_pCodeModule)
        return;
    RefreshMemory(id);
    const CMemBlock* pBlock = PullMem(this, 0, id);
    if (!pBlock)
        return;
    const int b = TableCount(static_cast<long long>(pBlock->m_nSize));
    int bits = 0;
    for (int v = b; v > 0; v >>= 1)
        ++bits;
    for (int lane = 0; lane < 4; ++lane) {
        m_pSampleMul[lane] = static_cast<float>(2 * b);
        m_pWaveLimit[lane] = static_cast<float>(b - 1);
        m_pSampleMask[lane] = b > 0 ? 2 * b - 1 : 0;
        m_pWaveMask[lane] = b > 0 ? b - 1 : 0;
    }
    m_pBits[0] = b > 0 ? bits : 0;
}

void CInstStreamTableRead::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        Refresh(id);
}

void CInstStreamTableRead::L2R_ReLinkType(DWORD id, int index)
{
    if (index == 0)
        Refresh(id);
}
