#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "components/io/ComPort.h"
#include "core/ConnectorTypes.h"
#include "tests/components/io/NetworkFixture.h"
#include "tests/components/io/PtyPeer.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr int kPtyPort = 241;
constexpr int kMissingPort = 299;

// Notes the thread of every delivered event.
class CThreadNotingPort : public CInstComPort {
public:
    explicit CThreadNotingPort(CInstCustom* pParent) : CInstComPort(586, pParent, nullptr) {}
    void OnSyncEvent(SyncEvent* pEvent) override
    {
        if (std::this_thread::get_id() != m_main)
            ++m_offMain;
        CInstComPort::OnSyncEvent(pEvent);
    }
    std::thread::id m_main = std::this_thread::get_id();
    int m_offMain = 0;
};

// A pseudo-terminal whose device the port number kPtyPort maps to; the test is the far end.
class ComPortTest : public ArrayFixture {
protected:
    void SetUp() override
    {
        ArrayFixture::SetUp();
        char name[256] = {};
        ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        ::setenv(("QN_COM" + std::to_string(kPtyPort)).c_str(), name, 1);
        ::unsetenv(("QN_COM" + std::to_string(kMissingPort)).c_str());
        m_pPort = Adopt(std::make_unique<CThreadNotingPort>(&m_module));
        for (int n : {0, 7, 8, 10, 11, 13})
            m_in[n] = Feed(m_pPort, n, m_pPort->GetInput(n)->GetType());
        m_in[0]->m_i = kPtyPort;
        m_in[8]->m_i = -1;
        m_in[11]->m_b = true;
        m_pOut = Watch(m_pPort);
        m_pPort->Init();
        m_pOut->m_triggers.clear();
    }
    void TearDown() override
    {
        m_pPort->ClosePort();
        ::close(m_master);
        ::close(m_slave);
        ::unsetenv(("QN_COM" + std::to_string(kPtyPort)).c_str());
        ArrayFixture::TearDown();
    }
    bool Logged(const std::string& line) const { return m_pPort->GetLogText().str().find(line) != std::string::npos; }
    void Open()
    {
        Fire(m_pPort, 5);
        ASSERT_TRUE(DrainUntil([&] { return m_pPort->IsOpen() && !m_pPort->IsConnecting(); }));
    }
    void Send(const char* pszText)
    {
        m_in[7]->m_s = pszText;
        Fire(m_pPort, 9);
    }
    // What the far end reads within a second, up to the size.
    std::string Read(size_t size) { return ReadPty(m_master, size); }
    void Write(const std::string& bytes) { ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
    int Fired(int output) const
    {
        int count = 0;
        for (int n : m_pOut->Fired())
            count += n == output;
        return count;
    }

    int m_master = -1;
    int m_slave = -1;
    CThreadNotingPort* m_pPort = nullptr;
    CArraySource* m_in[16] = {};
    CArrayRecorder* m_pOut = nullptr;
};

TEST_F(ComPortTest, OpensThePtyAndSendsTextAndHex)
{
    Open();
    EXPECT_TRUE(Logged("Trying to connect to COM241\r\n"));
    EXPECT_TRUE(Logged("COM241:Open\r\n"));
    EXPECT_TRUE(m_pPort->R2L_GetBoolean(NewId(), 0));

    Send("hello");
    EXPECT_EQ(Read(6), std::string("hello\0", 6));
    ASSERT_TRUE(DrainUntil([&] { return Fired(2) == 1; }));
    ASSERT_TRUE(DrainUntil([&] { return Logged("Sent 5 bytes : \"hello\"\r\n"); }));

    m_in[13]->m_b = true;
    Fire(m_pPort, 13);
    Send("ab");
    EXPECT_EQ(Read(2), "ab");

    m_in[10]->m_b = true;
    Fire(m_pPort, 10);
    Send("0aFFzz7");
    // A pair that is no hexadecimal number sends 0; the odd last character is dropped.
    EXPECT_EQ(Read(3), std::string("\x0a\xff\x00", 3));
    ASSERT_TRUE(DrainUntil([&] { return Logged("Sent 3 bytes of hex : \"0aFFzz7\"\r\n"); }));
    EXPECT_EQ(m_pPort->m_offMain, 0);
}

TEST_F(ComPortTest, ReceivesBytesAndMessagesAsTextAndHex)
{
    struct SCase {
        const char* name;
        bool hex;
        int endByte;
        std::string sent;
        std::string received;
        const char* logLine;
    };
    const SCase cases[] = {
        {"text byte", false, -1, "Q", "Q", "Received 1 byte : \"Q\"\r\n"},
        {"hex byte", true, -1, "\n", "0A", "Received 1 byte of hex : \"0A\"\r\n"},
        {"text message", false, 10, "AB\nC", "AB", "Received 2 bytes : \"AB\"\r\n"},
        {"hex message", true, 0, std::string("\x01\xfe\x00", 3), "01FE", "Received 2 bytes of hex : \"01FE\"\r\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_in[10]->m_b = c.hex;
        Fire(m_pPort, 10);
        m_in[8]->m_i = c.endByte;
        Open();
        const int before = Fired(1);
        Write(c.sent);
        ASSERT_TRUE(DrainUntil([&] { return Fired(1) > before; }));
        EXPECT_EQ(m_pPort->GetReceivedText().str(), c.received);
        EXPECT_EQ(m_pPort->R2L_GetString(NewId(), 1).str(), c.received);
        EXPECT_TRUE(Logged(c.logLine));
        // Nothing more arrives: the rest waits in the line buffer.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        DrainSyncEvents();
        EXPECT_EQ(Fired(1), before + 1);
        Fire(m_pPort, 6);
        EXPECT_FALSE(m_pPort->IsOpen());
    }
    EXPECT_EQ(m_pPort->m_offMain, 0);
}

TEST_F(ComPortTest, LongMessagesArriveInBoundedParts)
{
    m_in[8]->m_i = 10;
    Open();
    const std::string sent(kComPortMaxMessage + 100, 'x');
    std::thread writer([&] { Write(sent + "\n"); });
    ASSERT_TRUE(DrainUntil([&] { return Fired(1) == 2; }));
    writer.join();
    EXPECT_EQ(m_pPort->GetReceivedText().GetLength(), 100);
}

TEST_F(ComPortTest, CloseEndsAWriteTheFarEndDoesNotRead)
{
    m_in[13]->m_b = true;
    Fire(m_pPort, 13);
    Open();
    m_pPort->EnqueueText(CString(std::string(1 << 20, 'w').c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    Fire(m_pPort, 6);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(m_pPort->IsOpen());
}

TEST_F(ComPortTest, RefusesSecondOpensAndSendingWhileClosed)
{
    Send("x");
    EXPECT_TRUE(Logged("Cannot send data as port is not open\r\n"));
    Open();
    Fire(m_pPort, 5);
    EXPECT_TRUE(Logged("COM241 already open\r\n"));
    m_in[0]->m_i = 4;
    Fire(m_pPort, 5);
    EXPECT_TRUE(Logged("Close COM241 before opening COM4\r\n"));
    Fire(m_pPort, 6);
    EXPECT_TRUE(Logged("Trying to close COM241\r\n"));
    EXPECT_TRUE(Logged("COM241:Closed\r\n"));
    EXPECT_EQ(m_pPort->GetOpenPort(), -1);
    Fire(m_pPort, 6);
    EXPECT_TRUE(Logged("Trying to close but No COM port open\r\n"));
}

TEST_F(ComPortTest, MissingPortFailsWithoutBlocking)
{
    m_in[0]->m_i = kMissingPort;
    const auto start = std::chrono::steady_clock::now();
    Fire(m_pPort, 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(m_pPort->IsConnecting());
    ASSERT_TRUE(DrainUntil([&] { return !m_pPort->IsConnecting(); }));
    EXPECT_TRUE(Logged("Connect Failed on COM299\r\n"));
    EXPECT_FALSE(m_pPort->IsOpen());
    EXPECT_EQ(m_pPort->m_offMain, 0);
}

TEST_F(ComPortTest, CloseWhileConnectingMakesTheResultStale)
{
    Fire(m_pPort, 5);
    m_in[0]->m_i = 5;
    Fire(m_pPort, 5);
    EXPECT_TRUE(Logged("Cannot connect to COM5 while connecting to another port\r\n"));
    Fire(m_pPort, 6);
    // The opening thread may have got the port just before the close: then the close closes it and
    // the late notice finds nothing to finish. Either way no port stays open.
    const bool bStillOpening = Logged("Trying to close but No COM port open\r\n");
    if (!bStillOpening) {
        EXPECT_TRUE(Logged("Trying to close COM241\r\n"));
    }
    ASSERT_TRUE(DrainUntil([&] { return !m_pPort->IsConnecting(); }));
    EXPECT_TRUE(Logged(bStillOpening ? "Ignored: connect success COM241\r\n" : "Closed before complete"));
    EXPECT_FALSE(m_pPort->IsOpen());
    EXPECT_EQ(m_pPort->GetOpenPort(), -1);
}

TEST_F(ComPortTest, QueueCountsBytesAndEmpties)
{
    Open();
    // The far end reads nothing, so the writes stall only once the pty's buffer fills; the queue
    // is emptied before the thread reaches it all.
    m_pPort->EnqueueText("abc");
    m_pPort->EnqueueText("de");
    m_pPort->ClearQueue();
    EXPECT_EQ(m_pPort->R2L_GetInt(NewId(), 6), 0);
    EXPECT_GE(Fired(6), 3);
}

TEST_F(ComPortTest, ListsTheMappedPorts)
{
    std::vector<int>* pPorts = m_pPort->R2L_GetIntArray(NewId(), 4);
    ASSERT_NE(pPorts, nullptr);
    EXPECT_NE(std::find(pPorts->begin(), pPorts->end(), kPtyPort), pPorts->end());
    EXPECT_EQ(std::find(pPorts->begin(), pPorts->end(), kMissingPort), pPorts->end());

    auto* pList = Make<CInstComPortList>(689);
    CArrayRecorder* pOut = Watch(pList);
    Fire(pList, 0);
    EXPECT_EQ(pOut->Fired(), std::vector<int>{0});
    EXPECT_EQ(*pList->R2L_GetIntArray(NewId(), 0), *pPorts);
    // Listed afresh: a port that went away is gone from the next answer.
    ::unsetenv(("QN_COM" + std::to_string(kPtyPort)).c_str());
    pPorts = m_pPort->R2L_GetIntArray(NewId(), 4);
    EXPECT_EQ(std::find(pPorts->begin(), pPorts->end(), kPtyPort), pPorts->end());
}

TEST_F(ComPortTest, DeletingWhileConnectingIsSafe)
{
    auto* p = new CInstComPort(586, &m_module, nullptr);
    p->OpenPort(kPtyPort);
    delete p;
    DrainSyncEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DrainSyncEvents();
}

TEST(ComPortRecords, RoundTrip)
{
    for (WORD typeId : {WORD{586}, WORD{689}}) {
        SCOPED_TRACE(typeId);
        const float at[2] = {5, 6};
        std::unique_ptr<CInst> p(CreateInstById(typeId, nullptr, at));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetTypeId(), typeId);
        EXPECT_EQ(p->GetInputCount(), typeId == 586 ? 16 : 1);
        EXPECT_EQ(p->GetOutputCount(), typeId == 586 ? 7 : 1);
        p->SetLabel("serial");
        const Bytes record = SaveRecord(*p);
        std::unique_ptr<CInst> pRead;
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pRead.reset(ReadInstFromArchive(ar, 171, nullptr)); }), 0u);
        ASSERT_NE(pRead, nullptr);
        const CInst& loaded = *pRead;
        const CInst& original = *p;
        EXPECT_EQ(typeid(loaded), typeid(original));
        EXPECT_EQ(pRead->GetLabel(), "serial");
        EXPECT_EQ(SaveRecord(*pRead), record);
    }
}

} // namespace
