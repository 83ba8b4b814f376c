#include "platform/audio/AudioStream.h"

#include "dynlibs/portaudio/PortAudioLib.h"
#include "platform/dynlib/DynLib.h"

#include "platform/audio/QuietSoundLibraries.h"

namespace {

bool (*g_pfnRateFilter)(double) = nullptr;

const SPortAudioLibTable* AudioLib(CString* pError = nullptr)
{
    return OpenDynLibTable<SPortAudioLibTable>(kPortAudioLibFile, kPortAudioLibEntry, pError);
}

bool OnLibBuffer(void* pUser, const void* pInput, void* pOutput, unsigned long nFrames)
{
    return CAudioStream::OnBuffer(pInput, pOutput, nFrames, nullptr, 0, pUser) == 0;
}

}  // namespace

bool InitAudioLayer()
{
    const SPortAudioLibTable* pLib = AudioLib();
    if (!pLib)
        return false;
    QuietSoundLibraries();
    return pLib->pfnInit();
}

void ExitAudioLayer()
{
    if (const SPortAudioLibTable* pLib = AudioLib())
        pLib->pfnExit();
}

std::vector<SAudioDeviceInfo> GetAudioDevices()
{
    std::vector<SAudioDeviceInfo> devices;
    const SPortAudioLibTable* pLib = AudioLib();
    const int nCount = pLib ? pLib->pfnDeviceCount() : 0;
    for (int i = 0; i < nCount; ++i) {
        SAudioLibDevice device;
        if (!pLib->pfnGetDevice(i, &device))
            continue;
        SAudioDeviceInfo info;
        info.nIndex = i;
        info.name = device.pszName;
        info.nMaxInputs = device.nMaxInputs;
        info.nMaxOutputs = device.nMaxOutputs;
        info.defaultRate = device.defaultRate;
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
    const SPortAudioLibTable* pLib = AudioLib();
    return pLib ? pLib->pfnDefaultDevice(true) : -1;
}

int GetDefaultAudioInputDevice()
{
    const SPortAudioLibTable* pLib = AudioLib();
    return pLib ? pLib->pfnDefaultDevice(false) : -1;
}

bool IsAudioRateSupported(const SAudioStreamParams& params, double rate)
{
    if (!(rate > 0.0))
        return false;
    if (g_pfnRateFilter && !g_pfnRateFilter(rate))
        return false;
    const SPortAudioLibTable* pLib = AudioLib();
    return pLib && pLib->pfnIsRateSupported(params, rate);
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
    CString error;
    const SPortAudioLibTable* pLib = AudioLib(&error);
    if (!pLib)
        return error;
    m_params = params;
    m_pfnCallback = pfnCallback;
    m_pContext = pContext;
    bool bHasIn = false, bHasOut = false;
    void* pStream = nullptr;
    if (const char* pszError = pLib->pfnOpen(params, &OnLibBuffer, this, &pStream, &bHasIn, &bHasOut))
        return pszError;
    m_pStream = pStream;
    if (!bHasIn)
        m_params.nInputs = 0;
    if (!bHasOut)
        m_params.nOutputs = 0;
    return CString();
}

// A stream was opened through the library's table, which stays loaded.
bool CAudioStream::Start()
{
    return m_pStream && AudioLib()->pfnStart(m_pStream);
}

void CAudioStream::Stop()
{
    if (m_pStream)
        AudioLib()->pfnStop(m_pStream);
}

void CAudioStream::Close()
{
    if (!m_pStream)
        return;
    AudioLib()->pfnClose(m_pStream);
    m_pStream = nullptr;
}

bool CAudioStream::IsActive() const
{
    return m_pStream && AudioLib()->pfnIsActive(m_pStream);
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
    // PortAudio's "continue" and "complete".
    return bGoOn ? 0 : 1;
}
