#include "engine/MidiDevicesChoice.h"

#include "engine/MidiDevices.h"
#include "engine/Synth.h"

const char* const kNoMidiDevicesText = "<no devices>";

namespace {

CString NameOr(const std::vector<CString>& names, int nDevice)
{
    if (nDevice < 0 || nDevice >= static_cast<int>(names.size()))
        return kNoMidiDevicesText;
    return names[nDevice];
}

}  // namespace

// ---- input ----------------------------------------------------------------------------------------

bool CMidiInputChoice::Choose(int nDevice)
{
    Close();
    try {
        GetMidiDeviceTable().SubscribeInput(nDevice, m_pSynth, m_pOwner);
    } catch (const CMIDIInException& e) {
        m_lastError = e.GetErrorText();
        return false;
    }
    m_nDevice = nDevice;
    m_lastError.Empty();
    return true;
}

void CMidiInputChoice::Close()
{
    if (m_nDevice < 0)
        return;
    GetMidiDeviceTable().UnsubscribeInput(m_nDevice, m_pOwner);
    m_nDevice = -1;
}

CString CMidiInputChoice::GetDisplayName() const
{
    return m_nDevice < 0 ? CString(kNoMidiDevicesText) : NameOr(GetMidiInDeviceNames(), m_nDevice);
}

// ---- output ---------------------------------------------------------------------------------------

CMidiOutputChoice::CMidiOutputChoice(CSynth* pSynth) : IMidiOutputListener(pSynth)
{
    if (m_pSynth)
        m_pSynth->AddMidiOutputListener(this);
}

CMidiOutputChoice::~CMidiOutputChoice()
{
    if (m_pSynth) {
        m_pSynth->RemoveMidiOutputListener(this);
        m_pSynth->ReleaseMidiOutputs(this);
    }
    CloseDevice();
}

void CMidiOutputChoice::CloseDevice()
{
    if (m_nOpened < 0)
        return;
    GetMidiDeviceTable().CloseOutput(m_nOpened);
    m_nOpened = -1;
}

bool CMidiOutputChoice::Choose(int nDevice)
{
    if (nDevice == m_nDevice && HoldsClaim())
        return true;
    Release();
    try {
        GetMidiDeviceTable().OpenOutput(nDevice);
    } catch (const CMIDIOutException& e) {
        m_lastError = e.GetErrorText();
        return false;
    }
    m_nOpened = nDevice;
    m_nDevice = nDevice;
    m_lastError.Empty();
    if (m_pSynth)
        m_pSynth->ClaimMidiOutput(nDevice, this);
    return true;
}

void CMidiOutputChoice::Release()
{
    const int nDevice = m_nDevice;
    if (nDevice < 0)
        return;
    m_nDevice = -1;
    CloseDevice();
    if (m_pSynth)
        m_pSynth->ReleaseMidiOutput(nDevice, this);
}

bool CMidiOutputChoice::HoldsClaim() const
{
    if (m_nDevice < 0)
        return false;
    return !m_pSynth || m_pSynth->GetMidiOutputClaimant(m_nDevice) == this;
}

CString CMidiOutputChoice::GetDisplayName() const
{
    return m_nDevice < 0 ? CString(kNoMidiDevicesText) : NameOr(GetMidiOutDeviceNames(), m_nDevice);
}

bool CMidiOutputChoice::Send(const CMidiMessage& message)
{
    if (!HoldsClaim())
        return false;
    try {
        GetMidiDeviceTable().SendOutput(m_nDevice, message);
    } catch (const CMIDIOutException& e) {
        m_lastError = e.GetErrorText();
        return false;
    }
    return true;
}

void CMidiOutputChoice::OnMidiOutputsChanged()
{
    // Another claimant took the device: this choice lets go of it.
    if (m_nDevice >= 0 && !HoldsClaim()) {
        m_nDevice = -1;
        CloseDevice();
    }
    OnClaimsChanged();
}

void CMidiOutputChoice::GiveUpMidiOutput(int nDevice)
{
    if (nDevice == m_nDevice)
        Release();
}
