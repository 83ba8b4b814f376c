// The engine's side of the compile road that the active audio output takes part in.

#include "engine/AudioOutput.h"
#include "engine/EngineMutex.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"

void CSynth::SetActiveAudioOutput(IAudioOutputProcessing* pOutput)
{
    CEngineLock lock(g_engineMutex);
    if (m_pActiveOutput == pOutput)
        return;
    m_pActiveOutput = pOutput;
    CMonoSoundProcess* pProcess = pOutput ? pOutput->GetProcess() : nullptr;
    const bool bChanged = pProcess != m_pMainSoundProcess;
    MarkSoundCodeStale();
    m_pMainSoundProcess = pProcess;
    if (bChanged && pProcess)
        NotifyMainSoundProcessListeners();
}

void CSynth::ReLinkAudioOutput(DWORD passId)
{
    if (!m_compiledOnce)
        return;
    CEngineLock lock(g_engineMutex);
    MarkSoundCodeStale();
    if (m_pActiveOutput)
        m_pActiveOutput->ReLink(passId);
}
