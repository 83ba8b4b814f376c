#pragma once
// ISeqView: what the sequencer core asks of an editor view that shows the tracks and the timeline.
// No such view exists in this program yet; the manager works without one.

class ISeqIO;

class ISeqView {
public:
    virtual ~ISeqView() = default;
    virtual void RepaintTrackHeaders() = 0;
    virtual void RepaintTimeline() = 0;
    virtual ISeqIO* GetSelectedTrack() = 0;
    virtual void DropSelectedTrack() = 0;
    // A recording clip stayed in its track: posted as WM_COMMAND with this id.
    virtual void PostCommand(unsigned id) = 0;
};

// The command id a view receives when a recording clip stays in its track.
constexpr unsigned kSeqCmdRecordingKept = 1853;
