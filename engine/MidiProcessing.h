#pragma once
// The MIDI processing components. They carry the connectors of their descriptors and no behaviour
// of their own yet, except the host-side MIDI output (331), which hands what reaches it to the
// plug-in's host side. Constructed on the main thread.

#include "core/Inst.h"

class CMidiMessage;
class CSynth;

class CInstMidiCC : public CInst {
public:
    CInstMidiCC(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiNote : public CInst {
public:
    CInstMidiNote(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiNoteEvent : public CInst {
public:
    CInstMidiNoteEvent(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiEvent : public CInst {
public:
    CInstMidiEvent(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiNoteFilter : public CInst {
public:
    CInstMidiNoteFilter(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiChannelFilter : public CInst {
public:
    CInstMidiChannelFilter(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiStatusFilter : public CInst {
public:
    CInstMidiStatusFilter(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiSplit : public CInst {
public:
    CInstMidiSplit(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiPitchBend : public CInst {
public:
    CInstMidiPitchBend(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiAftertouch : public CInst {
public:
    CInstMidiAftertouch(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiBuffer : public CInst {
public:
    CInstMidiBuffer(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiSysexToString : public CInst {
public:
    CInstMidiSysexToString(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

class CInstMidiStringToSysex : public CInst {
public:
    CInstMidiStringToSysex(WORD typeId, CInstCustom* pParent, const float* pPosition);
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
