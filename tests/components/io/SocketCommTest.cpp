#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/io/SyncSocket.h"
#include "platform/win32/LastError.h"
#include "tests/components/io/NetworkFixture.h"

namespace {

// Records what its sockets post: (id, text or code) and the thread that delivered each event.
class CSocketOwner : public CInstSync {
public:
    CSocketOwner() : CInstSync(0, nullptr, nullptr) {}
    void OnSyncEvent(SyncEvent* pEvent) override
    {
        m_threads.push_back(std::this_thread::get_id());
        std::string value;
        if (const CString* pText = pEvent->GetString())
            value = pText->str();
        else if (const SSocketEventRecord* pRecord = SyncEventSocket::RecordOf(pEvent))
            value = "code " + std::to_string(pRecord->code);
        else if (pEvent->GetBool())
            value = *pEvent->GetBool() ? "true" : "false";
        m_events.emplace_back(pEvent->m_id, value);
    }
    bool Has(int id, const std::string& value) const
    {
        for (const auto& e : m_events)
            if (e.first == id && e.second == value)
                return true;
        return false;
    }
    std::vector<std::pair<int, std::string>> m_events;
    std::vector<std::thread::id> m_threads;
};

class SocketCommTest : public ::testing::Test {
protected:
    // A TCP server socket of m_owner listening on a port of the system's choice.
    int Listen(CSyncSocket& server)
    {
        server.SetServerMode(true);
        EXPECT_TRUE(server.OpenServer("127.0.0.1", "0", AF_INET, SOCK_STREAM, 0));
        EXPECT_TRUE(server.StartWatch());
        return PortOf(server);
    }
    // A UDP server socket in address-prefix mode.
    int Datagrams(CSyncSocket& server)
    {
        server.SetServerMode(true);
        server.SetAddressPrefixMode(true);
        EXPECT_TRUE(server.OpenServer("127.0.0.1", "0", AF_INET, SOCK_DGRAM, kSocketBroadcast));
        EXPECT_TRUE(server.StartWatch());
        return PortOf(server);
    }
    CSocketOwner m_owner;
};

TEST_F(SocketCommTest, AClientOfAServerThatIsNotThereReportsTheFailureOnTheMainThread)
{
    CSyncSocket client(&m_owner);
    ASSERT_TRUE(client.OpenClient("127.0.0.1", CString(std::to_string(FreePort())), "0", AF_INET, SOCK_STREAM));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.m_events.size() >= 2; }));
    const std::vector<std::pair<int, std::string>> expected = {{5, "Trying to connect..."},
                                                               {3, "Could not connect to server"}};
    EXPECT_EQ(m_owner.m_events, expected);
    EXPECT_FALSE(client.HasSocket());
    for (const auto& thread : m_owner.m_threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

std::atomic<int> g_heldLookups{0};
std::atomic<bool> g_releaseLookups{false};

// A client's host-name lookup held until released: closing the client, opening it again and
// deleting it all return meanwhile, and the lookups then end on their own without touching the
// client (the address sanitizer's stage runs this).
TEST_F(SocketCommTest, AHeldHostNameLookupHoldsNoCloseOpenOrDelete)
{
    g_heldLookups = 0;
    g_releaseLookups = false;
    SetHostLookupHookForTest([](const char*) {
        ++g_heldLookups;
        while (!g_releaseLookups)
            std::this_thread::yield();
    });
    const CString port(std::to_string(FreePort()));
    auto pClient = std::make_unique<CSyncSocket>(&m_owner);
    ASSERT_TRUE(pClient->OpenClient("localhost", port, "0", AF_INET, SOCK_STREAM));
    while (g_heldLookups < 1)
        std::this_thread::yield();
    pClient->Close();
    EXPECT_FALSE(pClient->HasSocket());
    ASSERT_TRUE(pClient->OpenClient("localhost", port, "0", AF_INET, SOCK_STREAM));
    while (g_heldLookups < 2)
        std::this_thread::yield();
    ASSERT_TRUE(pClient->OpenClient("localhost", port, "0", AF_INET, SOCK_STREAM));
    while (g_heldLookups < 3)
        std::this_thread::yield();
    pClient.reset();
    EXPECT_EQ(RunningHostLookups(), 3);
    g_releaseLookups = true;
    while (RunningHostLookups() > 0)
        std::this_thread::yield();
    SetHostLookupHookForTest(nullptr);
    // Given up, none of them reported a connection.
    DrainSyncEvents();
    EXPECT_FALSE(m_owner.Has(kSyncSocketConnected, "true"));
}

TEST_F(SocketCommTest, ATcpServerSocketServesOneClientAndReportsItsEnd)
{
    CSyncSocket server(&m_owner);
    const int port = Listen(server);
    CSyncSocket client; // no owner: connects at once on this thread
    ASSERT_TRUE(client.OpenClient("127.0.0.1", CString(std::to_string(port)), "0", AF_INET, SOCK_STREAM));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(4, "code 0"); }));
    EXPECT_TRUE(m_owner.Has(3, "Client connection established"));
    // The listening socket is gone: the next client is refused.
    CSyncSocket second;
    EXPECT_FALSE(second.OpenClient("127.0.0.1", CString(std::to_string(port)), "0", AF_INET, SOCK_STREAM));

    ASSERT_EQ(client.Send(reinterpret_cast<const BYTE*>("hi"), 2, -1), 2);
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(2, "hi"); }));
    client.Close();
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(4, "code 2"); }));
    EXPECT_TRUE(m_owner.Has(3, "Client connection terminated"));
}

TEST_F(SocketCommTest, AClientHearsTheServerEndButNotItsOwnClose)
{
    CSyncSocket server; // no owner
    const int port = Listen(server);
    CSyncSocket client(&m_owner);
    ASSERT_TRUE(client.OpenClient("127.0.0.1", CString(std::to_string(port)), "0", AF_INET, SOCK_STREAM));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(0, "true"); }));
    ASSERT_TRUE(client.StartWatch());
    ASSERT_TRUE(DrainUntil([&] { return server.HasSocket() && server.Send(reinterpret_cast<const BYTE*>("x"), 1, -1) == 1; }));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(2, "x"); }));
    server.Close();
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(4, "code 2"); }));
    EXPECT_TRUE(m_owner.Has(3, "Connection with server terminated"));

    // A second connection, closed from this side: nothing more is posted.
    CSyncSocket server2;
    const int port2 = Listen(server2);
    m_owner.m_events.clear();
    client.Close();
    ASSERT_TRUE(client.OpenClient("127.0.0.1", CString(std::to_string(port2)), "0", AF_INET, SOCK_STREAM));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(0, "true"); }));
    ASSERT_TRUE(client.StartWatch());
    m_owner.m_events.clear();
    client.Close();
    DrainSyncEvents();
    EXPECT_TRUE(m_owner.m_events.empty());
}

TEST_F(SocketCommTest, TheAddressPrefixModeKeepsEachPeerOnceMostRecentLast)
{
    CSyncSocket server(&m_owner);
    const int port = Datagrams(server);
    CRawPeer a(SOCK_DGRAM), b(SOCK_DGRAM);
    ASSERT_TRUE(a.Bind() && b.Bind());
    auto ports = [&] {
        std::vector<int> p;
        for (const sockaddr_in& peer : server.GetPeers())
            p.push_back(ntohs(peer.sin_port));
        return p;
    };
    ASSERT_TRUE(a.SendTo("1", port));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(2, "1"); }));
    ASSERT_TRUE(b.SendTo("2", port));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(2, "2"); }));
    EXPECT_EQ(ports(), (std::vector<int>{a.Port(), b.Port()}));
    ASSERT_TRUE(a.SendTo("3", port));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(2, "3"); }));
    EXPECT_EQ(ports(), (std::vector<int>{b.Port(), a.Port()}));

    // To everyone: both peers get the payload without the address.
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    std::string datagram(reinterpret_cast<const char*>(&everyone), sizeof(everyone));
    datagram += "all";
    EXPECT_EQ(server.Send(reinterpret_cast<const BYTE*>(datagram.data()), static_cast<int>(datagram.size()), -1), 3);
    EXPECT_EQ(a.Receive(), "all");
    EXPECT_EQ(b.Receive(), "all");

    // An empty datagram is reported as too small and never as data.
    m_owner.m_events.clear();
    ASSERT_TRUE(a.SendTo("", port));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(4, "code 3"); }));
    EXPECT_TRUE(m_owner.Has(3, "Message too small"));
    for (const auto& e : m_owner.m_events)
        EXPECT_NE(e.first, 2);
}

TEST_F(SocketCommTest, SendingToEveryoneWithNoPeersSendsNothingAndAnswersThePayloadLength)
{
    CSyncSocket server;
    Datagrams(server);
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    std::string datagram(reinterpret_cast<const char*>(&everyone), sizeof(everyone));
    datagram += "12345";
    EXPECT_EQ(server.Send(reinterpret_cast<const BYTE*>(datagram.data()), static_cast<int>(datagram.size()), -1), 5);
    // A buffer too short for an address is refused.
    EXPECT_EQ(server.Send(reinterpret_cast<const BYTE*>("short"), 5, -1), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
}

TEST_F(SocketCommTest, TheHexFlagDeliversEachByteAsTwoUpperCaseDigits)
{
    CSyncSocket server(&m_owner);
    server.SetHex(true);
    const int port = Listen(server);
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(peer.Send(std::string("\x0a\xff", 2)));
    ASSERT_TRUE(DrainUntil([&] { return m_owner.Has(2, "0AFF"); }));
}

TEST(SocketAddresses, BuildAndResolve)
{
    struct SCase {
        const char* pszHost;
        const char* pszPort;
        bool ok;
        DWORD address;
        int port;
    };
    const SCase cases[] = {
        {"127.0.0.1", "8080", true, 0x7F000001u, 8080},
        {"255.255.255.255", "9", true, 0xFFFFFFFFu, 9},
        {nullptr, "0", false, 0, 0},
        {nullptr, "7", true, 0, 7},
        {"10.1.2.3", "x-no-such-service", true, 0x0A010203u, 0},
    };
    for (const SCase& c : cases) {
        sockaddr_in address;
        EXPECT_EQ(BuildSocketAddress(&address, c.pszHost, c.pszPort, AF_INET), c.ok) << c.pszPort;
        EXPECT_EQ(ntohl(address.sin_addr.s_addr), c.address) << c.pszPort;
        EXPECT_EQ(ntohs(address.sin_port), c.port) << c.pszPort;
    }
    EXPECT_FALSE(LocalHostAddressText(nullptr, 10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    char text[64];
    if (LocalHostAddressText(text, sizeof(text))) {
        EXPECT_FALSE(LocalHostAddressText(text, 4));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
}

} // namespace
