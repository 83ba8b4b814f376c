#include "components/system/HostInfo.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Connector.h"
#include "engine/AudioDevices.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"

namespace {

constexpr float kRateWithoutEngine = 44100.0f;
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 192000;
constexpr double kDefaultZoom = 8.0;

float EngineRate(CInst* p) { return p->GetSynth() ? p->GetSynth()->GetSampleRate() : kRateWithoutEngine; }

} // namespace

// ---- CInstSampleRate ---------------------------------------------------------------------------

CInstSampleRate::CInstSampleRate(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), ISampleRateListener(CInst::GetSynth()), m_rate(EngineRate(this))
{
    ISampleRateListener::Register();
    AddToAttachList();
}

CInstSampleRate::~CInstSampleRate()
{
    ISampleRateListener::Unregister();
    RemoveFromAttachList();
}

CString CInstSampleRate::GetName() { return LoadResString(25174); }
CString CInstSampleRate::GetDescription() { return LoadResString(25173); }

void CInstSampleRate::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    ISampleRateListener::Unregister();
}

void CInstSampleRate::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    ISampleRateListener::m_pSynth = CInst::GetSynth();
    ISampleRateListener::Register();
    Refresh();
}

void CInstSampleRate::OnSampleRateChanged() { Refresh(); }

void CInstSampleRate::Refresh()
{
    const float rate = EngineRate(this);
    if (rate == m_rate)
        return;
    m_rate = rate;
    if (GetOutputCount() > 0)
        GetOutput(0)->Trigger(NewTriggerId());
}

float CInstSampleRate::R2L_GetFloat(DWORD id, int index)
{
    (void)id, (void)index;
    return m_rate;
}

// ---- CInstSetSampleRate ------------------------------------------------------------------------

CInstSetSampleRate::CInstSetSampleRate(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstSetSampleRate::GetName() { return LoadResString(25290); }
CString CInstSetSampleRate::GetDescription() { return LoadResString(25289); }

void CInstSetSampleRate::L2R_TriggerId(DWORD id, int index)
{
    CSynth* pSynth = GetSynth();
    if (index != 1 || !pSynth || GetInputCount() < 1)
        return;
    const int requested = GetInput(0)->GetInt(id);
    const int bounded = std::clamp(requested, kLowestRate, kHighestRate);
    if (static_cast<float>(requested) == pSynth->GetSampleRate())
        return;
    const bool bSet = pSynth->SetSampleRate(static_cast<float>(bounded), false);
    if ((!bSet || bounded != requested) && GetOutputCount() > 0)
        GetOutput(0)->Trigger(id);
}

// ---- CInstHostInfoBase -------------------------------------------------------------------------

CInstHostInfoBase::CInstHostInfoBase(WORD typeId, CInstCustom* pParent, const float* pPosition, std::vector<int> items)
    : CInst(typeId, pParent, pPosition), m_items(std::move(items))
{
    for (int item : m_items)
        AddHostInfoListener(item, this);
    AddToAttachList();
}

CInstHostInfoBase::~CInstHostInfoBase()
{
    for (int item : m_items)
        RemoveHostInfoListener(item, this);
    RemoveFromAttachList();
}

void CInstHostInfoBase::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    for (int item : m_items)
        RemoveHostInfoListener(item, this);
}

void CInstHostInfoBase::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    for (int item : m_items)
        AddHostInfoListener(item, this);
}

bool CInstHostInfoBase::NewPlaybackTriggerId(UINT& triggerId)
{
    if (!GetSynth())
        return false;
    triggerId = NewTriggerId();
    return true;
}

void CInstHostInfoBase::FireOutput(int n, UINT triggerId)
{
    if (n < GetOutputCount())
        GetOutput(n)->Trigger(triggerId);
}

// ---- CInstTempo, CInstTimeSignature, CInstOfflineMode ------------------------------------------

CInstTempo::CInstTempo(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstHostInfoBase(typeId, pParent, pPosition, {kHostInfoTempo})
{
}

CString CInstTempo::GetName() { return LoadResString(25685); }
CString CInstTempo::GetDescription() { return LoadResString(25686); }

void CInstTempo::OnPlaybackInfoChanged(int item, UINT triggerId)
{
    (void)item;
    FireOutput(0, triggerId);
}

float CInstTempo::R2L_GetFloat(DWORD id, int index)
{
    (void)id, (void)index;
    return GetHostTimeInfo().GetFloat(kHostInfoTempo);
}

CInstTimeSignature::CInstTimeSignature(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstHostInfoBase(typeId, pParent, pPosition, {kHostInfoNumerator, kHostInfoDenominator})
{
}

CString CInstTimeSignature::GetName() { return LoadResString(25779); }
CString CInstTimeSignature::GetDescription() { return LoadResString(25780); }

void CInstTimeSignature::OnPlaybackInfoChanged(int item, UINT triggerId)
{
    if (item == kHostInfoNumerator)
        FireOutput(0, triggerId);
    else if (item == kHostInfoDenominator)
        FireOutput(1, triggerId);
}

float CInstTimeSignature::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        return GetHostTimeInfo().GetFloat(kHostInfoNumerator);
    if (index == 1)
        return GetHostTimeInfo().GetFloat(kHostInfoDenominator);
    return 0.0f;
}

CInstOfflineMode::CInstOfflineMode(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstHostInfoBase(typeId, pParent, pPosition, {kHostInfoOffline})
{
}

CString CInstOfflineMode::GetName() { return LoadResString(23520); }
CString CInstOfflineMode::GetDescription() { return LoadResString(23519); }

void CInstOfflineMode::OnPlaybackInfoChanged(int item, UINT triggerId)
{
    (void)item;
    FireOutput(0, triggerId);
}

bool CInstOfflineMode::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    return GetHostTimeInfo().GetFlag(kHostInfoOffline);
}

// ---- CInstXSettings ----------------------------------------------------------------------------

CInstXSettings::CInstXSettings(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstOptionSelector(typeId, pParent, pPosition)
{
    SetOptions({"Default Zoom Level", "Sample Rate", "ASIO Frames Prefered Size", "ASIO Frames Min Size",
                "ASIO Frames Max Size", "ASIO Frames Granularity"});
}

CString CInstXSettings::GetName() { return LoadResString(26232); }
CString CInstXSettings::GetDescription() { return LoadResString(26231); }

void CInstXSettings::Select(int position, bool bNotify)
{
    CInstOptionSelector::Select(position, bNotify);
    if (bNotify && GetOutputCount() > 0)
        GetOutput(0)->Trigger(NewTriggerId());
}

int CInstXSettings::GetRowCount() { return std::max(2 * GetOutputCount() + 3, CInstOptionSelector::GetRowCount()); }

double CInstXSettings::GetSettingValue()
{
    const int selected = GetSelected();
    if (selected == 0)
        return kDefaultZoom;
    if (selected < 1 || selected > 5 || !GetSynth())
        return 0.0;
    switch (selected) {
    case 1: return GetSynth()->GetSampleRate();
    case 2: return GetAsioBufferSize();
    case 3: return GetAsioMinBufferSize();
    case 4: return GetAsioMaxBufferSize();
    default: return GetAsioGranularity();
    }
}

float CInstXSettings::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    return index == 0 ? static_cast<float>(GetSettingValue()) : 0.0f;
}

int CInstXSettings::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 0 ? static_cast<int>(GetSettingValue()) : 0;
}
