#pragma once
// Audio device streams over PortAudio's ALSA host: the device list, the sample rates a device
// takes, and one stream of float channels (each channel its own buffer) that calls a function
// per device buffer. PortAudio lives in its own shared object, opened on first use: without it
// there are no devices and a stream does not open, with the reason.
//
// Threads: everything here is for the main thread except the callback, which runs on the
// stream's audio thread and must neither allocate nor wait for a lock.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

struct SAudioDeviceInfo {
    int nIndex = -1;
    CString name;
    int nMaxInputs = 0;
    int nMaxOutputs = 0;
    double defaultRate = 0.0;
};

// Reference-counted start and end of the audio library. False when it has no ALSA host.
bool InitAudioLayer();
void ExitAudioLayer();

// The devices of the ALSA host; empty before InitAudioLayer.
std::vector<SAudioDeviceInfo> GetAudioDevices();
// Those of them that can play.
std::vector<SAudioDeviceInfo> GetAudioOutputDevices();
// -1 when there is none.
int GetDefaultAudioOutputDevice();
int GetDefaultAudioInputDevice();

constexpr int kAudioDefaultDevice = -1;
constexpr int kAudioNoDevice = -2;

struct SAudioStreamParams {
    int nOutputDevice = kAudioDefaultDevice;
    int nOutputs = 2;
    // No input unless asked for.
    int nInputDevice = kAudioNoDevice;
    int nInputs = 0;
    double rate = 44100.0;
    // 0 lets the device choose, and the buffers may differ in size.
    int nFramesPerBuffer = 0;
};

// Audio thread: nFrames samples in each channel buffer. Answers false to end the stream after
// this buffer.
using AudioCallbackFn = bool (*)(void* pContext, const float* const* ppInputs, int nInputs,
                                 float* const* ppOutputs, int nOutputs, int nFrames);

// Whether the devices of params take rate (params.rate is ignored).
bool IsAudioRateSupported(const SAudioStreamParams& params, double rate);
// Tests: a rule that refuses rates before the device is asked; null removes it.
void SetAudioRateFilter(bool (*pfnAccepts)(double rate));

class CAudioStream {
public:
    CAudioStream() = default;
    ~CAudioStream();
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // Opens without starting; empty on success, else the library's error text.
    CString Open(const SAudioStreamParams& params, AudioCallbackFn pfnCallback, void* pContext);
    bool Start();
    // Waits for the callback to return.
    void Stop();
    void Close();
    bool IsOpen() const { return m_pStream != nullptr; }
    // Started and not ended by its callback.
    bool IsActive() const;
    const SAudioStreamParams& GetParams() const { return m_params; }

    // The library's entry on the audio thread; pUser is the stream.
    static int OnBuffer(const void* pInput, void* pOutput, unsigned long nFrames, const void* pTimeInfo,
                        unsigned long flags, void* pUser);

private:

    void* m_pStream = nullptr;
    SAudioStreamParams m_params;
    AudioCallbackFn m_pfnCallback = nullptr;
    void* m_pContext = nullptr;
};
