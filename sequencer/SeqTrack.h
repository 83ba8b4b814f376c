#pragma once
// CSeqTrack: the sequencer's lane for one owner component (ISeqIO): its clips, its mute, solo and
// record flags, and the clip being recorded. CSeqTrackPresetFloat is the automation kind the preset
// components own.

#include <vector>

#include "platform/win32/Types.h"
#include "sequencer/SeqPendingRecords.h"

namespace Gdiplus {
class Graphics;
}

class CArchive;
class CMidiMessage;
class ISeqIO;
class CSeqClip;
class CSeqManager;
class CSeqBlockInfo;
class CSeqSegment;
class CGOSeqTrackControls;
class CSyncObject;

// Four flag bytes, stored and compared as one.
struct CSeqTrackFlags {
    BYTE flag0 = 1;   // kept for the sequencer view
    BYTE mute = 0;
    BYTE solo = 0;
    BYTE record = 0;
    friend bool operator==(const CSeqTrackFlags&, const CSeqTrackFlags&) = default;
};

// What the sequencer view keeps in a track: a flag byte, the lane's rectangle and the part of the
// lane that is visible, in view pixels (x, y, width, height). Clips place themselves by them.
struct CSeqTrackViewData {
    BYTE m_flag = 0;
    float m_lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_visibleLane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class CSeqTrack {
public:
    explicit CSeqTrack(ISeqIO* pOwner);
    virtual ~CSeqTrack();
    CSeqTrack(const CSeqTrack&) = delete;
    CSeqTrack& operator=(const CSeqTrack&) = delete;

    // User-interface thread; both take the manager's lock (the audio thread adds recorded clips).
    virtual void Save(CArchive& ar);
    virtual void Load(CArchive& ar, WORD version);
    virtual int GetType() = 0;   // 2 automation, 1 MIDI, 0 audio
    CSeqTrackFlags GetFlags() const { return m_flags; }
    // Stores the flags and tells OnFlagsChanged when they differ, under the manager's lock; false
    // when equal.
    bool SetFlags(const CSeqTrackFlags& flags);
    virtual void OnFlagsChanged(const CSeqTrackFlags& oldFlags);

    bool IsAudible();
    bool IsRecording();
    // Automation: adds the value at the sequencer's position to the recording clip while recording
    // and playing; otherwise nothing. Any thread (the audio thread among them); never waits for the
    // manager's lock: while another thread holds it the value waits in a ring for the next holder.
    void RecordValue(float value);
    // MIDI: the same with a message (the position is the current block's start).
    void RecordMidi(const CMidiMessage& message);
    // Under the manager's lock: records what waited for it, in the order it came.
    void DrainPendingRecords();
    // Records lost to a full ring (a lock held for hundreds of events).
    unsigned GetLostRecordCount() const { return m_pending.GetLostCount(); }

    ISeqIO* GetOwner() const { return m_pOwner; }
    const std::vector<CSeqClip*>& GetClips() const { return m_clips; }

    // The clip type the kind accepts, as its only entry.
    virtual std::vector<int> GetClipTypes() = 0;
    // Takes the clip out of the list under the manager's lock; the caller owns it then.
    virtual void RemoveClip(CSeqClip* pClip);
    virtual void OnPlayStateChanged(bool bPlaying);
    // Audio thread, under the manager's lock: before the block is rendered, and after it.
    virtual void PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment);
    virtual void RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment);
    // User-interface thread: the view area the recording clip covered since the last call.
    virtual void TakeDirtyRect(bool bClear, float rect[4]);
    // User-interface thread, under the manager's lock: the recording clip once it would be kept.
    virtual void DrawRecordingClip(Gdiplus::Graphics* pGraphics);
    // Background (the selected one for the current track), bottom border, main and sub grid lines,
    // mute overlay: the user-interface style colours.
    virtual void GetColors(DWORD colors[5]);

    // Takes ready ahead, so that the audio thread starts and ends takes without allocating.
    static constexpr size_t kSpareClips = 4;
    // Under the manager's lock, off the audio thread (arming, loading, the manager's ticker): while
    // armed, tops the spare takes up, makes room in the clip list and the media pool for them and
    // tops up the recording take; disarmed, frees the spares. Frees the takes that were not kept
    // and what ended takes did not use.
    void PrepareRecording();
    // Tries to start a take that found no spare ready (each block that tried).
    unsigned GetMissedTakeCount() const { return m_missedTakes; }

    // Appends the clip (owned from now on) unless it is there, and sorts.
    void AddClip(CSeqClip* pClip);
    // By start, ascending, in place (equal starts keep their order).
    void SortClips();
    // 0 a wave clip, 1 a MIDI clip, 2 a float clip, other values null. The caller owns the clip.
    CSeqClip* CreateClip(int type);
    // Ends the previous recording clip and opens a spare take at x beats, named "Recording %d".
    void StartRecordingClip(double x);
    // Keeps the recording clip in the list or deletes it (see KeepsRecordingClip).
    void EndRecordingClip();
    CSeqClip* GetRecordingClip() const { return m_pRecordingClip; }

    // The header the view draws; made by the kind's constructor, owned by the track.
    CGOSeqTrackControls* GetControls() const { return m_pControls; }
    CSeqTrackViewData& GetViewData() { return m_viewData; }
    float GetViewValue() const { return m_viewValue; }
    void SetViewValue(float value) { m_viewValue = value; }
    CSeqManager* GetManager() const;
    // The manager's lock, null without a manager (a CSingleLock on null holds nothing).
    CSyncObject* ManagerLock() const;
    // A sequencer view is attached and has this track selected.
    bool IsCurrentTrack();
    bool IsAutomationTrack() { return GetType() == 2; }
    bool IsMidiTrack() { return GetType() == 1; }
    bool IsAudioTrack() { return GetType() == 0; }

protected:
    // Whether a recording clip stays when recording ends; the base keeps clips with media.
    virtual bool KeepsRecordingClip(CSeqClip* pClip);
    void AddToDirtyRect(const float rect[4]);
    void AddClipRectToDirtyRect(CSeqClip* pClip);
    void DeleteClips();
    // Under the manager's lock, while recording and playing: the recording clip (opened at x beats
    // when there is none) and x's time within it.
    CSeqClip* ClipForEvent(CSeqManager& manager, double x, double& time);
    // Stamps the record with the published position and records it at once when the manager's
    // lock is free, else queues it for the lock's next holder.
    void RecordEvent(SSeqPendingRecord& record);
    // Under the manager's lock.
    void RecordNow(CSeqManager& manager, const SSeqPendingRecord& record);
    // The recording clip grows to the segment's end (automation and MIDI).
    void GrowRecordingClip(CSeqBlockInfo* pBlock, CSeqSegment* pSegment);
    // The reactions the automation and audio kinds share.
    void EndRecordingUnlessRecording();
    void EndRecordingUnlessPlaying(bool bPlaying);

    ISeqIO* m_pOwner;
    CSeqTrackFlags m_flags;
    CGOSeqTrackControls* m_pControls = nullptr;
    CSeqTrackViewData m_viewData;
    float m_viewValue = 1.0f;
    std::vector<CSeqClip*> m_clips;
    CSeqClip* m_pRecordingClip = nullptr;
    std::vector<CSeqClip*> m_spareClips;
    // Takes not kept, freed off the audio thread.
    std::vector<CSeqClip*> m_retiredClips;
    unsigned m_missedTakes = 0;
    float m_dirtyRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CSeqPendingRecords m_pending;
};

class CSeqTrackPresetFloat : public CSeqTrack {
public:
    explicit CSeqTrackPresetFloat(ISeqIO* pOwner);
    int GetType() override { return 2; }
    std::vector<int> GetClipTypes() override { return {2}; }
    // Ends a recording clip once the track no longer records.
    void OnFlagsChanged(const CSeqTrackFlags& oldFlags) override;
    void OnPlayStateChanged(bool bPlaying) override;
    // The value of the last clip that has one goes to the owner's SetAutomationValue.
    void PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;
    // The recording clip grows to the segment's end.
    void RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;

protected:
    // Automation clips stay once they have a length.
    bool KeepsRecordingClip(CSeqClip* pClip) override;
};

// The MIDI kind, owned by the MIDI track component.
class CSeqTrackMidi : public CSeqTrack {
public:
    explicit CSeqTrackMidi(ISeqIO* pOwner);
    int GetType() override { return 1; }
    std::vector<int> GetClipTypes() override { return {1}; }
    // A silenced track lets go of its notes; one that no longer records ends its clip.
    void OnFlagsChanged(const CSeqTrackFlags& oldFlags) override;
    void OnPlayStateChanged(bool bPlaying) override;
    void RemoveClip(CSeqClip* pClip) override;
    // The messages of every MIDI clip go to the owner at once; a jump first ends the held notes.
    void PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;
    void RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;

private:
    // Kept between blocks so that collecting allocates only when a block holds more than before.
    std::vector<CMidiMessage*> m_messages;
};

// The audio kind, owned by the audio track component.
class CSeqTrackStream : public CSeqTrack {
public:
    explicit CSeqTrackStream(ISeqIO* pOwner);
    int GetType() override { return 0; }
    std::vector<int> GetClipTypes() override { return {0}; }
    void OnFlagsChanged(const CSeqTrackFlags& oldFlags) override;
    void OnPlayStateChanged(bool bPlaying) override;
    // Wave clips mix into the owner's buffer.
    void PlaySegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;
    // The owner's recorded frames go to the recording clip; a jump starts a new one.
    void RecordSegment(CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;
};
