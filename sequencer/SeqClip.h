#pragma once
// CSeqClip: a stretch of shared media placed on a track's timeline, with its start, length, offset
// into the media, name and colour. The kinds play and record their own media kind.

#include "platform/mfc/CString.h"
#include "sequencer/SeqLength.h"

class CArchive;
class CSeqBlockInfo;
class CSeqManager;
class CSeqSegment;
class CSeqSharedMedia;
class CSeqTrack;

class CSeqClip {
public:
    explicit CSeqClip(CSeqTrack* pTrack);
    // Leaves its media; the last owner deletes it.
    virtual ~CSeqClip();
    CSeqClip(const CSeqClip&) = delete;
    CSeqClip& operator=(const CSeqClip&) = delete;

    virtual void Save(CArchive& ar);
    // For new clips only: they have no media before it.
    virtual void Load(CArchive& ar, WORD version);
    virtual CSeqClip* Clone() = 0;
    virtual bool HasNoMedia() { return m_pMedia == nullptr; }
    virtual double GetMediaOffset() { return m_mediaOffset; }
    // Clamped to 0 ... the media's length in beats; needs a manager.
    virtual bool SetMediaOffset(double offset);
    virtual CSeqLength GetMediaLength();
    virtual int GetType() = 0;   // 0 wave, 1 MIDI, 2 float
    virtual bool IsRecording() { return m_recording; }
    virtual bool SetRecording(bool bRecording);
    virtual double GetStart() { return m_start; }
    // s: samples per beat; s <= 0 takes the manager's.
    virtual double GetLengthInBeats(double s);
    virtual double GetLengthInSamples(double s);
    // Mode 2 trims the left edge, any other mode moves the clip; the track re-sorts after a change.
    virtual bool SetStart(double x, int mode);
    virtual bool SetLengthInBeats(double beats, double s);
    virtual bool SetLengthInSamples(double samples, double s);

    // Automation kind: the value for the segment (false when the clip has none there), and a
    // point at media time t (audio thread or the thread that changes the owner's value).
    virtual bool GetSegmentValue(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, float& value);
    virtual void AddPoint(double time, float value);

    // The clip's rectangle in the sequencer view; all zero without a view.
    void GetViewRect(float rect[4]) const;

    CSeqTrack* GetTrack() const { return m_pTrack; }
    CSeqSharedMedia* GetMedia() const { return m_pMedia; }
    CSeqManager* GetManager() const;
    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool bSelected) { m_selected = bSelected; }
    int GetColorIndex() const { return m_colorIndex; }
    void SetColorIndex(int index) { m_colorIndex = index; }
    CSeqLength GetLength() const { return m_length; }

protected:
    // Shares the media (as a further owner); pass null to leave it.
    void SetMedia(CSeqSharedMedia* pMedia);
    // What a clone takes over: start, media offset, length, name, flags and media.
    void CopyInto(CSeqClip& clone) const;
    double ManagerSamplesPerBeat(double s) const;

    CSeqTrack* m_pTrack;
    CSeqSharedMedia* m_pMedia = nullptr;
    double m_mediaOffset = 0.0;
    CString m_name;
    bool m_selected = false;
    bool m_recording = false;
    double m_start = 0.0;
    CSeqLength m_length;
    int m_colorIndex = 8;
};
