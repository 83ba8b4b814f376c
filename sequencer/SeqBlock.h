#pragma once
// The plan of one audio block that the sequencer manager hands to every track call of the block.

#include "platform/win32/Types.h"

class CSeqBlockInfo {
public:
    double m_sampleRate = 44100.0;
    bool m_playing = false;
    bool m_loopActive = false;
    double m_samplesPerBeat = 0.0;
    int m_frames = 0;
    // Four float lanes per frame, room for 65,536 frames; owned by the manager, null until the
    // engine has an audio track.
    float* m_pScratch = nullptr;
};

// The frames a block plan covers at most: what an audio track's buffer holds from the block's start.
constexpr int kSeqMaxBlockFrames = 16384;

// One contiguous stretch of the timeline inside a block.
class CSeqSegment {
public:
    int m_frames = 0;
    ULONGLONG m_start = 0;
    ULONGLONG m_end = 0;   // exclusive
    int m_offset = 0;      // first frame within the block
    double m_startBeats = 0.0;
    double m_endBeats = 0.0;
    // The segment does not continue where the previous one ended.
    bool m_jump = false;
    // Planned after its frames ran (the lock was held): nothing can sound in it any more.
    bool m_late = false;
};
