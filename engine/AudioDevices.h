#pragma once
// The process-wide audio device outputs: the "DirectSound" output (PortAudio streams on ALSA) and
// the ASIO output (no drivers on this system, so it never opens). Each serves at most one engine
// at a time. A device buffer is handed to the bound engine's render function in slices of at most
// kMaxBlockSlice frames; the default render function is CSynth::RenderBlock on the device path.
//
// Threads: the main thread binds, starts, stops and changes the rate; the device callback runs
// on the stream's audio thread, allocates nothing and takes no lock of its own.

#include <atomic>

#include "engine/AudioOutput.h"
#include "platform/audio/AudioStream.h"
#include "platform/mfc/CString.h"

class CSynth;

// Audio thread: render nFrames (at most kMaxBlockSlice) of the engine into pIO.
using DeviceRenderFn = void (*)(void* pContext, int nFrames, const SBlockIO* pIO);

extern const char* const kAsioOpenErrorText;
extern const char* const kDirectSoundRateErrorText;

enum class EAudioDriver { DirectSound, Asio };

class CAudioDeviceOutput {
public:
    static constexpr int kMaxChannels = 64;

    explicit CAudioDeviceOutput(EAudioDriver driver);
    ~CAudioDeviceOutput();
    CAudioDeviceOutput(const CAudioDeviceOutput&) = delete;
    CAudioDeviceOutput& operator=(const CAudioDeviceOutput&) = delete;

    // Makes pSynth the engine this output serves, rendered through CSynth::RenderBlock. The
    // engine served before is detached first; nothing happens when pSynth is already bound.
    void BindEngine(CSynth* pSynth);
    // The same with a render function of the caller's (tests, hosts of their own).
    void BindEngine(CSynth* pSynth, DeviceRenderFn pfnRender, void* pContext);
    // Stops the stream and forgets the engine, when pSynth is the bound one.
    void DetachEngine(CSynth* pSynth);
    CSynth* GetEngine() const { return m_pSynth; }

    // In run modes 0 and 1: clears the code fault and the engine's error text, opens the device
    // at the engine's rate, tells the audio device listeners, starts the stream and the window's
    // event pump. False when it could not open, and at once in the plug-in run modes. The error
    // is shown, or, given pError, written there and not shown.
    bool Start(CString* pError = nullptr);
    // Stops and closes the stream; the listeners and the window's event pump are told.
    void Stop();
    bool IsRunning() const { return m_stream.IsOpen(); }
    // Stops the stream but keeps the engine and the device open, for a short silence. True when
    // it was running.
    bool Pause();
    void Resume();

    // The devices and channels of the next open (DirectSound).
    void SetDevices(int nOutputDevice, int nOutputs, int nInputDevice, int nInputs);
    void SetFramesPerBuffer(int nFrames) { m_params.nFramesPerBuffer = nFrames; }
    const SAudioStreamParams& GetParams() const { return m_params; }
    // Ends the stream by itself once this many frames were rendered (offline runs); 0 for never.
    void SetStopAfterFrames(long long nFrames) { m_stopAfter = nFrames; }
    long long GetFramesRendered() const { return m_framesRendered.load(std::memory_order_relaxed); }
    // The rate the open stream runs at; 0 when closed.
    double GetStreamRate() const { return m_stream.IsOpen() ? m_stream.GetParams().rate : 0.0; }

    // Reopens the running stream at rate. A rate the device refuses shows the DirectSound error
    // and changes nothing. True when the rate is in force (or there is no stream to change).
    bool ChangeSampleRate(float rate);

    // Audio thread: the device's buffer, split into slices for the render function.
    static bool OnDeviceBuffer(void* pContext, const float* const* ppInputs, int nInputs,
                               float* const* ppOutputs, int nOutputs, int nFrames);

private:
    bool OpenStream(double rate, CString* pError = nullptr);
    void NotifyDeviceChanged();

    const EAudioDriver m_driver;
    CSynth* m_pSynth = nullptr;
    DeviceRenderFn m_pfnRender = nullptr;
    void* m_pRenderContext = nullptr;
    SAudioStreamParams m_params;
    CAudioStream m_stream;
    bool m_bLayerUp = false;
    std::atomic<long long> m_framesRendered{0};
    std::atomic<long long> m_stopAfter{0};
    // Room for one slice's channel pointers, kept between buffers.
    const float* m_sliceInputs[kMaxChannels] = {};
    float* m_sliceOutputs[kMaxChannels] = {};
};

CAudioDeviceOutput& GetDirectSoundOutput();
CAudioDeviceOutput& GetAsioOutput();

// Main thread (window focus): the engine the output serves; not while the engine is being
// destroyed.
void BindDirectSoundEngine(CSynth* pSynth);
void BindAsioEngine(CSynth* pSynth);

// 0 unless ASIO is the active driver, which it never is here. Any thread.
int GetAsioBufferSize();
int GetAsioMinBufferSize();
int GetAsioMaxBufferSize();
int GetAsioGranularity();

// Fills the engine's sound seams that belong to the devices: rate reconfiguration, stopping and
// restarting for a silence, and detaching a dying engine. Main thread, at start-up.
void InstallAudioDeviceSeams();
