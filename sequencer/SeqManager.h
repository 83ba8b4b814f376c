#pragma once
// CSeqManager: the sequencer of one engine: its transport, the ordered list of track owners, the
// shared media and the block plan. Every operation takes the manager's recursive lock (except the
// view repaints); the audio thread plans and finishes blocks, the user-interface thread edits.

#include <atomic>
#include <memory>
#include <vector>

#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqMedia.h"

class CArchive;
class CSeqRecordingTicker;
class CSynth;
class ISeqIO;
class ISeqView;

class CSeqManager {
public:
    static constexpr int kMaxSegments = 64;
    static constexpr size_t kScratchBytes = 1u << 20;

    explicit CSeqManager(CSynth* pSynth);
    ~CSeqManager();
    CSeqManager(const CSeqManager&) = delete;
    CSeqManager& operator=(const CSeqManager&) = delete;

    // Audio thread, around a device block. Neither waits for the lock: a block that finds it held
    // is planned and recorded by the next one that gets it.
    void PlanBlock(int nFrames);
    void FinishBlock();

    // Any thread. Null owners are ignored.
    void AddTrack(ISeqIO* pTrack);
    void RemoveTrack(ISeqIO* pTrack);
    // Before the reference (after it when bAfter); no reference: front when bAfter, else back.
    bool MoveTrack(ISeqIO* pTrack, ISeqIO* pReference, bool bAfter);
    bool MoveTrackAndRedraw(ISeqIO* pTrack, ISeqIO* pReference, bool bRedraw);
    // Without a view, or while the engine is busy, nothing.
    void RedrawViews(ISeqIO* pTrack);
    void OnTrackRemoved(ISeqIO* pTrack);
    void UpdateSoloState();
    // Any thread, without the lock: the audio thread asks it for events it is given.
    bool IsAnyTrackSoloed() const { return m_anyTrackSoloed.load(std::memory_order_acquire); }

    // Any thread.
    bool SetSampleRate(double rate);
    double GetPositionInBeats();
    double GetSamplesPerBeat();
    double GetSecondsPerBeat();
    double GetSampleRate();
    bool IsPlaying();
    // Any thread, without the lock: the position in beats and the play state as last set or
    // advanced by a block.
    double GetPublishedPositionInBeats() const { return m_publishedBeats.load(std::memory_order_acquire); }
    bool IsPublishedPlaying() const { return m_publishedPlaying.load(std::memory_order_acquire); }

    // Transport (the sequencer view's operations; tests drive them). Any thread.
    // Tells every track when the play state changes.
    void SetPlaying(bool bPlaying);
    // Off the audio thread (a user-interface ticker the editor's and a program's managers keep):
    // every track's PrepareRecording, under the lock.
    void PrepareRecordings();
    void SetPosition(ULONGLONG position);
    ULONGLONG GetPosition();
    void SetTempo(double tempo);
    double GetTempo();
    void SetLoop(ULONGLONG start, ULONGLONG end, bool bEnabled);
    void GetLoop(ULONGLONG& start, ULONGLONG& end, bool& bEnabled);
    void SetReferencePosition(ULONGLONG position);
    ULONGLONG GetReferencePosition();
    // A numerator of 1 to 64 over a power of two from 1 to 64; false, and nothing changes, for others.
    bool SetTimeSignature(int numerator, int denominator);
    void GetTimeSignature(int& numerator, int& denominator);

    CSeqMediaPool& GetMediaPool() { return m_mediaPool; }
    // The schematic file's part (main thread, transport stopped). Before the components are
    // written: every owner's order index becomes its place in the list and every medium its index
    // in the pool, as the records refer to them. After them: the pool's record.
    void PrepareForSave();
    void SaveMedia(CArchive& ar);
    // Reads the pool's record and gives the clips read before it the media they name.
    void LoadMedia(CArchive& ar, WORD version);
    CMutex& GetLock() { return m_lock; }
    CSynth* GetSynth() const { return m_pSynth; }
    // A copy of the track list, taken under the lock.
    std::vector<ISeqIO*> GetTracks();
    int GetTrackIndex(ISeqIO* pTrack);
    ISeqView* GetView() const { return m_pView; }
    // User-interface thread; the view stays owned by its window.
    void SetView(ISeqView* pView) { m_pView = pView; }

    // The plan of the current block (valid from one PlanBlock to the next).
    int GetSegmentCount() const { return m_segmentCount; }
    const CSeqSegment& GetSegment(int index) const { return m_segments[index]; }
    const CSeqBlockInfo& GetBlockInfo() const { return m_blockInfo; }

private:
    // The block plan continues by this many frames from the last segment's end.
    void AppendSegments(int nFrames);
    // Plans the frames of blocks that missed the lock and plays and records what is still due.
    void CatchUp();
    // Records the segments not yet recorded and ends the block for every owner.
    void FinishSegments();
    bool IsViewRepaintAllowed() const;
    void RepaintView();
    void PublishSongPosition();
    // Under the lock, after the position, tempo, rate or play state changed.
    void PublishPosition();

    ISeqView* m_pView = nullptr;
    CSynth* m_pSynth;
    std::vector<ISeqIO*> m_tracks;
    CSeqMediaPool m_mediaPool;
    CMutex m_lock;
    int m_signatureNumerator = 4;
    int m_signatureDenominator = 4;
    double m_tempo = 120.0;
    double m_sampleRate = 44100.0;
    ULONGLONG m_position = 0;
    // The loop is active only while this lies before the loop end.
    ULONGLONG m_referencePosition = 0;
    ULONGLONG m_loopStart = 0;
    ULONGLONG m_loopEnd = 0;
    bool m_loopEnabled = true;
    bool m_playing = false;
    std::atomic<double> m_publishedBeats{0.0};
    std::atomic<bool> m_publishedPlaying{false};
    CSeqSegment m_segments[kMaxSegments];
    int m_segmentCount = 0;
    int m_playedSegments = 0;
    int m_finishedSegments = 0;
    // Frames of blocks that ran after the planned one without the lock.
    int m_heldFrames = 0;
    // Counts the position's moves from outside the blocks, and its value at the last plan.
    unsigned m_positionMoves = 0;
    unsigned m_plannedMove = 0;
    CSeqBlockInfo m_blockInfo;
    ULONGLONG m_lastSegmentEnd = ~0ULL;
    // Written under the lock.
    std::atomic<bool> m_anyTrackSoloed{false};
    std::unique_ptr<CSeqRecordingTicker> m_pTicker;
    float* m_pScratch = nullptr;
};

// Main thread, at start-up (tests: around a case): engines create and delete their manager, and
// the device paths plan and finish their blocks through it.
void InstallSequencerSeams();
