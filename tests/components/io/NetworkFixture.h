#pragma once
// Sockets on the loopback interface for the network tests: a raw peer that a test drives with plain
// POSIX calls, the port a socket was given, and a wait that drains the sync-event queue on this
// thread until a condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "components/io/SocketComm.h"
#include "components/io/SyncEvent.h"

// Drains the queue until done() holds; false after two seconds.
inline bool DrainUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        DrainSyncEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline int PortOf(const CSocketComm& socket)
{
    sockaddr_in local{};
    return socket.LocalSocketAddress(&local) ? ntohs(local.sin_port) : 0;
}

// A port on which nothing listens: bound by the system, then freed.
inline int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof(address);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

// A peer of the components under test, on a plain socket.
class CRawPeer {
public:
    explicit CRawPeer(int type = SOCK_STREAM) : m_socket(::socket(AF_INET, type, 0)) {}
    ~CRawPeer() { Close(); }
    CRawPeer(const CRawPeer&) = delete;
    CRawPeer& operator=(const CRawPeer&) = delete;

    bool Connect(int port)
    {
        const sockaddr_in address = Loopback(port);
        return ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    bool Bind()
    {
        const sockaddr_in address = Loopback(0);
        return ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    int Port() const
    {
        sockaddr_in address{};
        socklen_t size = sizeof(address);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }
    bool Send(const std::string& bytes)
    {
        return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool SendTo(const std::string& bytes, int port)
    {
        const sockaddr_in address = Loopback(port);
        return ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof(address)) == static_cast<ssize_t>(bytes.size());
    }
    // What arrives within the time, up to the size: empty on time-out; "<eof>" once the peer ended.
    std::string Receive(size_t size = 65536, int timeoutMs = 1000)
    {
        pollfd wait{m_socket, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) < 1)
            return {};
        std::string bytes(size, '\0');
        const ssize_t count = ::recv(m_socket, bytes.data(), size, 0);
        if (count <= 0)
            return "<eof>";
        bytes.resize(static_cast<size_t>(count));
        return bytes;
    }
    // Reads until the text is complete (TCP may split it); what arrived.
    std::string ReceiveAll(size_t size)
    {
        std::string bytes;
        while (bytes.size() < size) {
            const std::string part = Receive(size - bytes.size());
            if (part.empty() || part == "<eof>")
                break;
            bytes += part;
        }
        return bytes;
    }
    void Close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket;
};
