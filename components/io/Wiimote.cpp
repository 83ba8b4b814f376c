#include "components/io/Wiimote.h"

#include <algorithm>

#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

std::vector<wiimote*> ConnectedWiiRemotes;

namespace {

constexpr int kConnectInput = 0;
constexpr int kFirstLedInput = 1;
constexpr int kRumbleInput = 5;
constexpr int kConnectedOutput = 0;
constexpr int kFirstButtonOutput = 1;
constexpr int kFirstMotionOutput = 12;
constexpr int kNumberOutput = 17;
constexpr DWORD kCallbackTriggers = 0x07FFFE01;
constexpr BYTE kReportIr = 0x33;
constexpr BYTE kReportIrExtension = 0x37;

// Outputs 1 to 11 in order.
constexpr WORD kButtonBits[11] = {0x0800, 0x0400, 0x0008, 0x0004, 0x0001, 0x0002,
                                  0x1000, 0x0010, 0x8000, 0x0200, 0x0100};

void Fire(CInst* p, int output, DWORD id)
{
    if (output < p->GetOutputCount())
        p->GetOutput(output)->Trigger(id);
}

void FireAll(CInst* p)
{
    for (int n = 0; n < p->GetOutputCount(); ++n)
        Fire(p, n, p->NewTriggerId());
}

bool InputBoolean(CInst* p, int input, DWORD id)
{
    return input < p->GetInputCount() && p->GetInput(input)->GetBoolean(id);
}

} // namespace

// ---- CInstWiimote ------------------------------------------------------------------------------

CInstWiimote::CInstWiimote(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTicker10(typeId, pParent, pPosition)
{
    m_remote.changedCallback = &CInstWiimote::OnWiimoteChanged;
    m_remote.callbackTriggers = kCallbackTriggers;
    m_remote.pUser = this;
    AddToSoundList();
}

CInstWiimote::~CInstWiimote()
{
    Unlist();
    m_remote.Disconnect();
}

CString CInstWiimote::GetName() { return LoadResString(26114); }
CString CInstWiimote::GetDescription() { return LoadResString(26113); }

void CInstWiimote::Init() { FireAll(this); }

void CInstWiimote::Detach(CInst* pArg)
{
    CInstTicker10::Detach(pArg);
    m_remote.Disconnect();
    m_bConnected = 0;
    Unlist();
    Fire(this, kNumberOutput, NewTriggerId());
}

// The remotes after this one move up; their components follow, so a number always names the
// remote it reads.
void CInstWiimote::Unlist()
{
    m_number = 0;
    std::erase(ConnectedWiiRemotes, &m_remote);
    for (size_t n = 0; n < ConnectedWiiRemotes.size(); ++n)
        if (auto* p = static_cast<CInstWiimote*>(ConnectedWiiRemotes[n]->pUser))
            p->m_number = static_cast<int>(n) + 1;
}

bool CInstWiimote::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    if (index == kConnectedOutput)
        return m_bConnected != 0;
    if (index >= kFirstButtonOutput && index < kFirstMotionOutput)
        return m_buttons[index - kFirstButtonOutput] != 0;
    return false;
}

float CInstWiimote::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    return index >= kFirstMotionOutput && index < kNumberOutput ? m_motion[index - kFirstMotionOutput] : 0.0f;
}

int CInstWiimote::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == kNumberOutput ? m_number : 0;
}

void CInstWiimote::L2R_TriggerId(DWORD id, int index)
{
    if (index == kConnectInput)
        Connect();
    else if (index >= kFirstLedInput && index < kRumbleInput)
        SetLedsFromInputs(id);
    else if (index == kRumbleInput)
        m_remote.SetRumble(InputBoolean(this, kRumbleInput, id));
}

void CInstWiimote::SetLedsFromInputs(DWORD id)
{
    BYTE leds = 0;
    for (int n = 0; n < 4; ++n)
        if (InputBoolean(this, kFirstLedInput + n, id))
            leds |= static_cast<BYTE>(1 << n);
    m_remote.SetLeds(leds);
}

void CInstWiimote::Connect()
{
    if (m_remote.IsConnected()) {
        if (!m_remote.IsConnectionLost())
            return;
        // A lost remote keeps its place in the list; connecting again opens it anew.
        m_remote.Disconnect();
    }
    if (!m_remote.Connect())
        return;
    m_remote.SetLeds(15);
    m_bConnected = 1;
    if (m_remote.IsExtensionInserted())
        m_remote.InitializeExtension();
    if (std::find(ConnectedWiiRemotes.begin(), ConnectedWiiRemotes.end(), &m_remote) == ConnectedWiiRemotes.end())
        ConnectedWiiRemotes.push_back(&m_remote);
    m_number = static_cast<int>(std::find(ConnectedWiiRemotes.begin(), ConnectedWiiRemotes.end(), &m_remote) -
                                ConnectedWiiRemotes.begin()) + 1;
    const DWORD t = NewTriggerId();
    if (IsInputLinked(kFirstLedInput))
        SetLedsFromInputs(t);
    if (IsInputLinked(kRumbleInput))
        m_remote.SetRumble(InputBoolean(this, kRumbleInput, t));
    Fire(this, kConnectedOutput, t);
}

void CInstWiimote::OnTick()
{
    if (!m_remote.IsConnected())
        return;
    CEngineLock lock(g_engineMutex);
    if (m_remote.IsConnectionLost()) {
        if (m_bConnected) {
            m_bConnected = 0;
            Fire(this, kConnectedOutput, NewTriggerId());
        }
        return;
    }
    if (m_remote.RefreshState() != 0 && m_bConnected) {
        UpdateButtons();
        UpdateMotion();
        Fire(this, kNumberOutput, NewTriggerId());
    }
}

void CInstWiimote::UpdateButtons()
{
    const DWORD t = NewTriggerId();
    for (int n = 0; n < 11; ++n) {
        const BYTE pressed = (m_remote.state.buttons & kButtonBits[n]) ? 1 : 0;
        if (pressed != m_buttons[n]) {
            m_buttons[n] = pressed;
            Fire(this, kFirstButtonOutput + n, t);
        }
    }
}

void CInstWiimote::UpdateMotion()
{
    const wiimote_state::SMotion& a = m_remote.state.accel;
    const float values[5] = {a.pitch, a.roll, a.x, a.y, a.z};
    std::copy(std::begin(values), std::end(values), m_motion);
    const DWORD t = NewTriggerId();
    for (int n = 0; n < 5; ++n)
        Fire(this, kFirstMotionOutput + n, t);
}

void CInstWiimote::OnWiimoteChanged(wiimote& remote, DWORD changes, const wiimote_state& newState)
{
    const bool balanceBoard = newState.extension == kWiiExtBalanceBoard;
    const bool extension = newState.extension != kWiiExtNone;
    if ((changes & kWiiConnected) && !balanceBoard)
        remote.SetReportType(extension ? kReportIrExtension : kReportIr);
    if (changes & (kWiiExtensionPartlyInserted | kWiiExtensionUnknown))
        return;
    if (changes & kWiiExtensionInserted) {
        remote.InitializeExtension();
        return;
    }
    if (changes & (kWiiNunchukConnected | kWiiClassicConnected | kWiiBalanceBoardConnected |
                   kWiiMotionPlusConnected)) {
        if (!balanceBoard)
            remote.SetReportType(kReportIrExtension);
        return;
    }
    if (changes & kWiiExtensionDisconnected)
        remote.SetReportType(kReportIr);
}

// ---- CInstWiiRemoteReader ----------------------------------------------------------------------

CInstWiiRemoteReader::CInstWiiRemoteReader(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

void CInstWiiRemoteReader::Init() { FireAll(this); }

void CInstWiiRemoteReader::OnInputLinkChanged(int inputIndex)
{
    (void)inputIndex;
    const DWORD t = NewTriggerId();
    m_pRemote = LookUp(t);
    Fire(this, 0, t);
}

void CInstWiiRemoteReader::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        Update(id);
}

wiimote* CInstWiiRemoteReader::LookUp(DWORD id)
{
    const int n = (GetInputCount() > 0 ? GetInput(0)->GetInt(id) : 0) - 1;
    return n >= 0 && n < static_cast<int>(ConnectedWiiRemotes.size()) ? ConnectedWiiRemotes[n] : nullptr;
}

// ---- CInstWiimoteIR ----------------------------------------------------------------------------

CInstWiimoteIR::CInstWiimoteIR(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstWiiRemoteReader(typeId, pParent, pPosition)
{
}

CString CInstWiimoteIR::GetName() { return LoadResString(26165); }
CString CInstWiimoteIR::GetDescription() { return LoadResString(26164); }

bool CInstWiimoteIR::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        return m_pRemote != nullptr;
    return index >= 1 && index <= 12 && (index - 1) % 3 == 0 && m_visible[(index - 1) / 3] != 0;
}

float CInstWiimoteIR::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    if (index < 1 || index > 12 || (index - 1) % 3 == 0)
        return 0.0f;
    const int dot = (index - 1) / 3;
    return (index - 1) % 3 == 1 ? m_values[dot] : m_values[4 + dot];
}

void CInstWiimoteIR::Update(DWORD id)
{
    m_pRemote = LookUp(id);
    for (int i = 0; i < 4; ++i) {
        m_previous[i] = m_visible[i];
        const wiimote_state::SDot dot = m_pRemote ? m_pRemote->state.dots[i] : wiimote_state::SDot{};
        m_visible[i] = dot.visible ? 1 : 0;
        m_values[i] = dot.x;
        m_values[4 + i] = dot.y;
        m_values[8 + i] = static_cast<float>(dot.size);
    }
    Fire(this, 0, id);
    for (int i = 0; i < 4; ++i) {
        if (m_visible[i] || m_visible[i] != m_previous[i])
            for (int k = 1; k <= 3; ++k)
                Fire(this, 3 * i + k, id);
    }
}

// ---- CInstWiiNunchuck --------------------------------------------------------------------------

CInstWiiNunchuck::CInstWiiNunchuck(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstWiiRemoteReader(typeId, pParent, pPosition)
{
}

CString CInstWiiNunchuck::GetName() { return LoadResString(26195); }
CString CInstWiiNunchuck::GetDescription() { return LoadResString(26194); }

bool CInstWiiNunchuck::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        return m_pRemote != nullptr;
    return (index == 1 || index == 2) && m_buttons[index - 1] != 0;
}

float CInstWiiNunchuck::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    return index >= 3 && index <= 9 ? m_values[index - 3] : 0.0f;
}

void CInstWiiNunchuck::Update(DWORD id)
{
    m_pRemote = LookUp(id);
    Fire(this, 0, id);
    if (!m_pRemote) {
        std::fill(std::begin(m_buttons), std::end(m_buttons), BYTE(0));
        std::fill(std::begin(m_values), std::end(m_values), 0.0f);
        for (int n = 1; n <= 9; ++n)
            Fire(this, n, id);
        return;
    }
    const wiimote_state::SNunchuk& nc = m_pRemote->state.nunchuk;
    const BYTE buttons[2] = {BYTE(nc.c ? 1 : 0), BYTE(nc.z ? 1 : 0)};
    for (int n = 0; n < 2; ++n) {
        if (buttons[n] != m_buttons[n]) {
            m_buttons[n] = buttons[n];
            Fire(this, 1 + n, id);
        }
    }
    const float values[7] = {nc.stickX, nc.stickY, nc.accel.pitch, nc.accel.roll,
                             nc.accel.x, nc.accel.y, nc.accel.z};
    std::copy(std::begin(values), std::end(values), m_values);
    for (int n = 3; n <= 9; ++n)
        Fire(this, n, id);
}
