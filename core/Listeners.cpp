#include "core/Listeners.h"

#include <algorithm>

#include "engine/EngineMutex.h"
#include "engine/Synth.h"

void ISampleRateListener::Register() { if (m_pSynth) m_pSynth->AddSampleRateListener(this); }
void ISampleRateListener::Unregister() { if (m_pSynth) m_pSynth->RemoveSampleRateListener(this); }

void IAudioDeviceListener::Register() { if (m_pSynth) m_pSynth->AddAudioDeviceListener(this); }
void IAudioDeviceListener::Unregister() { if (m_pSynth) m_pSynth->RemoveAudioDeviceListener(this); }

void IMidiOutputListener::Register() { if (m_pSynth) m_pSynth->AddMidiOutputListener(this); }
void IMidiOutputListener::Unregister() { if (m_pSynth) m_pSynth->RemoveMidiOutputListener(this); }

void IPreCompileListener::Register() { if (m_pSynth) m_pSynth->AddPreCompileListener(this); }
void IPreCompileListener::Unregister() { if (m_pSynth) m_pSynth->RemovePreCompileListener(this); }

ISynthListener::ISynthListener(CSynth* pSynth, std::vector<int>& kinds) : m_pSynth(pSynth)
{
    m_kinds.swap(kinds);
    kinds.clear();
    if (m_pSynth) {
        for (int kind : m_kinds)
            m_pSynth->AddSynthListener(this, kind);
    }
}

ISynthListener::~ISynthListener()
{
    if (m_pSynth) {
        for (int kind : m_kinds)
            m_pSynth->RemoveSynthListener(this, kind);
    }
}

void IAboutToCloseListener::Register() { if (m_pSynth) m_pSynth->AddAboutToCloseListener(this); }
void IAboutToCloseListener::Unregister() { if (m_pSynth) m_pSynth->RemoveAboutToCloseListener(this); }

void IAfterLoadListener::Register() { if (m_pSynth) m_pSynth->AddAfterLoadListener(this); }
void IAfterLoadListener::Unregister() { if (m_pSynth) m_pSynth->RemoveAfterLoadListener(this); }

void IKeyboardListener::Register() { if (m_pSynth) m_pSynth->AddKeyboardListener(this); }
void IKeyboardListener::Unregister() { if (m_pSynth) m_pSynth->RemoveKeyboardListener(this); }

void IBufferedInput::Register() { if (m_pSynth) m_pSynth->AddBufferedInput(this); }
void IBufferedInput::Unregister() { if (m_pSynth) m_pSynth->RemoveBufferedInput(this); }

void IMainSoundProcessListener::Register() { if (m_pSynth) m_pSynth->AddMainSoundProcessListener(this); }
void IMainSoundProcessListener::Unregister() { if (m_pSynth) m_pSynth->RemoveMainSoundProcessListener(this); }

void IStreamEndPoint::Register() { if (m_pSynth) m_pSynth->AddStreamEndPoint(this); }
void IStreamEndPoint::Unregister() { if (m_pSynth) m_pSynth->RemoveStreamEndPoint(this); }

CMemBlock::~CMemBlock()
{
    // A dependent may drop itself from the list while it is told.
    const std::vector<IMemDependent*> dependents = m_dependents;
    for (IMemDependent* pDependent : dependents)
        pDependent->OnMemBlockDeleted(this);
    m_dependents.clear();
}

void CMemBlock::AddDependent(IMemDependent* pDependent) { m_dependents.push_back(pDependent); }

void CMemBlock::RemoveDependent(IMemDependent* pDependent) { std::erase(m_dependents, pDependent); }

SPlayStateNotices& GetPlayStateNotices()
{
    static SPlayStateNotices notices;
    return notices;
}

void CPlayStateBroadcaster::Append(CInstIsPlayingBool* pComponent) { m_components.push_back(pComponent); }

void CPlayStateBroadcaster::RemoveAll(CInstIsPlayingBool* pComponent) { m_components.remove(pComponent); }

namespace {

// Tells every listed component over a copy of the list; one taken out meanwhile is skipped.
template <class Fn>
void TellEach(const std::list<CInstIsPlayingBool*>& components, Fn tell)
{
    const std::vector<CInstIsPlayingBool*> snapshot(components.begin(), components.end());
    for (CInstIsPlayingBool* p : snapshot) {
        if (std::find(components.begin(), components.end(), p) != components.end())
            tell(p);
    }
}

} // namespace

void CPlayStateBroadcaster::SetPlaying(bool bPlaying)
{
    CEngineLock lock(g_engineMutex);
    const BYTE value = bPlaying ? 1 : 0;
    if (m_bPlaying == value)
        return;
    m_bPlaying = value;
    m_bSoundResetDone = 0;
    if (auto pfn = GetPlayStateNotices().pfnStateChanged)
        TellEach(m_components, [pfn, bPlaying](CInstIsPlayingBool* p) { pfn(p, bPlaying); });
}

void CPlayStateBroadcaster::NotifyReset()
{
    CEngineLock lock(g_engineMutex);
    if (auto pfn = GetPlayStateNotices().pfnSoundReset)
        TellEach(m_components, [pfn](CInstIsPlayingBool* p) { pfn(p); });
}
