#include "components/io/GantrioClaws.h"

#include <algorithm>
#include <cmath>

#include "components/io/Gantrio.h"
#include "components/io/GantrioProtocol.h"
#include "core/Connector.h"
#include "core/Link.h"
#include "core/ModuleGuiRecords.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"

namespace {

// Names and descriptions are string resources in pairs by claw kind.
CString ClawName(int kind) { return LoadResString(22005 + 2 * kind); }
CString ClawDescription(int kind) { return LoadResString(22006 + 2 * kind); }

int DataByte(const CString& data, int n) { return static_cast<int>(ParseHex(data.Mid(2 * n, 2))); }
int DataWord(const CString& data, int n) { return static_cast<int>(ParseHex(data.Mid(2 * n, 4))); }

// A 16-bit value sent offset by 0x8000, back to its sign; the board's range is -32767 to 32767.
int SignedWord(int w)
{
    const int v = w ^ 0x8000;
    return v > 32767 ? v - 65535 : v;
}

} // namespace

// ---- CInstGanBase ----------------------------------------------------------------------------------

CInstGanBase::CInstGanBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    m_cursor.m_cursorType = -1;
}

CInstGantrio* CInstGanBase::GetBoard() const
{
    const std::vector<CInstGantrio*>& boards = CInstGantrio::Boards();
    return m_pBoard && std::find(boards.begin(), boards.end(), m_pBoard) != boards.end() ? m_pBoard : nullptr;
}

void CInstGanBase::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

void CInstGanBase::FireAll(DWORD id)
{
    for (int n = 0; n < GetOutputCount(); ++n)
        Fire(n, id);
}

int CInstGanBase::InInt(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetInt(id) : 0;
}

float CInstGanBase::InFloat(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

bool CInstGanBase::InBool(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn && pIn->GetBoolean(id);
}

void CInstGanBase::Init() { FireAll(NewTriggerId()); }

bool CInstGanBase::IsInputLinked(int index)
{
    CConnectorIn* pIn = GetInput(index);
    return index == 0 && pIn && pIn->GetLinkCount() > 0;
}

void CInstGanBase::OnInputLinkChanged(int inputIndex)
{
    CInst::OnInputLinkChanged(inputIndex);
    if (inputIndex != 0)
        return;
    L2R_TriggerId(NewTriggerId(), 0);
    if (!IsInputLinked(0) && m_attachRefused) {
        m_attachRefused = 0;
        if (m_pSynth)
            m_pSynth->RedrawItem(this, nullptr, 0);
    }
}

void CInstGanBase::DrawErrorOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale)
{
    if (m_attachRefused && GetSymbol())
        DrawGantrioBadge(this, pGraphics, position, scale);
    CInst::DrawErrorOutline(pGraphics, position, scale);
}

CMouseCursorInfo* CInstGanBase::HitTest(const Gdiplus::PointF& point)
{
    return m_attachRefused && GantrioBadgeContains(this, point) ? &m_cursor : nullptr;
}

void CInstGanBase::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (pEvent && pEvent->m_kind == kMouseLeftDown && m_attachRefused && GantrioBadgeContains(this, pEvent->m_point))
        ShowAttachError();
}

void CInstGanBase::ShowAttachError() { AfxMessageBox(m_refusalText, MB_OK); }

bool CInstGanBase::R2L_GetBoolean(DWORD, int index) { return index == 0 && GetBoard() != nullptr; }

void CInstGanBase::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        Attach();
    SendClawSetting();
    if (index == 0 && GetBoard())
        OnClawData(id);
}

int CInstGanBase::ReadAddress(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return 0;
    // The board's information output is text to everyone else; the extension claw's address is
    // what it answers as an integer.
    for (CLink* pLink : pIn->GetLinks()) {
        CConnectorOut* pFrom = pLink->GetFrom();
        if (auto* pBoard = pFrom ? dynamic_cast<CInstGantrio*>(pFrom->GetOwner()) : nullptr)
            return pBoard->R2L_GetInt(id, pFrom->GetIndex());
    }
    return pIn->GetInt(id);
}

void CInstGanBase::Attach()
{
    const int v = ReadAddress(NewTriggerId());
    CInstGantrio* pOld = m_pBoard;
    // A board that went away has already forgotten its claims.
    CInstGantrio* pOldLive = GetBoard();
    const int oldIndex = m_clawIndex;
    const BYTE oldRefused = m_attachRefused;
    if (pOldLive) {
        pOldLive->ClearSideClaw(m_clawIndex + 1);
        pOldLive->ReleaseBuzzer(m_clawIndex + 1);
    }
    m_pBoard = nullptr;
    const int claw = ClawAddressClaw(v);
    CInstGantrio* pBoard = v != 0 ? CInstGantrio::FindBoard(ClawAddressBoard(v)) : nullptr;
    if (pBoard && claw >= 1 && claw <= CInstGantrio::kClawCount) {
        if (CanAttach(pBoard, claw)) {
            m_pBoard = pBoard;
            m_clawIndex = claw - 1;
            m_attachRefused = 0;
        } else {
            m_attachRefused = 1;
        }
    }
    if (m_attachRefused != oldRefused && m_pSynth)
        m_pSynth->RedrawItem(this, nullptr, 0);
    if (!m_pBoard) {
        m_clawIndex = 0;
        m_clawSettingSent = 0;
        OnReleased(pOldLive, oldIndex);
    }
    if (m_pBoard != pOld) {
        if (m_pBoard)
            OnAttached();
        else
            OnDetached();
    }
}

void CInstGanBase::SendClawSetting()
{
    CInstGantrio* pBoard = GetBoard();
    if (!pBoard || m_clawSettingSent)
        return;
    pBoard->QueueClawSetting(CString(GantrioMsg::kClawSetting) + HexByte(m_clawIndex + 1) + HexByte(GetClawKind()));
    m_clawSettingSent = 1;
}

void CInstGanBase::SendCommand(const CString& payload)
{
    if (CInstGantrio* pBoard = GetBoard())
        pBoard->WriteData(CString(GantrioMsg::kClawCommand) + HexByte(m_clawIndex + 1) + HexByte(GetClawKind()) +
                          payload);
}

CString CInstGanBase::ClawData(int bytes) const
{
    CInstGantrio* pBoard = GetBoard();
    if (!pBoard)
        return CString();
    const CString& data = pBoard->GetClawData(m_clawIndex);
    return data.GetLength() >= 2 * bytes ? data : CString();
}

void CInstGanBase::OnDetached()
{
    ResetValues();
    FireAll(NewTriggerId());
}

void CInstGanBase::OnAttached()
{
    if (GetInputCount() < 2)
        return;
    const DWORD id = NewTriggerId();
    for (int n = 1; n < GetInputCount(); ++n)
        L2R_TriggerId(id, n);
}

CInstGanSideClaw::CInstGanSideClaw(WORD typeId, CInstCustom* pParent, const float* pPosition, bool mayShare)
    : CInstGanBase(typeId, pParent, pPosition), m_mayShare(mayShare)
{
    m_refusalText = 11208;
}

bool CInstGanSideClaw::CanAttach(CInstGantrio* pBoard, int claw) { return pBoard->ClaimSideClaw(claw, m_mayShare); }

void CInstGanMaskClaw::L2R_TriggerId(DWORD id, int index)
{
    CInstGanBase::L2R_TriggerId(id, index);
    if (index < 1)
        return;
    const int bit = 1 << (index - 1);
    m_mask = InBool(index, id) ? m_mask | bit : m_mask & ~bit;
    SendCommand(HexByte(m_mask));
}

// ---- 7-segment LED -------------------------------------------------------------------------------

CInstGan7SegLED::CInstGan7SegLED(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanBase(typeId, pParent, pPosition)
{
}
CString CInstGan7SegLED::GetName() { return ClawName(0); }
CString CInstGan7SegLED::GetDescription() { return ClawDescription(0); }

void CInstGan7SegLED::L2R_TriggerId(DWORD id, int index)
{
    CInstGanBase::L2R_TriggerId(id, index);
    if (index >= 1)
        SendCommand(HexByte(InInt(1, id)) + HexByte(InBool(2, id) ? 1 : 0));
}

// ---- buzzer --------------------------------------------------------------------------------------

CInstGanBuzzer::CInstGanBuzzer(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanBase(typeId, pParent, pPosition)
{
}
CString CInstGanBuzzer::GetName() { return ClawName(1); }
CString CInstGanBuzzer::GetDescription() { return ClawDescription(1); }

bool CInstGanBuzzer::CanAttach(CInstGantrio* pBoard, int claw)
{
    if (!pBoard->ClaimBuzzer(claw)) {
        m_refusalText = 11238;
        return false;
    }
    if (pBoard->GetRevision() == 0 && claw != 3 && claw != 4) {
        pBoard->ReleaseBuzzer(claw);
        m_refusalText = 11239;
        return false;
    }
    return true;
}

void CInstGanBuzzer::L2R_TriggerId(DWORD id, int index)
{
    CInstGanBase::L2R_TriggerId(id, index);
    if (index == 1) {
        const int v = InInt(1, id);
        SendCommand(HexWord(v < 50 ? 0 : v));
        Update(m_active, v >= 50, 0, id);
    } else if (index == 3) {
        SendCommand(HexWord(std::min(InInt(2, id), 49)));
    }
}

bool CInstGanBuzzer::R2L_GetBoolean(DWORD, int index) { return index == 0 && m_active; }

void CInstGanBuzzer::OnClawData(DWORD id)
{
    const CString data = ClawData(1);
    if (!data.IsEmpty())
        Update(m_active, DataByte(data, 0) == 1, 0, id);
}

void CInstGanBuzzer::OnAttached() { L2R_TriggerId(NewTriggerId(), 1); }

void CInstGanBuzzer::OnReleased(CInstGantrio* pOldBoard, int oldClawIndex)
{
    // A buzzer left sounding would have nothing to stop it.
    if (pOldBoard)
        pOldBoard->WriteData(CString(GantrioMsg::kClawCommand) + HexByte(oldClawIndex + 1) + HexByte(GetClawKind()) +
                             HexWord(0));
}

// ---- CapSense ------------------------------------------------------------------------------------

CInstGanCapSense::CInstGanCapSense(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanSideClaw(typeId, pParent, pPosition, false)
{
}
CString CInstGanCapSense::GetName() { return ClawName(2); }
CString CInstGanCapSense::GetDescription() { return ClawDescription(2); }

void CInstGanCapSense::OnClawData(DWORD id)
{
    const CString data = ClawData(2);
    if (data.IsEmpty())
        return;
    const int bits = DataByte(data, 0);
    Update(m_buttons[0], (bits & 1) != 0, 1, id);
    Update(m_buttons[1], (bits & 2) != 0, 2, id);
    Update(m_value, DataByte(data, 1), 3, id);
}

void CInstGanCapSense::ResetValues()
{
    m_buttons[0] = m_buttons[1] = false;
    m_value = 0;
}

bool CInstGanCapSense::R2L_GetBoolean(DWORD id, int index)
{
    if (index == 1 || index == 2)
        return m_buttons[index - 1];
    return CInstGanBase::R2L_GetBoolean(id, index);
}

int CInstGanCapSense::R2L_GetInt(DWORD, int index) { return index == 3 ? m_value : 0; }

// ---- 8x8 LED -------------------------------------------------------------------------------------

CInstGan8x8LED::CInstGan8x8LED(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanBase(typeId, pParent, pPosition)
{
}
CString CInstGan8x8LED::GetName() { return ClawName(3); }
CString CInstGan8x8LED::GetDescription() { return ClawDescription(3); }

void CInstGan8x8LED::L2R_TriggerId(DWORD id, int index)
{
    CInstGanBase::L2R_TriggerId(id, index);
    if (index != 3)
        return;
    const int mode = InInt(1, id);
    CConnectorIn* pText = GetInput(2);
    const CString text = pText ? pText->GetString(id).Left(60) : CString();
    if (text.IsEmpty())
        return;
    CString payload = HexByte(mode);
    if (mode == 1)
        payload += HexEncodeText(text.Left(1));
    else if (mode == 2)
        payload += text.Left(16);
    else
        payload += HexByte(text.GetLength()) + HexEncodeText(text);
    SendCommand(payload);
}

// ---- proximity and IR thermometer ----------------------------------------------------------------

CInstGanProximity::CInstGanProximity(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanSideClaw(typeId, pParent, pPosition, false)
{
}
CString CInstGanProximity::GetName() { return ClawName(4); }
CString CInstGanProximity::GetDescription() { return ClawDescription(4); }

void CInstGanProximity::OnClawData(DWORD id)
{
    const CString data = ClawData(4);
    if (!data.IsEmpty())
        Update(m_value, DataWord(data, 0), 1, id);
}

float CInstGanProximity::R2L_GetFloat(DWORD, int index)
{
    return index == 1 ? static_cast<float>(std::log10(m_value + 1.0) * 0.2) : 0.0f;
}

CInstGanTempIR::CInstGanTempIR(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanSideClaw(typeId, pParent, pPosition, false)
{
}
CString CInstGanTempIR::GetName() { return ClawName(5); }
CString CInstGanTempIR::GetDescription() { return ClawDescription(5); }

void CInstGanTempIR::OnClawData(DWORD id)
{
    const CString data = ClawData(4);
    if (data.IsEmpty())
        return;
    Update(m_object, DataWord(data, 2) * 0.01f, 1, id);
    Update(m_ambient, DataWord(data, 0) * 0.01f, 2, id);
}

float CInstGanTempIR::R2L_GetFloat(DWORD, int index)
{
    if (index == 1)
        return m_object;
    return index == 2 ? m_ambient : 0.0f;
}

// ---- relay ---------------------------------------------------------------------------------------

CInstGanRelay::CInstGanRelay(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanMaskClaw(typeId, pParent, pPosition)
{
}
CString CInstGanRelay::GetName() { return ClawName(6); }
CString CInstGanRelay::GetDescription() { return ClawDescription(6); }

// ---- accelerometer -------------------------------------------------------------------------------

CInstGanAccel::CInstGanAccel(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanSideClaw(typeId, pParent, pPosition, true)
{
}
CString CInstGanAccel::GetName() { return ClawName(7); }
CString CInstGanAccel::GetDescription() { return ClawDescription(7); }

void CInstGanAccel::OnClawData(DWORD id)
{
    const CString data = ClawData(3);
    if (data.IsEmpty())
        return;
    for (int n = 0; n < 3; ++n) {
        const int b = DataByte(data, n) - 128;
        Update(m_axes[n], b / (b <= 0 ? 128.0f : 127.0f), n + 1, id);
    }
}

void CInstGanAccel::ResetValues() { std::fill(std::begin(m_axes), std::end(m_axes), 0.0f); }

float CInstGanAccel::R2L_GetFloat(DWORD, int index) { return index >= 1 && index <= 3 ? m_axes[index - 1] : 0.0f; }

// ---- digital I/O ---------------------------------------------------------------------------------

CInstGanDigitalIO::CInstGanDigitalIO(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanMaskClaw(typeId, pParent, pPosition)
{
}
CString CInstGanDigitalIO::GetName() { return ClawName(8); }
CString CInstGanDigitalIO::GetDescription() { return ClawDescription(8); }

void CInstGanDigitalIO::OnClawData(DWORD id)
{
    const CString data = ClawData(1);
    if (data.IsEmpty())
        return;
    const int bits = DataByte(data, 0);
    for (int n = 0; n < 3; ++n)
        Update(m_inputs[n], ((bits >> n) & 1) != 0, n + 1, id);
}

void CInstGanDigitalIO::ResetValues() { std::fill(std::begin(m_inputs), std::end(m_inputs), false); }

bool CInstGanDigitalIO::R2L_GetBoolean(DWORD id, int index)
{
    if (index >= 1 && index <= 3)
        return m_inputs[index - 1];
    return CInstGanBase::R2L_GetBoolean(id, index);
}

// ---- Speakup -------------------------------------------------------------------------------------

CInstGanSpeakup::CInstGanSpeakup(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanBase(typeId, pParent, pPosition)
{
}
CString CInstGanSpeakup::GetName() { return ClawName(9); }
CString CInstGanSpeakup::GetDescription() { return ClawDescription(9); }

void CInstGanSpeakup::OnClawData(DWORD id)
{
    const CString data = ClawData(2);
    if (data.IsEmpty())
        return;
    // The same word said twice is news too.
    m_value = DataWord(data, 0);
    Fire(1, id);
}

int CInstGanSpeakup::R2L_GetInt(DWORD, int index) { return index == 1 ? m_value : -1; }

// ---- gyro ----------------------------------------------------------------------------------------

CInstGanGyro::CInstGanGyro(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanSideClaw(typeId, pParent, pPosition, true)
{
}
CString CInstGanGyro::GetName() { return ClawName(10); }
CString CInstGanGyro::GetDescription() { return ClawDescription(10); }

void CInstGanGyro::OnClawData(DWORD id)
{
    const CString data = ClawData(6);
    if (data.IsEmpty())
        return;
    for (int n = 0; n < 3; ++n)
        Update(m_axes[n], SignedWord(DataWord(data, 2 * n)), n + 1, id);
}

void CInstGanGyro::ResetValues() { std::fill(std::begin(m_axes), std::end(m_axes), 0); }

int CInstGanGyro::R2L_GetInt(DWORD, int index) { return index >= 1 && index <= 3 ? m_axes[index - 1] : 0; }

// ---- RFID ----------------------------------------------------------------------------------------

CInstGanRFID::CInstGanRFID(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanBase(typeId, pParent, pPosition)
{
}
CString CInstGanRFID::GetName() { return ClawName(11); }
CString CInstGanRFID::GetDescription() { return ClawDescription(11); }

void CInstGanRFID::OnClawData(DWORD id)
{
    const CString data = ClawData(4);
    if (data.IsEmpty())
        return;
    m_tag = data.Left(8);
    Fire(1, id);
}

CString CInstGanRFID::R2L_GetString(DWORD, int index) { return index == 1 ? m_tag : CString(); }

// ---- Segway --------------------------------------------------------------------------------------

CInstGanSegway::CInstGanSegway(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanBase(typeId, pParent, pPosition)
{
}
CString CInstGanSegway::GetName() { return ClawName(12); }
CString CInstGanSegway::GetDescription() { return ClawDescription(12); }

void CInstGanSegway::L2R_TriggerId(DWORD id, int index)
{
    CInstGanBase::L2R_TriggerId(id, index);
    struct SRange {
        bool isFloat;
        float low, high;
    };
    static const SRange kRanges[11] = {
        {false, 0, 0},          {false, -32767, 32767}, {false, -32767, 32767}, {true, 0, 5},
        {true, 0, 1},           {true, 0, 5},           {false, 0, 65535},      {false, -65535, 0},
        {true, 0, 1},           {true, 0, 1},           {false, 0, 255},
    };
    if (index >= 1 && index <= 10) {
        const SRange& r = kRanges[index];
        const float v = r.isFloat ? InFloat(index, id) : static_cast<float>(InInt(index, id));
        m_params[index] = std::clamp(v, r.low, r.high);
    } else if (index >= 11 && index <= 13) {
        const int target = static_cast<int>(std::trunc(m_params[8] * 1000.0f));
        SendCommand(HexWord(target ^ 0x8000) + HexByte(static_cast<int>(m_params[10])));
    }
}

void CInstGanSegway::OnClawData(DWORD id)
{
    const CString data = ClawData(2);
    if (data.IsEmpty())
        return;
    m_reading = static_cast<float>(SignedWord(DataWord(data, 0)) * 0.001);
    Fire(1, id);
}

void CInstGanSegway::OnAttached()
{
    const DWORD id = NewTriggerId();
    for (int n = 1; n <= 10; ++n)
        L2R_TriggerId(id, n);
}

void CInstGanSegway::ResetValues()
{
    std::fill(std::begin(m_params), std::end(m_params), 0.0f);
    m_reading = 0.0f;
}

float CInstGanSegway::R2L_GetFloat(DWORD, int index) { return index == 1 ? m_reading : 0.0f; }

// ---- LED strip -----------------------------------------------------------------------------------

CInstGanLEDStrip::CInstGanLEDStrip(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstGanBase(typeId, pParent, pPosition)
{
}
CString CInstGanLEDStrip::GetName() { return ClawName(13); }
CString CInstGanLEDStrip::GetDescription() { return ClawDescription(13); }

void CInstGanLEDStrip::L2R_TriggerId(DWORD id, int index)
{
    CInstGanBase::L2R_TriggerId(id, index);
    if (index == 6)
        SendCommand(HexByte(InInt(1, id)) + HexByte(InInt(2, id)) + HexByte(InInt(3, id)) + HexWord(InInt(4, id)) +
                    HexByte(InInt(5, id)));
}
