#pragma once
// The network client (1116, also built for 647) and server (1115, also built for 646): text or
// hexadecimal data over TCP or UDP through sync sockets, a log text of what happens, and the state
// tokens that a server sends to its peers. Everything here runs on the main thread; the sockets'
// threads reach the components only through sync events. Failures are reported in the log text only.

#include <array>
#include <memory>
#include <string>

#include "components/io/SyncSocket.h"

// Sent by a peer to ask whether the server runs; answered with kNetworkRunning.
extern const char kNetworkHandshake[];
// Sent by the server when it starts and in answer to every handshake, and before it stops.
extern const char kNetworkRunning[];
extern const char kNetworkNotRunning[];

// The most bytes one send takes from its text.
constexpr int kNetworkMaxSendBytes = 262143;
constexpr int kNetworkServerSockets = 10;

// What the two components share: the log and hex flags, the log text and its output, the received
// text and the conversion of a text to the bytes that a send takes.
class CInstNetworkComponent : public CInstSync {
public:
    CInstNetworkComponent(WORD typeId, CInstCustom* pParent, const float* pPosition, int logOutput);
    ~CInstNetworkComponent() override;

    const CString& GetReceivedText() const { return m_received; }
    const CString& GetLogText() const { return m_log; }

protected:
    // Appends the line and "\r\n" and fires the log output while the log is on.
    void Log(const CString& line);
    void Fire(int output, DWORD id);
    CString InString(int input, DWORD id);
    int InInt(int input, DWORD id);
    bool InBool(int input, DWORD id);
    bool IsLinkedAmong(int input, std::initializer_list<int> inputs);
    // The bytes of a text to send: its characters, or each pair of them read as a hexadecimal
    // number; at most kNetworkMaxSendBytes.
    std::string Payload(const CString& text) const;
    // The count of a received text: its length, halved in hex mode.
    int ReceivedCount(const CString& text) const;

    CString m_received;
    CString m_log;
    CString m_portText;
    bool m_logOn = false;
    bool m_tcp = true;
    bool m_hex = false;

private:
    int m_logOutput;
};

class CInstNetworkClient : public CInstNetworkComponent {
public:
    CInstNetworkClient(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstNetworkClient() override;

    CString GetName() override;
    CString GetDescription() override;
    void Detach(CInst* pArg) override;
    void Init() override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;

    bool IsConnected() const { return m_connected; }
    CSyncSocket& GetSocket() { return m_socket; }

private:
    void Disconnect(DWORD id);

    bool m_connected = false;
    CSyncSocket m_socket;
};

class CInstNetworkServer : public CInstNetworkComponent {
public:
    CInstNetworkServer(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstNetworkServer() override;

    CString GetName() override;
    CString GetDescription() override;
    void Detach(CInst* pArg) override;
    void Init() override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;

    bool IsRunning() const { return m_running; }
    // The socket that listens (TCP) or receives (UDP); null when all ten serve clients.
    CSyncSocket* GetListener() const { return m_pListener; }
    CSyncSocket& GetSocket(int n) { return *m_sockets[static_cast<size_t>(n)]; }
    // The base's Start stays reachable beside the private trigger handler of that name.
    using CInstNetworkComponent::Start;

private:
    void Start(DWORD id);
    void Stop(DWORD id);
    void ChooseListener();
    void SendToAll(const std::string& bytes);

    CString m_address;
    bool m_running = false;
    std::array<std::unique_ptr<CSyncSocket>, kNetworkServerSockets> m_sockets;
    CSyncSocket* m_pListener = nullptr;
};
