#include "components/io/NetworkComponents.h"

#include <algorithm>
#include <cstring>

#include "components/maths/HexComponents.h"
#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

const char kNetworkHandshake[] = "@QN:HANDSHAKE@";
const char kNetworkRunning[] = "@QN:RUNNING@";
const char kNetworkNotRunning[] = "@QN:NOTRUNNING@";

namespace {

constexpr WORD kClientTypeId = 1116;
constexpr WORD kServerTypeId = 1115;
constexpr int kLocalTextSize = 256;

// Client connectors.
enum { kClientHost, kClientPort, kClientLocalPort, kClientProtocol, kClientConnect, kClientDisconnect, kClientText,
       kClientHex, kClientSend, kClientLogOn, kClientClearLog };
enum { kClientOutConnected, kClientOutReceived, kClientOutSent, kClientOutLog };
// Server connectors.
enum { kServerAddress, kServerPort, kServerProtocol, kServerStart, kServerStop, kServerText, kServerHex, kServerSend,
       kServerLogOn, kServerClear };
enum { kServerOutRunning, kServerOutAddress, kServerOutReceived, kServerOutSent, kServerOutLog };

bool IsTcp(CString protocol)
{
    return protocol.MakeLower() != "udp";
}

CString Decimal(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

CString SentLine(int count, const CString& text)
{
    CString line;
    line.Format("Sent %d bytes : \"%s\"", count, text.GetString());
    return line;
}

CString ReceivedLine(int count, const CString& text)
{
    CString line;
    line.Format("Received %d bytes : \"%s\"", count, text.GetString());
    return line;
}

} // namespace

// ---- CInstNetworkComponent ----------------------------------------------------------------------

CInstNetworkComponent::CInstNetworkComponent(WORD typeId, CInstCustom* pParent, const float* pPosition, int logOutput)
    : CInstSync(typeId, pParent, pPosition), m_logOutput(logOutput)
{
    AddToAttachList();
}

CInstNetworkComponent::~CInstNetworkComponent()
{
    RemoveFromAttachList();
}

void CInstNetworkComponent::Log(const CString& line)
{
    if (!m_logOn)
        return;
    m_log += line;
    m_log += "\r\n";
    Fire(m_logOutput, NewTriggerId());
}

void CInstNetworkComponent::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

CString CInstNetworkComponent::InString(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetString(id) : CString();
}

int CInstNetworkComponent::InInt(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetInt(id) : 0;
}

bool CInstNetworkComponent::InBool(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetBoolean(id) : false;
}

bool CInstNetworkComponent::IsLinkedAmong(int input, std::initializer_list<int> inputs)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn && pIn->GetLinkCount() > 0 && std::find(inputs.begin(), inputs.end(), input) != inputs.end();
}

std::string CInstNetworkComponent::Payload(const CString& text) const
{
    const std::string& s = text.str();
    const int count = std::min(ReceivedCount(text), kNetworkMaxSendBytes);
    if (count <= 0)
        return {};
    if (!m_hex)
        return s.substr(0, static_cast<size_t>(count));
    return HexPairsToBytes(s, static_cast<size_t>(count));
}

int CInstNetworkComponent::ReceivedCount(const CString& text) const
{
    return m_hex ? text.GetLength() / 2 : text.GetLength();
}

// ---- CInstNetworkClient -------------------------------------------------------------------------

CInstNetworkClient::CInstNetworkClient(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstNetworkComponent(kClientTypeId, pParent, pPosition, kClientOutLog), m_socket(this)
{
}

CInstNetworkClient::~CInstNetworkClient()
{
    m_socket.Close();
}

CString CInstNetworkClient::GetName() { return LoadResString(23789); }
CString CInstNetworkClient::GetDescription() { return LoadResString(23788); }

void CInstNetworkClient::Detach(CInst* pArg)
{
    CInstNetworkComponent::Detach(pArg);
    if (m_connected)
        Disconnect(NewTriggerId());
    else
        m_socket.Close(); // ends a connect that is still under way
}

void CInstNetworkClient::Init()
{
    const DWORD id = NewTriggerId();
    m_logOn = InBool(kClientLogOn, id);
    m_hex = InBool(kClientHex, id);
    m_socket.SetHex(m_hex);
    for (int n = kClientOutConnected; n <= kClientOutLog; ++n)
        Fire(n, id);
}

bool CInstNetworkClient::IsInputLinked(int index)
{
    return IsLinkedAmong(index, {kClientHost, kClientText, kClientSend});
}

bool CInstNetworkClient::R2L_GetBoolean(DWORD, int index)
{
    return index == kClientOutConnected && m_connected;
}

CString CInstNetworkClient::R2L_GetString(DWORD, int index)
{
    if (index == kClientOutReceived)
        return m_received;
    if (index == kClientOutLog)
        return m_log;
    return CString();
}

void CInstNetworkClient::Disconnect(DWORD id)
{
    if (!m_connected)
        return;
    m_socket.Close();
    m_connected = m_socket.HasSocket();
    Fire(kClientOutConnected, id);
    Log("Socket closed");
}

void CInstNetworkClient::L2R_TriggerId(DWORD id, int index)
{
    m_logOn = InBool(kClientLogOn, id);
    switch (index) {
    case kClientConnect: {
        const CString host = InString(kClientHost, id);
        const int port = InInt(kClientPort, id);
        const int localPort = InInt(kClientLocalPort, id);
        m_portText = Decimal(port);
        m_tcp = IsTcp(InString(kClientProtocol, id));
        m_socket.OpenClient(host, m_portText, Decimal(localPort), AF_INET, m_tcp ? SOCK_STREAM : SOCK_DGRAM);
        break;
    }
    case kClientDisconnect:
        Disconnect(id);
        break;
    case kClientHex:
        m_hex = InBool(kClientHex, id);
        m_socket.SetHex(m_hex);
        break;
    case kClientSend: {
        if (!m_connected) {
            Log("No connection - cannot send data");
            break;
        }
        const CString text = InString(kClientText, id);
        const std::string bytes = Payload(text);
        if (bytes.empty())
            break;
        m_socket.Send(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), -1);
        Fire(kClientOutSent, id);
        Log(SentLine(static_cast<int>(bytes.size()), text));
        break;
    }
    case kClientClearLog:
        m_log.Empty();
        Fire(kClientOutLog, id);
        break;
    default:
        break;
    }
}

void CInstNetworkClient::OnSyncEvent(SyncEvent* pEvent)
{
    // A socket's news changes the running schematic like any other user-interface change.
    CEngineLock lock(g_engineMutex);
    const DWORD id = NewTriggerId();
    const CString* pText = pEvent->GetString();
    switch (pEvent->m_id) {
    case kSyncSocketConnected: {
        m_portText = Decimal(InInt(kClientPort, id));
        m_connected = m_socket.StartWatch();
        Fire(kClientOutConnected, id);
        if (!m_connected) {
            Log("Couldn't find server - no connection made");
        } else if (m_tcp) {
            Log("Connection established with server: " + InString(kClientHost, id) + " on port " + m_portText);
        } else {
            sockaddr_in local{};
            m_socket.LocalSocketAddress(&local);
            const auto* b = reinterpret_cast<const BYTE*>(&local.sin_addr.s_addr);
            CString line;
            line.Format("IP: %u.%u.%u.%u, Port: %d", b[0], b[1], b[2], b[3], ntohs(local.sin_port));
            Log("Socket created " + line);
        }
        break;
    }
    case kSyncSocketData:
        if (!pText)
            break;
        m_received = *pText;
        Log(ReceivedLine(ReceivedCount(m_received), m_received));
        Fire(kClientOutReceived, id);
        break;
    case kSyncSocketStatus:
        if (pText)
            Log(*pText);
        break;
    case kSyncSocketEvent:
        if (const SSocketEventRecord* pRecord = SyncEventSocket::RecordOf(pEvent)) {
            if (m_tcp && pRecord->code == kSocketPeerEnded)
                Disconnect(id);
        }
        break;
    case kSyncSocketTrying:
        if (m_tcp && pText)
            Log(*pText);
        break;
    default:
        break;
    }
}

// ---- CInstNetworkServer -------------------------------------------------------------------------

CInstNetworkServer::CInstNetworkServer(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstNetworkComponent(kServerTypeId, pParent, pPosition, kServerOutLog)
{
    for (auto& pSocket : m_sockets) {
        pSocket = std::make_unique<CSyncSocket>(this);
        pSocket->SetServerMode(true);
    }
    m_pListener = m_sockets[0].get();
}

CInstNetworkServer::~CInstNetworkServer()
{
    for (auto& pSocket : m_sockets)
        pSocket->Close();
}

CString CInstNetworkServer::GetName() { return LoadResString(23791); }
CString CInstNetworkServer::GetDescription() { return LoadResString(23790); }

void CInstNetworkServer::Detach(CInst* pArg)
{
    CInstNetworkComponent::Detach(pArg);
    Stop(NewTriggerId());
}

void CInstNetworkServer::Init()
{
    const DWORD id = NewTriggerId();
    m_logOn = InBool(kServerLogOn, id);
    m_hex = InBool(kServerHex, id);
    for (auto& pSocket : m_sockets)
        pSocket->SetHex(m_hex);
    for (int n = kServerOutRunning; n <= kServerOutSent; ++n)
        Fire(n, id);
}

bool CInstNetworkServer::IsInputLinked(int index)
{
    return IsLinkedAmong(index, {kServerText, kServerSend});
}

bool CInstNetworkServer::R2L_GetBoolean(DWORD, int index)
{
    return index == kServerOutRunning && m_running;
}

CString CInstNetworkServer::R2L_GetString(DWORD, int index)
{
    switch (index) {
    case kServerOutAddress: return m_address;
    case kServerOutReceived: return m_received;
    case kServerOutLog: return m_logOn ? m_log : CString();
    default: return CString();
    }
}

void CInstNetworkServer::ChooseListener()
{
    m_pListener = nullptr;
    for (auto& pSocket : m_sockets) {
        if (!pSocket->HasSocket()) {
            m_pListener = pSocket.get();
            return;
        }
    }
    CString line;
    line.Format("Exceeded max number of sockets (%d)", kNetworkServerSockets);
    Log(line);
}

void CInstNetworkServer::Start(DWORD id)
{
    if (!m_pListener)
        return;
    const CString address = InString(kServerAddress, id);
    m_portText = Decimal(InInt(kServerPort, id));
    m_tcp = IsTcp(InString(kServerProtocol, id));
    bool opened;
    if (m_tcp) {
        m_pListener->SetAddressPrefixMode(false);
        opened = m_pListener->OpenServer(address, m_portText, AF_INET, SOCK_STREAM, 0);
    } else {
        m_pListener->SetAddressPrefixMode(true);
        opened = m_pListener->OpenServer(address, m_portText, AF_INET, SOCK_DGRAM, kSocketBroadcast);
    }
    const bool wasRunning = m_running;
    m_running = opened && m_pListener->StartWatch();
    Fire(kServerOutRunning, id);
    if (m_running && !wasRunning) {
        char text[kLocalTextSize] = "";
        char name[kLocalTextSize] = "";
        m_address = LocalHostAddressText(text, sizeof(text)) ? text : "";
        LocalHostName(name, sizeof(name));
        Log(CString("Server now running on: ") + name + ", IP: " + m_address + " Port: " + m_portText);
    }
    if (!m_running)
        Log("Could not start server, port may already be in use");
    if (m_running != wasRunning)
        SendToAll(m_running ? kNetworkRunning : kNetworkNotRunning);
    Fire(kServerOutAddress, id);
}

void CInstNetworkServer::Stop(DWORD id)
{
    if (!m_running) {
        // A start while running fails but leaves the sockets open: they close here, or the server
        // could never start again.
        for (auto& pSocket : m_sockets)
            pSocket->Close();
        if (!m_pListener)
            ChooseListener();
        return;
    }
    SendToAll(kNetworkNotRunning);
    for (auto& pSocket : m_sockets)
        pSocket->Close();
    // With ten clients there was no listener; one is free now.
    if (!m_pListener)
        ChooseListener();
    m_running = false;
    Fire(kServerOutRunning, id);
    m_address.Empty();
    Fire(kServerOutAddress, id);
    Log("Server stopped running");
}

void CInstNetworkServer::SendToAll(const std::string& bytes)
{
    if (!m_running) {
        Log("No connection - cannot send data");
        return;
    }
    if (m_tcp) {
        for (auto& pSocket : m_sockets) {
            if (pSocket.get() != m_pListener && pSocket->HasSocket())
                pSocket->Send(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), -1);
        }
        return;
    }
    if (!m_pListener)
        return;
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_port = htons(static_cast<WORD>(std::atoi(m_portText)));
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    std::string datagram(reinterpret_cast<const char*>(&everyone), sizeof(everyone));
    datagram += bytes;
    m_pListener->Send(reinterpret_cast<const BYTE*>(datagram.data()), static_cast<int>(datagram.size()), -1);
}

void CInstNetworkServer::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case kServerStart:
        m_logOn = InBool(kServerLogOn, id);
        Start(id);
        break;
    case kServerStop:
        Stop(id);
        break;
    case kServerHex:
        m_hex = InBool(kServerHex, id);
        for (auto& pSocket : m_sockets)
            pSocket->SetHex(m_hex);
        break;
    case kServerSend: {
        if (!m_running) {
            Log("No connection - cannot send data");
            break;
        }
        const CString text = InString(kServerText, id);
        const std::string bytes = Payload(text);
        if (bytes.empty())
            break;
        SendToAll(bytes);
        Fire(kServerOutSent, id);
        Log(SentLine(static_cast<int>(bytes.size()), text));
        break;
    }
    case kServerLogOn:
        m_logOn = InBool(kServerLogOn, id);
        break;
    case kServerClear:
        m_log.Empty();
        m_received.Empty();
        Fire(kServerOutReceived, id);
        Fire(kServerOutLog, id);
        break;
    default:
        break;
    }
}

void CInstNetworkServer::OnSyncEvent(SyncEvent* pEvent)
{
    // A socket's news changes the running schematic like any other user-interface change.
    CEngineLock lock(g_engineMutex);
    const DWORD id = NewTriggerId();
    const CString* pText = pEvent->GetString();
    switch (pEvent->m_id) {
    case kSyncSocketData:
        if (!pText)
            break;
        if (*pText == kNetworkHandshake) {
            SendToAll(kNetworkRunning);
            break;
        }
        m_received = *pText;
        Log(ReceivedLine(ReceivedCount(m_received), m_received));
        Fire(kServerOutReceived, id);
        break;
    case kSyncSocketStatus:
        if (pText)
            Log(*pText);
        break;
    case kSyncSocketEvent: {
        const SSocketEventRecord* pRecord = SyncEventSocket::RecordOf(pEvent);
        if (!m_tcp || !pRecord)
            break;
        if (pRecord->code == kSocketAccepted) {
            ChooseListener();
            Start(id);
        } else if (pRecord->code == kSocketAcceptFailed || pRecord->code == kSocketPeerEnded) {
            for (auto& pSocket : m_sockets) {
                if (pSocket.get() == pRecord->pSocket)
                    pSocket->Close();
            }
            if (!m_pListener) {
                ChooseListener();
                Start(id);
            }
        }
        break;
    }
    default:
        break;
    }
}
