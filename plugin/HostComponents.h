#pragma once
// The components through which the host meets the schematic: MIDI in (6), audio in (207) and out
// (332), delay compensation (453), editor open (476) and host information (1117). Each is built by
// the factory with (type id, parent module, position) like every other component.
//
// Components are created, loaded and destroyed on the main thread.

#include <vector>

#include "core/Inst.h"
#include "engine/StreamBase.h"
#include "platform/win32/Types.h"

class CMidiMessage;
class CSynth;

constexpr WORD kTypeIdMidiVstInput = 6;
constexpr WORD kTypeIdStreamVstInput = 207;
constexpr WORD kTypeIdStreamVstOutput = 332;
constexpr WORD kTypeIdVstDelayCompensation = 453;
constexpr WORD kTypeIdVstEditorOpen = 476;
constexpr WORD kTypeIdVstHostInfo = 1117;

// Host audio buses never carry more channels than this.
constexpr int kMaxHostChannels = 64;

// The host's MIDI into the schematic: what the host sends leaves output 0 (Midi). While it exists it
// is the engine's host MIDI input (CSynth::HasVstMidiInput).
class CInstMidiVstInput : public CInst {
public:
    CInstMidiVstInput(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMidiVstInput() override;

    // A host note event or MIDI-parameter message. With an engine it is queued for the engine's
    // current time, so it leaves before the next sample; without one it leaves at once. Host audio
    // thread, holding the global engine mutex.
    void DeliverHostMidi(const CMidiMessage& message);
    // Passes a host message on at once, without the timed queue and so without touching the heap:
    // the plug-in calls it just before the piece of the block the message belongs to. Host audio
    // thread, holding the global engine mutex.
    void SendHostMidi(const CMidiMessage& message);

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool UsesTimedMidi(const CMidiMessage& message, int index) override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
};

// The engine's host MIDI input, or null. Thread holding the global engine mutex.
CInstMidiVstInput* GetHostMidiInput(CSynth* pSynth);

// The channel count of a new host audio component: the stream inputs (bInput) or stream outputs of
// the engine's loaded root module, 2 while nothing is loaded. Main thread.
int GetHostBusChannelCount(CSynth* pSynth, bool bInput);

// Audio from the host: one Mono output per host input channel. The outputs are the cells the host
// output writes the frame's host input samples into (every lane) before each frame runs.
class CInstStreamVstInput : public CInstStreamBase {
public:
    // Channels from GetHostBusChannelCount.
    CInstStreamVstInput(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    // nChannels is held to 0 to kMaxHostChannels.
    CInstStreamVstInput(WORD typeId, CInstCustom* pParent, const float* pPosition, int nChannels);

    int GetChannelCount() const { return GetOutputCount(); }
    // The cell of a channel in the build of passId; -1 when that build did not place it.
    int GetCellOffset(DWORD passId, int channel) const;
};

// Audio to the host: one Mono input per host output channel; the plug-in's host output writes them
// into the host's output buffer.
class CInstStreamVstOutput : public CInst {
public:
    CInstStreamVstOutput(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    CInstStreamVstOutput(WORD typeId, CInstCustom* pParent, const float* pPosition, int nChannels);

    int GetChannelCount() const { return GetInputCount(); }
    // The host consumes every stream that reaches it.
    bool L2R_StreamIsActive(DWORD id, int index) override { return (void)id, (void)index, true; }
};

// The latency the schematic asks the host to compensate: its Int input 0, in samples.
class CInstVSTDelayCompensation : public CInst {
public:
    CInstVSTDelayCompensation(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // Input 0 pulled with a new trigger id under the global engine mutex, at least 0. Main thread
    // (the host asks while it activates the plug-in).
    int GetLatencySamples();
};

// Links the host components to the engine's root module: the host audio input's outputs to the
// root's stream inputs in order, the root's stream outputs to the host audio output's inputs, the
// host MIDI input to the root's first Midi input and the root's first Midi output to the host MIDI
// output. Main thread, while the plug-in builds its engine.
void LinkHostComponents(CSynth* pSynth, const std::vector<CInst*>& hostComponents);

// GetLatencySamples of a delay-compensation component; 0 for null or any other component.
int GetHostLatencySamples(CInst* pComponent);

// Output 0 (Boolean) answers whether the host shows the plug-in's editor, and fires when the editor
// opens or closes.
class CInstVSTEditorOpen : public CInst {
public:
    CInstVSTEditorOpen(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstVSTEditorOpen() override;

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool R2L_GetBoolean(DWORD id, int index) override;

    // Fires output 0 with a new trigger id. User-interface thread, holding the global engine mutex
    // (the posted event that SetEditorShown queues).
    void OnEditorShownChanged();
};

// Sets the engine's editor-shown flag. On a change every editor-open component of the engine gets
// a posted event that fires its output on the user-interface thread. Main thread (the editor view
// opens and closes there).
void SetEditorShown(CSynth* pSynth, bool bShown);

// Host information: output n answers host time-info item n (0 tempo, 1 song position, 2 bar start,
// 3 and 4 the time signature, 5 offline, 6 playing). Its outputs come from its descriptor.
class CInstVstHostInfo : public CInst {
public:
    CInstVstHostInfo(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // Items 5 and 6 answer 1 or 0. Any thread holding the global engine mutex.
    float R2L_GetFloat(DWORD id, int index) override;
    // Truncated toward zero.
    int R2L_GetInt(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
};
