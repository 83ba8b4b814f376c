#include "platform/audio/AudioStream.h"

#include <portaudio.h>

#include <cstdlib>
#include <mutex>

#include "platform/audio/QuietSoundLibraries.h"

namespace {

std::mutex g_initLock;
int g_initCount = 0;
PaHostApiIndex g_alsaHost = -1;
bool (*g_pfnRateFilter)(double) = nullptr;

// The PortAudio device of one direction, or paNoDevice.
PaDeviceIndex ResolveDevice(int nDevice, int nChannels, bool bOutput)
{
    if (nChannels <= 0 || nDevice == kAudioNoDevice || g_alsaHost < 0)
        return paNoDevice;
    if (nDevice == kAudioDefaultDevice) {
        const PaHostApiInfo* pHost = Pa_GetHostApiInfo(g_alsaHost);
        return pHost ? (bOutput ? pHost->defaultOutputDevice : pHost->defaultInputDevice) : paNoDevice;
    }
    const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(nDevice);
    return pInfo && pInfo->hostApi == g_alsaHost ? nDevice : paNoDevice;
}

// False when a direction asks for a device that is not there.
bool MakeParameters(const SAudioStreamParams& params, PaStreamParameters& in, PaStreamParameters& out,
                    bool& bHasIn, bool& bHasOut)
{
    bHasIn = params.nInputs > 0 && params.nInputDevice != kAudioNoDevice;
    bHasOut = params.nOutputs > 0 && params.nOutputDevice != kAudioNoDevice;
    in = PaStreamParameters{};
    out = PaStreamParameters{};
    if (bHasIn) {
        in.device = ResolveDevice(params.nInputDevice, params.nInputs, false);
        if (in.device == paNoDevice)
            return false;
        in.channelCount = params.nInputs;
        in.sampleFormat = paFloat32 | paNonInterleaved;
        in.suggestedLatency = Pa_GetDeviceInfo(in.device)->defaultLowInputLatency;
    }
    if (bHasOut) {
        out.device = ResolveDevice(params.nOutputDevice, params.nOutputs, true);
        if (out.device == paNoDevice)
            return false;
        out.channelCount = params.nOutputs;
        out.sampleFormat = paFloat32 | paNonInterleaved;
        out.suggestedLatency = Pa_GetDeviceInfo(out.device)->defaultLowOutputLatency;
    }
    return bHasIn || bHasOut;
}

int OnPaBuffer(const void* pInput, void* pOutput, unsigned long nFrames, const PaStreamCallbackTimeInfo* pTime,
               PaStreamCallbackFlags flags, void* pUser);

}  // namespace

bool InitAudioLayer()
{
    std::lock_guard<std::mutex> lock(g_initLock);
    if (g_initCount == 0) {
        // No sound server is started on our behalf.
        setenv("JACK_NO_START_SERVER", "1", 0);
        QuietSoundLibraries();
        if (Pa_Initialize() != paNoError)
            return false;
        g_alsaHost = Pa_HostApiTypeIdToHostApiIndex(paALSA);
    }
    ++g_initCount;
    return g_alsaHost >= 0;
}

void ExitAudioLayer()
{
    std::lock_guard<std::mutex> lock(g_initLock);
    if (g_initCount == 0)
        return;
    if (--g_initCount == 0) {
        Pa_Terminate();
        g_alsaHost = -1;
    }
}

std::vector<SAudioDeviceInfo> GetAudioDevices()
{
    std::vector<SAudioDeviceInfo> devices;
    if (g_alsaHost < 0)
        return devices;
    const int nCount = Pa_GetDeviceCount();
    for (int i = 0; i < nCount; ++i) {
        const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(i);
        if (!pInfo || pInfo->hostApi != g_alsaHost)
            continue;
        SAudioDeviceInfo info;
        info.nIndex = i;
        info.name = pInfo->name;
        info.nMaxInputs = pInfo->maxInputChannels;
        info.nMaxOutputs = pInfo->maxOutputChannels;
        info.defaultRate = pInfo->defaultSampleRate;
        devices.push_back(info);
    }
    return devices;
}

std::vector<SAudioDeviceInfo> GetAudioOutputDevices()
{
    std::vector<SAudioDeviceInfo> devices;
    for (const SAudioDeviceInfo& info : GetAudioDevices())
        if (info.nMaxOutputs > 0)
            devices.push_back(info);
    return devices;
}

int GetDefaultAudioOutputDevice()
{
    const PaDeviceIndex i = ResolveDevice(kAudioDefaultDevice, 1, true);
    return i == paNoDevice ? -1 : i;
}

int GetDefaultAudioInputDevice()
{
    const PaDeviceIndex i = ResolveDevice(kAudioDefaultDevice, 1, false);
    return i == paNoDevice ? -1 : i;
}

bool IsAudioRateSupported(const SAudioStreamParams& params, double rate)
{
    if (!(rate > 0.0))
        return false;
    if (g_pfnRateFilter && !g_pfnRateFilter(rate))
        return false;
    PaStreamParameters in, out;
    bool bHasIn = false, bHasOut = false;
    if (!MakeParameters(params, in, out, bHasIn, bHasOut))
        return false;
    return Pa_IsFormatSupported(bHasIn ? &in : nullptr, bHasOut ? &out : nullptr, rate) == paFormatIsSupported;
}

void SetAudioRateFilter(bool (*pfnAccepts)(double rate))
{
    g_pfnRateFilter = pfnAccepts;
}

// ---- stream ---------------------------------------------------------------------------------------

CAudioStream::~CAudioStream()
{
    Close();
}

CString CAudioStream::Open(const SAudioStreamParams& params, AudioCallbackFn pfnCallback, void* pContext)
{
    Close();
    if (!pfnCallback)
        return "No callback";
    PaStreamParameters in, out;
    bool bHasIn = false, bHasOut = false;
    if (!MakeParameters(params, in, out, bHasIn, bHasOut))
        return Pa_GetErrorText(paInvalidDevice);
    m_params = params;
    m_pfnCallback = pfnCallback;
    m_pContext = pContext;
    PaStream* pStream = nullptr;
    const unsigned long nFrames = params.nFramesPerBuffer > 0 ? static_cast<unsigned long>(params.nFramesPerBuffer)
                                                              : paFramesPerBufferUnspecified;
    const PaError rc = Pa_OpenStream(&pStream, bHasIn ? &in : nullptr, bHasOut ? &out : nullptr, params.rate, nFrames,
                                     paClipOff, OnPaBuffer, this);
    if (rc != paNoError)
        return Pa_GetErrorText(rc);
    m_pStream = pStream;
    if (!bHasIn)
        m_params.nInputs = 0;
    if (!bHasOut)
        m_params.nOutputs = 0;
    return CString();
}

bool CAudioStream::Start()
{
    if (!m_pStream)
        return false;
    if (Pa_IsStreamStopped(m_pStream) == 0)
        Pa_StopStream(m_pStream);
    return Pa_StartStream(m_pStream) == paNoError;
}

void CAudioStream::Stop()
{
    if (m_pStream && Pa_IsStreamStopped(m_pStream) == 0)
        Pa_StopStream(m_pStream);
}

void CAudioStream::Close()
{
    if (!m_pStream)
        return;
    Stop();
    Pa_CloseStream(m_pStream);
    m_pStream = nullptr;
}

bool CAudioStream::IsActive() const
{
    return m_pStream && Pa_IsStreamActive(m_pStream) == 1;
}

int CAudioStream::OnBuffer(const void* pInput, void* pOutput, unsigned long nFrames, const void* pTimeInfo,
                           unsigned long flags, void* pUser)
{
    (void)pTimeInfo, (void)flags;
    auto* self = static_cast<CAudioStream*>(pUser);
    const int nIn = pInput ? self->m_params.nInputs : 0;
    const int nOut = pOutput ? self->m_params.nOutputs : 0;
    const bool bGoOn = self->m_pfnCallback(self->m_pContext, static_cast<const float* const*>(pInput), nIn,
                                           static_cast<float* const*>(pOutput), nOut, static_cast<int>(nFrames));
    return bGoOn ? paContinue : paComplete;
}

namespace {

int OnPaBuffer(const void* pInput, void* pOutput, unsigned long nFrames, const PaStreamCallbackTimeInfo* pTime,
               PaStreamCallbackFlags flags, void* pUser)
{
    return CAudioStream::OnBuffer(pInput, pOutput, nFrames, pTime, flags, pUser);
}

}  // namespace
