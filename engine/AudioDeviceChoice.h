#pragma once
// The sound output a user chose for the editor: a device by name, a sample rate and a buffer
// size, and the start of a schematic's device output with that choice. Main thread.

#include <vector>

#include "platform/mfc/CString.h"

class CInstDeviceStreamOut;

// The device name that stands for no sound output at all (a valid choice: nothing is opened).
extern const char* const kNoAudioDeviceName;

struct SAudioDeviceChoice {
    // Empty: the system's default device.
    CString device;
    // 0: the schematic's own rate.
    int nSampleRate = 0;
    // 0: as the device likes.
    int nBufferFrames = 0;

    bool IsNoDevice() const { return device == kNoAudioDeviceName; }
    // A device named by the user rather than the default or none.
    bool IsNamedDevice() const { return !device.IsEmpty() && !IsNoDevice(); }
};

// The rates and buffer sizes offered besides 0 (the schematic's rate, the device's size).
const std::vector<int>& GetAudioChoiceRates();
const std::vector<int>& GetAudioChoiceBufferSizes();

// The names of the output devices the audio layer lists now.
std::vector<CString> ListAudioOutputDevices();

// Starts the output with the choice: the device, its buffer size and (given) the engine's rate.
// True when it runs, and for "no device" (nothing is started). Otherwise false with the reason;
// nothing is shown.
bool StartChosenAudio(CInstDeviceStreamOut& output, const SAudioDeviceChoice& choice, CString& error);
