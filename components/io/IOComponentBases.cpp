#include "components/io/IOComponentBases.h"

#include "engine/Synth.h"

namespace {

void Count(CSynth* pSynth, DWORD CSynth::*pCount, int step)
{
    if (pSynth)
        pSynth->*pCount += static_cast<DWORD>(step);
}

} // namespace

CInstIOComponentBase::CInstIOComponentBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstSync(typeId, pParent, pPosition)
{
    Count(m_pSynth, &CSynth::m_hwIoCount, 1);
    AddToAttachList();
}

void CInstIOComponentBase::Detach(CInst* pArg)
{
    CInstSync::Detach(pArg);
    Count(m_pSynth, &CSynth::m_hwIoCount, -1);
}

void CInstIOComponentBase::Attach(CInst* pArg)
{
    CInstSync::Attach(pArg);
    Count(m_pSynth, &CSynth::m_hwIoCount, 1);
}

CInstComPortBase::CInstComPortBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstSync(typeId, pParent, pPosition)
{
    Count(m_pSynth, &CSynth::m_comPortCount, 1);
    AddToAttachList();
}

void CInstComPortBase::Detach(CInst* pArg)
{
    CInstSync::Detach(pArg);
    Count(m_pSynth, &CSynth::m_comPortCount, -1);
}

void CInstComPortBase::Attach(CInst* pArg)
{
    CInstSync::Attach(pArg);
    Count(m_pSynth, &CSynth::m_comPortCount, 1);
}

CInstIOComponentTickerBase::CInstIOComponentTickerBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTicker10(typeId, pParent, pPosition)
{
    Count(GetSynth(), &CSynth::m_hwIoCount, 1);
}

void CInstIOComponentTickerBase::Detach(CInst* pArg)
{
    CInstTicker10::Detach(pArg);
    Count(GetSynth(), &CSynth::m_hwIoCount, -1);
}

void CInstIOComponentTickerBase::Attach(CInst* pArg)
{
    CInstTicker10::Attach(pArg);
    Count(GetSynth(), &CSynth::m_hwIoCount, 1);
}
