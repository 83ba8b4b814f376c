#pragma once
// CSeqClipWave: an audio clip over a wave medium. It plays by mixing its part of each segment into
// the track owner's buffer (resampled linearly when the medium's rate differs from the engine's)
// and records by appending the owner's recorded frames to its medium.


#include "sequencer/SeqClip.h"

class CSeqSharedWave;

class CSeqClipWave : public CSeqClip {
public:
    explicit CSeqClipWave(CSeqTrack* pTrack);
    ~CSeqClipWave() override;

    CSeqClip* Clone() override;
    int GetType() override { return 0; }
    // The medium's frames at the engine's rate.
    CSeqLength GetMediaLength() override;
    void PlayWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;
    // Creates a four-lane medium at the block's rate on the first segment.
    void RecordWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment) override;
    // The minima and maxima of the media frames under each pixel, around a centre line.
    Gdiplus::Bitmap* RenderThumbnail(double from, double to, float width, float height) override;

    CSeqSharedWave* GetWaveMedia() const;
};
