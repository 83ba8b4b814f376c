#include "plugin/HostComponents.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/FloatToInt.h"
#include "core/InstCustom.h"
#include "core/InstCustomFwd.h"
#include "core/Link.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/Resources.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/VstPlugin.h"

namespace {

// Channel count while no schematic is loaded: a stereo bus.
constexpr int kDefaultHostChannels = 2;
// Pins of the self-built faces: one row of 2 grid units per channel, outputs on a 6-unit face.
constexpr SHORT kHostOutputPinX = 4;

int ClampChannels(int nChannels)
{
    return std::clamp(nChannels, 0, kMaxHostChannels);
}

SHORT ChannelPinY(int channel)
{
    return static_cast<SHORT>(2 * channel + 1);
}

// ---- editor-open components of every engine -------------------------------------------------------

std::mutex s_editorOpenLock;
std::vector<CInstVSTEditorOpen*> s_editorOpenComponents;

void AddEditorOpen(CInstVSTEditorOpen* pInst)
{
    std::lock_guard<std::mutex> lock(s_editorOpenLock);
    if (std::find(s_editorOpenComponents.begin(), s_editorOpenComponents.end(), pInst) == s_editorOpenComponents.end())
        s_editorOpenComponents.push_back(pInst);
}

void RemoveEditorOpen(CInstVSTEditorOpen* pInst)
{
    std::lock_guard<std::mutex> lock(s_editorOpenLock);
    s_editorOpenComponents.erase(std::remove(s_editorOpenComponents.begin(), s_editorOpenComponents.end(), pInst),
                                 s_editorOpenComponents.end());
}

// The panel seam falls back to what was installed before for engines without a plug-in.
void (*s_pfnPreviousFollowGuiArea)(CSynth*, CInstModuleGui*) = nullptr;

void FollowGuiArea(CSynth* pSynth, CInstModuleGui* pGui)
{
    if (pSynth && pSynth->m_pVstPlugin)
        pSynth->m_pVstPlugin->OnModuleGuiAreaChanged(pGui);
    else if (s_pfnPreviousFollowGuiArea)
        s_pfnPreviousFollowGuiArea(pSynth, pGui);
}

void UpdateParameters(IVstPlugin* pPlugin)
{
    if (pPlugin)
        pPlugin->UpdateParameters();
}

} // namespace

// ---- MIDI in (6) ------------------------------------------------------------------------------------

CInstMidiVstInput::CInstMidiVstInput(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    // The latest one made is the host's: the plug-in adds its own after the schematic has loaded.
    if (m_pSynth)
        m_pSynth->m_pVstMidiInput = this;
    AddToAttachList();
}

CInstMidiVstInput::~CInstMidiVstInput()
{
    if (m_pSynth) {
        if (m_pSynth->m_pVstMidiInput == this)
            m_pSynth->m_pVstMidiInput = nullptr;
        // Queued host messages name this component.
        m_pSynth->CancelEvents(this, true, {});
    }
}

void CInstMidiVstInput::DeliverHostMidi(const CMidiMessage& message)
{
    OnMidiIn(message, kTimedMidiIndex);
}

void CInstMidiVstInput::SendHostMidi(const CMidiMessage& message)
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_MidiEvent(NewTriggerId(), message);
}

void CInstMidiVstInput::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (m_pSynth && m_pSynth->m_pVstMidiInput == this)
        m_pSynth->m_pVstMidiInput = nullptr;
}

void CInstMidiVstInput::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (m_pSynth)
        m_pSynth->m_pVstMidiInput = this;
}

bool CInstMidiVstInput::UsesTimedMidi(const CMidiMessage& message, int index)
{
    (void)message, (void)index;
    return true;
}

void CInstMidiVstInput::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    if (index != kTimedMidiIndex) {
        CInst::L2R_MidiEvent(id, message, index);
        return;
    }
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_MidiEvent(id, message);
}

CInstMidiVstInput* GetHostMidiInput(CSynth* pSynth)
{
    return pSynth ? dynamic_cast<CInstMidiVstInput*>(pSynth->m_pVstMidiInput) : nullptr;
}

// ---- audio in and out (207, 332) ----------------------------------------------------------------------

int GetHostBusChannelCount(CSynth* pSynth, bool bInput)
{
    CInst* pRoot = pSynth ? pSynth->m_pRootModule : nullptr;
    if (!pRoot || pRoot == pSynth->m_pTopModule)
        return kDefaultHostChannels;
    int count = 0;
    if (bInput) {
        for (CConnectorIn* pIn : pRoot->GetInputs())
            count += IsConnectorTypeInGroup(pIn->GetType(), kGroupStream) ? 1 : 0;
    } else {
        for (CConnectorOut* pOut : pRoot->GetOutputs())
            count += IsConnectorTypeInGroup(pOut->GetType(), kGroupStream) ? 1 : 0;
    }
    return ClampChannels(count);
}

// No descriptor carries the texts of the host's audio input and output.
CString CInstStreamVstInput::GetName() { return LoadResString(27703); }
CString CInstStreamVstInput::GetDescription() { return LoadResString(27704); }
CString CInstStreamVstOutput::GetName() { return LoadResString(27705); }
CString CInstStreamVstOutput::GetDescription() { return LoadResString(27706); }

CInstStreamVstInput::CInstStreamVstInput(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamVstInput(typeId, pParent, pPosition,
                          GetHostBusChannelCount(pParent ? pParent->GetSynth() : nullptr, true))
{
}

CInstStreamVstInput::CInstStreamVstInput(WORD typeId, CInstCustom* pParent, const float* pPosition, int nChannels)
    : CInstStreamBase(typeId, pParent, pPosition)
{
    // No descriptor: the host's bus decides the connectors. CInst deletes what was made if a later
    // one fails.
    const int count = ClampChannels(nChannels);
    m_outputs.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* pOut = new CConnectorOut(this, i, kHostOutputPinX, ChannelPinY(i));
        m_outputs.push_back(pOut);
        pOut->SetType(kConnectorMono);
    }
    m_outputOffsets.assign(static_cast<size_t>(count), -1);
}

int CInstStreamVstInput::GetCellOffset(DWORD passId, int channel) const
{
    if (m_lastAllocId != static_cast<int>(passId) || channel < 0 ||
        channel >= static_cast<int>(m_outputOffsets.size()))
        return -1;
    return m_outputOffsets[channel];
}

CInstStreamVstOutput::CInstStreamVstOutput(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamVstOutput(typeId, pParent, pPosition,
                           GetHostBusChannelCount(pParent ? pParent->GetSynth() : nullptr, false))
{
}

CInstStreamVstOutput::CInstStreamVstOutput(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                           int nChannels)
    : CInst(typeId, pParent, pPosition)
{
    const int count = ClampChannels(nChannels);
    m_inputs.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* pIn = new CConnectorIn(this, i, 0, ChannelPinY(i));
        m_inputs.push_back(pIn);
        pIn->SetType(kConnectorMono);
    }
    // CInst files components with stream inputs for the sound list, but these came after it looked.
    if (count > 0)
        AddToSoundList();
}

namespace {

constexpr WORD kTypeIdMidiVstOutput = 331;

template <class TConnector>
bool IsStream(const TConnector* p)
{
    return IsConnectorTypeInGroup(p->GetType(), kGroupStream);
}

template <class TConnector>
bool IsMidi(const TConnector* p)
{
    return p->GetType() == kConnectorMidi;
}

void LinkAndNotify(CInstCustom* pTop, CInst* pSource, int output, CInst* pTarget, int input)
{
    if (output >= 0 && input >= 0)
        if (CLink* pLink = pTop->LinkByIndex(pSource, output, pTarget, input))
            pLink->NotifyEnds();
}

// The index of the first connector passing the test, -1 for none.
template <class TConnector, class TTest>
int FirstIndex(const std::vector<TConnector*>& connectors, TTest test)
{
    for (size_t i = 0; i < connectors.size(); ++i)
        if (test(connectors[i]))
            return static_cast<int>(i);
    return -1;
}

} // namespace

void LinkHostComponents(CSynth* pSynth, const std::vector<CInst*>& hostComponents)
{
    CInstCustom* pTop = pSynth ? pSynth->m_pTopModule : nullptr;
    CInst* pRoot = pSynth ? pSynth->m_pRootModule : nullptr;
    if (!pTop || !pRoot || pRoot == pTop)
        return;
    for (CInst* pHost : hostComponents) {
        switch (pHost ? pHost->GetTypeId() : 0) {
        case kTypeIdStreamVstInput: {
            int channel = 0;
            for (size_t i = 0; i < pRoot->GetInputs().size(); ++i)
                if (IsStream(pRoot->GetInputs()[i]))
                    LinkAndNotify(pTop, pHost, channel++, pRoot, static_cast<int>(i));
            break;
        }
        case kTypeIdStreamVstOutput: {
            int channel = 0;
            for (size_t i = 0; i < pRoot->GetOutputs().size(); ++i)
                if (IsStream(pRoot->GetOutputs()[i]))
                    LinkAndNotify(pTop, pRoot, static_cast<int>(i), pHost, channel++);
            break;
        }
        case kTypeIdMidiVstInput:
            LinkAndNotify(pTop, pHost, 0, pRoot, FirstIndex(pRoot->GetInputs(), IsMidi<CConnectorIn>));
            break;
        case kTypeIdMidiVstOutput:
            LinkAndNotify(pTop, pRoot, FirstIndex(pRoot->GetOutputs(), IsMidi<CConnectorOut>), pHost, 0);
            break;
        default:
            break;
        }
    }
}

// ---- delay compensation (453) --------------------------------------------------------------------------

CInstVSTDelayCompensation::CInstVSTDelayCompensation(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

int CInstVSTDelayCompensation::GetLatencySamples()
{
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return 0;
    CEngineLock lock(g_engineMutex);
    return std::max(0, pIn->GetInt(NewTriggerId()));
}

int GetHostLatencySamples(CInst* pComponent)
{
    auto* pCompensation = dynamic_cast<CInstVSTDelayCompensation*>(pComponent);
    return pCompensation ? pCompensation->GetLatencySamples() : 0;
}

// ---- editor open (476) ---------------------------------------------------------------------------------

CInstVSTEditorOpen::CInstVSTEditorOpen(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    if (m_pSynth)
        AddEditorOpen(this);
    AddToAttachList();
}

CInstVSTEditorOpen::~CInstVSTEditorOpen()
{
    RemoveEditorOpen(this);
    if (m_pSynth)
        m_pSynth->CancelEvents(this, true, {});
}

void CInstVSTEditorOpen::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    RemoveEditorOpen(this);
}

void CInstVSTEditorOpen::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (m_pSynth)
        AddEditorOpen(this);
}

bool CInstVSTEditorOpen::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == 0 && m_pSynth && m_pSynth->m_editorShown != 0;
}

void CInstVSTEditorOpen::OnEditorShownChanged()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void SetEditorShown(CSynth* pSynth, bool bShown)
{
    if (!pSynth)
        return;
    const BYTE shown = bShown ? 1 : 0;
    if (pSynth->m_editorShown == shown)
        return;
    pSynth->m_editorShown = shown;
    std::vector<CInstVSTEditorOpen*> targets;
    {
        std::lock_guard<std::mutex> lock(s_editorOpenLock);
        for (CInstVSTEditorOpen* pInst : s_editorOpenComponents)
            if (pInst->GetSynth() == pSynth)
                targets.push_back(pInst);
    }
    // The owner cancels its events when it goes, so the pointer stays good until the event fires.
    for (CInstVSTEditorOpen* pInst : targets)
        pSynth->PostEvent(new CTimedEventCustom(pInst, "VSTEditorOpen", [pInst] { pInst->OnEditorShownChanged(); }));
}

// ---- host information (1117) ---------------------------------------------------------------------------

CInstVstHostInfo::CInstVstHostInfo(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

float CInstVstHostInfo::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    // The flag items hold all bits set, which as a float is not a number.
    if (index == kHostInfoOffline || index == kHostInfoPlaying)
        return GetHostTimeInfo().GetFlag(index) ? 1.0f : 0.0f;
    return GetHostTimeInfo().GetFloat(index);
}

int CInstVstHostInfo::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    if (index == kHostInfoOffline || index == kHostInfoPlaying)
        return GetHostTimeInfo().GetFlag(index) ? 1 : 0;
    return FloatToIntTrunc(GetHostTimeInfo().GetValue(index));
}

bool CInstVstHostInfo::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    if (index == kHostInfoOffline || index == kHostInfoPlaying)
        return GetHostTimeInfo().GetFlag(index);
    return GetHostTimeInfo().GetValue(index) != 0.0;
}

// ---- engine seams ------------------------------------------------------------------

void InstallVstPluginSeams()
{
    SHostSeam& seam = GetHostSeam();
    if (seam.pfnFollowGuiArea != &FollowGuiArea) {
        s_pfnPreviousFollowGuiArea = seam.pfnFollowGuiArea;
        seam.pfnFollowGuiArea = &FollowGuiArea;
    }
    seam.pfnVstUpdateParameters = &UpdateParameters;
    GetModuleSeam().pfnLinkHostComponents = &LinkHostComponents;
}
