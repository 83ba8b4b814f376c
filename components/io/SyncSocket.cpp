#include "components/io/SyncSocket.h"

#include "components/maths/HexComponents.h"

SyncEventSocket::SyncEventSocket(int code, CSyncSocket* pSocket, int id)
    : SyncEventInt(reinterpret_cast<INT_PTR>(new SSocketEventRecord{code, pSocket}), id)
{
}

SyncEventSocket::~SyncEventSocket()
{
    delete reinterpret_cast<SSocketEventRecord*>(m_value);
}

const SSocketEventRecord* SyncEventSocket::RecordOf(SyncEvent* pEvent)
{
    auto* pSocketEvent = dynamic_cast<SyncEventSocket*>(pEvent);
    return pSocketEvent ? reinterpret_cast<const SSocketEventRecord*>(pSocketEvent->m_value) : nullptr;
}

CString SocketEventText(int code, bool serverMode)
{
    switch (code) {
    case kSocketAccepted: return "Client connection established";
    case kSocketAcceptFailed: return "Failed to connect";
    case kSocketPeerEnded: return serverMode ? "Client connection terminated" : "Connection with server terminated";
    case kSocketEmptyDatagram: return "Message too small";
    default: return CString();
    }
}

CSyncSocket::~CSyncSocket()
{
    Close();
}

void CSyncSocket::Post(SyncEvent* pEvent)
{
    if (m_pOwner)
        m_pOwner->PostSyncEventUnless(pEvent, AbandonFlag());
    else
        delete pEvent;
}

bool CSyncSocket::StartConnect()
{
    if (m_pOwner)
        return CSocketComm::StartConnect();
    return ConnectPending();
}

void CSyncSocket::RunConnect()
{
    Post(new SyncEventString("Trying to connect...", kSyncSocketTrying));
    if (ConnectPending())
        Post(new SyncEventBool(true, kSyncSocketConnected));
    else
        Post(new SyncEventString("Could not connect to server", kSyncSocketStatus));
}

void CSyncSocket::OnReceived(const BYTE* pData, int length)
{
    if (!m_pOwner)
        return;
    if (IsAddressPrefixMode()) {
        if (length <= kSocketAddressSize)
            return;
        pData += kSocketAddressSize;
        length -= kSocketAddressSize;
    }
    if (length <= 0)
        return;
    CString text(reinterpret_cast<const char*>(pData), length);
    if (m_hex)
        text = BytesToHexText(text);
    Post(new SyncEventString(text, kSyncSocketData));
}

void CSyncSocket::OnSocketEvent(int code, const sockaddr_in*)
{
    if (!m_pOwner)
        return;
    Post(new SyncEventString(SocketEventText(code, IsServerMode()), kSyncSocketStatus));
    Post(new SyncEventSocket(code, this, kSyncSocketEvent));
}
