#pragma once
// The audio device layer's table in qn-portaudio.so: PortAudio's ALSA host, its devices and
// streams. A stream calls back on its audio thread.

#include "platform/audio/AudioStream.h"

inline constexpr char kPortAudioLibFile[] = "qn-portaudio.so";
inline constexpr char kPortAudioLibEntry[] = "QnPortAudioLibTable";

// Audio thread: the device's buffers (null for a direction the stream lacks); false ends the
// stream after this buffer.
using AudioLibBufferFn = bool (*)(void* pUser, const void* pInput, void* pOutput, unsigned long nFrames);

struct SAudioLibDevice {
    const char* pszName = nullptr;
    int nMaxInputs = 0;
    int nMaxOutputs = 0;
    double defaultRate = 0.0;
};

struct SPortAudioLibTable {
    // Reference-counted; false when there is no ALSA host.
    bool (*pfnInit)();
    void (*pfnExit)();
    int (*pfnDeviceCount)();
    // False for an index that is not an ALSA device.
    bool (*pfnGetDevice)(int nIndex, SAudioLibDevice* pDevice);
    // -1 when there is none.
    int (*pfnDefaultDevice)(bool bOutput);
    bool (*pfnIsRateSupported)(const SAudioStreamParams& params, double rate);
    // Null on success, else the library's error text. *pbHasIn and *pbHasOut say which
    // directions the stream has.
    const char* (*pfnOpen)(const SAudioStreamParams& params, AudioLibBufferFn pfnBuffer, void* pUser,
                           void** ppStream, bool* pbHasIn, bool* pbHasOut);
    bool (*pfnStart)(void* pStream);
    void (*pfnStop)(void* pStream);
    void (*pfnClose)(void* pStream);
    bool (*pfnIsActive)(void* pStream);
};
