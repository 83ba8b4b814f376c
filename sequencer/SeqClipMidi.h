#pragma once
// CSeqClipMidi: a MIDI clip over a MIDI medium. Per segment it hands its messages to the track;
// notes already under way when it starts playing sound, and its notes end where it ends.

#include "sequencer/SeqClip.h"

class CSeqSharedMidi;

class CSeqClipMidi : public CSeqClip {
public:
    explicit CSeqClipMidi(CSeqTrack* pTrack) : CSeqClip(pTrack) {}

    CSeqClip* Clone() override;
    int GetType() override { return 1; }
    // Ending a recording closes the medium's open notes at the clip's length.
    bool SetRecording(bool bRecording) override;
    // An ended take also closes the notes its supply had no room to close.
    void PrepareRecording(bool bTake) override;
    void CollectMidi(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, std::vector<CMidiMessage*>& messages) override;
    // The medium comes with the first message (the take's ready one, else a new one); the length
    // follows the medium's.
    void AddMidi(double time, const CMidiMessage& message) override;
    // A bar per note in the range.
    Gdiplus::Bitmap* RenderThumbnail(double from, double to, float width, float height) override;

    CSeqSharedMidi* GetMidiMedia() const;
};
