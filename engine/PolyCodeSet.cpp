#include "engine/PolyCodeSet.h"

#include <algorithm>
#include <cstring>

#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "engine/DataBlockLayout.h"

namespace {

template <class T, class U> bool AddOnce(std::vector<T*>& list, U* p)
{
    if (!p || std::find(list.begin(), list.end(), p) != list.end())
        return false;
    list.push_back(p);
    return true;
}

} // namespace

void CPolyCodeSet::Reset(DWORD passId)
{
    m_passId = passId;
    m_codeParts.clear();
    m_valueOutputs.clear();
    m_envelopes.clear();
    m_envelopeOffsets.clear();
}

void CPolyCodeSet::AddCodePart(CVar* pVar) { AddOnce(m_codeParts, pVar); }

void CPolyCodeSet::RegisterValueOutput(CConnectorOut* pOut) { AddOnce(m_valueOutputs, pOut); }

bool CPolyCodeSet::AddEnvelope(const CInst* pEnvelope, int nActiveOffset)
{
    if (!m_bEnvelopes || !AddOnce(m_envelopes, pEnvelope))
        return false;
    m_envelopeOffsets.push_back(nActiveOffset);
    return true;
}

void CPolyCodeSet::RemoveCodeModule(CCodeModule* pModule)
{
    m_codeParts.erase(std::remove_if(m_codeParts.begin(), m_codeParts.end(),
                                     [pModule](CVar* p) { return p->m_pModule == pModule; }),
                      m_codeParts.end());
}

void CPolyCodeSet::RemoveValueOutput(CConnectorOut* pOut)
{
    m_valueOutputs.erase(std::remove(m_valueOutputs.begin(), m_valueOutputs.end(), pOut), m_valueOutputs.end());
}

void CPolyCodeSet::InitVoiceData(DWORD passId, BYTE* pBlock, int nBlockSize) const
{
    InitLanes(passId, pBlock, nBlockSize, -1);
}

void CPolyCodeSet::InitVoiceLane(DWORD passId, BYTE* pBlock, int nBlockSize, int lane) const
{
    if (lane >= 0 && lane < DataBlock::kLaneCount)
        InitLanes(passId, pBlock, nBlockSize, lane);
}

void CPolyCodeSet::CopyVoiceLane(const BYTE* pFrom, BYTE* pTo, int nBlockSize, int lane) const
{
    if (!pFrom || !pTo || lane < 0 || lane >= DataBlock::kLaneCount)
        return;
    for (CVar* pVar : m_codeParts) {
        if (pVar->m_kind == CVAR_MEM_REF || pVar->m_kind == CVAR_MEM_ARRAY_REF)
            continue;
        const int element = pVar->GetElementSize();
        const int size = pVar->GetDataSize();
        if (element <= 0 || pVar->m_offset < DataBlock::kStreamDataStart || size > nBlockSize - pVar->m_offset)
            continue;
        const int stride = DataBlock::kLaneCount * element;
        for (int at = pVar->m_offset + lane * element; at + element <= pVar->m_offset + size; at += stride)
            std::memcpy(pTo + at, pFrom + at, static_cast<size_t>(element));
    }
}

void CPolyCodeSet::InitLanes(DWORD passId, BYTE* pBlock, int nBlockSize, int onlyLane) const
{
    if (!pBlock)
        return;
    for (CVar* pVar : m_codeParts) {
        if (pVar->m_offset < DataBlock::kStreamDataStart || pVar->m_offset + pVar->GetDataSize() > nBlockSize)
            continue;
        if (onlyLane < 0)
            pVar->WriteLanes(passId, pBlock);
        else
            pVar->WriteLane(passId, pBlock, onlyLane);
    }
    for (CConnectorOut* pOut : m_valueOutputs) {
        const SStreamConstant* pConstant = pOut->GetStreamConstant();
        if (!pConstant || pConstant->polyOffset < DataBlock::kStreamDataStart ||
            pConstant->polyOffset + kStreamConstantBytes > nBlockSize)
            continue;
        float* pLanes = reinterpret_cast<float*>(pBlock + pConstant->polyOffset);
        for (int lane = 0; lane < DataBlock::kLaneCount; ++lane)
            if (onlyLane < 0 || lane == onlyLane)
                pLanes[lane] = pConstant->value;
    }
}
