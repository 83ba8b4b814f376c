#pragma once
// The MIDI processing components: decoders that give a message's values, builders that make one
// from their inputs, filters that send each message to one of two outputs, the buffer, the sysex
// text converters, and the host-side MIDI output. Constructed on the main thread.
//
// MIDI reaches them on whichever thread carries it: the audio thread for host and device MIDI,
// always under the global engine mutex, as triggers from the user interface are. For channel
// messages nothing here allocates or waits. Parameters at Int inputs are read at Init and when
// their input is triggered, never while a message passes.

#include <vector>

#include "core/Inst.h"
#include "engine/MidiMessage.h"

class CSynth;

// A component whose input 1 is an Int parameter, read at Init and on each trigger of that input.
class CInstMidiParameterBase : public CInst {
public:
    CInstMidiParameterBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;

protected:
    int m_parameter = 0;
};

// Input 0 MIDI, input 1 the controller number; output 0 the value of the last control change of
// that controller (any channel), output 1 a trigger after it.
class CInstMidiCC : public CInstMidiParameterBase {
public:
    using CInstMidiParameterBase::CInstMidiParameterBase;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    int m_value = 0;
};

// Note on and off: outputs 0 the note, 1 the velocity (0 for a note off), 2 the pitch in semitones.
class CInstMidiNote : public CInst {
public:
    CInstMidiNote(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;

private:
    int m_note = 0;
    int m_velocity = 0;
};

// One value of the messages it decodes at output 0, fired with each of them.
class CInstMidiValueBase : public CInst {
public:
    CInstMidiValueBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

protected:
    // False for a message that gives no value.
    virtual bool Decode(const CMidiMessage& message, int& value) const = 0;

private:
    int m_value = 0;
};

// Pitch bend: -8192 to 8191 with 0 in the middle.
class CInstMidiPitchBend : public CInstMidiValueBase {
public:
    using CInstMidiValueBase::CInstMidiValueBase;

protected:
    bool Decode(const CMidiMessage& message, int& value) const override;
};

// Channel and key pressure: 0 to 127.
class CInstMidiAftertouch : public CInstMidiValueBase {
public:
    using CInstMidiValueBase::CInstMidiValueBase;

protected:
    bool Decode(const CMidiMessage& message, int& value) const override;
};

// Any message: outputs 0 the status (its upper half for a channel message), 1 the channel (1 to 16,
// 0 for a system message), 2 and 3 the first two data bytes (0 where there is none), 4 a trigger.
class CInstMidiSplit : public CInst {
public:
    CInstMidiSplit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    int m_values[4] = {};
};

// A message made from four Int inputs and sent from output 0 when the last input (Send) is
// triggered. Values outside their ranges send nothing.
class CInstMidiBuilderBase : public CInst {
public:
    CInstMidiBuilderBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;

protected:
    // The message of the four input values; empty when they make none.
    virtual CMidiMessage Build(const int values[4]) const = 0;
};

// Inputs: status (128 to 255), channel (1 to 16, for channel messages), data 1, data 2, Send.
// System exclusive is not built here (the string-to-sysex component makes it).
class CInstMidiEvent : public CInstMidiBuilderBase {
public:
    using CInstMidiBuilderBase::CInstMidiBuilderBase;

protected:
    CMidiMessage Build(const int values[4]) const override;
};

// Inputs: note, velocity, channel (1 to 16), on (non-zero) or off, Send.
class CInstMidiNoteEvent : public CInstMidiBuilderBase {
public:
    using CInstMidiBuilderBase::CInstMidiBuilderBase;

protected:
    CMidiMessage Build(const int values[4]) const override;
};

// Input 0 MIDI, input 1 the parameter; each message leaves by output 0 when it matches, else by
// output 1.
class CInstMidiFilterBase : public CInstMidiParameterBase {
public:
    using CInstMidiParameterBase::CInstMidiParameterBase;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;

protected:
    // 0 or 1: the output the message leaves by; -1 for both.
    virtual int Route(const CMidiMessage& message) const = 0;
};

// Notes below the split note leave by output 0, the others by 1; messages without a note go to both,
// so that both halves of a split keyboard hear the pedal and the wheels.
class CInstMidiNoteFilter : public CInstMidiFilterBase {
public:
    using CInstMidiFilterBase::CInstMidiFilterBase;

protected:
    int Route(const CMidiMessage& message) const override;
};

// Channel messages of the channel (1 to 16) leave by output 0, everything else by 1.
class CInstMidiChannelFilter : public CInstMidiFilterBase {
public:
    using CInstMidiFilterBase::CInstMidiFilterBase;

protected:
    int Route(const CMidiMessage& message) const override;
};

// Messages of the status leave by output 0, the others by 1. A channel status is matched on its
// upper half whatever the channel; 240 and above match every system message.
class CInstMidiStatusFilter : public CInstMidiFilterBase {
public:
    using CInstMidiFilterBase::CInstMidiFilterBase;

protected:
    int Route(const CMidiMessage& message) const override;
};

// Collects what reaches input 0; a trigger at input 1 sends every collected message from output 0
// in order and then fires output 1, a trigger at input 2 empties it. The store is reserved ahead
// and bounded: messages beyond kMaxMessages are dropped.
class CInstMidiBuffer : public CInst {
public:
    CInstMidiBuffer(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    int GetCount() const { return static_cast<int>(m_messages.size()); }

    static constexpr int kMaxMessages = 1024;

private:
    std::vector<CMidiMessage> m_messages;
};

// System exclusive at input 0: output 0 its bytes as hexadecimal text, output 1 a trigger.
class CInstMidiSysexToString : public CInst {
public:
    CInstMidiSysexToString(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

private:
    CString m_text;
};

// A trigger at input 1 sends the hexadecimal text of input 0 as system exclusive. Blanks between the
// digits are allowed, F0 and F7 may be left out; a text with an odd digit, another character or a
// data byte of 0x80 or more sends nothing.
class CInstMidiStringToSysex : public CInst {
public:
    CInstMidiStringToSysex(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;

    // The message of the text; empty when the text is not system exclusive.
    static CMidiMessage FromText(const CString& text);
};

// What the plug-in's host side does with the schematic's MIDI output: sends it as the plug-in's
// output events. Called on whichever thread the message travels (the audio thread for device and
// host MIDI).
using HostMidiOutputFn = void (*)(CSynth* pSynth, const CMidiMessage& message);

// Main thread, at start-up of the plug-in side; null drops the messages.
void SetHostMidiOutput(HostMidiOutputFn pfn);
HostMidiOutputFn GetHostMidiOutput();

// The host-side MIDI output: its input 0 goes to the host.
class CInstMidiVstOutput : public CInst {
public:
    CInstMidiVstOutput(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
};
