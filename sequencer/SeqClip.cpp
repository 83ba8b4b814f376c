#include "sequencer/SeqClip.h"

#include <algorithm>

#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqMedia.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqView.h"

CSeqClip::CSeqClip(CSeqTrack* pTrack) : m_pTrack(pTrack) {}

CSeqClip::~CSeqClip() { SetMedia(nullptr); }

CSeqManager* CSeqClip::GetManager() const
{
    if (!m_pTrack || !m_pTrack->GetOwner())
        return nullptr;
    CSynth* pSynth = m_pTrack->GetOwner()->GetSeqSynth();
    return pSynth ? pSynth->GetSeqManager() : nullptr;
}

double CSeqClip::ManagerSamplesPerBeat(double s) const
{
    if (s > 0.0)
        return s;
    CSeqManager* pManager = GetManager();
    return pManager ? pManager->GetSamplesPerBeat() : 0.0;
}

void CSeqClip::SetMedia(CSeqSharedMedia* pMedia)
{
    if (pMedia == m_pMedia)
        return;
    if (CSeqSharedMedia* pOld = m_pMedia) {
        m_pMedia = nullptr;
        pOld->RemoveOwner(this);
        if (pOld->GetOwners().empty())
            delete pOld;
    }
    m_pMedia = pMedia;
    if (m_pMedia)
        m_pMedia->AddOwner(this);
}

void CSeqClip::Save(CArchive& ar)
{
    ar << m_name;
    ar << m_colorIndex;
    ar << m_start;
    ar << m_length.m_unit;
    ar << m_length.m_value;
    ar << m_mediaOffset;
    ar << (m_pMedia ? m_pMedia->m_index : -1);
}

void CSeqClip::Load(CArchive& ar, WORD version)
{
    (void)version;
    int unit = 0;
    int mediaIndex = -1;
    ar >> m_name;
    ar >> m_colorIndex;
    ar >> m_start;
    ar >> unit;
    ar >> m_length.m_value;
    ar >> m_mediaOffset;
    ar >> mediaIndex;
    if (unit != CSeqLength::kSamples && unit != CSeqLength::kBeats)
        throw CArchiveException(CArchiveException::badSchema);
    m_length.m_unit = unit;
    CSeqManager* pManager = GetManager();
    SetMedia(pManager ? pManager->GetMediaPool().GetMedia(mediaIndex) : nullptr);
}

bool CSeqClip::SetMediaOffset(double offset)
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return false;
    const double mediaBeats = GetMediaLength().InBeats(pManager->GetSamplesPerBeat());
    offset = std::max(0.0, std::min(offset, mediaBeats));
    if (offset == m_mediaOffset)
        return false;
    m_mediaOffset = offset;
    return true;
}

CSeqLength CSeqClip::GetMediaLength()
{
    if (m_pMedia)
        return m_pMedia->GetLength();
    return CSeqLength();
}

bool CSeqClip::SetRecording(bool bRecording)
{
    if (bRecording == m_recording)
        return false;
    m_recording = bRecording;
    return true;
}

double CSeqClip::GetLengthInBeats(double s) { return m_length.InBeats(ManagerSamplesPerBeat(s)); }

double CSeqClip::GetLengthInSamples(double s) { return m_length.InSamples(ManagerSamplesPerBeat(s)); }

bool CSeqClip::SetStart(double x, int mode)
{
    if (mode == 2) {
        const double delta = std::max(x - m_start, -m_mediaOffset);
        if (delta == 0.0)
            return false;
        m_mediaOffset += delta;
        m_start += delta;
    } else {
        if (x == m_start)
            return false;
        m_start = x;
    }
    if (m_pTrack)
        m_pTrack->SortClips();
    return true;
}

bool CSeqClip::SetLengthInBeats(double beats, double s) { return m_length.SetBeats(beats, ManagerSamplesPerBeat(s)); }

bool CSeqClip::SetLengthInSamples(double samples, double s)
{
    return m_length.SetSamples(samples, ManagerSamplesPerBeat(s));
}

bool CSeqClip::GetSegmentValue(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, float& value)
{
    (void)pBlock, (void)pSegment, (void)value;
    return false;
}

void CSeqClip::AddPoint(double time, float value) { (void)time, (void)value; }

void CSeqClip::GetViewRect(float rect[4]) const
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    CSeqManager* pManager = GetManager();
    ISeqView* pView = pManager ? pManager->GetView() : nullptr;
    if (!pView || !m_pTrack)
        return;
    const double ppb = pView->GetPixelsPerBeat();
    const float* lane = m_pTrack->GetViewData().m_lane;
    rect[0] = static_cast<float>((m_start - pView->GetScrollInBeats()) * ppb + pView->GetTimelineLeft());
    rect[1] = lane[1] + 1;
    rect[2] = static_cast<float>(m_length.InBeats(ManagerSamplesPerBeat(0.0)) * ppb);
    rect[3] = lane[3] - 4;
}

void CSeqClip::CopyInto(CSeqClip& clone) const
{
    clone.m_start = m_start;
    clone.m_mediaOffset = m_mediaOffset;
    clone.m_length = m_length;
    clone.m_name = m_name;
    clone.m_selected = m_selected;
    clone.m_recording = m_recording;
    clone.SetMedia(m_pMedia);
}
