#include "dynlibs/portaudio/PortAudioLib.h"

#include <portaudio.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_initLock;
int g_initCount = 0;
PaHostApiIndex g_alsaHost = -1;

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

bool Init()
{
    std::lock_guard<std::mutex> lock(g_initLock);
    if (g_initCount == 0) {
        // No sound server is started on our behalf.
        setenv("JACK_NO_START_SERVER", "1", 0);
        if (Pa_Initialize() != paNoError)
            return false;
        g_alsaHost = Pa_HostApiTypeIdToHostApiIndex(paALSA);
    }
    ++g_initCount;
    return g_alsaHost >= 0;
}

void Exit()
{
    std::lock_guard<std::mutex> lock(g_initLock);
    if (g_initCount == 0)
        return;
    if (--g_initCount == 0) {
        Pa_Terminate();
        g_alsaHost = -1;
    }
}

int DeviceCount() { return g_alsaHost < 0 ? 0 : Pa_GetDeviceCount(); }

bool GetDevice(int nIndex, SAudioLibDevice* pDevice)
{
    const PaDeviceInfo* pInfo = g_alsaHost < 0 ? nullptr : Pa_GetDeviceInfo(nIndex);
    if (!pInfo || pInfo->hostApi != g_alsaHost)
        return false;
    pDevice->pszName = pInfo->name;
    pDevice->nMaxInputs = pInfo->maxInputChannels;
    pDevice->nMaxOutputs = pInfo->maxOutputChannels;
    pDevice->defaultRate = pInfo->defaultSampleRate;
    return true;
}

int DefaultDevice(bool bOutput)
{
    const PaDeviceIndex i = ResolveDevice(kAudioDefaultDevice, 1, bOutput);
    return i == paNoDevice ? -1 : i;
}

bool IsRateSupported(const SAudioStreamParams& params, double rate)
{
    PaStreamParameters in, out;
    bool bHasIn = false, bHasOut = false;
    if (!MakeParameters(params, in, out, bHasIn, bHasOut))
        return false;
    return Pa_IsFormatSupported(bHasIn ? &in : nullptr, bHasOut ? &out : nullptr, rate) == paFormatIsSupported;
}

// What a stream's PortAudio callback reaches; freed with the stream.
struct SStream {
    PaStream* pStream = nullptr;
    AudioLibBufferFn pfnBuffer = nullptr;
    void* pUser = nullptr;
};

int OnPaBuffer(const void* pInput, void* pOutput, unsigned long nFrames, const PaStreamCallbackTimeInfo*,
               PaStreamCallbackFlags, void* pUser)
{
    const auto* pStream = static_cast<const SStream*>(pUser);
    return pStream->pfnBuffer(pStream->pUser, pInput, pOutput, nFrames) ? paContinue : paComplete;
}

const char* Open(const SAudioStreamParams& params, AudioLibBufferFn pfnBuffer, void* pUser, void** ppStream,
                 bool* pbHasIn, bool* pbHasOut)
{
    PaStreamParameters in, out;
    if (!MakeParameters(params, in, out, *pbHasIn, *pbHasOut))
        return Pa_GetErrorText(paInvalidDevice);
    auto* pStream = new SStream{nullptr, pfnBuffer, pUser};
    const unsigned long nFrames = params.nFramesPerBuffer > 0 ? static_cast<unsigned long>(params.nFramesPerBuffer)
                                                              : paFramesPerBufferUnspecified;
    const PaError rc = Pa_OpenStream(&pStream->pStream, *pbHasIn ? &in : nullptr, *pbHasOut ? &out : nullptr,
                                     params.rate, nFrames, paClipOff, OnPaBuffer, pStream);
    if (rc != paNoError) {
        delete pStream;
        return Pa_GetErrorText(rc);
    }
    *ppStream = pStream;
    return nullptr;
}

PaStream* Pa(void* pStream) { return static_cast<SStream*>(pStream)->pStream; }

void Stop(void* pStream)
{
    if (Pa_IsStreamStopped(Pa(pStream)) == 0)
        Pa_StopStream(Pa(pStream));
}

bool Start(void* pStream)
{
    Stop(pStream);
    return Pa_StartStream(Pa(pStream)) == paNoError;
}

void Close(void* pStream)
{
    Stop(pStream);
    Pa_CloseStream(Pa(pStream));
    delete static_cast<SStream*>(pStream);
}

bool IsActive(void* pStream) { return Pa_IsStreamActive(Pa(pStream)) == 1; }

const SPortAudioLibTable g_table = {&Init, &Exit, &DeviceCount, &GetDevice, &DefaultDevice, &IsRateSupported,
                                    &Open, &Start, &Stop,        &Close,     &IsActive};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* QnPortAudioLibTable() { return &g_table; }
