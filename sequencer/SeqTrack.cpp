#include "sequencer/SeqTrack.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Exceptions.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqClipFloat.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqTrackHeader.h"
#include "sequencer/SeqView.h"

namespace {

// One recording counter per track kind for the whole process.
std::atomic<int> g_recordingCounts[3];

int NextRecordingNumber(int type)
{
    if (type < 0 || type > 2)
        type = 0;
    return ++g_recordingCounts[type];
}

bool IsEmptyRect(const float r[4]) { return r[2] <= 0.0f || r[3] <= 0.0f; }

} // namespace

CSeqTrack::CSeqTrack(ISeqIO* pOwner) : m_pOwner(pOwner) {}

CSeqTrack::~CSeqTrack()
{
    DeleteClips();
    delete m_pRecordingClip;
    m_pRecordingClip = nullptr;
    delete m_pControls;
    m_pControls = nullptr;
}

void CSeqTrack::DeleteClips()
{
    std::vector<CSeqClip*> clips;
    clips.swap(m_clips);
    for (CSeqClip* pClip : clips)
        delete pClip;
}

CSeqManager* CSeqTrack::GetManager() const
{
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSeqSynth() : nullptr;
    return pSynth ? pSynth->GetSeqManager() : nullptr;
}

bool CSeqTrack::IsCurrentTrack()
{
    CSeqManager* pManager = GetManager();
    ISeqView* pView = pManager ? pManager->GetView() : nullptr;
    return pView && pView->GetSelectedTrack() == m_pOwner;
}

// ---- persistence -------------------------------------------------------------------------------

void CSeqTrack::Save(CArchive& ar)
{
    for (BYTE flag : {m_flags.flag0, m_flags.mute, m_flags.solo, m_flags.record})
        ar << static_cast<BYTE>(flag ? 1 : 0);
    ar << m_viewValue;
    ar << static_cast<int>(m_clips.size());
    for (CSeqClip* pClip : m_clips) {
        ar << pClip->GetType();
        pClip->Save(ar);
    }
}

void CSeqTrack::Load(CArchive& ar, WORD version)
{
    DeleteClips();
    const CSeqTrackFlags oldFlags = m_flags;
    if (version < 163) {
        int mute = 0;
        ar >> mute;
        m_flags.mute = mute > 0 ? 1 : 0;
    } else {
        for (BYTE* pFlag : {&m_flags.flag0, &m_flags.mute, &m_flags.solo, &m_flags.record}) {
            BYTE value = 0;
            ar >> value;
            *pFlag = value != 0 ? 1 : 0;
        }
    }
    if (version > 163)
        ar >> m_viewValue;
    int count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex);
    // A clip record takes at least its type and 36 bytes of fields.
    ar.CheckAvailable(static_cast<ULONGLONG>(count), 4 + 36);
    for (int i = 0; i < count; ++i) {
        int type = -1;
        ar >> type;
        std::unique_ptr<CSeqClip> pClip(CreateClip(type));
        if (!pClip)
            throw CArchiveException(CArchiveException::badClass);
        pClip->Load(ar, version);
        if (std::find(m_clips.begin(), m_clips.end(), pClip.get()) == m_clips.end())
            m_clips.push_back(pClip.release());
    }
    SortClips();
    // The engine's solo state follows loaded flags as it follows SetFlags.
    if (!(oldFlags == m_flags))
        if (CSeqManager* pManager = GetManager())
            pManager->UpdateSoloState();
}

// ---- flags and state ---------------------------------------------------------------------------

bool CSeqTrack::SetFlags(const CSeqTrackFlags& flags)
{
    if (flags == m_flags)
        return false;
    const CSeqTrackFlags oldFlags = m_flags;
    m_flags = flags;
    OnFlagsChanged(oldFlags);
    return true;
}

void CSeqTrack::OnFlagsChanged(const CSeqTrackFlags& oldFlags)
{
    (void)oldFlags;
    if (CSeqManager* pManager = GetManager())
        pManager->UpdateSoloState();
}

bool CSeqTrack::IsAudible()
{
    if (m_flags.solo)
        return true;
    if (m_flags.mute)
        return false;
    CSeqManager* pManager = GetManager();
    return pManager && !pManager->IsAnyTrackSoloed();
}

bool CSeqTrack::IsRecording()
{
    if (!m_flags.record)
        return false;
    if (m_flags.solo)
        return true;
    CSeqManager* pManager = GetManager();
    return pManager && !pManager->IsAnyTrackSoloed();
}

void CSeqTrack::OnPlayStateChanged(bool bPlaying) { (void)bPlaying; }

void CSeqTrack::PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) { (void)pBlock, (void)pSegment; }

void CSeqTrack::RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) { (void)pBlock, (void)pSegment; }

void CSeqTrack::TakeDirtyRect(bool bClear, float rect[4])
{
    CSeqManager* pManager = GetManager();
    std::unique_ptr<CSingleLock> pLock;
    if (pManager)
        pLock = std::make_unique<CSingleLock>(&pManager->GetLock(), TRUE);
    std::copy(m_dirtyRect, m_dirtyRect + 4, rect);
    if (bClear)
        std::fill(m_dirtyRect, m_dirtyRect + 4, 0.0f);
}

void CSeqTrack::AddToDirtyRect(const float rect[4])
{
    if (IsEmptyRect(rect))
        return;
    if (IsEmptyRect(m_dirtyRect)) {
        std::copy(rect, rect + 4, m_dirtyRect);
        return;
    }
    const float left = std::min(m_dirtyRect[0], rect[0]);
    const float top = std::min(m_dirtyRect[1], rect[1]);
    const float right = std::max(m_dirtyRect[0] + m_dirtyRect[2], rect[0] + rect[2]);
    const float bottom = std::max(m_dirtyRect[1] + m_dirtyRect[3], rect[1] + rect[3]);
    m_dirtyRect[0] = left;
    m_dirtyRect[1] = top;
    m_dirtyRect[2] = right - left;
    m_dirtyRect[3] = bottom - top;
}

// ---- clips -------------------------------------------------------------------------------------

void CSeqTrack::AddClip(CSeqClip* pClip)
{
    if (!pClip)
        return;
    if (std::find(m_clips.begin(), m_clips.end(), pClip) == m_clips.end())
        m_clips.push_back(pClip);
    SortClips();
}

void CSeqTrack::SortClips()
{
    std::stable_sort(m_clips.begin(), m_clips.end(),
                     [](CSeqClip* a, CSeqClip* b) { return a->GetStart() < b->GetStart(); });
}

void CSeqTrack::RemoveClip(CSeqClip* pClip)
{
    m_clips.erase(std::remove(m_clips.begin(), m_clips.end(), pClip), m_clips.end());
}

CSeqClip* CSeqTrack::CreateClip(int type)
{
    switch (type) {
    case 2:
        return new CSeqClipFloat(this);
    default:
        return nullptr;
    }
}

bool CSeqTrack::KeepsRecordingClip(CSeqClip* pClip) { return !pClip->HasNoMedia(); }

void CSeqTrack::StartRecordingClip(double x)
{
    EndRecordingClip();
    const std::vector<int> types = GetClipTypes();
    if (types.empty())
        return;
    CSeqClip* pClip = CreateClip(types.front());
    if (!pClip)
        return;
    // Not in the list yet, so moving it sorts nothing that holds it.
    pClip->SetStart(x, 0);
    pClip->SetLengthInBeats(0.0, 0.0);
    CString name;
    name.Format("Recording %d", NextRecordingNumber(GetType()));
    pClip->SetName(name);
    pClip->SetRecording(true);
    m_pRecordingClip = pClip;
}

void CSeqTrack::EndRecordingClip()
{
    CSeqClip* pClip = m_pRecordingClip;
    if (!pClip)
        return;
    m_pRecordingClip = nullptr;
    if (!KeepsRecordingClip(pClip)) {
        delete pClip;
        return;
    }
    pClip->SetRecording(false);
    AddClip(pClip);
    if (CSeqManager* pManager = GetManager())
        if (ISeqView* pView = pManager->GetView())
            pView->PostCommand(kSeqCmdRecordingKept);
}

void CSeqTrack::RecordValue(float value)
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return;
    // The audio thread grows the same recording clip.
    CSingleLock lock(&pManager->GetLock(), TRUE);
    if (!IsRecording() || !pManager->IsPlaying())
        return;
    const double x = pManager->GetPositionInBeats();
    if (!m_pRecordingClip)
        StartRecordingClip(x);
    if (m_pRecordingClip)
        m_pRecordingClip->AddPoint(x - m_pRecordingClip->GetStart(), value);
}

// ---- the automation kind -----------------------------------------------------------------------

CSeqTrackPresetFloat::CSeqTrackPresetFloat(ISeqIO* pOwner) : CSeqTrack(pOwner)
{
    m_pControls = new CGOSeqTrackControlsWithKnob(this);
}

void CSeqTrackPresetFloat::OnFlagsChanged(const CSeqTrackFlags& oldFlags)
{
    CSeqTrack::OnFlagsChanged(oldFlags);
    if (!IsRecording())
        EndRecordingClip();
}

void CSeqTrackPresetFloat::OnPlayStateChanged(bool bPlaying)
{
    if (!bPlaying)
        EndRecordingClip();
}

void CSeqTrackPresetFloat::PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    if (pSegment && pSegment->m_jump)
        EndRecordingClip();
    if (!IsAudible() || IsRecording())
        return;
    bool bAny = false;
    float value = 0.0f;
    for (CSeqClip* pClip : m_clips) {
        float clipValue = 0.0f;
        if (pClip->GetType() == 2 && pClip->GetSegmentValue(pBlock, pSegment, clipValue)) {
            value = clipValue;
            bAny = true;
        }
    }
    if (bAny && m_pOwner)
        m_pOwner->SetAutomationValue(value);
}

void CSeqTrackPresetFloat::RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    if (!pSegment || !IsRecording() || !m_pRecordingClip)
        return;
    float rect[4];
    m_pRecordingClip->GetViewRect(rect);
    AddToDirtyRect(rect);
    const double s = pBlock ? pBlock->m_samplesPerBeat : 0.0;
    m_pRecordingClip->SetLengthInBeats(std::max(0.0, pSegment->m_endBeats - m_pRecordingClip->GetStart()), s);
    m_pRecordingClip->GetViewRect(rect);
    AddToDirtyRect(rect);
}

bool CSeqTrackPresetFloat::KeepsRecordingClip(CSeqClip* pClip) { return pClip->GetLengthInBeats(0.0) > 0.0; }
