#include "components/io/Emacsys.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "components/io/Hid.h"
#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

namespace {

constexpr size_t kReportBytes = 65;
constexpr int kReadSliceMs = 20;
constexpr const char* kBoardId = "vid_04d8&pid_fd37&rev_1000";
constexpr size_t kMessageChars = 160;
constexpr size_t kSendPartChars = 50;
constexpr size_t kReceivePartChars = 40;
constexpr int kLastReceivePart = 3;

// Outputs of the board component.
constexpr int kOutConnected = 0;
constexpr int kFirstInputOutput = 1;
constexpr int kFirstAnalogOutput = 17;
constexpr int kOutNumber = 25;
constexpr int kBoardOutputs = 26;

enum { kInBoard, kInRecipient, kInText, kInQueue, kInNext, kInClear };
enum { kOutStatus, kOutSignal, kOutSendState, kOutWaiting, kOutTexts, kOutSenders, kGsmOutputs };

std::vector<CEmacsysDevice*>& Boards()
{
    static std::vector<CEmacsysDevice*> boards;
    return boards;
}

// Decimal digits from p on, at most maxDigits of them; none read gives 0.
int Digits(const BYTE* p, const BYTE* pEnd, int maxDigits)
{
    int value = 0;
    for (int n = 0; n < maxDigits && p < pEnd && std::isdigit(*p); ++n, ++p)
        value = value * 10 + (*p - '0');
    return value;
}

// The zero-ended text from p on, inside the report.
std::string Text(const BYTE* p, const BYTE* pEnd)
{
    const BYTE* pStop = std::find(p, pEnd, BYTE(0));
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(pStop - p));
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// ---- CEmacsysDevice ----------------------------------------------------------------------------

bool CEmacsysDevice::OpenBoard()
{
    for (const SHidRawInfo& info : EnumerateHidRaw()) {
        if (Lower(CHidDevice::HardwareId(info).str()).find(kBoardId) == std::string::npos)
            continue;
        m_open = OpenReportHandles(info.path, m_write, m_read);
        break;
    }
    return m_open;
}

bool CEmacsysDevice::Start()
{
    if (!m_open)
        OpenBoard();
    if (m_open && !m_reader.joinable()) {
        m_stop = false;
        m_reader = std::thread(&CEmacsysDevice::ReaderLoop, this);
        RequestStart();
    }
    return m_open;
}

void CEmacsysDevice::Close()
{
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    m_write.Close();
    m_read.Close();
    ResetState();
}

void CEmacsysDevice::ResetState()
{
    m_open = false;
    m_lost = false;
    m_signal = kNoSignal;
    m_registered = false;
    m_sendState = 0;
    m_messageWaiting = false;
    m_receiveParts = 0;
    m_sendParts = 0;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_received.Empty();
        m_sender.Empty();
    }
    m_toSend.Empty();
    m_sendPhase = 0;
    m_receivePhase = 0;
    m_statusPending = false;
    m_signalPending = false;
    m_ioPending = false;
    for (auto& b : m_inputs)
        b = false;
    for (auto& v : m_analog)
        v = 0;
    m_kind = 0;
    m_wait = 0;
}

bool CEmacsysDevice::BeginPhase(int kind)
{
    const bool bPhases = m_sendPhase != 0 || m_receivePhase != 0;
    if (m_open && !bPhases && !m_statusPending && !m_signalPending && !m_ioPending &&
        (kind < kPhaseSignal || m_registered)) {
        m_wait = 0;
        m_kind = kind;
        return true;
    }
    if (kind != m_kind)
        return false;
    ++m_wait;
    if (!bPhases) {
        // A board that never answers must not hold every later request back.
        if (m_ioPending && kind == kPhaseIO && m_wait > 10)
            m_ioPending = false;
        else if (m_statusPending && kind == kPhaseStatus && m_wait > 5)
            m_statusPending = false;
        else if (m_signalPending && kind == kPhaseSignal && m_wait > 10)
            m_signalPending = false;
    } else if (m_wait > 100) {
        if (m_sendPhase > 0)
            m_sendPhase = -2;
        if (m_receivePhase > 0)
            m_receivePhase = -1;
    }
    return false;
}

bool CEmacsysDevice::Write(const std::string& request)
{
    if (!m_open)
        return false;
    BYTE report[kReportBytes] = {};
    std::copy_n(request.begin(), std::min(request.size(), kReportBytes - 1), report + 1);
    return m_write.Write(report, sizeof(report));
}

// A request of the receive or send steps: a closed board ends that step with an error.
bool CEmacsysDevice::SendRequest(const std::string& request, std::atomic<int>* pPhase, int phase)
{
    if (!m_open) {
        *pPhase = -1;
        return false;
    }
    // The phase moves before the write, so that a quick reply finds it.
    *pPhase = phase;
    return Write(request);
}

bool CEmacsysDevice::RequestStart() { return Write("S"); }

bool CEmacsysDevice::RequestIO(WORD mask)
{
    if (!m_open)
        return false;
    m_ioPending = true;
    return Write(std::string("BB") + static_cast<char>(mask & 0xFF) + static_cast<char>(mask >> 8));
}

bool CEmacsysDevice::RequestSignal()
{
    if (!m_open)
        return false;
    m_signalPending = true;
    return Write("KA");
}

bool CEmacsysDevice::RequestStatus()
{
    if (!m_open)
        return false;
    m_statusPending = true;
    return Write("KB");
}

bool CEmacsysDevice::RequestDelete() { return SendRequest("KC1", &m_receivePhase, kPhaseDone); }
bool CEmacsysDevice::RequestSendBegin() { return SendRequest("KD", &m_sendPhase, 2); }
bool CEmacsysDevice::RequestSender() { return SendRequest("KP", &m_receivePhase, 4); }
bool CEmacsysDevice::RequestCommit() { return SendRequest("KS", &m_sendPhase, kPhaseDone); }

bool CEmacsysDevice::RequestReadPart()
{
    const std::string offset = std::to_string(m_receiveParts * static_cast<int>(kReceivePartChars));
    return SendRequest("KN" + offset + "," + std::to_string(kReceivePartChars) + ",", &m_receivePhase, 1);
}

bool CEmacsysDevice::RequestRecipient(const CString& number)
{
    // The number ends with a zero byte, which the report's padding gives.
    return SendRequest("KT" + number.str().substr(0, kReportBytes - 4), &m_sendPhase, 4);
}

bool CEmacsysDevice::HasTextLeft() const
{
    return static_cast<size_t>(m_sendParts) * kSendPartChars < m_toSend.str().size();
}

bool CEmacsysDevice::RequestMessagePart()
{
    const size_t offset = static_cast<size_t>(m_sendParts) * kSendPartChars;
    const std::string part = offset < m_toSend.str().size() ? m_toSend.str().substr(offset, kSendPartChars) : "";
    // A last, short part counts its terminating zero byte too.
    const size_t length = part.size() < kSendPartChars ? part.size() + 1 : part.size();
    return SendRequest("KM" + std::to_string(offset) + "," + std::to_string(length) + "," + part, &m_sendPhase, 6);
}

bool CEmacsysDevice::StartReceive()
{
    if (m_receivePhase != 0)
        return false;
    if (!m_open) {
        m_receivePhase = -1;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_received.Empty();
    }
    m_receiveParts = 0;
    return RequestReadPart();
}

void CEmacsysDevice::SendTextMessage(const CString& number, const CString& text)
{
    m_sendParts = 0;
    m_toSend = CString(text.str().substr(0, kMessageChars));
    if (!m_open || number.IsEmpty()) {
        m_sendPhase = -1;
        return;
    }
    RequestRecipient(number);
}

void CEmacsysDevice::WriteOutputs(WORD mask)
{
    if (m_lost)
        Close();
    if (BeginPhase(kPhaseIO))
        RequestIO(mask);
}

CString CEmacsysDevice::GetReceivedText() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_received;
}

CString CEmacsysDevice::GetSenderNumber() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_sender;
}

void CEmacsysDevice::ApplyReply(const BYTE* p, size_t length)
{
    if (length < 4)
        return;
    const BYTE* pEnd = p + length;
    const BYTE kind = p[1], group = p[2], what = p[3];
    if (kind == 'E') {
        if (group == 'B' && what == 'B')
            m_ioPending = false;
        else if (group == 'K' && what == 'A')
            m_signalPending = false;
        else if (group == 'K' && what == 'B')
            m_statusPending = false;
        else if (group == 'K' && (what == 'C' || what == 'N' || what == 'P'))
            m_receivePhase = -1;
        else if (group == 'K' && (what == 'D' || what == 'M' || what == 'S' || what == 'T'))
            m_sendPhase = -1;
        return;
    }
    if (kind != 'R')
        return;
    if (group == 0 && what == 'D') {
        m_sendPhase = 3;
        return;
    }
    if (group == 'B' && what == 'B') {
        if (length < 24)
            return;
        for (int n = 0; n < 8; ++n) {
            m_inputs[n] = (p[5] >> n) & 1;
            m_inputs[8 + n] = (p[4] >> n) & 1;
        }
        for (int n = 0; n < 8; ++n)
            m_analog[n] = static_cast<WORD>((p[8 + 2 * n] << 8) | p[9 + 2 * n]);
        m_ioPending = false;
        return;
    }
    if (group != 'K')
        return;
    switch (what) {
    case 'A':
        m_signal = Digits(p + 4, pEnd, 3);
        m_signalPending = false;
        break;
    case 'B':
        if (length < 13)
            return;
        m_registered = p[4] == '1';
        m_sendState = Digits(p + 10, p + 12, 2);
        m_messageWaiting = p[12] == '1';
        m_statusPending = false;
        break;
    case 'C':
        m_messageWaiting = false;
        m_receivePhase = 0;
        break;
    case 'D':
        m_sendPhase = 3;
        break;
    case 'M':
        ++m_sendParts;
        m_sendPhase = 5;
        break;
    case 'T':
        m_sendPhase = 5;
        break;
    case 'S':
        m_sendPhase = kPhaseGot;
        break;
    case 'N': {
        const std::string fields = Text(p + 4, pEnd);
        size_t at = fields.find(',');
        at = at == std::string::npos ? at : fields.find(',', at + 1);
        const std::string part = at == std::string::npos ? "" : fields.substr(at + 1, kReceivePartChars);
        {
            std::lock_guard<std::mutex> lock(m_textLock);
            m_received += CString(part);
        }
        if (part.size() < kReceivePartChars || m_receiveParts == kLastReceivePart) {
            m_receivePhase = 3;
        } else {
            ++m_receiveParts;
            m_receivePhase = 2;
        }
        break;
    }
    case 'P': {
        CString sender(Text(p + 4, pEnd));
        {
            std::lock_guard<std::mutex> lock(m_textLock);
            m_sender = std::move(sender);
        }
        m_receivePhase = kPhaseGot;
        break;
    }
    default:
        break;
    }
}

void CEmacsysDevice::ReaderLoop()
{
    BYTE report[kReportBytes] = {};
    while (!m_stop) {
        // hidraw hands the data of the board's unnumbered reports without the id byte.
        const int n = m_read.Read(report + 1, kReportBytes - 1, kReadSliceMs);
        if (n == 0)
            continue;
        if (n < 0) {
            m_lost = true;
            return;
        }
        ApplyReply(report, static_cast<size_t>(n) + 1);
        std::fill(report + 1, report + kReportBytes, BYTE(0));
    }
}

// ---- CInstEmacsys ------------------------------------------------------------------------------

CEmacsysDevice* CInstEmacsys::BoardByNumber(int number)
{
    const std::vector<CEmacsysDevice*>& boards = Boards();
    return number >= 1 && static_cast<size_t>(number) <= boards.size() ? boards[static_cast<size_t>(number - 1)]
                                                                         : nullptr;
}

CInstEmacsys::CInstEmacsys(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstIOComponentTickerBase(typeId, pParent, pPosition)
{
}

CInstEmacsys::~CInstEmacsys() { Forget(); }

CString CInstEmacsys::GetName() { return LoadResString(21628); }
CString CInstEmacsys::GetDescription() { return LoadResString(21627); }

void CInstEmacsys::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

bool CInstEmacsys::InBool(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn && pIn->GetBoolean(id);
}

void CInstEmacsys::Init()
{
    for (int n = 0; n < kBoardOutputs; ++n)
        Fire(n, NewTriggerId());
}

void CInstEmacsys::Forget()
{
    m_mask = 0;
    m_device.Close();
    m_number = 0;
    m_connected = false;
    std::erase(Boards(), &m_device);
}

void CInstEmacsys::Detach(CInst* pArg)
{
    CInstIOComponentTickerBase::Detach(pArg);
    Forget();
}

bool CInstEmacsys::IsInputLinked(int index)
{
    CConnectorIn* pIn = GetInput(index);
    return index != 0 && pIn && pIn->GetLinkCount() > 0;
}

bool CInstEmacsys::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    if (index == kOutConnected)
        return m_connected;
    return index >= kFirstInputOutput && index < kFirstAnalogOutput && m_inputs[index - kFirstInputOutput];
}

int CInstEmacsys::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    if (index >= kFirstAnalogOutput && index < kOutNumber)
        return m_analog[index - kFirstAnalogOutput];
    return index == kOutNumber ? m_number : 0;
}

void CInstEmacsys::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0) {
        Connect();
    } else if (index >= 1 && index <= 16) {
        const WORD bit = static_cast<WORD>(1u << (index - 1));
        m_mask = InBool(index, id) ? (m_mask | bit) : (m_mask & ~bit);
    }
}

void CInstEmacsys::Connect()
{
    if (m_device.IsOpen())
        return;
    // A lost board still counts in the list until it is gone from there.
    std::erase(Boards(), &m_device);
    m_device.Close();
    if (!m_device.Start())
        return;
    m_connected = true;
    Boards().push_back(&m_device);
    m_number = static_cast<int>(Boards().size());
    const DWORD t = NewTriggerId();
    m_mask = 0;
    for (int n = 1; n <= 16; ++n)
        if (InBool(n, t))
            m_mask = static_cast<WORD>(m_mask | (1u << (n - 1)));
    Fire(kOutConnected, t);
}

void CInstEmacsys::OnTick()
{
    CEngineLock lock(g_engineMutex);
    const DWORD t = NewTriggerId();
    const bool bOpen = m_device.IsOpen();
    const bool bChanged = bOpen != m_connected;
    if (bChanged) {
        m_connected = bOpen;
        Fire(kOutConnected, t);
    }
    if (bChanged || bOpen)
        Fire(kOutNumber, t);
    if (!bOpen)
        return;
    m_device.WriteOutputs(m_mask);
    for (int n = 0; n < 16; ++n) {
        const bool b = m_device.GetInput(n);
        if (b != m_inputs[n]) {
            m_inputs[n] = b;
            Fire(kFirstInputOutput + n, t);
        }
    }
    for (int n = 0; n < 8; ++n) {
        const WORD v = m_device.GetAnalog(n);
        if (v != m_analog[n]) {
            m_analog[n] = v;
            Fire(kFirstAnalogOutput + n, t);
        }
    }
}

// ---- CInstEmacsysGSM ---------------------------------------------------------------------------

CInstEmacsysGSM::CInstEmacsysGSM(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstEmacsysGSM::GetName() { return LoadResString(21630); }
CString CInstEmacsysGSM::GetDescription() { return LoadResString(21629); }

void CInstEmacsysGSM::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

CString CInstEmacsysGSM::InString(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetString(id) : CString();
}

void CInstEmacsysGSM::Init()
{
    for (int n = 0; n < kGsmOutputs; ++n)
        Fire(n, NewTriggerId());
}

bool CInstEmacsysGSM::IsInputLinked(int index)
{
    CConnectorIn* pIn = GetInput(index);
    return index == kInBoard && pIn && pIn->GetLinkCount() > 0;
}

void CInstEmacsysGSM::OnInputLinkChanged(int index)
{
    CInst::OnInputLinkChanged(index);
    if (index != kInBoard)
        return;
    const DWORD t = NewTriggerId();
    ChooseBoard(t);
    Fire(kOutStatus, t);
}

int CInstEmacsysGSM::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case kOutStatus: return m_status;
    case kOutSignal: return m_signal == CEmacsysDevice::kNoSignal ? -1 : m_signal;
    case kOutSendState: return m_sendState;
    case kOutWaiting: return static_cast<int>(m_recipients.size()) + (m_sending ? 1 : 0);
    default: return 0;
    }
}

std::vector<CString>* CInstEmacsysGSM::R2L_GetStringArray(DWORD id, int index)
{
    (void)id;
    if (index == kOutTexts)
        return &m_texts;
    return index == kOutSenders ? &m_senders : nullptr;
}

void CInstEmacsysGSM::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case kInBoard:
        Poll(id);
        break;
    case kInQueue: {
        const CString number = InString(kInRecipient, id);
        const CString text = InString(kInText, id);
        if (m_pBoard && !number.IsEmpty() && !text.IsEmpty()) {
            m_recipients.push_back(number);
            m_toSend.push_back(text);
            Fire(kOutWaiting, NewTriggerId());
        }
        break;
    }
    case kInNext:
    case kInClear:
        if (m_texts.empty())
            break;
        if (index == kInNext) {
            m_texts.erase(m_texts.begin());
            m_senders.erase(m_senders.begin());
        } else {
            m_texts.clear();
            m_senders.clear();
        }
        Fire(kOutTexts, id);
        Fire(kOutSenders, id);
        break;
    default:
        break;
    }
}

void CInstEmacsysGSM::ChooseBoard(DWORD id)
{
    CConnectorIn* pIn = GetInput(kInBoard);
    m_pBoard = CInstEmacsys::BoardByNumber(pIn ? pIn->GetInt(id) : 0);
    m_status = m_pBoard ? (m_pBoard->IsOpen() ? 1 : 0) + (m_pBoard->IsRegistered() ? 1 : 0) : 0;
}

void CInstEmacsysGSM::Poll(DWORD id)
{
    const int status = m_status;
    ChooseBoard(id);
    if (m_status != status)
        Fire(kOutStatus, id);
    if (!m_pBoard)
        return;
    Receive(*m_pBoard, id);
    SendStep(*m_pBoard, id);
    SignalAndStatus(*m_pBoard, id);
}

void CInstEmacsysGSM::Receive(CEmacsysDevice& board, DWORD id)
{
    if (board.IsMessageWaiting() && board.BeginPhase(CEmacsysDevice::kPhaseReceiving)) {
        board.StartReceive();
        return;
    }
    switch (board.GetReceivePhase()) {
    case 2:
        board.RequestReadPart();
        break;
    case 3:
        board.RequestSender();
        break;
    case CEmacsysDevice::kPhaseGot:
        m_texts.push_back(board.GetReceivedText());
        m_senders.push_back(board.GetSenderNumber());
        Fire(kOutTexts, id);
        Fire(kOutSenders, id);
        board.RequestDelete();
        break;
    case -1:
        m_texts.push_back("ERROR:" + board.GetReceivedText());
        m_senders.push_back("ERROR:" + board.GetSenderNumber());
        Fire(kOutTexts, id);
        Fire(kOutSenders, id);
        board.SetReceivePhase(0);
        break;
    default:
        break;
    }
}

void CInstEmacsysGSM::SetSendState(int state, DWORD id)
{
    if (state == m_sendState)
        return;
    m_sendState = state;
    Fire(kOutSendState, id);
}

void CInstEmacsysGSM::EndSend(CEmacsysDevice& board, DWORD id)
{
    board.SetSendPhase(0);
    m_sending = false;
    Fire(kOutWaiting, id);
}

void CInstEmacsysGSM::SendStep(CEmacsysDevice& board, DWORD id)
{
    if (!m_recipients.empty() && board.BeginPhase(CEmacsysDevice::kPhaseSending) && m_sendState != 1) {
        board.SetSendPhase(1);
        m_sendWait = 0;
        SetSendState(1, id);
        return;
    }
    switch (board.GetSendPhase()) {
    case 1:
        board.RequestSendBegin();
        break;
    case 3:
        if (m_sendWait <= 50) {
            ++m_sendWait;
        } else if (!m_recipients.empty()) {
            const CString number = m_recipients.front();
            const CString text = m_toSend.front();
            m_recipients.pop_front();
            m_toSend.pop_front();
            m_sending = true;
            board.SendTextMessage(number, text);
        } else {
            // The queue was emptied meanwhile; nothing to send.
            EndSend(board, id);
        }
        break;
    case 5:
        if (board.HasTextLeft()) {
            board.RequestMessagePart();
        } else {
            SetSendState(1, id);
            board.RequestCommit();
        }
        break;
    case CEmacsysDevice::kPhaseGot:
        board.SetSendPhase(CEmacsysDevice::kPhaseCheck);
        board.RequestStatus();
        m_statusTimer = 0;
        break;
    case CEmacsysDevice::kPhaseCheck:
        if (board.IsStatusPending())
            break;
        if (board.GetSendStateNumber() != 1) {
            SetSendState(board.GetSendStateNumber(), id);
            EndSend(board, id);
        } else {
            board.RequestStatus();
        }
        break;
    case -2:
        SetSendState(2, id);
        EndSend(board, id);
        break;
    case -1:
        if (m_sendState != 3)
            SetSendState(2, id);
        EndSend(board, id);
        break;
    default:
        break;
    }
}

void CInstEmacsysGSM::SignalAndStatus(CEmacsysDevice& board, DWORD id)
{
    bool bAnswered = false;
    if (m_signalAsked && !board.IsSignalPending()) {
        m_signalAsked = false;
        m_signalTimer = 0;
        bAnswered = true;
    }
    if ((m_signalTimer >= 200 || board.IsSignalPending()) && board.BeginPhase(CEmacsysDevice::kPhaseSignal)) {
        m_signalAsked = board.RequestSignal();
        m_signalTimer = 0;
    }
    if ((m_statusTimer >= 20 || bAnswered) && board.BeginPhase(CEmacsysDevice::kPhaseStatus)) {
        board.RequestStatus();
        m_statusTimer = 0;
    }
    if (board.GetSendStateNumber() == 2)
        SetSendState(2, id);
    if (board.GetSignalQuality() != m_signal) {
        m_signal = board.GetSignalQuality();
        Fire(kOutSignal, id);
    }
    ++m_signalTimer;
    ++m_statusTimer;
}
