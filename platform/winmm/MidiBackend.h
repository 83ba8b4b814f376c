#pragma once
// Where the MIDI calls find their devices. A backend lists named input and output ports, opens
// them, reads raw MIDI bytes from an input and writes raw bytes to an output. The MIDI calls parse
// the byte stream (running status, real-time bytes inside other messages, system-exclusive runs
// over several reads) themselves.

#include <memory>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class IMidiBackend {
public:
    virtual ~IMidiBackend() = default;

    // Any thread.
    virtual int GetInputCount() = 0;
    virtual CString GetInputName(int nDevice) = 0;
    virtual int GetOutputCount() = 0;
    virtual CString GetOutputName(int nDevice) = 0;

    // A handle for the open port, or null when it cannot be opened.
    virtual void* OpenInput(int nDevice) = 0;
    // The device's reader thread: waits at most nTimeoutMs for bytes; answers how many it put in
    // pBuffer (at most nCapacity), 0 when none came, -1 when the port is gone.
    virtual int ReadInput(void* hPort, BYTE* pBuffer, int nCapacity, int nTimeoutMs) = 0;
    virtual void CloseInput(void* hPort) = 0;

    virtual void* OpenOutput(int nDevice) = 0;
    // False when the bytes could not be sent.
    virtual bool WriteOutput(void* hPort, const BYTE* pBytes, int nCount) = 0;
    virtual void CloseOutput(void* hPort) = 0;
};

// The backend the MIDI calls use; the ALSA sequencer one until another is installed. Main thread,
// with no device open. Null puts the ALSA sequencer backend back.
void SetMidiBackend(std::unique_ptr<IMidiBackend> pBackend);
IMidiBackend& GetMidiBackend();

// The ALSA sequencer backend: inputs are the ports others can be read from, outputs the ports
// others can write to, leaving out the system client and our own. Without a sequencer it lists
// nothing.
std::unique_ptr<IMidiBackend> CreateAlsaMidiBackend();
