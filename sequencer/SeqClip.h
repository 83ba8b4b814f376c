#pragma once
// CSeqClip: a stretch of shared media placed on a track's timeline, with its start, length, offset
// into the media, name and colour. The kinds play and record their own media kind.

#include <memory>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"
#include "sequencer/SeqLength.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}

class CArchive;
class CMidiMessage;
class ISeqIO;
class CSeqBlockInfo;
class CSeqManager;
class CSeqMediaPool;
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
    // For new clips only: they have no media before it. An index the pool does not hold yet is
    // kept for ResolvePendingMedia (a schematic file holds its media after its components).
    virtual void Load(CArchive& ar, WORD version);
    void ResolvePendingMedia(CSeqMediaPool& pool);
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
    // Wave kind, audio thread under the manager's lock: mixes the segment's part of the clip into
    // the owner, and appends the owner's recorded frames of the segment.
    virtual void PlayWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment);
    virtual void RecordWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment);
    // Off the audio thread, under the manager's lock: makes ready what recording into the clip
    // takes (a spare take, bTake: its medium, outside the pool until it records, and the medium's
    // supply), or lets go of it (a take that ended).
    virtual void PrepareRecording(bool bTake);
    // MIDI kind: appends the messages the segment plays to the list, and records a message at media
    // time t.
    virtual void CollectMidi(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, std::vector<CMidiMessage*>& messages);
    virtual void AddMidi(double time, const CMidiMessage& message);

    // User-interface thread: the frame, title and thumbnail at GetViewRect.
    virtual void Draw(Gdiplus::Graphics* pGraphics);
    virtual void DrawContents(Gdiplus::Graphics* pGraphics, const float area[4]);
    // A picture of the media between media times from and to (beats), w x h pixels; the clip keeps
    // it (null when there is nothing to show).
    virtual Gdiplus::Bitmap* RenderThumbnail(double from, double to, float width, float height);

    // The clip's rectangle in the sequencer view; all zero without a view.
    void GetViewRect(float rect[4]) const;
    // Background, foreground main, foreground secondary, border, title background, title
    // foreground, title separator of the clip's colour set (its selected variants when selected).
    void GetColors(DWORD colors[7]) const;

    CSeqTrack* GetTrack() const { return m_pTrack; }
    CSeqSharedMedia* GetMedia() const { return m_pMedia; }
    CSeqManager* GetManager() const;
    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    // Into the room the name has (PrepareRecording makes some).
    void SetName(const char* pszName) { m_name.str().assign(pszName); }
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
    // Fills colors (GetColors); answers the cached thumbnail when it was rendered for this size
    // (truncated to pixels), range and colours, else drops the cache and answers null.
    Gdiplus::Bitmap* CachedThumbnail(double from, double to, float width, float height, DWORD colors[7]);
    Gdiplus::Bitmap* KeepThumbnail(Gdiplus::Bitmap* pBitmap, double from, double to, const DWORD colors[7]);
    // The medium recording goes into: the clip's own, else the one PrepareRecording made ready
    // (joining the pool within the room made for it), else a new one of the type from the
    // manager's pool (the clip its owner). Null without a manager or for a medium of another type.
    CSeqSharedMedia* MediaForRecording(int type);

    CSeqTrack* m_pTrack;
    CSeqSharedMedia* m_pMedia = nullptr;
    double m_mediaOffset = 0.0;
    CString m_name;
    bool m_selected = false;
    bool m_recording = false;
    double m_start = 0.0;
    CSeqLength m_length;
    int m_colorIndex = 8;
    int m_pendingMediaIndex = -1;
    std::unique_ptr<CSeqSharedMedia> m_pSpareMedia;
    std::unique_ptr<Gdiplus::Bitmap> m_pThumbnail;
    double m_thumbFrom = 0.0;
    double m_thumbTo = 0.0;
    DWORD m_thumbColors[2] = {0, 0};
};
