#include "sequencer/SeqTrack.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "editor/support/Styles.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Sync.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqClipFloat.h"
#include "sequencer/SeqClipMidi.h"
#include "sequencer/SeqClipWave.h"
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
    for (CSeqClip* pClip : m_spareClips)
        delete pClip;
    for (CSeqClip* pClip : m_retiredClips)
        delete pClip;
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

CSyncObject* CSeqTrack::ManagerLock() const
{
    CSeqManager* pManager = GetManager();
    return pManager ? &pManager->GetLock() : nullptr;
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
    CSingleLock lock(ManagerLock(), TRUE);
    DrainPendingRecords();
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
    CSingleLock lock(ManagerLock(), TRUE);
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
    PrepareRecording();
    // The engine's solo state follows loaded flags as it follows SetFlags.
    if (!(oldFlags == m_flags))
        if (CSeqManager* pManager = GetManager())
            pManager->UpdateSoloState();
}

// ---- flags and state ---------------------------------------------------------------------------

bool CSeqTrack::SetFlags(const CSeqTrackFlags& flags)
{
    // The reactions end the recording clip and let go of held notes, which the audio thread shares.
    CSingleLock lock(ManagerLock(), TRUE);
    if (flags == m_flags)
        return false;
    const CSeqTrackFlags oldFlags = m_flags;
    m_flags = flags;
    OnFlagsChanged(oldFlags);
    return true;
}

void CSeqTrack::OnFlagsChanged(const CSeqTrackFlags& oldFlags)
{
    if (m_flags.record && !oldFlags.record)
        PrepareRecording();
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
    CSingleLock lock(ManagerLock(), TRUE);
    std::copy(m_dirtyRect, m_dirtyRect + 4, rect);
    if (bClear)
        std::fill(m_dirtyRect, m_dirtyRect + 4, 0.0f);
}

void CSeqTrack::DrawRecordingClip(Gdiplus::Graphics* pGraphics)
{
    CSingleLock lock(ManagerLock(), TRUE);
    if (m_pRecordingClip && pGraphics && KeepsRecordingClip(m_pRecordingClip))
        m_pRecordingClip->Draw(pGraphics);
}

void CSeqTrack::GetColors(DWORD colors[5])
{
    colors[0] = GetUiStyle(IsCurrentTrack() ? UiStyle::ColorSequencerTrackSelectedBackground
                                            : UiStyle::ColorSequencerTrackBackground).m_color;
    colors[1] = GetUiStyle(UiStyle::ColorSequencerTrackBorderBottom).m_color;
    colors[2] = GetUiStyle(UiStyle::ColorSequencerTrackGridMainLine).m_color;
    colors[3] = GetUiStyle(UiStyle::ColorSequencerTrackGridSubLine).m_color;
    colors[4] = GetUiStyle(UiStyle::ColorSequencerTrackMuteOverlay).m_color;
}

void CSeqTrack::AddClipRectToDirtyRect(CSeqClip* pClip)
{
    float rect[4];
    pClip->GetViewRect(rect);
    AddToDirtyRect(rect);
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
    // Insertion: the list is sorted but for the clip added or moved, and a stable sort would take a
    // buffer on the audio thread.
    for (size_t i = 1; i < m_clips.size(); ++i) {
        CSeqClip* pClip = m_clips[i];
        const double start = pClip->GetStart();
        size_t j = i;
        for (; j > 0 && start < m_clips[j - 1]->GetStart(); --j)
            m_clips[j] = m_clips[j - 1];
        m_clips[j] = pClip;
    }
}

void CSeqTrack::PrepareRecording()
{
    for (CSeqClip* pClip : m_retiredClips)
        delete pClip;
    m_retiredClips.clear();
    for (CSeqClip* pClip : m_clips)
        pClip->PrepareRecording(false);
    if (!m_flags.record) {
        // A disarmed track keeps no takes' memory.
        for (CSeqClip* pClip : m_spareClips)
            delete pClip;
        m_spareClips.clear();
        return;
    }
    m_retiredClips.reserve(kSpareClips + 1);
    m_spareClips.reserve(kSpareClips);
    const std::vector<int> types = GetClipTypes();
    while (!types.empty() && m_spareClips.size() < kSpareClips) {
        CSeqClip* pClip = CreateClip(types.front());
        if (!pClip)
            break;
        m_spareClips.push_back(pClip);
    }
    for (CSeqClip* pClip : m_spareClips)
        pClip->PrepareRecording(true);
    if (m_pRecordingClip)
        m_pRecordingClip->PrepareRecording(true);
    if (m_clips.capacity() < m_clips.size() + kSpareClips + 1)
        m_clips.reserve(std::max(m_clips.size() + kSpareClips + 1, m_clips.capacity() * 2));
    if (CSeqManager* pManager = GetManager())
        pManager->GetMediaPool().ReserveRoom(kSpareClips * std::max<size_t>(1, pManager->GetTracks().size()));
}

void CSeqTrack::RemoveClip(CSeqClip* pClip)
{
    CSingleLock lock(ManagerLock(), TRUE);
    m_clips.erase(std::remove(m_clips.begin(), m_clips.end(), pClip), m_clips.end());
}

CSeqClip* CSeqTrack::CreateClip(int type)
{
    switch (type) {
    case 0:
        return new CSeqClipWave(this);
    case 1:
        return new CSeqClipMidi(this);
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
    if (m_spareClips.empty()) {
        ++m_missedTakes;
        return;
    }
    CSeqClip* pClip = m_spareClips.back();
    m_spareClips.pop_back();
    // Not in the list yet, so moving it sorts nothing that holds it.
    pClip->SetStart(x, 0);
    pClip->SetLengthInBeats(0.0, 0.0);
    char name[32];
    std::snprintf(name, sizeof name, "Recording %d", NextRecordingNumber(GetType()));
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
        // Back to the spares when it holds nothing, else freed by the next preparation.
        pClip->SetRecording(false);
        if (pClip->HasNoMedia() && m_spareClips.size() < m_spareClips.capacity())
            m_spareClips.push_back(pClip);
        else if (m_retiredClips.size() < m_retiredClips.capacity())
            m_retiredClips.push_back(pClip);
        else
            delete pClip;
        return;
    }
    pClip->SetRecording(false);
    AddClip(pClip);
    if (CSeqManager* pManager = GetManager())
        if (ISeqView* pView = pManager->GetView())
            pView->PostCommand(kSeqCmdRecordingKept);
}

CSeqClip* CSeqTrack::ClipForEvent(CSeqManager& manager, double x, double& time)
{
    if (!IsRecording() || !manager.IsPlaying())
        return nullptr;
    if (!m_pRecordingClip)
        StartRecordingClip(x);
    // A record that waited past a jump lands at the start of the clip that followed it.
    if (m_pRecordingClip)
        time = std::max(0.0, x - m_pRecordingClip->GetStart());
    return m_pRecordingClip;
}

void CSeqTrack::RecordNow(CSeqManager& manager, const SSeqPendingRecord& record)
{
    if (!record.m_playing)
        return;
    double time = 0.0;
    CSeqClip* pClip = ClipForEvent(manager, record.m_beats, time);
    if (!pClip)
        return;
    if (record.m_bMidi)
        pClip->AddMidi(time, record.m_message);
    else
        pClip->AddPoint(time, record.m_value);
}

void CSeqTrack::DrainPendingRecords()
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return;
    SSeqPendingRecord record;
    while (m_pending.Pop(record))
        RecordNow(*pManager, record);
}

void CSeqTrack::RecordEvent(SSeqPendingRecord& record)
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return;
    record.m_beats = pManager->GetPublishedPositionInBeats();
    record.m_playing = pManager->IsPublishedPlaying();
    // The audio thread grows the same recording clip; whoever holds the lock records this later.
    CSingleLock lock(&pManager->GetLock());
    if (!lock.Lock(0)) {
        m_pending.Push(record);
        return;
    }
    DrainPendingRecords();
    RecordNow(*pManager, record);
}

void CSeqTrack::RecordValue(float value)
{
    SSeqPendingRecord record;
    record.m_value = value;
    RecordEvent(record);
}

void CSeqTrack::RecordMidi(const CMidiMessage& message)
{
    SSeqPendingRecord record;
    record.m_bMidi = true;
    record.m_message = message;
    RecordEvent(record);
}

void CSeqTrack::GrowRecordingClip(CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    if (!pSegment || !IsRecording() || !m_pRecordingClip)
        return;
    AddClipRectToDirtyRect(m_pRecordingClip);
    const double s = pBlock ? pBlock->m_samplesPerBeat : 0.0;
    m_pRecordingClip->SetLengthInBeats(std::max(0.0, pSegment->m_endBeats - m_pRecordingClip->GetStart()), s);
    AddClipRectToDirtyRect(m_pRecordingClip);
}

void CSeqTrack::EndRecordingUnlessRecording()
{
    if (!IsRecording())
        EndRecordingClip();
}

void CSeqTrack::EndRecordingUnlessPlaying(bool bPlaying)
{
    if (!bPlaying)
        EndRecordingClip();
}

// ---- the automation kind -----------------------------------------------------------------------

CSeqTrackPresetFloat::CSeqTrackPresetFloat(ISeqIO* pOwner) : CSeqTrack(pOwner)
{
    m_pControls = new CGOSeqTrackControlsWithKnob(this);
}

void CSeqTrackPresetFloat::OnFlagsChanged(const CSeqTrackFlags& oldFlags)
{
    CSeqTrack::OnFlagsChanged(oldFlags);
    EndRecordingUnlessRecording();
}

void CSeqTrackPresetFloat::OnPlayStateChanged(bool bPlaying) { EndRecordingUnlessPlaying(bPlaying); }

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
    GrowRecordingClip(pBlock, pSegment);
}

bool CSeqTrackPresetFloat::KeepsRecordingClip(CSeqClip* pClip) { return pClip->GetLengthInBeats(0.0) > 0.0; }

// ---- the MIDI kind -----------------------------------------------------------------------------

CSeqTrackMidi::CSeqTrackMidi(ISeqIO* pOwner) : CSeqTrack(pOwner)
{
    m_pControls = new CGOSeqTrackControlsWithLed(this);
    m_messages.reserve(64);
}

void CSeqTrackMidi::OnFlagsChanged(const CSeqTrackFlags& oldFlags)
{
    CSeqTrack::OnFlagsChanged(oldFlags);
    if (!IsAudible() && m_pOwner)
        m_pOwner->AllNotesOff();
    EndRecordingUnlessRecording();
}

void CSeqTrackMidi::OnPlayStateChanged(bool bPlaying)
{
    if (IsAudible() && m_pOwner)
        m_pOwner->AllNotesOff();
    EndRecordingUnlessPlaying(bPlaying);
}

void CSeqTrackMidi::RemoveClip(CSeqClip* pClip)
{
    CSingleLock lock(ManagerLock(), TRUE);
    CSeqTrack::RemoveClip(pClip);
    if (IsAudible() && m_pOwner)
        m_pOwner->AllNotesOff();
}

void CSeqTrackMidi::PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    if (!pSegment)
        return;
    if (pSegment->m_jump) {
        if (IsAudible() && m_pOwner)
            m_pOwner->AllNotesOff();
        EndRecordingClip();
    }
    if (!IsAudible() || IsRecording() || !m_pOwner)
        return;
    m_messages.clear();
    for (CSeqClip* pClip : m_clips)
        if (pClip->GetType() == 1)
            pClip->CollectMidi(pBlock, pSegment, m_messages);
    if (!m_messages.empty())
        m_pOwner->PlayMidiEvents(pBlock, m_messages);
}

void CSeqTrackMidi::RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) { GrowRecordingClip(pBlock, pSegment); }

// ---- the audio kind ----------------------------------------------------------------------------

CSeqTrackStream::CSeqTrackStream(ISeqIO* pOwner) : CSeqTrack(pOwner)
{
    m_pControls = new CGOSeqTrackControlsWithMeter(this, true);
}

void CSeqTrackStream::OnFlagsChanged(const CSeqTrackFlags& oldFlags)
{
    CSeqTrack::OnFlagsChanged(oldFlags);
    EndRecordingUnlessRecording();
}

void CSeqTrackStream::OnPlayStateChanged(bool bPlaying) { EndRecordingUnlessPlaying(bPlaying); }

void CSeqTrackStream::PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    if (!pSegment || pSegment->m_late || !m_pOwner || !IsAudible() || IsRecording())
        return;
    for (CSeqClip* pClip : m_clips)
        if (pClip->GetType() == 0)
            pClip->PlayWave(m_pOwner, pBlock, pSegment);
}

void CSeqTrackStream::RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    if (!pSegment || !m_pOwner || !IsRecording())
        return;
    if (m_pRecordingClip)
        AddClipRectToDirtyRect(m_pRecordingClip);
    if (!m_pRecordingClip || pSegment->m_jump)
        StartRecordingClip(pSegment->m_startBeats);
    if (!m_pRecordingClip)
        return;
    m_pRecordingClip->RecordWave(m_pOwner, pBlock, pSegment);
    AddClipRectToDirtyRect(m_pRecordingClip);
}
