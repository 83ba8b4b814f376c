#include "sequencer/SeqManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/EngineSeams.h"
#include "engine/Timers.h"
#include "engine/Synth.h"
#include "platform/mfc/CString.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/RunMode.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqView.h"

// Tops up the takes of armed tracks while no view's timer may run.
class CSeqRecordingTicker : public IWindowsTicker<50> {
public:
    explicit CSeqRecordingTicker(CSeqManager* pManager) : m_pManager(pManager) { CentralTicker::AddTicker(this); }
    ~CSeqRecordingTicker() override { CentralTicker::RemoveTicker(this); }
    void OnTick() override { m_pManager->PrepareRecordings(); }

private:
    CSeqManager* m_pManager;
};

CSeqManager::CSeqManager(CSynth* pSynth) : m_pSynth(pSynth), m_mediaPool(this)
{
    // A plug-in's sequencer neither plays nor records, and its host picks the thread that makes it.
    if (GetRunMode() == kRunModeEditor || GetRunMode() == kRunModeExe)
        m_pTicker = std::make_unique<CSeqRecordingTicker>(this);
}

CSeqManager::~CSeqManager()
{
    m_pTicker.reset();
    std::free(m_pScratch);
}

bool CSeqManager::IsViewRepaintAllowed() const { return m_pView && !(m_pSynth && m_pSynth->IsBusy()); }

void CSeqManager::RepaintView()
{
    if (!IsViewRepaintAllowed())
        return;
    m_pView->RepaintTrackHeaders();
    m_pView->RepaintTimeline();
}

void CSeqManager::PublishPosition()
{
    const double s = 60.0 / m_tempo * m_sampleRate;
    m_publishedBeats.store(s > 0.0 ? static_cast<double>(m_position) / s : 0.0, std::memory_order_release);
    m_publishedPlaying.store(m_playing, std::memory_order_release);
}

void CSeqManager::PublishSongPosition()
{
    PublishPosition();
    SetHostSongPosition(GetPositionInBeats());
    NotifyHostInfoListeners();
}

// ---- blocks ------------------------------------------------------------------------------------

void CSeqManager::PlanBlock(int nFrames)
{
    CSingleLock lock(&m_lock);
    // The audio thread never waits for the interface: a block that finds the lock held plays
    // nothing of the sequencer, while recording tracks go on filling their buffers after the last
    // planned block; the next block that gets the lock plans those frames after it and records them.
    if (!lock.Lock(0)) {
        if (m_segmentCount > 0)
            m_heldFrames = std::min(m_heldFrames + std::max(nFrames, 0), kSeqMaxBlockFrames);
        return;
    }
    for (ISeqIO* pOwner : m_tracks)
        if (CSeqTrack* pTrack = pOwner->GetTrack())
            pTrack->DrainPendingRecords();
    CatchUp();
    m_blockInfo.m_sampleRate = m_sampleRate;
    m_blockInfo.m_playing = m_playing;
    m_blockInfo.m_samplesPerBeat = GetSamplesPerBeat();
    m_blockInfo.m_frames = 0;
    m_segmentCount = 0;
    AppendSegments(nFrames);
    m_playedSegments = m_segmentCount;
    m_finishedSegments = 0;
    m_plannedMove = m_positionMoves;

    for (ISeqIO* pOwner : m_tracks) {
        pOwner->BeginBlock(&m_blockInfo);
        if (!m_blockInfo.m_playing || !pOwner->GetTrack())
            continue;
        for (int i = 0; i < m_segmentCount; ++i)
            pOwner->GetTrack()->PlaySegment(&m_blockInfo, &m_segments[i]);
    }
}

void CSeqManager::AppendSegments(int nFrames)
{
    m_blockInfo.m_loopActive = m_loopEnabled && m_loopEnd > m_loopStart && m_referencePosition < m_loopEnd;
    const double s = m_blockInfo.m_samplesPerBeat;
    int remaining = nFrames;
    while (remaining > 0 && m_segmentCount < kMaxSegments) {
        CSeqSegment& seg = m_segments[m_segmentCount];
        ULONGLONG start = m_segmentCount == 0 ? m_position : m_segments[m_segmentCount - 1].m_end;
        if (m_blockInfo.m_loopActive && start >= m_loopEnd)
            start = m_loopStart;
        seg.m_jump = start != m_lastSegmentEnd;
        ULONGLONG end = start + static_cast<ULONGLONG>(remaining);
        if (m_blockInfo.m_loopActive)
            end = std::min(end, m_loopEnd);
        seg.m_start = start;
        seg.m_end = end;
        seg.m_frames = static_cast<int>(static_cast<DWORD>(end) - static_cast<DWORD>(start));
        seg.m_offset = m_blockInfo.m_frames;
        seg.m_startBeats = s > 0.0 ? static_cast<double>(start) / s : 0.0;
        seg.m_endBeats = s > 0.0 ? static_cast<double>(end) / s : 0.0;
        seg.m_late = false;
        m_lastSegmentEnd = end;
        remaining -= seg.m_frames;
        m_blockInfo.m_frames += seg.m_frames;
        ++m_segmentCount;
    }
}

void CSeqManager::CatchUp()
{
    if (m_heldFrames > 0) {
        const int first = m_segmentCount;
        // The track buffers hold this many frames from the block's start; later ones were not kept.
        AppendSegments(std::min(m_heldFrames, kSeqMaxBlockFrames - m_blockInfo.m_frames));
        m_heldFrames = 0;
        for (int i = first; i < m_segmentCount; ++i)
            m_segments[i].m_late = true;
    }
    // Late segments still give their events and values; their sound has gone.
    if (m_blockInfo.m_playing)
        for (ISeqIO* pOwner : m_tracks)
            if (pOwner->GetTrack())
                for (int i = m_playedSegments; i < m_segmentCount; ++i)
                    pOwner->GetTrack()->PlaySegment(&m_blockInfo, &m_segments[i]);
    m_playedSegments = m_segmentCount;
    FinishSegments();
}

void CSeqManager::FinishSegments()
{
    if (m_finishedSegments >= m_segmentCount)
        return;
    for (ISeqIO* pOwner : m_tracks) {
        if (m_blockInfo.m_playing && pOwner->GetTrack())
            for (int i = m_finishedSegments; i < m_segmentCount; ++i)
                pOwner->GetTrack()->RecordSegment(&m_blockInfo, &m_segments[i]);
        pOwner->EndBlock(&m_blockInfo);
    }
    m_finishedSegments = m_segmentCount;
    // A position set since the plan stays.
    if (m_playing && m_plannedMove == m_positionMoves) {
        m_position = m_segments[m_segmentCount - 1].m_end;
        if (m_blockInfo.m_loopActive && m_position >= m_loopEnd)
            m_position = m_loopStart;
        PublishSongPosition();
    }
}

void CSeqManager::FinishBlock()
{
    CSingleLock lock(&m_lock);
    // Missed, or after a block that missed its plan: the next plan finishes it (it plays what
    // the missed one did not, which only the engine's thread may).
    if (m_heldFrames > 0 || !lock.Lock(0))
        return;
    FinishSegments();
}

// ---- the track list ----------------------------------------------------------------------------

void CSeqManager::AddTrack(ISeqIO* pTrack)
{
    if (!pTrack)
        return;
    int index = 0;
    {
        CSingleLock lock(&m_lock, TRUE);
        index = pTrack->GetOrderIndex();
        if (std::find(m_tracks.begin(), m_tracks.end(), pTrack) == m_tracks.end()) {
            if (index >= 0 && index < static_cast<int>(m_tracks.size())) {
                m_tracks.insert(m_tracks.begin() + index, pTrack);
            } else {
                m_tracks.push_back(pTrack);
                index = static_cast<int>(m_tracks.size()) - 1;
            }
        }
        // Only audio tracks play through the scratch, so an engine without one never holds its
        // megabyte. Made and touched here, where tracks come, never on the audio thread.
        if (!m_pScratch && pTrack->GetTrack() && pTrack->GetTrack()->IsAudioTrack()) {
            m_pScratch = static_cast<float*>(std::aligned_alloc(16, kScratchBytes));
            if (m_pScratch)
                std::memset(m_pScratch, 0, kScratchBytes);
            m_blockInfo.m_pScratch = m_pScratch;
        }
        UpdateSoloState();
    }
    // Owners that cannot name their track are not asked for its name (they may be half built).
    if (pTrack->CanNameTrack() && pTrack->GetTrackName().IsEmpty()) {
        CString name;
        name.Format("Track %d", index + 1);
        pTrack->SetTrackName(name);
    }
    RepaintView();
}

void CSeqManager::RemoveTrack(ISeqIO* pTrack)
{
    if (!pTrack)
        return;
    CSingleLock lock(&m_lock, TRUE);
    auto it = std::find(m_tracks.begin(), m_tracks.end(), pTrack);
    if (it != m_tracks.end()) {
        pTrack->SetOrderIndex(static_cast<int>(it - m_tracks.begin()));
        m_tracks.erase(it);
        if (m_pView)
            OnTrackRemoved(pTrack);
    }
    UpdateSoloState();
}

bool CSeqManager::MoveTrack(ISeqIO* pTrack, ISeqIO* pReference, bool bAfter)
{
    if (!pTrack || pTrack == pReference)
        return false;
    CSingleLock lock(&m_lock, TRUE);
    m_tracks.erase(std::remove(m_tracks.begin(), m_tracks.end(), pTrack), m_tracks.end());
    auto at = m_tracks.end();
    if (!pReference) {
        at = bAfter ? m_tracks.begin() : m_tracks.end();
    } else {
        at = std::find(m_tracks.begin(), m_tracks.end(), pReference);
        if (at != m_tracks.end() && bAfter)
            ++at;
    }
    m_tracks.insert(at, pTrack);
    return true;
}

bool CSeqManager::MoveTrackAndRedraw(ISeqIO* pTrack, ISeqIO* pReference, bool bRedraw)
{
    CSingleLock lock(&m_lock, TRUE);
    if (!MoveTrack(pTrack, pReference, false))
        return false;
    if (bRedraw)
        RedrawViews(pTrack);
    return true;
}

void CSeqManager::RedrawViews(ISeqIO* pTrack)
{
    if (pTrack)
        RepaintView();
}

void CSeqManager::OnTrackRemoved(ISeqIO* pTrack)
{
    if (m_pView && (m_pView->GetSelectedTrack() == pTrack || (m_pSynth && m_pSynth->IsBusy())))
        m_pView->DropSelectedTrack();
    RedrawViews(pTrack);
}

void CSeqManager::UpdateSoloState()
{
    CSingleLock lock(&m_lock, TRUE);
    m_anyTrackSoloed.store(std::any_of(m_tracks.begin(), m_tracks.end(),
                                       [](ISeqIO* pOwner) {
                                           return pOwner->GetTrack() && pOwner->GetTrack()->GetFlags().solo;
                                       }),
                           std::memory_order_release);
}

std::vector<ISeqIO*> CSeqManager::GetTracks()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_tracks;
}

int CSeqManager::GetTrackIndex(ISeqIO* pTrack)
{
    CSingleLock lock(&m_lock, TRUE);
    auto it = std::find(m_tracks.begin(), m_tracks.end(), pTrack);
    return it == m_tracks.end() ? -1 : static_cast<int>(it - m_tracks.begin());
}

// ---- transport ---------------------------------------------------------------------------------

bool CSeqManager::SetSampleRate(double rate)
{
    CSingleLock lock(&m_lock, TRUE);
    if (rate == m_sampleRate || !(rate > 0.0))
        return false;
    const double ratio = rate / m_sampleRate;
    auto scale = [ratio](ULONGLONG value) {
        return static_cast<ULONGLONG>(static_cast<DWORD>(static_cast<ULONGLONG>(static_cast<double>(value) * ratio)));
    };
    m_position = scale(m_position);
    ++m_positionMoves;
    m_loopStart = scale(m_loopStart);
    m_loopEnd = scale(m_loopEnd);
    m_sampleRate = rate;
    PublishSongPosition();
    return true;
}

double CSeqManager::GetSamplesPerBeat()
{
    CSingleLock lock(&m_lock, TRUE);
    return 60.0 / m_tempo * m_sampleRate;
}

double CSeqManager::GetPositionInBeats()
{
    CSingleLock lock(&m_lock, TRUE);
    const double s = GetSamplesPerBeat();
    return s > 0.0 ? static_cast<double>(m_position) / s : 0.0;
}

double CSeqManager::GetSecondsPerBeat()
{
    CSingleLock lock(&m_lock, TRUE);
    return 60.0 / m_tempo;
}

double CSeqManager::GetSampleRate()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_sampleRate;
}

bool CSeqManager::IsPlaying()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_playing;
}

void CSeqManager::SetPlaying(bool bPlaying)
{
    CSingleLock lock(&m_lock, TRUE);
    if (bPlaying == m_playing)
        return;
    m_playing = bPlaying;
    PublishPosition();
    for (ISeqIO* pOwner : m_tracks)
        if (pOwner->GetTrack())
            pOwner->GetTrack()->OnPlayStateChanged(bPlaying);
}

void CSeqManager::PrepareRecordings()
{
    CSingleLock lock(&m_lock, TRUE);
    for (ISeqIO* pOwner : m_tracks)
        if (CSeqTrack* pTrack = pOwner->GetTrack())
            pTrack->PrepareRecording();
}

void CSeqManager::SetPosition(ULONGLONG position)
{
    CSingleLock lock(&m_lock, TRUE);
    m_position = position;
    ++m_positionMoves;
    PublishPosition();
}

ULONGLONG CSeqManager::GetPosition()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_position;
}

void CSeqManager::SetTempo(double tempo)
{
    CSingleLock lock(&m_lock, TRUE);
    if (tempo > 0.0)
        m_tempo = tempo;
    PublishPosition();
}

double CSeqManager::GetTempo()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_tempo;
}

void CSeqManager::SetLoop(ULONGLONG start, ULONGLONG end, bool bEnabled)
{
    CSingleLock lock(&m_lock, TRUE);
    m_loopStart = start;
    m_loopEnd = end;
    m_loopEnabled = bEnabled;
}

void CSeqManager::GetLoop(ULONGLONG& start, ULONGLONG& end, bool& bEnabled)
{
    CSingleLock lock(&m_lock, TRUE);
    start = m_loopStart;
    end = m_loopEnd;
    bEnabled = m_loopEnabled;
}

void CSeqManager::SetReferencePosition(ULONGLONG position)
{
    CSingleLock lock(&m_lock, TRUE);
    m_referencePosition = position;
}

ULONGLONG CSeqManager::GetReferencePosition()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_referencePosition;
}

bool CSeqManager::SetTimeSignature(int numerator, int denominator)
{
    const bool bPowerOfTwo = denominator > 0 && (denominator & (denominator - 1)) == 0;
    if (numerator < 1 || numerator > 64 || !bPowerOfTwo || denominator > 64)
        return false;
    CSingleLock lock(&m_lock, TRUE);
    m_signatureNumerator = numerator;
    m_signatureDenominator = denominator;
    return true;
}

void CSeqManager::GetTimeSignature(int& numerator, int& denominator)
{
    CSingleLock lock(&m_lock, TRUE);
    numerator = m_signatureNumerator;
    denominator = m_signatureDenominator;
}

// ---- the schematic file -------------------------------------------------------------------------

void CSeqManager::PrepareForSave()
{
    CSingleLock lock(&m_lock, TRUE);
    for (size_t i = 0; i < m_tracks.size(); ++i)
        m_tracks[i]->SetOrderIndex(static_cast<int>(i));
    m_mediaPool.AssignIndices();
}

void CSeqManager::SaveMedia(CArchive& ar)
{
    CSingleLock lock(&m_lock, TRUE);
    m_mediaPool.Save(ar);
}

void CSeqManager::LoadMedia(CArchive& ar, WORD version)
{
    CSingleLock lock(&m_lock, TRUE);
    m_mediaPool.Load(ar, version);
    for (ISeqIO* pOwner : m_tracks)
        if (CSeqTrack* pTrack = pOwner->GetTrack())
            for (CSeqClip* pClip : pTrack->GetClips())
                pClip->ResolvePendingMedia(m_mediaPool);
}

// ---- the engine's seams ------------------------------------------------------------------------

void InstallSequencerSeams()
{
    SHostSeam& seam = GetHostSeam();
    seam.pfnCreateSeqManager = [](CSynth* pSynth) { return new CSeqManager(pSynth); };
    seam.pfnDeleteSeqManager = [](CSeqManager* pManager) { delete pManager; };
    seam.pfnSeqSetSampleRate = [](CSeqManager* pManager, float rate) { pManager->SetSampleRate(rate); };
    seam.pfnSeqPlanBlock = [](CSeqManager* pManager, int nFrames) { pManager->PlanBlock(nFrames); };
    seam.pfnSeqFinishBlock = [](CSeqManager* pManager) { pManager->FinishBlock(); };
}
