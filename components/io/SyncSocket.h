#pragma once
// A socket whose thread reports reach the component that owns it as sync events (delivered on the
// main thread by the sync-event drain). Without an owner it reports nothing and a client connects at
// once on the caller's thread.
//
// The ids it posts: 0 SyncEventBool true, a client's connect succeeded; 2 SyncEventString, a
// non-empty received block (as hexadecimal text with the hex flag set); 3 SyncEventString, a status
// text ("Could not connect to server", or the text of a socket event); 4 SyncEventSocket, a socket
// event, after its id-3 text; 5 SyncEventString "Trying to connect...".

#include "components/io/SocketComm.h"
#include "components/io/SyncEvent.h"

class CSyncSocket;

enum ESyncSocketEventId {
    kSyncSocketConnected = 0,
    kSyncSocketData = 2,
    kSyncSocketStatus = 3,
    kSyncSocketEvent = 4,
    kSyncSocketTrying = 5,
};

// The value of an id-4 event: the event code and the socket that raised it.
struct SSocketEventRecord {
    int code;
    CSyncSocket* pSocket;
};

// An id-4 event: its integer is the address of the record, which the event owns, so that an event
// dropped for a component that has gone frees it too.
class SyncEventSocket : public SyncEventInt {
public:
    SyncEventSocket(int code, CSyncSocket* pSocket, int id);
    ~SyncEventSocket() override;
    // The record of an id-4 event; null for any other event.
    static const SSocketEventRecord* RecordOf(SyncEvent* pEvent);
};

class CSyncSocket : public CSocketComm {
public:
    explicit CSyncSocket(CInstSync* pOwner = nullptr) : m_pOwner(pOwner) {}
    // Stops the threads before this object's reports are gone.
    ~CSyncSocket() override;

    void RunConnect() override;
    void OnReceived(const BYTE* pData, int length) override;
    void OnSocketEvent(int code, const sockaddr_in* pAddress) override;
    bool StartConnect() override;

    // Main thread, before any socket is opened.
    void SetOwner(CInstSync* pOwner) { m_pOwner = pOwner; }
    CInstSync* GetOwner() const { return m_pOwner; }
    // The flag is read by the watch thread; set it from the owner's thread.
    void SetHex(bool on) { m_hex = on; }
    bool IsHex() const { return m_hex; }

private:
    void Post(SyncEvent* pEvent);

    CInstSync* m_pOwner;
    std::atomic<bool> m_hex{false};
};

// The text that a socket event code reports (server mode gives the text of the serving side).
CString SocketEventText(int code, bool serverMode);
