#pragma once
// The process-wide table of open MIDI devices, shared by every engine. An input device is opened
// for its first subscriber (a component of some engine) and closed after its last one; each
// message its reader thread parses becomes a timed MIDI event for every subscriber, so that it
// reaches the schematic on the audio thread before the next sample. An output device is opened
// once and counted. Failures throw the MIDI exceptions.
//
// Threads: the main thread opens, closes and clears; reader threads only queue events; sending
// may happen on any thread.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/MidiDevicesExceptions.h"
#include "engine/MidiMessage.h"
#include "engine/TimedEvents.h"
#include "platform/mfc/CString.h"

class CInst;
class CSynth;

// A MIDI event from a device or the host: ExternalChangeActive is set while it travels.
class CTimedEventExternalMidi : public CTimedEventMIDI {
public:
    using CTimedEventMIDI::CTimedEventMIDI;
    void Fire() override;
};

// The devices as selector components list them: names in device order, ids their indices.
std::vector<CString> GetMidiInDeviceNames();
std::vector<CString> GetMidiOutDeviceNames();

class CMidiDeviceTable {
public:
    CMidiDeviceTable() = default;
    ~CMidiDeviceTable();
    CMidiDeviceTable(const CMidiDeviceTable&) = delete;
    CMidiDeviceTable& operator=(const CMidiDeviceTable&) = delete;

    // pInst (of pSynth) receives the device's messages at its input kTimedMidiIndex. Opening a
    // closed device throws CMIDIInMemException, starting it CMIDIInEventException. Subscribing
    // twice is one subscription. Main thread.
    void SubscribeInput(int nDevice, CSynth* pSynth, CInst* pInst);
    // Closes the device after its last subscriber. Main thread.
    void UnsubscribeInput(int nDevice, CInst* pInst);
    void UnsubscribeAll(CInst* pInst);
    bool IsInputOpen(int nDevice) const;
    int CountSubscribers(int nDevice) const;

    // Opens the device once per claim count; throws CMIDIOutMemException.
    void OpenOutput(int nDevice);
    void CloseOutput(int nDevice);
    bool IsOutputOpen(int nDevice) const;
    // Any thread. Throws CMIDIOutEventException when the device is not open or refuses it.
    void SendOutput(int nDevice, const CMidiMessage& message);

    // Every device closed and every subscription forgotten (plug-in exit, engine tests).
    void Clear();

private:
    struct SSubscriber {
        CSynth* pSynth;
        CInst* pInst;
    };
    struct SInput {
        HMIDIIN hDevice = nullptr;
        int nDevice = 0;
        std::vector<SSubscriber> subscribers;
    };
    struct SOutput {
        HMIDIOUT hDevice = nullptr;
        int nCount = 0;
    };

    // Reader thread.
    static void OnInput(HMIDIIN hDevice, UINT wMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
    void Deliver(SInput* pInput, const CMidiMessage& message);
    void CloseInputDevice(HMIDIIN hDevice);

    // Guards the maps and the subscriber lists; never held while a device is closed, since
    // closing waits for the reader thread, which takes it.
    mutable std::recursive_mutex m_lock;
    std::map<int, std::unique_ptr<SInput>> m_inputs;
    std::map<int, SOutput> m_outputs;
};

CMidiDeviceTable& GetMidiDeviceTable();

// MIDI for pInst's input index at once, on the audio thread, with ExternalChangeActive set while
// it travels. The engine's entry points are CSynth::OnMidiIn and CSynth::ReceiveHostMidi.
void ReceiveHostMidi(CInst* pInst, const CMidiMessage& message, int index);
