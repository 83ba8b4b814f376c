#include "engine/AudioDevicesComponents.h"

#include "core/Connector.h"
#include "engine/AudioDevices.h"
#include "engine/Synth.h"
#include "platform/audio/AudioStream.h"

namespace {

void FireOutput(CInst* pInst, int n)
{
    if (CConnectorOut* pOut = pInst->GetOutput(n))
        pOut->Trigger(pInst->NewTriggerId());
}

}  // namespace

// ---- device list ----------------------------------------------------------------------------------

CInstAudioDevices::CInstAudioDevices(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IAudioDeviceListener(nullptr)
{
    IAudioDeviceListener::m_pSynth = GetSynth();
    if (CSynth* pSynth = IAudioDeviceListener::m_pSynth)
        pSynth->AddAudioDeviceListener(this);
}

CInstAudioDevices::~CInstAudioDevices()
{
    if (CSynth* pSynth = IAudioDeviceListener::m_pSynth)
        pSynth->RemoveAudioDeviceListener(this);
    if (m_bLayerUp)
        ExitAudioLayer();
}

void CInstAudioDevices::Init()
{
    CInst::Init();
    Refresh();
}

void CInstAudioDevices::Refresh()
{
    // The library starts on first use, so a schematic without audio components never loads it.
    if (!m_bLayerUp)
        m_bLayerUp = InitAudioLayer();
    m_names.clear();
    for (const SAudioDeviceInfo& info : GetAudioDevices())
        if (info.nMaxOutputs > 0)
            m_names.push_back(info.name);
    FireOutput(this, 0);
    FireOutput(this, 1);
}

int CInstAudioDevices::R2L_GetInt(DWORD id, int index)
{
    return index == 0 ? static_cast<int>(m_names.size()) : CInst::R2L_GetInt(id, index);
}

std::vector<CString>* CInstAudioDevices::R2L_GetStringArray(DWORD id, int index)
{
    return index == 1 ? &m_names : CInst::R2L_GetStringArray(id, index);
}

// ---- device choice --------------------------------------------------------------------------------

CInstAudioSelect::CInstAudioSelect(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstAudioSelect::~CInstAudioSelect()
{
    if (m_bLayerUp)
        ExitAudioLayer();
}

void CInstAudioSelect::Init()
{
    CInst::Init();
    ApplyChoice();
}

void CInstAudioSelect::ApplyChoice()
{
    if (!m_bLayerUp)
        m_bLayerUp = InitAudioLayer();
    const int position = GetInput(0) ? GetInput(0)->GetInt(NewTriggerId()) : -1;
    std::vector<int> outputs;
    for (const SAudioDeviceInfo& info : GetAudioDevices())
        if (info.nMaxOutputs > 0)
            outputs.push_back(info.nIndex);
    const bool bKnown = position >= 0 && position < static_cast<int>(outputs.size());
    const int chosen = bKnown ? position : -1;
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    CAudioDeviceOutput& output = GetDirectSoundOutput();
    const SAudioStreamParams& params = output.GetParams();
    output.SetDevices(bKnown ? outputs[position] : kAudioDefaultDevice, params.nOutputs, params.nInputDevice,
                      params.nInputs);
    // A running stream of this engine moves to the new device.
    if (output.IsRunning() && output.GetEngine() == GetSynth()) {
        output.Stop();
        output.Start();
    }
    FireOutput(this, 0);
}

void CInstAudioSelect::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        ApplyChoice();
    else
        CInst::L2R_TriggerId(id, index);
}

int CInstAudioSelect::R2L_GetInt(DWORD id, int index)
{
    return index == 0 ? m_chosen : CInst::R2L_GetInt(id, index);
}

// ---- device watchers ------------------------------------------------------------------------------

CInstAudioDeviceWatcher::CInstAudioDeviceWatcher(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IAudioDeviceListener(nullptr)
{
    IAudioDeviceListener::m_pSynth = GetSynth();
    if (CSynth* pSynth = IAudioDeviceListener::m_pSynth)
        pSynth->AddAudioDeviceListener(this);
}

CInstAudioDeviceWatcher::~CInstAudioDeviceWatcher()
{
    if (CSynth* pSynth = IAudioDeviceListener::m_pSynth)
        pSynth->RemoveAudioDeviceListener(this);
}

void CInstAudioInOuts::Init()
{
    CInst::Init();
    Refresh();
}

void CInstAudioInOuts::Refresh()
{
    const SAudioStreamParams& params = GetDirectSoundOutput().GetParams();
    m_nInputs = params.nInputDevice == kAudioNoDevice ? 0 : params.nInputs;
    m_nOutputs = params.nOutputDevice == kAudioNoDevice ? 0 : params.nOutputs;
    FireOutput(this, 0);
    FireOutput(this, 1);
}

int CInstAudioInOuts::R2L_GetInt(DWORD id, int index)
{
    if (index == 0)
        return m_nInputs;
    return index == 1 ? m_nOutputs : CInst::R2L_GetInt(id, index);
}

CInstDirectSoundInDevices::~CInstDirectSoundInDevices()
{
    if (m_bLayerUp)
        ExitAudioLayer();
}

void CInstDirectSoundInDevices::Init()
{
    CInst::Init();
    Refresh();
}

void CInstDirectSoundInDevices::Refresh()
{
    if (!m_bLayerUp)
        m_bLayerUp = InitAudioLayer();
    m_names.clear();
    for (const SAudioDeviceInfo& info : GetAudioDevices())
        if (info.nMaxInputs > 0)
            m_names.push_back(info.name);
    FireOutput(this, 0);
    FireOutput(this, 1);
}

int CInstDirectSoundInDevices::R2L_GetInt(DWORD id, int index)
{
    return index == 0 ? static_cast<int>(m_names.size()) : CInst::R2L_GetInt(id, index);
}

std::vector<CString>* CInstDirectSoundInDevices::R2L_GetStringArray(DWORD id, int index)
{
    return index == 1 ? &m_names : CInst::R2L_GetStringArray(id, index);
}

// ---- input device choice --------------------------------------------------------------------------

CInstDirectSoundInSelect::CInstDirectSoundInSelect(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstDirectSoundInSelect::~CInstDirectSoundInSelect()
{
    if (m_bLayerUp)
        ExitAudioLayer();
}

void CInstDirectSoundInSelect::Choose(int position)
{
    if (!m_bLayerUp)
        m_bLayerUp = InitAudioLayer();
    std::vector<const SAudioDeviceInfo*> inputs;
    const std::vector<SAudioDeviceInfo> devices = GetAudioDevices();
    for (const SAudioDeviceInfo& info : devices)
        if (info.nMaxInputs > 0)
            inputs.push_back(&info);
    const bool bKnown = position >= 0 && position < static_cast<int>(inputs.size());
    m_chosen = bKnown ? position : -1;
    CAudioDeviceOutput& output = GetDirectSoundOutput();
    const SAudioStreamParams& params = output.GetParams();
    const int nInputs = bKnown ? (inputs[position]->nMaxInputs < 2 ? inputs[position]->nMaxInputs : 2) : 0;
    output.SetDevices(params.nOutputDevice, params.nOutputs, bKnown ? inputs[position]->nIndex : kAudioNoDevice,
                      nInputs);
    if (output.IsRunning() && output.GetEngine() == GetSynth()) {
        output.Stop();
        output.Start();
    }
    FireOutput(this, 0);
}

void CInstDirectSoundInSelect::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        Choose(GetInput(0) ? GetInput(0)->GetInt(id) : -1);
    else
        CInst::L2R_TriggerId(id, index);
}

int CInstDirectSoundInSelect::R2L_GetInt(DWORD id, int index)
{
    return index == 0 ? m_chosen : CInst::R2L_GetInt(id, index);
}

// ---- clear audio ----------------------------------------------------------------------------------

CInstClearAudio::CInstClearAudio(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

void CInstClearAudio::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    CSynth* pSynth = GetSynth();
    if (index != 0 || !pSynth)
        return;
    // Asked for, the reset happens even when nothing has started a note since the last one.
    pSynth->RearmSoundReset();
    pSynth->ResetSound();
}
