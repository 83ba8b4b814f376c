#pragma once
// One TCP or UDP socket with its own watch thread: a server socket that waits for one client (TCP)
// or for datagrams from any number of peers (UDP), or a client socket that connects to a server on a
// connect thread. What happens is reported through virtual operations that run on those threads.
// Only IPv4 is served. No call throws; failures are answered by the return values.
//
// Threads: the owner's thread (the main thread for the network components) makes every call; the
// connect thread runs RunConnect, the watch thread WatchLoop, OnReceived and OnSocketEvent.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"
#include "platform/winsock/Winsock.h"

// The data a watch thread reads in one go; in address-prefix mode the sender's address comes first.
constexpr int kSocketReceiveSize = 262144;
constexpr int kSocketAddressSize = 16;
static_assert(sizeof(sockaddr_in) == kSocketAddressSize);

// The codes of OnSocketEvent.
enum ESocketEvent {
    kSocketAccepted = 0,
    kSocketAcceptFailed = 1,
    kSocketPeerEnded = 2,
    kSocketEmptyDatagram = 3,
};

// Options of OpenServer.
constexpr DWORD kSocketReuseAddress = 4;
constexpr DWORD kSocketBroadcast = 32;

class CHostLookup;

class CSocketComm {
public:
    CSocketComm();
    CSocketComm(const CSocketComm&) = delete;
    CSocketComm& operator=(const CSocketComm&) = delete;

    virtual void RunConnect();
    // Closes the socket and waits for both threads.
    virtual ~CSocketComm();
    // Watch thread, for each block received.
    virtual void OnReceived(const BYTE* pData, int length);
    // Watch thread, for a connection change; pAddress is given with code 2 and may be null otherwise.
    virtual void OnSocketEvent(int code, const sockaddr_in* pAddress);
    virtual void WatchLoop();
    // Starts the connect step of a client: the connect thread.
    virtual bool StartConnect();

    // A client: creates a socket of the family and type bound to the local port (digits or a service
    // name; 0 lets the system choose) and starts the connect step to host and port. False at once
    // while the socket is open, and when the socket cannot be made or bound.
    bool OpenClient(const CString& host, const CString& port, const CString& localPort, int family, int type);
    // A server socket bound to the address (null or empty: the local host) and port; a stream socket
    // listens. False while the socket is open or when a step fails.
    bool OpenServer(const char* pszAddress, const CString& port, int family, int type, DWORD options);
    // Starts the watch thread on the open socket; false when one exists or the socket is closed.
    bool StartWatch();
    // Closes the socket, waits for the threads, empties the peer list. A local close raises no event.
    // A host-name lookup under way holds it up no more than the other waits: the connect step stops
    // waiting for it and the lookup ends on its own.
    void Close();

    // Bytes read (with the 16-byte sender address in front in address-prefix mode), or -1 on
    // time-out, error or an ended connection; 0 for no buffer. timeoutMs -1 waits without limit.
    // Watch thread.
    int Receive(BYTE* pBuffer, int size, int timeoutMs);
    // Bytes sent, 0 on time-out or with the socket closed, -1 on error. In address-prefix mode the
    // buffer starts with the destination's address; 255.255.255.255 sends the rest to every peer
    // heard from and answers its length.
    int Send(const BYTE* pData, int length, int timeoutMs);

    // Both take effect only while no watch thread exists.
    void SetServerMode(bool on);
    void SetAddressPrefixMode(bool on);
    bool IsServerMode() const { return m_serverMode; }
    bool IsAddressPrefixMode() const { return m_addressPrefixMode; }
    // Any thread.
    bool HasSocket() const;
    bool PeerAddress(sockaddr_in* pAddress) const;
    bool LocalSocketAddress(sockaddr_in* pAddress) const;
    // A copy of the peers heard from in address-prefix mode, most recent last. Any thread.
    std::vector<sockaddr_in> GetPeers() const;

protected:
    // The connect thread's step: connects the pending socket to the server address of the host and
    // port texts; on success it becomes the live socket, else it is closed.
    bool ConnectPending();
    // The server address of the host and port texts, looked up on a thread of its own; false when
    // not found or when Close or a new OpenClient gave the lookup up.
    bool LookUpServer(sockaddr_in* pAddress);
    // Set while Close or a new OpenClient ends the threads: they post nothing more.
    bool IsAbandoned() const { return m_abandon.load(); }
    const std::atomic<bool>& AbandonFlag() const { return m_abandon; }
    bool StartThread(HANDLE* phThread, DWORD (*pfnRoutine)(LPVOID));

    sockaddr_in m_serverAddress{};
    HANDLE m_hConnectThread = nullptr;
    SOCKET m_pendingSocket = INVALID_SOCKET;
    bool m_wsaStarted = false;
    SOCKET m_socket = INVALID_SOCKET;
    HANDLE m_hWatchThread = nullptr;
    bool m_serverMode = false;
    bool m_addressPrefixMode = false;
    std::vector<sockaddr_in> m_peers;
    mutable std::mutex m_peerLock;
    CString m_host;
    CString m_port;

private:
    void StartWinsock();
    // A new socket of an IPv4 family, after WinSock was started.
    SOCKET NewSocket(int family, int type);
    void EndConnectThread();
    static void WaitAndClose(HANDLE* phThread);
    void RemovePeer(const sockaddr_in& address);
    void AddPeer(const sockaddr_in& address);
    SOCKET LiveSocket() const;
    // Accepts the one client of a listening socket; false when the thread should end.
    bool AcceptClient();

    // Guards the live and pending socket numbers, which the threads swap, and the lookup.
    mutable std::mutex m_socketLock;
    // The connect step's lookup while it waits for one.
    std::shared_ptr<CHostLookup> m_pLookup;
    std::atomic<bool> m_abandon{false};
};

// The IPv4 address of a name in host byte order: null is the local host, a dotted address is taken
// as it is, "255.255.255.255" is the broadcast address, another name is looked up (its first
// address); 0 when it cannot be found. Any thread.
DWORD ResolveHostAddress(const char* pszName);
// A cleared IPv4 address with the port (digits, else a service name, else 0) and the host's address
// (null: any). False when both are 0. Any thread.
bool BuildSocketAddress(sockaddr_in* pAddress, const char* pszHost, const CString& port, int family);
// The local host's first IPv4 address as dotted text, and its official name (the short name when
// the lookup fails). False (with the last error set where the cause is the caller's) for no text or
// no capacity (ERROR_INVALID_PARAMETER), a capacity too small for the answer and its terminator
// (ERROR_INSUFFICIENT_BUFFER), or a failed lookup. Any thread.
bool LocalHostAddressText(char* pszText, int capacity);
bool LocalHostName(char* pszText, int capacity);

// Tests: a function each host-name lookup of a client's connect step calls first, on the lookup's
// thread (null: none), and the lookups whose thread has not ended. Any thread.
void SetHostLookupHookForTest(void (*pfnHook)(const char* pszHost));
int RunningHostLookups();
