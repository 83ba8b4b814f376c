#pragma once
// ISeqView: what the sequencer core asks of an editor view that shows the tracks and the timeline.
// The manager works without one.

class ISeqIO;

class ISeqView {
public:
    virtual ~ISeqView() = default;
    // Any thread (the audio thread too): the pane is painted later on the view's own thread.
    virtual void RepaintTrackHeaders() = 0;
    virtual void RepaintTimeline() = 0;
    virtual ISeqIO* GetSelectedTrack() = 0;
    virtual void DropSelectedTrack() = 0;
    // A recording clip stayed in its track: reaches the view's window as WM_COMMAND with this id.
    // Any thread (the audio thread too, which it neither locks nor allocates on).
    virtual void PostCommand(unsigned id) = 0;

    // The timeline's geometry in view pixels: x = (beat - scroll) * pixels per beat + left edge.
    virtual double GetPixelsPerBeat() { return 0.0; }
    virtual double GetScrollInBeats() { return 0.0; }
    virtual float GetTimelineLeft() { return 0.0f; }
};

// The command id a view receives when a recording clip stays in its track.
constexpr unsigned kSeqCmdRecordingKept = 1853;
