#include "components/io/Gantrio.h"

#include <algorithm>
#include <cstdlib>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "components/io/ComPort.h"
#include "components/io/GantrioProtocol.h"
#include "core/Connector.h"
#include "core/InstSymbol.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"

namespace {

enum { kInConnect, kInBoard, kInFirstOutput, kInFirstChannel = 6, kInRate = 14 };
enum { kOutConnected, kOutInfo, kOutFirstButton, kOutFirstAnalog = 6, kOutFirstDigital = 10, kOutFirstClaw = 15 };

constexpr int kSerialBaud = 115200;
constexpr int kUsbSilentLimit = 50;
constexpr int kSerialSilentLimit = 200;
constexpr int kMaskResendTicks = 350;
constexpr int kFlushAfterTicks = 50;
// A peer that never closes a message cannot make the receive buffer grow without end.
constexpr int kMaxSerialBuffer = 1 << 20;

constexpr float kBadgeWidth = 5.5f;
constexpr float kBadgeHeight = 2.0f;

// Shared by every board, as the sends of all boards share the 40 ms pace.
int s_serialTicks = 0;
int s_flushTicks = 0;

int ByteAt(const CString& text, int at) { return static_cast<int>(ParseHex(text.Mid(at, 2))); }

Gdiplus::RectF BadgeRect(CInst* pInst)
{
    CInstSymbol* pSymbol = pInst->GetSymbol();
    const float height = pSymbol ? pSymbol->GetFaceRect().Height : 0.0f;
    return Gdiplus::RectF(0.0f, height - kBadgeHeight, kBadgeWidth, kBadgeHeight);
}

} // namespace

void DrawGantrioBadge(CInst* pInst, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale)
{
    if (!pGraphics || !pInst->GetSymbol())
        return;
    const Gdiplus::RectF badge = BadgeRect(pInst);
    const float x0 = (position.X + badge.X) * scale;
    const float y0 = (position.Y + badge.Y) * scale;
    const float x1 = x0 + kBadgeWidth * scale;
    const float y1 = y0 + kBadgeHeight * scale;
    Gdiplus::GraphicsPath path;
    path.AddLine(x0, y0, x1 - 1.5f * scale, y0);
    path.AddArc(x1 - 3.0f * scale, y0, 3.0f * scale, 3.0f * scale, 270.0f, 90.0f);
    path.AddLine(x1, y0 + 1.5f * scale, x1, y1);
    path.AddLine(x1, y1, x0 + 0.5f * scale, y1);
    path.AddArc(x0, y1 - scale, scale, scale, 90.0f, 90.0f);
    path.CloseFigure();
    Gdiplus::SolidBrush fill(Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorPrimitiveErrorBadgeBackground).m_color));
    pGraphics->FillPath(&fill, &path);
    Gdiplus::Pen pen(Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorPrimitiveErrorBadgeBorder).m_color),
                     0.2f * scale);
    pGraphics->DrawPath(&pen, &path);
    CAntiAliasScope antiAlias(pGraphics, false);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(13, 1.1f * scale));
    const Gdiplus::RectF textRect(x0 + 0.75f * scale, y0 + 0.375f * scale, kBadgeWidth * scale, kBadgeHeight * scale);
    DrawStringInRect(pGraphics, textRect, "! Click", pFont.get(),
                     Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorPrimitiveErrorBadgeText).m_color), 0, 0,
                     false);
}

bool GantrioBadgeContains(CInst* pInst, const Gdiplus::PointF& point)
{
    const Gdiplus::RectF badge = BadgeRect(pInst);
    return point.X >= badge.X && point.X < badge.X + badge.Width && point.Y >= badge.Y &&
           point.Y < badge.Y + badge.Height;
}

// ---- CInstGantrio -------------------------------------------------------------------------------

CInstGantrio::CInstGantrio(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstHID(typeId, pParent, pPosition), m_pSerialPort(std::make_unique<CInstComPort>(586, nullptr, nullptr))
{
    m_cursor.m_cursorType = -1;
    m_pSerialPort->ServeBoard(this, kSerialBaud);
}

CInstGantrio::~CInstGantrio()
{
    Unregister();
    m_pSerialPort.reset();
}

CString CInstGantrio::GetName() { return LoadResString(22004); }
CString CInstGantrio::GetDescription() { return LoadResString(22003); }

std::vector<CInstGantrio*>& CInstGantrio::Boards()
{
    static std::vector<CInstGantrio*> s_boards;
    return s_boards;
}

CInstGantrio* CInstGantrio::FindBoard(int boardNumber)
{
    std::vector<CInstGantrio*>& boards = Boards();
    return boardNumber >= 1 && boardNumber <= static_cast<int>(boards.size()) ? boards[boardNumber - 1] : nullptr;
}

void CInstGantrio::Register()
{
    Unregister();
    Boards().push_back(this);
    m_boardNumber = static_cast<int>(Boards().size());
}

void CInstGantrio::Unregister()
{
    std::vector<CInstGantrio*>& boards = Boards();
    const auto it = std::find(boards.begin(), boards.end(), this);
    m_boardNumber = 0;
    if (it == boards.end())
        return;
    const size_t from = static_cast<size_t>(it - boards.begin());
    boards.erase(it);
    // The later boards move up; their numbers follow, and their claw modules re-read the addresses,
    // so that an address never names another board.
    for (size_t n = from; n < boards.size(); ++n) {
        CInstGantrio* pBoard = boards[n];
        pBoard->m_boardNumber = static_cast<int>(n + 1);
        const DWORD id = pBoard->NewTriggerId();
        pBoard->Fire(kOutInfo, id);
        pBoard->FireClawOutputs(id);
    }
}

int CInstGantrio::GetClawAddress(int claw) const { return MakeClawAddress(m_boardNumber, claw); }

void CInstGantrio::FireClawOutputs(DWORD id)
{
    for (int n = 0; n < 4; ++n)
        Fire(kOutFirstClaw + n, id);
}

void CInstGantrio::RedrawIfShown()
{
    CSynth* pSynth = GetSynth();
    if (pSynth && pSynth->m_pShownModule && pSynth->m_pShownModule == GetParent())
        pSynth->RedrawItem(this, nullptr, 0);
}

void CInstGantrio::Detach(CInst* pArg)
{
    CInstHID::Detach(pArg);
    Unregister();
}

bool CInstGantrio::IsInputLinked(int index)
{
    CConnectorIn* pIn = GetInput(index);
    return index >= kInFirstOutput && pIn && pIn->GetLinkCount() > 0;
}

void CInstGantrio::OnInputLinkChanged(int inputIndex)
{
    CInstHID::OnInputLinkChanged(inputIndex);
    if (IsInputLinked(inputIndex))
        L2R_TriggerId(NewTriggerId(), inputIndex);
}

void CInstGantrio::OnOutputLinkChanged(int outputIndex)
{
    CInstHID::OnOutputLinkChanged(outputIndex);
    m_outputLinksChanged = 1;
}

void CInstGantrio::DrawErrorOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale)
{
    if (m_notResponding && GetSymbol())
        DrawGantrioBadge(this, pGraphics, position, scale);
    CInstHID::DrawErrorOutline(pGraphics, position, scale);
}

CMouseCursorInfo* CInstGantrio::HitTest(const Gdiplus::PointF& point)
{
    return m_notResponding && GantrioBadgeContains(this, point) ? &m_cursor : nullptr;
}

void CInstGantrio::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (pEvent && pEvent->m_kind == kMouseLeftDown && m_notResponding && GantrioBadgeContains(this, pEvent->m_point))
        AfxMessageBox(11225, MB_OK);
}

// ---- values --------------------------------------------------------------------------------------

bool CInstGantrio::R2L_GetBoolean(DWORD, int index)
{
    if (index == kOutConnected)
        return m_open;
    if (index >= kOutFirstButton && index < kOutFirstButton + 4)
        return m_buttons[index - kOutFirstButton] != 0;
    if (index >= kOutFirstDigital && index < kOutFirstDigital + 4)
        return m_digitalInputs[index - kOutFirstDigital] != 0;
    return false;
}

int CInstGantrio::R2L_GetInt(DWORD, int index)
{
    if (index == kOutInfo)
        return GetClawAddress(5);
    if (index >= kOutFirstAnalog && index < kOutFirstAnalog + 5)
        return m_analog[index - kOutFirstAnalog];
    if (index >= kOutFirstClaw && index < kOutFirstClaw + 4)
        return GetClawAddress(index - kOutFirstClaw + 1);
    return 0;
}

CString CInstGantrio::R2L_GetString(DWORD, int index)
{
    if (index != kOutInfo)
        return CString();
    if (m_open && m_transport == kBluetooth)
        return "Bluetooth Acquired (no other version info available when using Bluetooth)";
    if (m_open && m_transport == kUsb) {
        CString text;
        text.Format(", version %d.%d rev %d, %d claws supported, extid %d", m_versionMajor, m_versionMinor,
                    m_revision, m_clawsSupported, GetClawAddress(5));
        return m_boardName + text;
    }
    if (m_transport == kBluetooth && m_pSerialPort->IsConnecting())
        return "Bluetooth connecting...";
    return CString();
}

// ---- connecting ----------------------------------------------------------------------------------

void CInstGantrio::Connect()
{
    const DWORD id = NewTriggerId();
    CConnectorIn* pBoard = GetInput(kInBoard);
    const CString board = pBoard ? pBoard->GetString(id) : CString();
    if (board.Left(3) == "COM") {
        m_transport = kBluetooth;
        m_serialPortNumber = std::atoi(board.Mid(3).GetString());
        if (m_serialPortNumber < 0)
            m_serialPortNumber = 0;
        m_pSerialPort->OpenPort(m_serialPortNumber);
        Fire(kOutInfo, NewTriggerId());
        return;
    }
    m_transport = kUsb;
    EnumerateDevices();
    int count = 0;
    for (size_t i = 0; i < m_products.size() && i < m_manufacturers.size(); ++i) {
        const CString& product = m_products[i];
        if (product.Left(7) != "Gantrio" || m_manufacturers[i] != "Harrowind")
            continue;
        const CString name = product.Mid(8, 24);
        const bool match = board.IsEmpty() ||
                           (board.GetLength() == 1 && std::strtol(board.GetString(), nullptr, 10) == count) ||
                           board == name;
        ++count;
        if (!match)
            continue;
        m_outputMaskResend = 1;
        m_outputMaskCountdown = 0;
        OpenDevice(static_cast<int>(i));
        if (m_open) {
            m_boardName = name;
            GetAppSettings().m_gantrioBoard = name;
        }
        OnConnected();
        return;
    }
}

void CInstGantrio::Disconnect()
{
    m_revision = -1;
    if (m_transport == kUsb) {
        if (IsDeviceOpen()) {
            CInstHID::CloseDevice();
            OnDeviceLost();
        }
    } else if (m_transport == kBluetooth) {
        if (m_pSerialPort->IsOpen()) {
            m_pSerialPort->ClosePort();
            m_pSerialPort->ClearQueue();
            OnDeviceLost();
        }
        m_open = false;
        Fire(kOutConnected, NewTriggerId());
    }
}

void CInstGantrio::OnConnected()
{
    if (!m_open)
        return;
    if (m_notResponding) {
        m_notResponding = 0;
        RedrawIfShown();
    }
    WriteData(GantrioMsg::kVersion);
    WriteData(GantrioMsg::kReset);
    Register();
    FireClawOutputs(NewTriggerId());
    const DWORD id = NewTriggerId();
    for (int n = kInFirstOutput; n < GetInputCount(); ++n)
        L2R_TriggerId(id, n);
}

void CInstGantrio::CloseDevice()
{
    if (!IsDeviceOpen())
        return;
    CInstHID::CloseDevice();
    OnDeviceLost();
}

void CInstGantrio::OnDeviceLost()
{
    Unregister();
    m_versionMajor = m_versionMinor = m_clawsSupported = 0;
    m_boardName.Empty();
    m_connectedOnce = 0;
    for (int n = 0; n < 4; ++n) {
        m_clawKinds[n] = -1;
        m_sideHolds[n] = m_sideMayShare[n] = 0;
    }
    m_buzzerClaw = -1;
    m_revision = -1;
    const DWORD id = NewTriggerId();
    Fire(kOutInfo, id);
    FireClawOutputs(id);
}

bool CInstGantrio::IsDeviceOpen()
{
    if (m_transport == kUsb)
        return CInstHID::IsDeviceOpen();
    return m_transport == kBluetooth && m_pSerialPort->IsOpen();
}

// ---- sending -------------------------------------------------------------------------------------

bool CInstGantrio::WriteData(const CString& text)
{
    if (m_transport == kUsb)
        return CInstHID::WriteData(text);
    if (m_transport != kBluetooth)
        return false;
    m_serialQueue.push_back(text + GantrioMsg::kEnd);
    return true;
}

void CInstGantrio::RemovePendingMessages(const CString& hex)
{
    if (m_transport == kUsb) {
        RemovePendingWrites(hex);
    } else if (m_transport == kBluetooth) {
        std::erase_if(m_serialQueue, [&](const CString& s) { return s.Find(hex.GetString()) >= 0; });
    }
}

void CInstGantrio::QueueClawSetting(const CString& hex)
{
    if (m_pendingClawSettings.Find(hex.GetString()) < 0)
        m_pendingClawSettings += hex;
}

void CInstGantrio::FlushClawSettings()
{
    if (m_pendingClawSettings.IsEmpty())
        return;
    WriteData(m_pendingClawSettings);
    m_pendingClawSettings.Empty();
}

void CInstGantrio::SendOutputMask() { WriteData(CString(GantrioMsg::kOutputs) + HexByte(m_outputMask)); }

int CInstGantrio::Rate(DWORD id)
{
    CConnectorIn* pIn = GetInput(kInRate);
    if (!pIn || pIn->GetLinkCount() == 0)
        return 99;
    return std::clamp(pIn->GetInt(id), 0, 100);
}

void CInstGantrio::SendChannels(DWORD id)
{
    CString channels;
    for (int n = 0; n < 8; ++n) {
        CConnectorIn* pIn = GetInput(kInFirstChannel + n);
        const int value = pIn ? std::clamp(pIn->GetInt(id), 0, 999) : 0;
        channels += CString(GantrioMsg::kChannel) + HexByte(n) + HexWord(value);
    }
    const int rate = Rate(id);
    RemovePendingMessages(GantrioMsg::kChannel);
    WriteData(CString(GantrioMsg::kRate) + HexWord(rate) + channels);
}

void CInstGantrio::L2R_TriggerId(DWORD id, int index)
{
    if (index == kInConnect) {
        Disconnect();
        m_silentTicks = 0;
        m_outputMaskResend = 0;
        Connect();
    } else if (index >= kInFirstOutput && index < kInFirstChannel) {
        CConnectorIn* pIn = GetInput(index);
        const int bit = 1 << (index - kInFirstOutput);
        if (pIn && pIn->GetBoolean(id))
            m_outputMask |= bit;
        else
            m_outputMask &= ~bit;
        RemovePendingMessages(GantrioMsg::kOutputs);
        SendOutputMask();
    } else if (index >= kInFirstChannel && index < kInRate) {
        if (static_cast<int>(id) != m_lastChannelTriggerId) {
            SendChannels(id);
            m_lastChannelTriggerId = static_cast<int>(id);
        }
    } else if (index == kInRate) {
        WriteData(CString(GantrioMsg::kRate) + HexWord(Rate(id)));
    }
}

// ---- receiving -----------------------------------------------------------------------------------

void CInstGantrio::GetLastData(CString& hex)
{
    if (m_transport == kUsb) {
        CInstHID::GetLastData(hex);
        return;
    }
    const int length = m_serialReceived.GetLength();
    if (length >= 4 && m_serialReceived.Right(4) == GantrioMsg::kEnd) {
        m_lastSerialReport = m_serialReceived.Left(length - 4);
        m_serialReceived.Empty();
    }
    // Until a message is complete the last one stands, so that it is not parsed again.
    hex = m_lastSerialReport;
}

void CInstGantrio::AppendSerialData(const CString& hex)
{
    m_serialReceived += hex;
    ++m_serialReceiveCount;
    if (m_serialReceived.GetLength() > kMaxSerialBuffer)
        m_serialReceived = m_serialReceived.Right(kMaxSerialBuffer);
}

void CInstGantrio::OnDataChanged(const CString& text)
{
    std::fill(std::begin(m_clawKinds), std::end(m_clawKinds), -1);
    const DWORD id = NewTriggerId();
    bool changed[kClawCount] = {};
    bool claw5Reported = false;
    for (int pos = 0; pos < text.GetLength();)
        ParseMessage(text, pos, id, changed, claw5Reported);
    for (int claw = 1; claw <= 4; ++claw) {
        if (changed[claw - 1] || (m_outputLinksChanged && m_clawKinds[claw - 1] != kClawSpeakup))
            Fire(kOutFirstClaw + claw - 1, id);
    }
    if (claw5Reported)
        Fire(kOutInfo, id);
    m_outputLinksChanged = 0;
}

void CInstGantrio::ParseMessage(const CString& text, int& pos, DWORD id, bool changed[kClawCount],
                                bool& claw5Reported)
{
    const int p = pos;
    if (ByteAt(text, p) != '#') {
        pos = p + 2;
        return;
    }
    switch (ByteAt(text, p + 2)) {
    case 'B': {
        const int bits = ByteAt(text, p + 4);
        for (int bit = 0; bit < 4; ++bit) {
            const BYTE v = (bits >> bit) & 1;
            if (v != m_buttons[bit]) {
                m_buttons[bit] = v;
                Fire(kOutFirstButton + bit, id);
            }
        }
        pos = p + 6;
        break;
    }
    case 'D': {
        const int bits = ByteAt(text, p + 4);
        for (int bit = 0; bit < 5; ++bit) {
            const BYTE v = (bits >> bit) & 1;
            if (v != m_digitalInputs[bit]) {
                m_digitalInputs[bit] = v;
                Fire(kOutFirstDigital + bit, id);
            }
        }
        pos = p + 6;
        break;
    }
    case 'A':
        for (int n = 0; n < 5; ++n) {
            const int v = static_cast<int>(ParseHex(text.Mid(p + 4 + 4 * n, 4)));
            if (v != m_analog[n]) {
                m_analog[n] = v;
                Fire(kOutFirstAnalog + n, id);
            }
        }
        pos = p + 24;
        break;
    case 'C': {
        const int claw = ByteAt(text, p + 4);
        const int kind = ByteAt(text, p + 6);
        const int length = ClawDataLength(kind);
        if (claw == 5)
            claw5Reported = true;
        if (claw >= 1 && claw <= kClawCount && length > 0) {
            m_clawKinds[claw - 1] = kind;
            const CString data = text.Mid(p + 8, 2 * length);
            if (data != m_clawData[claw - 1] || kind == kClawSpeakup)
                changed[claw - 1] = true;
            m_clawData[claw - 1] = data;
        }
        pos = p + 8 + 2 * length;
        break;
    }
    case 'Z':
        if (m_buzzerClaw >= 1 && m_buzzerClaw <= 4) {
            const CString data = HexByte(ByteAt(text, p + 6));
            if (data != m_clawData[m_buzzerClaw - 1])
                changed[m_buzzerClaw - 1] = true;
            m_clawData[m_buzzerClaw - 1] = data;
        }
        pos = p + 8;
        break;
    case 'V':
        m_versionMajor = ByteAt(text, p + 4);
        m_versionMinor = ByteAt(text, p + 6);
        m_clawsSupported = ByteAt(text, p + 8);
        WriteData(GantrioMsg::kRevision);
        pos = p + 14;
        break;
    case 'H': {
        const int revision = ByteAt(text, p + 4);
        if (revision != m_revision) {
            m_revision = revision;
            Fire(kOutInfo, id);
        }
        pos = p + 6;
        break;
    }
    default:
        pos = p + 4;
        break;
    }
}

// ---- polling -------------------------------------------------------------------------------------

void CInstGantrio::OnTick()
{
    CEngineLock lock(g_engineMutex);
    CInstHID::OnTick();
    if (m_transport == kBluetooth && ++s_serialTicks >= 4) {
        s_serialTicks = 0;
        if (m_serialPortNumber != -1 && !m_pSerialPort->IsOpen()) {
            if (!m_pSerialPort->IsConnecting())
                m_pSerialPort->OpenPort(m_serialPortNumber);
        } else if (m_pSerialPort->IsOpen() && !m_serialQueue.empty()) {
            m_pSerialPort->EnqueueText(m_serialQueue.front());
            m_serialQueue.erase(m_serialQueue.begin());
        }
    }
    if (++s_flushTicks > kFlushAfterTicks && m_connectedOnce)
        FlushClawSettings();
    if (IsDeviceOpen() != m_open) {
        if (!m_open) {
            m_open = true;
            if (!m_connectedOnce) {
                OnConnected();
                m_connectedOnce = 1;
                s_serialTicks = 0;
                s_flushTicks = 0;
            }
        }
        const DWORD id = NewTriggerId();
        Fire(kOutConnected, id);
        Fire(kOutInfo, id);
    }
}

void CInstGantrio::AfterPoll()
{
    if (m_transport == kUsb)
        FlushClawSettings();
    CheckWatchdog();
    if (!m_outputMaskResend)
        return;
    if (m_outputMaskCountdown == -1) {
        SendOutputMask();
        m_outputMaskResend = 0;
    } else if (++m_outputMaskCountdown >= kMaskResendTicks) {
        m_outputMaskCountdown = -1;
        SendOutputMask();
    }
}

void CInstGantrio::CheckWatchdog()
{
    if (m_transport == kUsb) {
        const DWORD count = m_device.ReadCount();
        m_silentTicks = count == m_lastDataCount ? m_silentTicks + 1 : 0;
        m_lastDataCount = count;
        if (m_silentTicks > kUsbSilentLimit) {
            m_notResponding = 1;
            m_device.SetLost();
            RedrawIfShown();
        }
    } else if (m_transport == kBluetooth && m_open) {
        m_silentTicks = m_serialReceiveCount == m_lastDataCount ? m_silentTicks + 1 : 0;
        m_lastDataCount = m_serialReceiveCount;
        if (m_silentTicks > kSerialSilentLimit && IsDeviceOpen() && !m_pSerialPort->IsConnecting()) {
            Disconnect();
            m_silentTicks = 0;
            m_outputMaskResend = 0;
            Connect();
        }
    }
}

// ---- claw bookkeeping ------------------------------------------------------------------------------

bool CInstGantrio::ClaimBuzzer(int claw)
{
    if (m_buzzerClaw != -1 && m_buzzerClaw != claw)
        return false;
    m_buzzerClaw = claw;
    return true;
}

bool CInstGantrio::ReleaseBuzzer(int claw)
{
    if (m_buzzerClaw != claw)
        return false;
    m_buzzerClaw = -1;
    return true;
}

bool CInstGantrio::ClaimSideClaw(int claw, bool mayShare)
{
    if (claw < 1 || claw > 4)
        return false;
    const int other = (claw - 1) ^ 1;
    if (m_sideHolds[other] && (!mayShare || !m_sideMayShare[other]))
        return false;
    m_sideHolds[claw - 1] = 1;
    m_sideMayShare[claw - 1] = mayShare ? 1 : 0;
    return true;
}

void CInstGantrio::ClearSideClaw(int claw)
{
    if (claw >= 1 && claw <= 4)
        m_sideHolds[claw - 1] = 0;
}
