#include "components/io/ComPort.h"

#include <chrono>

#include "components/io/Gantrio.h"
#include "components/maths/HexComponents.h"
#include "core/Connector.h"
#include "platform/win32/Resources.h"

namespace {

enum { kInPort, kInBaud, kInStopBits, kInParity, kInDataBits, kInOpen, kInClose, kInText, kInEndByte, kInSend,
       kInHex, kInLogOn, kInClearLog, kInNoTerminator, kInList, kInClearQueue };
enum { kOutOpen, kOutReceived, kOutSent, kOutLog, kOutPorts, kOutConnecting, kOutQueued };
enum { kEventOpened = 0, kEventReceived = 2, kEventLog = 3, kEventSent = 4, kEventDequeued = 6, kEventStale = 100 };

constexpr int kReadTimeoutMs = 10;

CString Printf(const char* pszFormat, int a, int b = 0)
{
    CString text;
    text.Format(pszFormat, a, b);
    return text;
}

} // namespace

CInstComPort::CInstComPort(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstComPortBase(typeId, pParent, pPosition), m_pLive(std::make_shared<SLiveness>())
{
}

CInstComPort::~CInstComPort()
{
    ClosePort();
    CSingleLock lock(&m_pLive->lock, TRUE);
    m_pLive->alive = false;
}

CString CInstComPort::GetName() { return LoadResString(20960); }
CString CInstComPort::GetDescription() { return LoadResString(20959); }

void CInstComPort::Fire(int output)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(NewTriggerId());
}

int CInstComPort::InInt(int input, DWORD id, int unlinked)
{
    CConnectorIn* pIn = GetInput(input);
    if (!pIn || pIn->GetLinkCount() == 0)
        return unlinked;
    return pIn->GetInt(id);
}

bool CInstComPort::InBool(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn && pIn->GetLinkCount() > 0 && pIn->GetBoolean(id);
}

void CInstComPort::Post(SyncEvent* pEvent)
{
    // The stop flag lets a close during a drain end this thread instead of waiting for the drain.
    PostSyncEventUnless(pEvent, m_stop);
}

void CInstComPort::Log(const CString& text)
{
    if (!m_logOn)
        return;
    m_log += text;
    Fire(kOutLog);
}

void CInstComPort::ServeBoard(CInstGantrio* pBoard, DWORD baudRate)
{
    m_pReceivingBoard = pBoard;
    m_defaultBaud = baudRate;
    m_hex = true;
    m_noTerminator = true;
    m_logOn = InBool(kInLogOn, NewTriggerId());
}

void CInstComPort::Init()
{
    const DWORD id = NewTriggerId();
    m_logOn = InBool(kInLogOn, id);
    m_log.Empty();
    Fire(kOutLog);
    m_hex = InBool(kInHex, id);
    m_noTerminator = InBool(kInNoTerminator, id);
    for (int n : {kOutOpen, kOutReceived, kOutLog, kOutPorts, kOutConnecting, kOutQueued})
        Fire(n);
}

void CInstComPort::Detach(CInst* pArg)
{
    CInstComPortBase::Detach(pArg);
    ClosePort();
}

bool CInstComPort::IsInputLinked(int index)
{
    if (index != kInEndByte && index != kInHex && index != kInLogOn)
        return false;
    CConnectorIn* pIn = GetInput(index);
    return pIn && pIn->GetLinkCount() > 0;
}

bool CInstComPort::R2L_GetBoolean(DWORD, int index)
{
    if (index == kOutOpen)
        return m_open;
    return index == kOutConnecting && m_connecting;
}

int CInstComPort::R2L_GetInt(DWORD, int index)
{
    return index == kOutQueued ? m_queuedBytes.load() : 0;
}

CString CInstComPort::R2L_GetString(DWORD, int index)
{
    if (index == kOutReceived)
        return m_received;
    return index == kOutLog ? m_log : CString();
}

std::vector<int>* CInstComPort::R2L_GetIntArray(DWORD, int index)
{
    if (index != kOutPorts)
        return nullptr;
    m_ports = EnumerateSerialPorts();
    return &m_ports;
}

void CInstComPort::OpenPort(int port)
{
    if (m_connecting) {
        Log(Printf("Cannot connect to COM%d while connecting to another port\r\n", port));
        return;
    }
    m_connecting = true;
    Fire(kOutConnecting);
    if (m_pPort)
        ClosePort();
    Log(Printf("Trying to connect to COM%d\r\n", port));
    DWORD generation;
    {
        CSingleLock lock(&m_pLive->lock, TRUE);
        generation = m_generation;
    }
    std::thread(OpenThread, this, m_pLive, port, generation).detach();
}

void CInstComPort::OpenThread(CInstComPort* pThis, std::shared_ptr<SLiveness> pLive, int port, DWORD generation)
{
    auto pPort = std::make_unique<CSerialPort>();
    SSerialSettings settings;
    const bool ok = pPort->Open(port) && pPort->GetSettings(settings);
    if (!ok)
        pPort.reset();
    CSingleLock lock(&pLive->lock, TRUE);
    if (!pLive->alive)
        return;
    if (pThis->m_generation == generation) {
        if (pPort) {
            pThis->m_pPort = std::move(pPort);
            pThis->m_openPort = port;
            pThis->PostSyncEvent(new SyncEventString(CString(), kEventOpened));
        } else {
            pThis->PostSyncEvent(new SyncEventString(Printf("%d:%d", port, static_cast<int>(generation)), kEventOpened));
        }
    } else {
        const char* pszFormat = pPort ? "S:%d:%d" : "F:%d:%d";
        pThis->PostSyncEvent(new SyncEventString(Printf(pszFormat, port, static_cast<int>(generation)), kEventStale));
    }
}

void CInstComPort::FinishOpen()
{
    ClearQueue();
    SSerialSettings settings;
    if (!m_pPort || !m_pPort->GetSettings(settings)) {
        Log("Closed before complete");
        {
            CSingleLock lock(&m_pLive->lock, TRUE);
            m_pPort.reset();
        }
        m_open = false;
        Fire(kOutOpen);
        return;
    }
    const DWORD id = NewTriggerId();
    settings.baudRate = static_cast<DWORD>(InInt(kInBaud, id, static_cast<int>(m_defaultBaud)));
    settings.stopBits = static_cast<BYTE>(InInt(kInStopBits, id, 0));
    settings.parity = static_cast<BYTE>(InInt(kInParity, id, 0));
    settings.dataBits = static_cast<BYTE>(InInt(kInDataBits, id, 8));
    if (!m_pPort->SetSettings(settings)) {
        Log("Failed to set configuration for port\r\n");
        m_open = false;
        Fire(kOutOpen);
        return;
    }
    m_open = true;
    Fire(kOutOpen);
    m_endByte = InInt(kInEndByte, id, -1);
    Log(Printf("COM%d:Open\r\n", m_openPort));
    ClearQueue();
    m_stop = false;
    m_line.Empty();
    m_ioThread = std::thread(&CInstComPort::IoThread, this);
}

void CInstComPort::ClosePort()
{
    CSingleLock lock(&m_pLive->lock, TRUE);
    ++m_generation;
    if (!m_pPort) {
        lock.Unlock();
        Log("Trying to close but No COM port open\r\n");
        return;
    }
    Log(Printf("Trying to close COM%d\r\n", m_openPort));
    if (m_ioThread.joinable()) {
        // The thread wakes every read time-out and never waits on the main thread: the join is
        // bounded by one pass (a write waits at most its own time-out).
        m_stop = true;
        m_ioThread.join();
    }
    m_open = false;
    Fire(kOutOpen);
    if (m_pPort->Close())
        Log(Printf("COM%d:Closed\r\n", m_openPort));
    else
        Log(Printf("COM%d:Failed to close\r\n", m_openPort));
    m_openPort = -1;
    m_pPort.reset();
}

void CInstComPort::EnqueueText(const CString& text)
{
    {
        CSingleLock lock(&m_queueLock, TRUE);
        m_queue.push_back(text);
        m_queuedBytes += text.GetLength();
    }
    Fire(kOutQueued);
}

void CInstComPort::ClearQueue()
{
    {
        CSingleLock lock(&m_queueLock, TRUE);
        m_queue.clear();
        m_queuedBytes = 0;
    }
    Fire(kOutQueued);
}

void CInstComPort::IoThread()
{
    while (!m_stop) {
        ReadByte();
        CString text;
        bool took = false;
        {
            CSingleLock lock(&m_queueLock, TRUE);
            if (!m_queue.empty()) {
                text = m_queue.front();
                m_queue.pop_front();
                m_queuedBytes -= text.GetLength();
                took = true;
            }
        }
        if (took) {
            Post(new SyncEventBool(true, kEventDequeued));
            SendText(text);
        }
    }
}

void CInstComPort::ReadByte()
{
    BYTE byte = 0;
    if (!m_pPort->ReadByte(byte, kReadTimeoutMs))
        return;
    CString one;
    if (m_hex)
        one.Format("%02X", byte);
    else
        one = CString(reinterpret_cast<const char*>(&byte), 1);
    const int endByte = m_endByte;
    if (endByte == -1) {
        Post(new SyncEventString(one, kEventReceived));
        return;
    }
    if (byte == static_cast<BYTE>(endByte)) {
        Post(new SyncEventString(m_line, kEventReceived));
        m_line.Empty();
        return;
    }
    m_line += one;
    if (m_line.GetLength() >= kComPortMaxMessage) {
        Post(new SyncEventString(m_line, kEventReceived));
        m_line.Empty();
    }
}

void CInstComPort::SendText(const CString& text)
{
    const std::string& s = text.str();
    std::string bytes;
    if (m_hex) {
        bytes = HexPairsToBytes(s, s.size());
    } else {
        bytes = s;
        if (!m_noTerminator)
            bytes.push_back('\0');
    }
    // The write time-out: 60 ms a byte and 10 ms more.
    const int timeoutMs = static_cast<int>(std::min<size_t>(bytes.size() * 60 + 10, 600000));
    if (!m_pPort->Write(bytes.data(), bytes.size(), timeoutMs, &m_stop)) {
        if (m_logOn)
            Post(new SyncEventString("Sending data failed\r\n", kEventLog));
        return;
    }
    Post(new SyncEventBool(true, kEventSent));
    if (!m_logOn)
        return;
    CString line;
    if (m_hex)
        line.Format("Sent %d bytes of hex : \"%s\"\r\n", static_cast<int>(bytes.size()), text.GetString());
    else
        line.Format("Sent %d bytes : \"%s\"\r\n", text.GetLength(), text.GetString());
    Post(new SyncEventString(line, kEventLog));
}

void CInstComPort::OnSyncEvent(SyncEvent* pEvent)
{
    CString* pText = pEvent->GetString();
    switch (pEvent->m_id) {
    case kEventOpened:
        if (!pText)
            break;
        if (pText->IsEmpty()) {
            FinishOpen();
        } else {
            Log(Printf("Connect Failed on COM%d\r\n", std::atoi(pText->GetString())));
            m_open = false;
            Fire(kOutOpen);
        }
        m_connecting = false;
        Fire(kOutConnecting);
        break;
    case kEventReceived: {
        if (!pText)
            break;
        m_received = *pText;
        if (m_pReceivingBoard)
            m_pReceivingBoard->AppendSerialData(m_received);
        else
            Fire(kOutReceived);
        if (!m_logOn)
            break;
        const int length = m_received.GetLength();
        CString line;
        if (m_hex && length == 2)
            line.Format("Received 1 byte of hex : \"%s\"\r\n", m_received.GetString());
        else if (m_hex)
            line.Format("Received %d bytes of hex : \"%s\"\r\n", length / 2, m_received.GetString());
        else if (length == 1)
            line.Format("Received 1 byte : \"%s\"\r\n", m_received.GetString());
        else
            line.Format("Received %d bytes : \"%s\"\r\n", length, m_received.GetString());
        Log(line);
        break;
    }
    case kEventLog:
        if (pText)
            Log(*pText);
        break;
    case kEventSent:
        Fire(kOutSent);
        break;
    case kEventDequeued:
        Fire(kOutQueued);
        break;
    case kEventStale: {
        if (!pText)
            break;
        const std::string& s = pText->str();
        const size_t colon = s.find(':');
        const int port = colon == std::string::npos ? 0 : std::atoi(s.c_str() + colon + 1);
        Log(Printf(s.rfind("F", 0) == 0 && (s.size() == 1 || s[1] == ':') ? "Ignored: connect failed COM%d\r\n"
                                                                           : "Ignored: connect success COM%d\r\n",
                   port));
        m_connecting = false;
        Fire(kOutConnecting);
        break;
    }
    default:
        break;
    }
}

void CInstComPort::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case kInOpen: {
        const int port = InInt(kInPort, id, 0);
        if (!m_open)
            OpenPort(port);
        else if (port == m_openPort)
            Log(Printf("COM%d already open\r\n", port));
        else
            Log(Printf("Close COM%d before opening COM%d\r\n", m_openPort, port));
        break;
    }
    case kInClose:
        ClosePort();
        ClearQueue();
        break;
    case kInClearQueue:
        ClearQueue();
        break;
    case kInEndByte:
        m_endByte = InInt(kInEndByte, id, -1);
        break;
    case kInSend:
        m_endByte = InInt(kInEndByte, id, -1);
        if (m_open) {
            CConnectorIn* pIn = GetInput(kInText);
            EnqueueText(pIn ? pIn->GetString(id) : CString());
        } else {
            Log("Cannot send data as port is not open\r\n");
        }
        break;
    case kInHex:
        m_hex = InBool(kInHex, id);
        break;
    case kInLogOn:
        m_logOn = InBool(kInLogOn, id);
        break;
    case kInNoTerminator:
        m_noTerminator = InBool(kInNoTerminator, id);
        break;
    case kInClearLog:
        m_log.Empty();
        Fire(kOutLog);
        break;
    case kInList:
        m_ports = EnumerateSerialPorts();
        Fire(kOutPorts);
        break;
    default:
        break;
    }
}

// ---- CInstComPortList ---------------------------------------------------------------------------

CInstComPortList::CInstComPortList(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstComPortList::GetName() { return LoadResString(21111); }
CString CInstComPortList::GetDescription() { return LoadResString(21112); }

void CInstComPortList::List()
{
    m_ports = EnumerateSerialPorts();
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstComPortList::Init() { List(); }

void CInstComPortList::L2R_TriggerId(DWORD, int) { List(); }

std::vector<int>* CInstComPortList::R2L_GetIntArray(DWORD, int index)
{
    return index == 0 ? &m_ports : nullptr;
}
