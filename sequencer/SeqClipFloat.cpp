#include "sequencer/SeqClipFloat.h"

#include <algorithm>

#include "sequencer/SeqBlock.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqSharedFloat.h"

CSeqSharedFloat* CSeqClipFloat::GetFloatMedia() const
{
    return m_pMedia && m_pMedia->GetType() == 2 ? static_cast<CSeqSharedFloat*>(m_pMedia) : nullptr;
}

CSeqClip* CSeqClipFloat::Clone()
{
    auto* pClone = new CSeqClipFloat(m_pTrack);
    CopyInto(*pClone);
    return pClone;
}

bool CSeqClipFloat::GetSegmentValue(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, float& value)
{
    CSeqSharedFloat* pMedia = GetFloatMedia();
    if (!pMedia || !pSegment || m_start >= pSegment->m_endBeats)
        return false;
    const double s = pBlock ? pBlock->m_samplesPerBeat : 0.0;
    const double end = std::min(m_start + GetLengthInBeats(s), m_start + pMedia->GetLength().m_value - m_mediaOffset);
    const double from = std::max(pSegment->m_startBeats, m_start);
    const double to = std::min(end, pSegment->m_endBeats);
    if (!(from < to))
        return false;
    return pMedia->GetValueAt(m_mediaOffset + (to - m_start), value);
}

void CSeqClipFloat::AddPoint(double time, float value)
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return;
    if (!m_pMedia)
        SetMedia(pManager->GetMediaPool().CreateMedia(2));
    CSeqSharedFloat* pMedia = GetFloatMedia();
    if (!pMedia)
        return;
    pMedia->AddPoint(time, value);
    SetLengthInBeats(pMedia->GetLength().m_value, 0.0);
}
