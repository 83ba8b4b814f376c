// The block loop: one entry for the host path and the device callbacks.

#include <cstring>

#include "engine/AudioOutput.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"

namespace {

void ZeroOutputs(const SBlockIO* pIO, int nFirst, int nFrames)
{
    if (!pIO || !pIO->ppOutputs)
        return;
    for (int channel = 0; channel < pIO->nOutputs; ++channel)
        if (float* p = pIO->ppOutputs[channel])
            std::memset(p + nFirst, 0, sizeof(float) * static_cast<size_t>(nFrames));
}

// What a run of samples needs; the scheduler's callback captures one pointer to it, which keeps
// the callback inside std::function's own storage.
struct SRunContext {
    CSynth* pSynth;
    IAudioOutputProcessing* pOutput;
    const SBlockIO* pIO;
    int nFirst;
    double quartersPerSample;
    bool bPlaying;
};

// Trivially destructible: setting it on a thread's first block registers nothing.
thread_local bool t_bInBlockLoop = false;

}  // namespace

bool IsInBlockLoop() { return t_bInBlockLoop; }

CBlockLoopScope::CBlockLoopScope() : m_bOuter(t_bInBlockLoop) { t_bInBlockLoop = true; }

CBlockLoopScope::~CBlockLoopScope() { t_bInBlockLoop = m_bOuter; }

void CSynth::RenderBlock(int nFrames, const SBlockIO* pIO, bool bDevicePath)
{
    if (nFrames <= 0)
        return;
    const CBlockLoopScope scope;
    if (!bDevicePath) {
        RenderSlice(0, nFrames, pIO, false);
        return;
    }
    // The sequencer's scratch holds one slice; larger device blocks go as several full blocks.
    for (int first = 0; first < nFrames; first += kMaxBlockSlice) {
        const int count = nFrames - first < kMaxBlockSlice ? nFrames - first : kMaxBlockSlice;
        RenderSlice(first, count, pIO, true);
    }
}

void CSynth::RenderSlice(int nFirst, int nFrames, const SBlockIO* pIO, bool bDevicePath)
{
    {
        CEngineLock lock(g_engineMutex);
        TickBlockListeners(nFrames);
        if (bDevicePath && m_pSeqManager)
            if (auto pfn = GetHostSeam().pfnSeqPlanBlock)
                pfn(m_pSeqManager, nFrames);
        SRunContext context{this, m_silenced ? nullptr : m_pActiveOutput, pIO, nFirst,
                            m_tempo / 60.0 / static_cast<double>(m_sampleRate), m_pBroadcaster->IsPlaying()};
        m_pScheduler->RenderBlock(nFrames, [pContext = &context](int first, int count) {
            SRunContext& c = *pContext;
            // An event of this run may start or stop the transport.
            c.bPlaying = c.pSynth->GetPlayStateBroadcaster().IsPlaying();
            if (c.pOutput)
                c.pOutput->RunSamples(c.nFirst + first, count, c.pIO, c.pSynth->m_playPosition, c.bPlaying);
            if (c.bPlaying) {
                c.pSynth->m_playPosition += count;
                c.pSynth->m_songPosition += count * c.quartersPerSample;
            }
        });
        if (m_silenced || !m_pActiveOutput)
            ZeroOutputs(pIO, nFirst, nFrames);
    }
    NotifyEndPoints(nFrames);
    if (bDevicePath && m_pSeqManager)
        if (auto pfn = GetHostSeam().pfnSeqFinishBlock)
            pfn(m_pSeqManager);
}

void CSynth::StartFallbackTimer()
{
    if (!m_pScheduler->IsFallbackTimerRunning())
        m_pScheduler->StartFallbackTimer();
}

void CSynth::StopFallbackTimer() { m_pScheduler->StopFallbackTimer(); }
