#include "engine/AudioDevices.h"

#include <cstring>

#include "engine/DeviceStreams.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/audio/AsioDrivers.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"

const char* const kAsioOpenErrorText = "ASIO Error: Couldn't open driver";
const char* const kDirectSoundRateErrorText = "DirectSound Error: The specified sample rate is not supported";

namespace {

void RenderThroughSynth(void* pContext, int nFrames, const SBlockIO* pIO)
{
    static_cast<CSynth*>(pContext)->RenderBlock(nFrames, pIO, true);
}

bool DevicesMayRun()
{
    const int mode = GetRunMode();
    return mode == kRunModeEditor || mode == kRunModeExe;
}

}  // namespace

CAudioDeviceOutput::CAudioDeviceOutput(EAudioDriver driver) : m_driver(driver) {}

CAudioDeviceOutput::~CAudioDeviceOutput()
{
    m_stream.Close();
    if (m_bLayerUp)
        ExitAudioLayer();
}

void CAudioDeviceOutput::BindEngine(CSynth* pSynth)
{
    BindEngine(pSynth, RenderThroughSynth, pSynth);
}

void CAudioDeviceOutput::BindEngine(CSynth* pSynth, DeviceRenderFn pfnRender, void* pContext)
{
    if (pSynth == m_pSynth && pfnRender == m_pfnRender && pContext == m_pRenderContext)
        return;
    if (m_pSynth)
        DetachEngine(m_pSynth);
    m_pSynth = pSynth;
    m_pfnRender = pSynth ? pfnRender : nullptr;
    m_pRenderContext = pSynth ? pContext : nullptr;
}

void CAudioDeviceOutput::DetachEngine(CSynth* pSynth)
{
    if (!pSynth || pSynth != m_pSynth)
        return;
    // The callback reads the render function unguarded: it changes only with the stream closed.
    Stop();
    m_pSynth = nullptr;
    m_pfnRender = nullptr;
    m_pRenderContext = nullptr;
}

void CAudioDeviceOutput::SetDevices(int nOutputDevice, int nOutputs, int nInputDevice, int nInputs)
{
    m_params.nOutputDevice = nOutputDevice;
    m_params.nOutputs = nOutputs < kMaxChannels ? nOutputs : kMaxChannels;
    m_params.nInputDevice = nInputDevice;
    m_params.nInputs = nInputs < kMaxChannels ? nInputs : kMaxChannels;
}

void CAudioDeviceOutput::NotifyDeviceChanged()
{
    if (m_pSynth)
        m_pSynth->NotifyAudioDeviceChanged();
}

bool CAudioDeviceOutput::OpenStream(double rate, CString* pError)
{
    if (!m_bLayerUp)
        m_bLayerUp = InitAudioLayer();
    // The caller that takes the error reports it in its own way; else it is shown.
    const auto fail = [pError](const CString& text) {
        if (pError)
            *pError = text;
        else
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    if (!IsAudioRateSupported(m_params, rate))
        return fail(kDirectSoundRateErrorText);
    SAudioStreamParams params = m_params;
    params.rate = rate;
    const CString error = m_stream.Open(params, OnDeviceBuffer, this);
    if (!error.IsEmpty()) {
        CString text;
        text.Format("DirectSound Error: %s", error.GetString());
        return fail(text);
    }
    return true;
}

bool CAudioDeviceOutput::Start(CString* pError)
{
    if (!m_pSynth || !DevicesMayRun())
        return false;
    if (auto pfn = GetCodeSeam().pfnClearCodeFault)
        pfn();
    m_pSynth->m_errorText.Empty();
    if (m_driver == EAudioDriver::Asio) {
        if (!OpenAsioDriver(0)) {
            if (pError)
                *pError = kAsioOpenErrorText;
            else
                AfxMessageBox(kAsioOpenErrorText, MB_OK | MB_ICONEXCLAMATION);
            DetachEngine(m_pSynth);
            return false;
        }
        return true;
    }
    m_stream.Close();
    m_framesRendered = 0;
    if (!OpenStream(m_pSynth->GetSampleRate(), pError))
        return false;
    NotifyDeviceChanged();
    if (!m_stream.Start()) {
        Stop();
        return false;
    }
    if (IWindowSeam* pSeam = GetWindowSeam(); pSeam && m_pSynth->m_pWnd)
        pSeam->StartEventPump(m_pSynth->m_pWnd);
    return true;
}

void CAudioDeviceOutput::Stop()
{
    if (!m_stream.IsOpen())
        return;
    m_stream.Close();
    if (m_pSynth) {
        if (IWindowSeam* pSeam = GetWindowSeam(); pSeam && m_pSynth->m_pWnd)
            pSeam->StopEventPump(m_pSynth->m_pWnd);
    }
    NotifyDeviceChanged();
}

bool CAudioDeviceOutput::Pause()
{
    if (!m_stream.IsActive())
        return false;
    m_stream.Stop();
    return true;
}

void CAudioDeviceOutput::Resume()
{
    if (m_stream.IsOpen() && !m_stream.IsActive())
        m_stream.Start();
}

bool CAudioDeviceOutput::ChangeSampleRate(float rate)
{
    if (!m_stream.IsOpen())
        return true;
    if (m_driver == EAudioDriver::Asio)
        return false;
    if (!IsAudioRateSupported(m_params, rate)) {
        AfxMessageBox(kDirectSoundRateErrorText, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const double oldRate = m_stream.GetParams().rate;
    const bool bWasActive = m_stream.IsActive();
    m_stream.Close();
    bool bChanged = OpenStream(rate);
    // A device that took the rate when asked but then would not open goes back to the old one.
    if (!bChanged && !OpenStream(oldRate)) {
        Stop();
        return false;
    }
    if (bWasActive)
        m_stream.Start();
    return bChanged;
}

bool CAudioDeviceOutput::OnDeviceBuffer(void* pContext, const float* const* ppInputs, int nInputs,
                                        float* const* ppOutputs, int nOutputs, int nFrames)
{
    auto* self = static_cast<CAudioDeviceOutput*>(pContext);
    nInputs = nInputs < kMaxChannels ? nInputs : kMaxChannels;
    nOutputs = nOutputs < kMaxChannels ? nOutputs : kMaxChannels;
    const DeviceRenderFn pfnRender = self->m_pfnRender;
    for (int first = 0; first < nFrames; first += kMaxBlockSlice) {
        const int count = nFrames - first < kMaxBlockSlice ? nFrames - first : kMaxBlockSlice;
        for (int c = 0; c < nInputs; ++c)
            self->m_sliceInputs[c] = ppInputs[c] ? ppInputs[c] + first : nullptr;
        for (int c = 0; c < nOutputs; ++c)
            self->m_sliceOutputs[c] = ppOutputs[c] ? ppOutputs[c] + first : nullptr;
        SBlockIO io;
        io.ppInputs = self->m_sliceInputs;
        io.nInputs = nInputs;
        io.ppOutputs = self->m_sliceOutputs;
        io.nOutputs = nOutputs;
        if (pfnRender) {
            pfnRender(self->m_pRenderContext, count, &io);
        } else {
            for (int c = 0; c < nOutputs; ++c)
                if (self->m_sliceOutputs[c])
                    std::memset(self->m_sliceOutputs[c], 0, sizeof(float) * static_cast<size_t>(count));
        }
    }
    const long long total = self->m_framesRendered.fetch_add(nFrames, std::memory_order_relaxed) + nFrames;
    const long long stopAfter = self->m_stopAfter.load(std::memory_order_relaxed);
    return stopAfter <= 0 || total < stopAfter;
}

CAudioDeviceOutput& GetDirectSoundOutput()
{
    static CAudioDeviceOutput output(EAudioDriver::DirectSound);
    return output;
}

CAudioDeviceOutput& GetAsioOutput()
{
    static CAudioDeviceOutput output(EAudioDriver::Asio);
    return output;
}

void BindDirectSoundEngine(CSynth* pSynth)
{
    if (pSynth && pSynth->m_closing)
        return;
    GetDirectSoundOutput().BindEngine(pSynth);
}

void BindAsioEngine(CSynth* pSynth)
{
    if (pSynth && pSynth->m_closing)
        return;
    GetAsioOutput().BindEngine(pSynth);
}

int GetAsioBufferSize()
{
    return 0;
}

int GetAsioMinBufferSize()
{
    return 0;
}

int GetAsioMaxBufferSize()
{
    return 0;
}

int GetAsioGranularity()
{
    return 0;
}

void InstallAudioDeviceSeams()
{
    SSoundSeam& seam = GetSoundSeam();
    seam.pfnReconfigureSampleRate = [](CSynth* pSynth, float rate) {
        for (CAudioDeviceOutput* pOut : {&GetDirectSoundOutput(), &GetAsioOutput()})
            if (pOut->GetEngine() == pSynth)
                return pOut->ChangeSampleRate(rate);
        return true;
    };
    seam.pfnStopAudio = [](CSynth* pSynth) {
        bool bStopped = false;
        for (CAudioDeviceOutput* pOut : {&GetDirectSoundOutput(), &GetAsioOutput()})
            if (pOut->GetEngine() == pSynth)
                bStopped = pOut->Pause() || bStopped;
        return bStopped;
    };
    seam.pfnRestartAudio = [](CSynth* pSynth) {
        for (CAudioDeviceOutput* pOut : {&GetDirectSoundOutput(), &GetAsioOutput()})
            if (pOut->GetEngine() == pSynth)
                pOut->Resume();
    };
    seam.pfnShowErrorText = ShowDeviceStreamErrorText;
    seam.pfnDetachOutputs = [](CSynth* pSynth) {
        GetDirectSoundOutput().DetachEngine(pSynth);
        GetAsioOutput().DetachEngine(pSynth);
    };
}
