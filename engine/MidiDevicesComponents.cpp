#include "engine/MidiDevicesComponents.h"

#include "core/Connector.h"
#include "engine/MidiDevices.h"
#include "engine/Synth.h"

namespace {

void FireOutput(CInst* pInst, int n)
{
    if (CConnectorOut* pOut = pInst->GetOutput(n))
        pOut->Trigger(pInst->NewTriggerId());
}

}  // namespace

// ---- device lists ---------------------------------------------------------------------------------

CInstMidiDeviceList::CInstMidiDeviceList(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bOutputs)
    : CInst(typeId, pParent, pPosition), m_bOutputs(bOutputs)
{
}

void CInstMidiDeviceList::ReadList()
{
    m_names = m_bOutputs ? GetMidiOutDeviceNames() : GetMidiInDeviceNames();
    m_ids.clear();
    for (int i = 0; i < static_cast<int>(m_names.size()); ++i)
        m_ids.push_back(i);
}

int CInstMidiDeviceList::R2L_GetInt(DWORD id, int index)
{
    return index == 0 ? static_cast<int>(m_names.size()) : CInst::R2L_GetInt(id, index);
}

std::vector<CString>* CInstMidiDeviceList::R2L_GetStringArray(DWORD id, int index)
{
    return index == 1 ? &m_names : CInst::R2L_GetStringArray(id, index);
}

std::vector<int>* CInstMidiDeviceList::R2L_GetIntArray(DWORD id, int index)
{
    return index == 2 ? &m_ids : CInst::R2L_GetIntArray(id, index);
}

void CInstMidiDeviceList::Init()
{
    CInst::Init();
    Refresh();
}

void CInstMidiDeviceList::Refresh()
{
    ReadList();
    for (int n = 0; n < 3; ++n)
        FireOutput(this, n);
}

// ---- device input ---------------------------------------------------------------------------------

CInstMidiInSelect::CInstMidiInSelect(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstMidiInSelect::~CInstMidiInSelect()
{
    m_pChoice.reset();
    // Messages already queued name this component.
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelEvents(this, true, {});
}

void CInstMidiInSelect::OpenChosenDevice()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    const int nDevice = GetInput(0) ? GetInput(0)->GetInt(NewTriggerId()) : 0;
    const int nBefore = GetOpenDevice();
    if (!m_pChoice)
        m_pChoice = std::make_unique<CMidiInputChoice>(pSynth, this);
    if (nDevice != nBefore || nBefore < 0)
        m_pChoice->Choose(nDevice);
    if (GetOpenDevice() != nBefore) {
        FireOutput(this, 1);
        FireOutput(this, 2);
    }
}

CString CInstMidiInSelect::GetDisplayName() const
{
    return m_pChoice ? m_pChoice->GetDisplayName() : CString(kNoMidiDevicesText);
}

void CInstMidiInSelect::Init()
{
    CInst::Init();
    OpenChosenDevice();
}

void CInstMidiInSelect::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    const bool bWasOpen = GetOpenDevice() >= 0;
    m_pChoice.reset();
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelEvents(this, true, {});
    if (bWasOpen)
        FireOutput(this, 1);
}

void CInstMidiInSelect::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    OpenChosenDevice();
}

void CInstMidiInSelect::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        OpenChosenDevice();
    else
        CInst::L2R_TriggerId(id, index);
}

void CInstMidiInSelect::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    if (index != kTimedMidiIndex)
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_MidiEvent(id, message);
}

int CInstMidiInSelect::R2L_GetInt(DWORD id, int index)
{
    return index == 1 ? GetOpenDevice() : CInst::R2L_GetInt(id, index);
}

// ---- device output --------------------------------------------------------------------------------

class CInstMidiOutSelect::CChoice : public CMidiOutputChoice {
public:
    CChoice(CSynth* pSynth, CInstMidiOutSelect* pOwner) : CMidiOutputChoice(pSynth), m_pOwner(pOwner) {}

protected:
    void OnClaimsChanged() override { m_pOwner->OnChoiceChanged(); }

private:
    CInstMidiOutSelect* m_pOwner;
};

CInstMidiOutSelect::CInstMidiOutSelect(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstMidiOutSelect::~CInstMidiOutSelect() = default;

int CInstMidiOutSelect::GetHeldDevice() const
{
    return m_pChoice && m_pChoice->HoldsClaim() ? m_pChoice->GetDevice() : -1;
}

CString CInstMidiOutSelect::GetDisplayName() const
{
    return m_pChoice ? m_pChoice->GetDisplayName() : CString(kNoMidiDevicesText);
}

void CInstMidiOutSelect::OnChoiceChanged()
{
    const int nHeld = GetHeldDevice();
    if (nHeld == m_lastShown)
        return;
    m_lastShown = nHeld;
    FireOutput(this, 0);
    FireOutput(this, 1);
}

void CInstMidiOutSelect::OpenChosenDevice()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    const int nDevice = GetInput(1) ? GetInput(1)->GetInt(NewTriggerId()) : 0;
    if (!m_pChoice)
        m_pChoice = std::make_unique<CChoice>(pSynth, this);
    m_pChoice->Choose(nDevice);
    // A failed open changes no claim, so nothing told the choice.
    OnChoiceChanged();
}

void CInstMidiOutSelect::Init()
{
    CInst::Init();
    OpenChosenDevice();
}

void CInstMidiOutSelect::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    m_pChoice.reset();
    OnChoiceChanged();
}

void CInstMidiOutSelect::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    OpenChosenDevice();
}

void CInstMidiOutSelect::L2R_TriggerId(DWORD id, int index)
{
    if (index == 1)
        OpenChosenDevice();
    else
        CInst::L2R_TriggerId(id, index);
}

void CInstMidiOutSelect::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index == 0 && m_pChoice)
        m_pChoice->Send(message);
}

int CInstMidiOutSelect::R2L_GetInt(DWORD id, int index)
{
    return index == 0 ? GetHeldDevice() : CInst::R2L_GetInt(id, index);
}

// ---- input selector -------------------------------------------------------------------------------

CInstMidiInputSelector::CInstMidiInputSelector(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstOptionSelector(typeId, pParent, pPosition)
{
}

CInstMidiInputSelector::~CInstMidiInputSelector()
{
    m_pChoice.reset();
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelEvents(this, true, {});
}

void CInstMidiInputSelector::OpenSelected()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    if (!m_pChoice)
        m_pChoice = std::make_unique<CMidiInputChoice>(pSynth, this);
    if (m_selected < 0) {
        m_pChoice->Close();
        return;
    }
    if (m_pChoice->GetDevice() == m_selected)
        return;
    if (!m_pChoice->Choose(m_selected)) {
        // The device is unavailable: the list shows so instead of a choice that does nothing.
        SetOptions({});
        m_selected = -1;
    }
    RedrawList();
}

void CInstMidiInputSelector::Init()
{
    CInstOptionSelector::Init();
    SetOptions(GetMidiInDeviceNames());
    OpenSelected();
}

void CInstMidiInputSelector::Detach(CInst* pArg)
{
    CInstOptionSelector::Detach(pArg);
    m_pChoice.reset();
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelEvents(this, true, {});
}

void CInstMidiInputSelector::Select(int position, bool bNotify)
{
    CInstOptionSelector::Select(position, bNotify);
    OpenSelected();
}

void CInstMidiInputSelector::Deselect()
{
    CInstOptionSelector::Deselect();
    OpenSelected();
}

void CInstMidiInputSelector::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    if (index != kTimedMidiIndex)
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_MidiEvent(id, message);
}

// ---- output selector ------------------------------------------------------------------------------

class CInstMidiOutputSelector::CChoice : public CMidiOutputChoice {
public:
    CChoice(CSynth* pSynth, CInstMidiOutputSelector* pOwner) : CMidiOutputChoice(pSynth), m_pOwner(pOwner) {}

protected:
    void OnClaimsChanged() override { m_pOwner->OnChoiceChanged(); }

private:
    CInstMidiOutputSelector* m_pOwner;
};

CInstMidiOutputSelector::CInstMidiOutputSelector(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstOptionSelector(typeId, pParent, pPosition)
{
}

CInstMidiOutputSelector::~CInstMidiOutputSelector() = default;

int CInstMidiOutputSelector::GetHeldDevice() const
{
    return m_pChoice && m_pChoice->HoldsClaim() ? m_pChoice->GetDevice() : -1;
}

void CInstMidiOutputSelector::OnChoiceChanged()
{
    // The device went to another selector.
    if (!m_bChoosing && m_selected >= 0 && GetHeldDevice() != m_selected) {
        m_selected = -1;
        RedrawList();
    }
}

void CInstMidiOutputSelector::OpenSelected()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    if (!m_pChoice)
        m_pChoice = std::make_unique<CChoice>(pSynth, this);
    m_bChoosing = true;
    bool bOpened = true;
    if (m_selected < 0)
        m_pChoice->Release();
    else
        bOpened = m_pChoice->Choose(m_selected);
    m_bChoosing = false;
    if (!bOpened) {
        SetOptions({});
        m_selected = -1;
    }
    RedrawList();
}

void CInstMidiOutputSelector::Init()
{
    CInstOptionSelector::Init();
    SetOptions(GetMidiOutDeviceNames());
    OpenSelected();
}

void CInstMidiOutputSelector::Detach(CInst* pArg)
{
    CInstOptionSelector::Detach(pArg);
    m_pChoice.reset();
}

void CInstMidiOutputSelector::Select(int position, bool bNotify)
{
    CInstOptionSelector::Select(position, bNotify);
    OpenSelected();
}

void CInstMidiOutputSelector::Deselect()
{
    CInstOptionSelector::Deselect();
    OpenSelected();
}

void CInstMidiOutputSelector::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index == 0 && m_pChoice)
        m_pChoice->Send(message);
}
