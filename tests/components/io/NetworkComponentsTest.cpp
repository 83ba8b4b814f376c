#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "components/io/NetworkComponents.h"
#include "core/ConnectorTypes.h"
#include "tests/components/io/NetworkFixture.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// One String input; each trigger reads the text that arrives there and adds up its length.
class CBlockReader : public CInst {
public:
    explicit CBlockReader(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        auto* pIn = new CConnectorIn(this, 0, 0, 0);
        pIn->SetType(kConnectorString);
        m_inputs.push_back(pIn);
    }
    void L2R_TriggerId(DWORD id, int) override
    {
        const size_t length = static_cast<size_t>(GetInput(0)->GetString(id).GetLength());
        m_total += length;
        m_largest = std::max(m_largest, length);
    }
    size_t m_total = 0;
    size_t m_largest = 0;
};

// A client and a server in one module, every input fed by a source the test sets, every output
// watched; both log.
class NetworkComponentsTest : public ArrayFixture {
protected:
    void SetUp() override
    {
        ArrayFixture::SetUp();
        m_pServer = Make<CInstNetworkServer>(1115);
        m_pClient = Make<CInstNetworkClient>(1116);
        FeedAll(m_pServer, m_server);
        FeedAll(m_pClient, m_client);
        m_pServerOut = Watch(m_pServer);
        m_pClientOut = Watch(m_pClient);
        m_server[0]->m_s = "127.0.0.1";
        m_server[8]->m_b = true;
        m_client[0]->m_s = "127.0.0.1";
        m_client[9]->m_b = true;
        m_pServer->Init();
        m_pClient->Init();
        m_pServerOut->m_triggers.clear();
        m_pClientOut->m_triggers.clear();
    }
    void FeedAll(CInst* p, std::vector<CArraySource*>& sources)
    {
        for (int n = 0; n < p->GetInputCount(); ++n)
            sources.push_back(Feed(p, n, p->GetInput(n)->GetType()));
    }
    static bool Logged(CInstNetworkComponent* p, const std::string& line)
    {
        return p->GetLogText().str().find(line + "\r\n") != std::string::npos;
    }
    static int Fired(CArrayRecorder* pRecorder, int output)
    {
        int count = 0;
        for (int n : pRecorder->Fired())
            count += n == output;
        return count;
    }
    // Starts the server with the protocol; the port its listener got.
    int StartServer(const char* pszProtocol = "tcp")
    {
        m_server[2]->m_s = pszProtocol;
        Fire(m_pServer, 3);
        EXPECT_TRUE(m_pServer->IsRunning());
        return m_pServer->GetListener() ? PortOf(*m_pServer->GetListener()) : 0;
    }
    int ServingSockets()
    {
        int count = 0;
        for (int n = 0; n < kNetworkServerSockets; ++n)
            count += m_pServer->GetSocket(n).HasSocket() && &m_pServer->GetSocket(n) != m_pServer->GetListener();
        return count;
    }
    void ConnectClient(int port, const char* pszProtocol = "tcp")
    {
        m_client[1]->m_i = port;
        m_client[3]->m_s = pszProtocol;
        Fire(m_pClient, 4);
        ASSERT_TRUE(DrainUntil([&] { return m_pClient->IsConnected(); }));
    }
    void Send(CInst* p, std::vector<CArraySource*>& sources, int textInput, const char* pszText)
    {
        sources[static_cast<size_t>(textInput)]->m_s = pszText;
        Fire(p, textInput + 2);
    }

    CInstNetworkServer* m_pServer = nullptr;
    CInstNetworkClient* m_pClient = nullptr;
    std::vector<CArraySource*> m_server, m_client;
    CArrayRecorder* m_pServerOut = nullptr;
    CArrayRecorder* m_pClientOut = nullptr;
};

TEST_F(NetworkComponentsTest, ClientAndServerExchangeTextOverTcp)
{
    const int port = StartServer();
    EXPECT_EQ(m_pServer->GetLogText().str().find("Server now running on: "), 0u);
    EXPECT_NE(m_pServer->GetLogText().str().find(" Port: 0\r\n"), std::string::npos);
    ConnectClient(port);
    EXPECT_TRUE(Logged(m_pClient, "Trying to connect..."));
    EXPECT_TRUE(Logged(m_pClient, "Connection established with server: 127.0.0.1 on port " + std::to_string(port)));
    ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == 1; }));
    EXPECT_TRUE(Logged(m_pServer, "Client connection established"));

    Send(m_pClient, m_client, 6, "hello");
    EXPECT_EQ(Fired(m_pClientOut, 2), 1);
    EXPECT_TRUE(Logged(m_pClient, "Sent 5 bytes : \"hello\""));
    ASSERT_TRUE(DrainUntil([&] { return m_pServer->GetReceivedText() == "hello"; }));
    EXPECT_EQ(Fired(m_pServerOut, 2), 1);
    EXPECT_TRUE(Logged(m_pServer, "Received 5 bytes : \"hello\""));
    EXPECT_EQ(m_pServer->R2L_GetString(NewId(), 2), "hello");

    Send(m_pServer, m_server, 5, "world");
    EXPECT_EQ(Fired(m_pServerOut, 3), 1);
    ASSERT_TRUE(DrainUntil([&] { return m_pClient->GetReceivedText() == "world"; }));
    EXPECT_EQ(m_pClient->R2L_GetString(NewId(), 1), "world");
    EXPECT_TRUE(m_pClient->R2L_GetBoolean(NewId(), 0));

    // The server's end of the connection ends the client's.
    Fire(m_pServer, 4);
    EXPECT_TRUE(Logged(m_pServer, "Server stopped running"));
    ASSERT_TRUE(DrainUntil([&] { return !m_pClient->IsConnected(); }));
    EXPECT_TRUE(Logged(m_pClient, "Connection with server terminated"));
    EXPECT_TRUE(Logged(m_pClient, "Socket closed"));
    EXPECT_EQ(m_pClient->GetReceivedText(), kNetworkNotRunning);
}

TEST_F(NetworkComponentsTest, HexModeSendsAndShowsBytesAsPairsOfDigits)
{
    m_server[6]->m_b = m_client[7]->m_b = true;
    Fire(m_pServer, 6);
    Fire(m_pClient, 7);
    ConnectClient(StartServer());
    Send(m_pClient, m_client, 6, "414243");
    EXPECT_TRUE(Logged(m_pClient, "Sent 3 bytes : \"414243\""));
    ASSERT_TRUE(DrainUntil([&] { return m_pServer->GetReceivedText() == "414243"; }));
    EXPECT_TRUE(Logged(m_pServer, "Received 3 bytes : \"414243\""));
    // Binary bytes, zeros included, travel whole.
    Send(m_pServer, m_server, 5, "00FF0A00");
    ASSERT_TRUE(DrainUntil([&] { return m_pClient->GetReceivedText() == "00FF0A00"; }));
}

TEST_F(NetworkComponentsTest, AHandshakeIsAnsweredAndNotShown)
{
    const int port = StartServer();
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == 1; }));
    ASSERT_TRUE(peer.Send(kNetworkHandshake));
    std::string answer;
    EXPECT_TRUE(DrainUntil([&] {
        answer += peer.Receive(64, 0);
        return answer.size() >= std::strlen(kNetworkRunning);
    }));
    EXPECT_EQ(answer, kNetworkRunning);
    EXPECT_TRUE(m_pServer->GetReceivedText().IsEmpty());
    EXPECT_EQ(Fired(m_pServerOut, 2), 0);
}

TEST_F(NetworkComponentsTest, StoppingSendsNotRunningToEveryClientBeforeClosing)
{
    const int port = StartServer();
    CRawPeer a, b;
    ASSERT_TRUE(a.Connect(port));
    ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == 1; }));
    ASSERT_TRUE(b.Connect(PortOf(*m_pServer->GetListener())));
    ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == 2; }));
    Fire(m_pServer, 4);
    EXPECT_FALSE(m_pServer->IsRunning());
    for (CRawPeer* p : {&a, &b}) {
        EXPECT_EQ(p->ReceiveAll(std::strlen(kNetworkNotRunning)), kNetworkNotRunning);
        EXPECT_EQ(p->Receive(), "<eof>");
    }
    EXPECT_TRUE(m_pServer->R2L_GetString(NewId(), 1).IsEmpty());
}

// Leaving the running schematic ends the connection and stops the server.
TEST_F(NetworkComponentsTest, DetachDisconnectsTheClientAndStopsTheServer)
{
    ConnectClient(StartServer());
    ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == 1; }));
    m_pClient->Detach(nullptr);
    EXPECT_FALSE(m_pClient->IsConnected());
    EXPECT_TRUE(Logged(m_pClient, "Socket closed"));
    ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == 0; }));
    EXPECT_TRUE(Logged(m_pServer, "Client connection terminated"));
    m_pServer->Detach(nullptr);
    EXPECT_FALSE(m_pServer->IsRunning());
    EXPECT_TRUE(Logged(m_pServer, "Server stopped running"));
    EXPECT_FALSE(m_pServer->GetListener()->HasSocket());
}

// Ten clients use every socket; when one leaves, the server listens again.
TEST_F(NetworkComponentsTest, TheEleventhClientWaitsForAFreeSocket)
{
    StartServer();
    std::vector<std::unique_ptr<CRawPeer>> peers;
    for (int n = 0; n < kNetworkServerSockets; ++n) {
        ASSERT_NE(m_pServer->GetListener(), nullptr);
        peers.push_back(std::make_unique<CRawPeer>());
        ASSERT_TRUE(peers.back()->Connect(PortOf(*m_pServer->GetListener())));
        ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == n + 1; }));
    }
    EXPECT_EQ(m_pServer->GetListener(), nullptr);
    EXPECT_TRUE(Logged(m_pServer, "Exceeded max number of sockets (10)"));
    peers[3]->Close();
    ASSERT_TRUE(DrainUntil([&] { return m_pServer->GetListener() && m_pServer->GetListener()->HasSocket(); }));
    EXPECT_TRUE(Logged(m_pServer, "Client connection terminated"));
    CRawPeer late;
    ASSERT_TRUE(late.Connect(PortOf(*m_pServer->GetListener())));
    ASSERT_TRUE(DrainUntil([&] { return ServingSockets() == kNetworkServerSockets; }));
    // Stopping frees every socket, so that the server can start again.
    Fire(m_pServer, 4);
    StartServer();
}

TEST_F(NetworkComponentsTest, ClientAndServerExchangeDatagramsOverUdp)
{
    const int port = StartServer("UDP");
    EXPECT_TRUE(m_pServer->GetListener()->IsAddressPrefixMode());
    ConnectClient(port, "Udp");
    const int local = PortOf(m_pClient->GetSocket());
    EXPECT_TRUE(Logged(m_pClient, "Socket created IP: 127.0.0.1, Port: " + std::to_string(local)));
    EXPECT_FALSE(Logged(m_pClient, "Trying to connect..."));
    Send(m_pClient, m_client, 6, "ping");
    ASSERT_TRUE(DrainUntil([&] { return m_pServer->GetReceivedText() == "ping"; }));
    Send(m_pServer, m_server, 5, "pong");
    ASSERT_TRUE(DrainUntil([&] { return m_pClient->GetReceivedText() == "pong"; }));

    // With the server gone the client's read fails, which ends no UDP connection.
    Fire(m_pServer, 4);
    Send(m_pClient, m_client, 6, "anyone?");
    ASSERT_TRUE(DrainUntil([&] { return Logged(m_pClient, "Connection with server terminated"); }));
    EXPECT_TRUE(m_pClient->IsConnected());
    EXPECT_FALSE(Logged(m_pClient, "Socket closed"));
}

// Only "udp" in any case selects UDP.
TEST_F(NetworkComponentsTest, TheProtocolTextChoosesTheSocketKind)
{
    const std::pair<const char*, bool> cases[] = {{"UDP", true}, {"udp", true}, {"tcp", false}, {"", false}, {"x", false}};
    for (const auto& [pszProtocol, udp] : cases) {
        SCOPED_TRACE(pszProtocol);
        StartServer(pszProtocol);
        EXPECT_EQ(m_pServer->GetListener()->IsAddressPrefixMode(), udp);
        Fire(m_pServer, 4);
    }
}

TEST_F(NetworkComponentsTest, FailuresAreReportedInTheLog)
{
    // No server: the client stays disconnected.
    m_client[1]->m_i = FreePort();
    Fire(m_pClient, 4);
    ASSERT_TRUE(DrainUntil([&] { return Logged(m_pClient, "Could not connect to server"); }));
    EXPECT_FALSE(m_pClient->IsConnected());
    // Sending while disconnected.
    Send(m_pClient, m_client, 6, "lost");
    EXPECT_TRUE(Logged(m_pClient, "No connection - cannot send data"));
    EXPECT_EQ(Fired(m_pClientOut, 2), 0);
    Send(m_pServer, m_server, 5, "lost");
    EXPECT_TRUE(Logged(m_pServer, "No connection - cannot send data"));

    // A port in use.
    const int port = StartServer();
    auto* pSecond = Make<CInstNetworkServer>(1115);
    std::vector<CArraySource*> second;
    FeedAll(pSecond, second);
    second[0]->m_s = "127.0.0.1";
    second[1]->m_i = port;
    second[8]->m_b = true;
    Fire(pSecond, 3);
    EXPECT_FALSE(pSecond->IsRunning());
    EXPECT_TRUE(Logged(pSecond, "Could not start server, port may already be in use"));

    // An empty text sends nothing and fires nothing.
    ConnectClient(port);
    Send(m_pClient, m_client, 6, "");
    EXPECT_EQ(Fired(m_pClientOut, 2), 0);
}

// A peer's bytes, however odd, arrive as they are; a big burst arrives in bounded blocks.
TEST_F(NetworkComponentsTest, ArbitraryBytesFromAPeerArriveWhole)
{
    const int port = StartServer();
    CRawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    const std::string garbage("\0\xff\x01@QN:\r\n\x80", 10);
    ASSERT_TRUE(peer.Send(garbage));
    ASSERT_TRUE(DrainUntil([&] { return m_pServer->GetReceivedText().GetLength() == 10; }));
    EXPECT_EQ(m_pServer->GetReceivedText().str(), garbage);

    // The received-text output, read by a consumer at every firing.
    auto* pReader = Adopt(std::make_unique<CBlockReader>(&m_module));
    Connect(m_pServer, 2, pReader, 0);
    const std::string burst(700000, 'z');
    std::thread writer([&] { peer.Send(burst); });
    ASSERT_TRUE(DrainUntil([&] { return pReader->m_total == burst.size(); }));
    writer.join();
    EXPECT_LE(pReader->m_largest, static_cast<size_t>(kSocketReceiveSize));
}

TEST(NetworkComponentRecords, RoundTripUnderEveryIdOfTheirType)
{
    struct SCase {
        WORD asked;
        WORD built;
        int inputs;
        int outputs;
    };
    const SCase cases[] = {{1116, 1116, 11, 4}, {647, 1116, 11, 4}, {1115, 1115, 10, 5}, {646, 1115, 10, 5}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.asked);
        const float at[2] = {3, 4};
        std::unique_ptr<CInst> p(CreateInstById(c.asked, nullptr, at));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetTypeId(), c.built);
        EXPECT_EQ(p->GetInputCount(), c.inputs);
        EXPECT_EQ(p->GetOutputCount(), c.outputs);
        p->SetLabel("net");
        const Bytes record = SaveRecord(*p);
        CMemFile file;
        file.Write(record.data(), static_cast<UINT>(record.size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        std::unique_ptr<CInst> pRead(ReadInstFromArchive(ar, 171, nullptr));
        ASSERT_NE(pRead, nullptr);
        const CInst& loaded = *pRead;
        const CInst& original = *p;
        EXPECT_EQ(typeid(loaded), typeid(original));
        EXPECT_EQ(pRead->GetLabel(), "net");
        EXPECT_EQ(pRead->GetX(), 3);
        EXPECT_EQ(SaveRecord(*pRead), record);
    }
}

} // namespace
