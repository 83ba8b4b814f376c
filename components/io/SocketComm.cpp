#include "components/io/SocketComm.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/win32/LastError.h"
#include "platform/win32/Threads.h"

namespace {

constexpr int kHostNameSize = 260;

std::atomic<void (*)(const char*)> g_pfnLookupHook{nullptr};
std::atomic<int> g_runningLookups{0};

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

DWORD ConnectThreadMain(LPVOID pParameter)
{
    static_cast<CSocketComm*>(pParameter)->RunConnect();
    return 0;
}

DWORD WatchThreadMain(LPVOID pParameter)
{
    static_cast<CSocketComm*>(pParameter)->WatchLoop();
    return 0;
}

// The port of a text: its number when it begins with a digit, else the port of the service of
// that name, else 0.
WORD PortFromText(const CString& port)
{
    const std::string& text = port.str();
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        return static_cast<WORD>(std::atoi(text.c_str()));
    if (text.empty())
        return 0;
    servent entry{};
    servent* pFound = nullptr;
    char scratch[1024];
    if (getservbyname_r(text.c_str(), nullptr, &entry, scratch, sizeof(scratch), &pFound) == 0 && pFound)
        return ntohs(static_cast<WORD>(pFound->s_port));
    return 0;
}

// The first IPv4 address of a name, optionally with its official name.
bool LookUpHost(const char* pszName, sockaddr_in* pAddress, std::string* pCanonicalName)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = pCanonicalName ? AI_CANONNAME : 0;
    addrinfo* pResult = nullptr;
    if (getaddrinfo(pszName, nullptr, &hints, &pResult) != 0 || pResult == nullptr)
        return false;
    bool found = false;
    for (addrinfo* p = pResult; p != nullptr && !found; p = p->ai_next) {
        if (p->ai_family != AF_INET || p->ai_addrlen < sizeof(sockaddr_in))
            continue;
        std::memcpy(pAddress, p->ai_addr, sizeof(sockaddr_in));
        if (pCanonicalName && pResult->ai_canonname)
            *pCanonicalName = pResult->ai_canonname;
        found = true;
    }
    freeaddrinfo(pResult);
    return found;
}

bool LocalName(char (&name)[kHostNameSize + 1])
{
    if (gethostname(name, kHostNameSize) != 0)
        return false;
    name[kHostNameSize] = 0;
    return true;
}

bool CopyOut(const std::string& text, char* pszText, int capacity)
{
    if (static_cast<int>(text.size()) + 1 > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(pszText, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// ---- CHostLookup ----------------------------------------------------------------------------------

// One lookup of a server address on its own thread. It owns its texts and its result, so that a
// connect step that stops waiting for it (the socket closed meanwhile) leaves it nothing that may
// be gone: a lookup cannot be cut short, only given up.
class CHostLookup {
public:
    CHostLookup(const CString& host, const CString& port) : m_host(host), m_port(port) { ++g_runningLookups; }
    ~CHostLookup() { --g_runningLookups; }
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // The lookup's thread.
    void Run()
    {
        if (auto pfnHook = g_pfnLookupHook.load())
            pfnHook(m_host);
        sockaddr_in address{};
        const bool found = BuildSocketAddress(&address, m_host, m_port, AF_INET);
        std::lock_guard<std::mutex> lock(m_lock);
        m_address = address;
        m_found = found;
        m_done = true;
        m_changed.notify_all();
    }
    // Any thread: the waiter stops waiting.
    void GiveUp()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_givenUp = true;
        m_changed.notify_all();
    }
    // False when given up or not found.
    bool Wait(sockaddr_in* pAddress)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_done || m_givenUp; });
        if (!m_done || m_givenUp)
            return false;
        *pAddress = m_address;
        return m_found;
    }

private:
    const CString m_host;
    const CString m_port;
    std::mutex m_lock;
    std::condition_variable m_changed;
    sockaddr_in m_address{};
    bool m_found = false;
    bool m_done = false;
    bool m_givenUp = false;
};

void SetHostLookupHookForTest(void (*pfnHook)(const char* pszHost)) { g_pfnLookupHook = pfnHook; }

int RunningHostLookups() { return g_runningLookups.load(); }

// ---- CSocketComm ----------------------------------------------------------------------------------

CSocketComm::CSocketComm() = default;

CSocketComm::~CSocketComm()
{
    Close();
    if (m_wsaStarted)
        WSACleanup();
}

void CSocketComm::RunConnect() {}
void CSocketComm::OnReceived(const BYTE*, int) {}
void CSocketComm::OnSocketEvent(int, const sockaddr_in*) {}

bool CSocketComm::StartConnect()
{
    return StartThread(&m_hConnectThread, ConnectThreadMain);
}

bool CSocketComm::StartThread(HANDLE* phThread, DWORD (*pfnRoutine)(LPVOID))
{
    HANDLE hThread = CreateThread(nullptr, 0, pfnRoutine, this, CREATE_SUSPENDED, nullptr);
    if (hThread == nullptr)
        return false;
    *phThread = hThread;
    ResumeThread(hThread);
    return true;
}

void CSocketComm::StartWinsock()
{
    WSADATA data;
    if (!m_wsaStarted && WSAStartup(MAKEWORD(2, 0), &data) == 0)
        m_wsaStarted = true;
}

SOCKET CSocketComm::NewSocket(int family, int type)
{
    StartWinsock();
    if (family != AF_INET)
        return INVALID_SOCKET;
    return socket(family, type | SOCK_CLOEXEC, 0);
}

SOCKET CSocketComm::LiveSocket() const
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    return m_socket;
}

bool CSocketComm::HasSocket() const
{
    return LiveSocket() != INVALID_SOCKET;
}

bool CSocketComm::OpenClient(const CString& host, const CString& port, const CString& localPort, int family, int type)
{
    if (HasSocket())
        return false;
    m_abandon = true;
    EndConnectThread();
    m_abandon = false;
    const SOCKET s = NewSocket(family, type);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(PortFromText(localPort));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        closesocket(s);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        m_pendingSocket = s;
    }
    m_host = host;
    m_port = port;
    return StartConnect();
}

bool CSocketComm::ConnectPending()
{
    SOCKET s;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        s = m_pendingSocket;
    }
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in address{};
    // An address that is not found comes back as 0, which would reach this host; it fails instead.
    bool connected = LookUpServer(&address) && address.sin_addr.s_addr != 0;
    m_serverAddress = address;
    if (connected) {
        int result;
        do {
            result = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        } while (result != 0 && errno == EINTR && !IsAbandoned());
        connected = result == 0;
    }
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (connected && !IsAbandoned()) {
        m_socket = s;
    } else {
        closesocket(s);
        connected = false;
    }
    m_pendingSocket = INVALID_SOCKET;
    return connected;
}

bool CSocketComm::LookUpServer(sockaddr_in* pAddress)
{
    auto pLookup = std::make_shared<CHostLookup>(m_host, m_port);
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        if (IsAbandoned())
            return false;
        m_pLookup = pLookup;
    }
    bool found = false;
    try {
        std::thread([pLookup] { pLookup->Run(); }).detach();
        found = pLookup->Wait(pAddress);
    } catch (const std::system_error&) {
        // No thread for it: no address.
    }
    std::lock_guard<std::mutex> lock(m_socketLock);
    m_pLookup.reset();
    return found;
}

bool CSocketComm::OpenServer(const char* pszAddress, const CString& port, int family, int type, DWORD options)
{
    if (HasSocket())
        return false;
    const SOCKET s = NewSocket(family, type);
    if (s == INVALID_SOCKET)
        return false;
    const int on = 1;
    // Linux refuses to bind a stream socket to a port that accepted connections still use unless
    // the address may be reused; that reuse still refuses a second listener on the port.
    const bool reuse = (options & kSocketReuseAddress) != 0 || type == SOCK_STREAM;
    bool ok = !reuse || setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0;
    if (ok && (options & kSocketBroadcast) != 0 && type == SOCK_DGRAM)
        ok = setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
    char localName[kHostNameSize + 1] = "";
    const char* pszHost = pszAddress;
    if (pszHost == nullptr || *pszHost == 0)
        pszHost = LocalName(localName) ? localName : nullptr;
    sockaddr_in address{};
    ok = ok && BuildSocketAddress(&address, pszHost, port, family);
    ok = ok && bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ok = ok && (type != SOCK_STREAM || listen(s, SOMAXCONN) == 0);
    if (!ok) {
        closesocket(s);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_socketLock);
    m_socket = s;
    return true;
}

bool CSocketComm::StartWatch()
{
    if (m_hWatchThread != nullptr || !HasSocket())
        return false;
    return StartThread(&m_hWatchThread, WatchThreadMain);
}

void CSocketComm::WaitAndClose(HANDLE* phThread)
{
    if (*phThread == nullptr)
        return;
    // Every wait of the two threads ends when their socket is shut down or the abandon flag is set
    // (a host-name lookup is given up), so this wait is short; the thread uses this object until it
    // returns, so it cannot be cut off.
    WaitForSingleObject(*phThread, INFINITE);
    CloseHandle(*phThread);
    *phThread = nullptr;
}

void CSocketComm::EndConnectThread()
{
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        if (m_pendingSocket != INVALID_SOCKET)
            shutdown(m_pendingSocket, SD_BOTH);
        if (m_pLookup)
            m_pLookup->GiveUp();
    }
    WaitAndClose(&m_hConnectThread);
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_pendingSocket != INVALID_SOCKET) {
        closesocket(m_pendingSocket);
        m_pendingSocket = INVALID_SOCKET;
    }
}

void CSocketComm::Close()
{
    m_abandon = true;
    SOCKET retired;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        retired = m_socket;
        m_socket = INVALID_SOCKET;
        // Wakes the watch thread; the number is closed once the thread has let go of it.
        if (retired != INVALID_SOCKET)
            shutdown(retired, SD_BOTH);
    }
    EndConnectThread();
    WaitAndClose(&m_hWatchThread);
    if (retired != INVALID_SOCKET)
        closesocket(retired);
    {
        std::lock_guard<std::mutex> lock(m_peerLock);
        m_peers.clear();
    }
    m_abandon = false;
}

int CSocketComm::Receive(BYTE* pBuffer, int size, int timeoutMs)
{
    if (pBuffer == nullptr || size <= 0)
        return 0;
    const SOCKET s = LiveSocket();
    if (s == INVALID_SOCKET)
        return -1;
    WSAPOLLFD wait{s, POLLIN, 0};
    if (WSAPoll(&wait, 1, timeoutMs) < 1)
        return -1;
    if (!m_addressPrefixMode) {
        const ssize_t count = recv(s, pBuffer, static_cast<size_t>(size), 0);
        return count < 1 ? -1 : static_cast<int>(count);
    }
    if (size < kSocketAddressSize) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return -1;
    }
    sockaddr_in from{};
    socklen_t fromSize = sizeof(from);
    ssize_t count = recvfrom(s, pBuffer + kSocketAddressSize, static_cast<size_t>(size - kSocketAddressSize), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromSize);
    const int error = WSAGetLastError();
    // A shut-down socket also ends the wait with 0 bytes, but from nobody.
    const bool fromPeer = fromSize >= sizeof(from) && from.sin_family == AF_INET;
    {
        std::lock_guard<std::mutex> lock(m_peerLock);
        if (fromPeer) {
            RemovePeer(from);
            if (count >= 0) {
                AddPeer(from);
                std::memcpy(pBuffer, &from, sizeof(from));
                count += kSocketAddressSize;
            }
        } else if (count < 0 && error == WSAECONNRESET && m_peers.size() == 1) {
            m_peers.clear();
        }
    }
    if (!fromPeer && count >= 0)
        return -1;
    return count < 1 ? -1 : static_cast<int>(count);
}

int CSocketComm::Send(const BYTE* pData, int length, int timeoutMs)
{
    const SOCKET s = LiveSocket();
    if (s == INVALID_SOCKET || pData == nullptr)
        return 0;
    WSAPOLLFD wait{s, POLLOUT, 0};
    const int ready = WSAPoll(&wait, 1, timeoutMs);
    if (ready == 0)
        return 0;
    if (ready < 0)
        return -1;
    if (!m_addressPrefixMode) {
        const ssize_t sent = send(s, pData, static_cast<size_t>(std::max(length, 0)), MSG_NOSIGNAL);
        return sent < 0 ? -1 : static_cast<int>(sent);
    }
    if (length < kSocketAddressSize) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return -1;
    }
    sockaddr_in destination;
    std::memcpy(&destination, pData, sizeof(destination));
    const BYTE* pPayload = pData + kSocketAddressSize;
    const size_t payloadLength = static_cast<size_t>(length - kSocketAddressSize);
    if (destination.sin_addr.s_addr == htonl(INADDR_BROADCAST)) {
        std::lock_guard<std::mutex> lock(m_peerLock);
        std::erase_if(m_peers, [&](const sockaddr_in& peer) {
            return sendto(s, pPayload, payloadLength, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer),
                          sizeof(peer)) < 0;
        });
        return static_cast<int>(payloadLength);
    }
    const ssize_t sent = sendto(s, pPayload, payloadLength, MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
    return sent < 0 ? -1 : static_cast<int>(sent);
}

void CSocketComm::WatchLoop()
{
    std::vector<BYTE> buffer(static_cast<size_t>(kSocketReceiveSize + (m_addressPrefixMode ? kSocketAddressSize : 0)));
    sockaddr_in peer{};
    bool hasPeer = false;
    if (!m_serverMode || m_addressPrefixMode)
        hasPeer = PeerAddress(&peer);
    else if (!AcceptClient())
        return;
    sockaddr_in last{};
    bool hasLast = false;
    while (HasSocket() && !IsAbandoned()) {
        const int count = Receive(buffer.data(), static_cast<int>(buffer.size()), -1);
        if (count == -1) {
            if (!HasSocket() || IsAbandoned())
                break;
            if (!m_addressPrefixMode) {
                OnSocketEvent(kSocketPeerEnded, hasPeer ? &peer : nullptr);
                break;
            }
            if (hasLast) {
                std::lock_guard<std::mutex> lock(m_peerLock);
                RemovePeer(last);
            }
            OnSocketEvent(kSocketPeerEnded, hasLast ? &last : nullptr);
            continue;
        }
        if (m_addressPrefixMode && count >= kSocketAddressSize) {
            std::memcpy(&last, buffer.data(), sizeof(last));
            hasLast = true;
        }
        if (m_addressPrefixMode && count == kSocketAddressSize)
            OnSocketEvent(kSocketEmptyDatagram, nullptr);
        else
            OnReceived(buffer.data(), count);
    }
}

bool CSocketComm::AcceptClient()
{
    const SOCKET listener = LiveSocket();
    if (listener == INVALID_SOCKET)
        return false;
    sockaddr_in client{};
    socklen_t clientSize = sizeof(client);
    SOCKET accepted;
    do {
        clientSize = sizeof(client);
        accepted = accept4(listener, reinterpret_cast<sockaddr*>(&client), &clientSize, SOCK_CLOEXEC);
    } while (accepted == INVALID_SOCKET && errno == EINTR && !IsAbandoned());
    if (accepted == INVALID_SOCKET) {
        if (HasSocket() && !IsAbandoned())
            OnSocketEvent(kSocketAcceptFailed, nullptr);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        if (m_socket != listener || IsAbandoned()) {
            // Closed meanwhile: Close closes the listener.
            closesocket(accepted);
            return false;
        }
        shutdown(listener, SD_BOTH);
        closesocket(listener);
        m_socket = accepted;
    }
    OnSocketEvent(kSocketAccepted, &client);
    return true;
}

void CSocketComm::SetServerMode(bool on)
{
    if (m_hWatchThread == nullptr)
        m_serverMode = on;
}

void CSocketComm::SetAddressPrefixMode(bool on)
{
    if (m_hWatchThread == nullptr)
        m_addressPrefixMode = on;
}

bool CSocketComm::PeerAddress(sockaddr_in* pAddress) const
{
    const SOCKET s = LiveSocket();
    socklen_t size = sizeof(*pAddress);
    return s != INVALID_SOCKET && getpeername(s, reinterpret_cast<sockaddr*>(pAddress), &size) == 0;
}

bool CSocketComm::LocalSocketAddress(sockaddr_in* pAddress) const
{
    const SOCKET s = LiveSocket();
    socklen_t size = sizeof(*pAddress);
    return s != INVALID_SOCKET && getsockname(s, reinterpret_cast<sockaddr*>(pAddress), &size) == 0;
}

std::vector<sockaddr_in> CSocketComm::GetPeers() const
{
    std::lock_guard<std::mutex> lock(m_peerLock);
    return m_peers;
}

void CSocketComm::RemovePeer(const sockaddr_in& address)
{
    std::erase_if(m_peers, [&](const sockaddr_in& peer) { return SameAddress(peer, address); });
}

void CSocketComm::AddPeer(const sockaddr_in& address)
{
    m_peers.push_back(address);
}

// ---- free functions -------------------------------------------------------------------------------

DWORD ResolveHostAddress(const char* pszName)
{
    char localName[kHostNameSize + 1];
    if (pszName == nullptr) {
        if (!LocalName(localName))
            return 0;
        pszName = localName;
    }
    const in_addr_t dotted = inet_addr(pszName);
    if (dotted != INADDR_NONE)
        return ntohl(dotted);
    if (std::strcmp(pszName, "255.255.255.255") == 0)
        return INADDR_BROADCAST;
    sockaddr_in found{};
    return LookUpHost(pszName, &found, nullptr) ? ntohl(found.sin_addr.s_addr) : 0;
}

bool BuildSocketAddress(sockaddr_in* pAddress, const char* pszHost, const CString& port, int family)
{
    std::memset(pAddress, 0, sizeof(*pAddress));
    const WORD number = PortFromText(port);
    const DWORD address = pszHost ? ResolveHostAddress(pszHost) : 0;
    pAddress->sin_family = static_cast<sa_family_t>(family);
    pAddress->sin_port = htons(number);
    pAddress->sin_addr.s_addr = htonl(address);
    return address != 0 || number != 0;
}

bool LocalHostAddressText(char* pszText, int capacity)
{
    if (pszText == nullptr || capacity <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    char name[kHostNameSize + 1];
    sockaddr_in found{};
    if (!LocalName(name) || !LookUpHost(name, &found, nullptr))
        return false;
    const auto* b = reinterpret_cast<const BYTE*>(&found.sin_addr.s_addr);
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return CopyOut(text, pszText, capacity);
}

bool LocalHostName(char* pszText, int capacity)
{
    if (pszText == nullptr || capacity <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    char name[kHostNameSize + 1];
    if (!LocalName(name))
        return false;
    sockaddr_in found{};
    std::string official;
    if (!LookUpHost(name, &found, &official) || official.empty())
        official = name;
    return CopyOut(official, pszText, capacity);
}
