#include "engine/MidiProcessing.h"

#include <atomic>

#define QN_MIDI_PROCESSING_CTOR(cls)                                                                \
    cls::cls(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {}

QN_MIDI_PROCESSING_CTOR(CInstMidiCC)
QN_MIDI_PROCESSING_CTOR(CInstMidiNote)
QN_MIDI_PROCESSING_CTOR(CInstMidiNoteEvent)
QN_MIDI_PROCESSING_CTOR(CInstMidiEvent)
QN_MIDI_PROCESSING_CTOR(CInstMidiNoteFilter)
QN_MIDI_PROCESSING_CTOR(CInstMidiChannelFilter)
QN_MIDI_PROCESSING_CTOR(CInstMidiStatusFilter)
QN_MIDI_PROCESSING_CTOR(CInstMidiSplit)
QN_MIDI_PROCESSING_CTOR(CInstMidiPitchBend)
QN_MIDI_PROCESSING_CTOR(CInstMidiAftertouch)
QN_MIDI_PROCESSING_CTOR(CInstMidiBuffer)
QN_MIDI_PROCESSING_CTOR(CInstMidiSysexToString)
QN_MIDI_PROCESSING_CTOR(CInstMidiStringToSysex)
QN_MIDI_PROCESSING_CTOR(CInstMidiVstOutput)

#undef QN_MIDI_PROCESSING_CTOR

namespace {

// Read on the audio thread while the host side may install it; an atomic keeps that well-defined.
std::atomic<HostMidiOutputFn> s_pfnHostMidiOutput{nullptr};

}  // namespace

void SetHostMidiOutput(HostMidiOutputFn pfn)
{
    s_pfnHostMidiOutput.store(pfn);
}

HostMidiOutputFn GetHostMidiOutput()
{
    return s_pfnHostMidiOutput.load();
}

void CInstMidiVstOutput::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index != 0)
        return;
    if (HostMidiOutputFn pfn = GetHostMidiOutput())
        pfn(GetSynth(), message);
}
