#pragma once
// CSeqClipFloat: an automation clip over a float medium.

#include "sequencer/SeqClip.h"

class CSeqSharedFloat;

class CSeqClipFloat : public CSeqClip {
public:
    explicit CSeqClipFloat(CSeqTrack* pTrack) : CSeqClip(pTrack) {}

    CSeqClip* Clone() override;
    int GetType() override { return 2; }
    bool GetSegmentValue(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, float& value) override;
    // The medium comes with the first point (the take's ready one, else a new one); the length
    // follows the medium's.
    void AddPoint(double time, float value) override;
    // The points in the range joined by a line, value 1 at the top.
    Gdiplus::Bitmap* RenderThumbnail(double from, double to, float width, float height) override;

    CSeqSharedFloat* GetFloatMedia() const;
};
