#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "components/io/Emacsys.h"
#include "core/ConnectorTypes.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/support/FakeHid.h"

namespace {

using Report = std::vector<unsigned char>;

SFakeHidDesc BoardDesc()
{
    SFakeHidDesc desc;
    desc.vendorId = 0x04D8;
    desc.productId = 0xFD37;
    desc.revision = 0x1000;
    desc.product = "Emacsys";
    return desc;
}

// A board on the other end of the fake device: a thread that answers each request as the board's
// firmware does and notes what it was asked.
class CFakeBoard {
public:
    explicit CFakeBoard(CFakeHidDevice* pDevice) : m_pDevice(pDevice), m_thread([this] { Run(); }) {}
    ~CFakeBoard()
    {
        m_stop = true;
        m_thread.join();
    }

    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }
    // The requests that begin with the prefix.
    std::vector<std::string> Requests(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& r : Requests())
            if (r.rfind(prefix, 0) == 0)
                found.push_back(r);
        return found;
    }

    std::atomic<bool> m_silent{false};        // answers nothing
    std::atomic<bool> m_answerStatus{true};
    std::atomic<bool> m_registered{true};
    std::atomic<int> m_sendState{0};
    std::atomic<bool> m_messageWaiting{false};
    std::atomic<unsigned char> m_inputsLow{0};
    std::atomic<unsigned char> m_inputsHigh{0};
    std::atomic<int> m_analog0{0};
    std::atomic<int> m_signal{17};
    std::atomic<int> m_mask{-1};
    std::string m_message;           // what a read-message-part request reads from
    char m_failing = 0;              // the request letter after "K" answered with an error

private:
    void Answer(const std::string& text)
    {
        Report data(64, 0);
        std::copy(text.begin(), text.end(), data.begin());
        m_pDevice->Send(data);
    }
    void Run()
    {
        while (!m_stop) {
            std::optional<Report> report = m_pDevice->NextWritten(20);
            if (!report || report->size() != 65 || (*report)[0] != 0)
                continue;
            const std::string request(reinterpret_cast<const char*>(report->data() + 1),
                                      std::find(report->begin() + 1, report->end(), 0) - (report->begin() + 1));
            // A mask of zero ends the text early; the I/O request keeps its two bytes.
            const std::string full = request.rfind("BB", 0) == 0 ? std::string(report->begin() + 1, report->begin() + 5)
                                                                  : request;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_requests.push_back(full);
            }
            if (!m_silent)
                Handle(full);
        }
    }
    void Handle(const std::string& r)
    {
        if (r.rfind("BB", 0) == 0) {
            m_mask = static_cast<unsigned char>(r[2]) | (static_cast<unsigned char>(r[3]) << 8);
            std::string a = "RBB";
            a += static_cast<char>(m_inputsHigh.load());
            a += static_cast<char>(m_inputsLow.load());
            a += std::string("\x01\x01", 2);
            a += static_cast<char>(m_analog0 >> 8);
            a += static_cast<char>(m_analog0 & 0xFF);
            for (int n = 1; n < 8; ++n)
                a += std::string{'\x01', static_cast<char>(n)};
            Answer(a);
            return;
        }
        if (r.size() < 2 || r[0] != 'K')
            return;
        if (r[1] == m_failing) {
            Answer(std::string("EK") + r[1]);
            return;
        }
        switch (r[1]) {
        case 'A': Answer("RKA" + std::to_string(m_signal)); break;
        case 'B':
            if (m_answerStatus)
                Answer(std::string("RKB") + (m_registered ? '1' : '0') + ",xxxx" + std::to_string(m_sendState) + "," +
                       (m_messageWaiting ? '1' : '0'));
            break;
        case 'C': m_messageWaiting = false; Answer("RKC"); break;
        case 'D': Answer("RKD"); break;
        case 'M': Answer("RKM"); break;
        case 'T': Answer("RKT"); break;
        case 'S': Answer("RKS"); break;
        case 'P': Answer("RKP+4915550100"); break;
        case 'N': {
            const size_t offset = std::stoul(r.substr(2));
            Answer("RKN1,\"REC UNREAD\"," + (offset < m_message.size() ? m_message.substr(offset, 40) : ""));
            break;
        }
        default: break;
        }
    }

    CFakeHidDevice* m_pDevice;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

class EmacsysTest : public AllMathsFixture {
protected:
    void SetUp() override
    {
        m_pDevice = m_tree.Add(BoardDesc());
        m_pBoard = std::make_unique<CFakeBoard>(m_pDevice);
    }
    void TearDown() override
    {
        AllMathsFixture::TearDown();
        m_pBoard.reset();
    }
    CInstEmacsys* MakeBoard()
    {
        auto* p = Make<CInstEmacsys>(604);
        m_sinks.clear();
        for (int n = 0; n < p->GetOutputCount(); ++n) {
            m_sinks.push_back(Sink(kConnectorTrigger));
            Connect(p, n, m_sinks.back(), 0);
        }
        return p;
    }
    // The GSM component with its inputs fed and its trigger coming from the board's tick.
    CInstEmacsysGSM* MakeGsm(CInstEmacsys* pBoard)
    {
        auto* p = Make<CInstEmacsysGSM>(1005);
        Connect(pBoard, 25, p, 0);
        m_pTo = Feed(p, 1, kConnectorString);
        m_pText = Feed(p, 2, kConnectorString);
        m_gsmSinks.clear();
        for (int n = 0; n < p->GetOutputCount(); ++n) {
            m_gsmSinks.push_back(Sink(kConnectorTrigger));
            Connect(p, n, m_gsmSinks.back(), 0);
        }
        return p;
    }
    static void ClearSinks(std::vector<CMathsSink*>& sinks)
    {
        for (CMathsSink* s : sinks)
            s->m_triggers.clear();
    }
    static std::vector<int> Fired(const std::vector<CMathsSink*>& sinks)
    {
        std::vector<int> fired;
        for (size_t n = 0; n < sinks.size(); ++n)
            if (!sinks[n]->m_triggers.empty())
                fired.push_back(static_cast<int>(n));
        return fired;
    }
    // Waits until no request waits for its reply (the fake board answers at once) or 300 ms passed.
    static void Settle(CEmacsysDevice& d)
    {
        const auto awaiting = [&] {
            const int s = d.GetSendPhase(), r = d.GetReceivePhase();
            return d.IsIOPending() || d.IsStatusPending() || d.IsSignalPending() || s == 2 || s == 4 || s == 6 ||
                   s == CEmacsysDevice::kPhaseDone || r == 1 || r == 4 || r == CEmacsysDevice::kPhaseDone;
        };
        for (int n = 0; n < 300 && d.IsOpen() && awaiting(); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Ticks, each settled, until the condition holds; false after many.
    template <class F> bool TickUntil(CInstEmacsys* p, F done, int ticks = 400)
    {
        for (int n = 0; n < ticks; ++n) {
            if (done())
                return true;
            p->OnTick();
            Settle(p->GetDevice());
        }
        return done();
    }

    CFakeHidTree m_tree;
    CFakeHidDevice* m_pDevice = nullptr;
    std::unique_ptr<CFakeBoard> m_pBoard;
    std::vector<CMathsSink*> m_sinks;
    std::vector<CMathsSink*> m_gsmSinks;
    CMathsSource* m_pTo = nullptr;
    CMathsSource* m_pText = nullptr;
};

TEST_F(EmacsysTest, BoardsConnectInTurnAndShowTheirIO)
{
    CInstEmacsys* p = MakeBoard();
    std::vector<CMathsSource*> outs;
    for (int n = 1; n <= 16; ++n)
        outs.push_back(Feed(p, n, kConnectorBoolean));
    outs[0]->m_b = true;     // output 1
    outs[9]->m_b = true;     // output 10
    p->Init();
    EXPECT_EQ(Fired(m_sinks).size(), 26u);
    ClearSinks(m_sinks);

    p->L2R_TriggerId(NewId(), 0);
    ASSERT_TRUE(p->GetDevice().IsOpen());
    EXPECT_EQ(Fired(m_sinks), std::vector<int>{0});
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 25), 1);
    EXPECT_EQ(p->GetOutputMask(), 0x0201);

    // Inputs 3 and 12 on, analog 1 at 0x1234, the others at 0x0101 .. 0x0107.
    m_pBoard->m_inputsLow = 0x04;
    m_pBoard->m_inputsHigh = 0x08;
    m_pBoard->m_analog0 = 0x1234;
    ClearSinks(m_sinks);
    ASSERT_TRUE(TickUntil(p, [&] { return p->R2L_GetBoolean(NewId(), 12); }));
    EXPECT_EQ(m_pBoard->Requests().front(), "S");
    EXPECT_EQ(m_pBoard->m_mask, 0x0201);
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 3));
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 4));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 17), 0x1234);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 24), 0x0107);
    for (int n : {3, 12, 17, 18, 24, 25})
        EXPECT_FALSE(m_sinks[static_cast<size_t>(n)]->m_triggers.empty()) << n;
    EXPECT_TRUE(m_sinks[4]->m_triggers.empty());

    // An input of the component changes the mask the next I/O request sends.
    outs[0]->m_b = false;
    p->L2R_TriggerId(NewId(), 1);
    ASSERT_TRUE(TickUntil(p, [&] { return m_pBoard->m_mask == 0x0200; }));

    // A second component on the same board is number 2; a connected one ignores connect.
    CInstEmacsys* pSecond = Make<CInstEmacsys>(604);
    pSecond->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(pSecond->R2L_GetInt(NewId(), 25), 2);
    EXPECT_EQ(CInstEmacsys::BoardByNumber(2), &pSecond->GetDevice());
    pSecond->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(pSecond->R2L_GetInt(NewId(), 25), 2);
    pSecond->Detach(nullptr);
    EXPECT_EQ(CInstEmacsys::BoardByNumber(2), nullptr);
    EXPECT_EQ(pSecond->R2L_GetInt(NewId(), 25), 0);
    EXPECT_FALSE(pSecond->GetDevice().IsOpen());

    EXPECT_TRUE(p->IsInputLinked(1));
    EXPECT_FALSE(p->IsInputLinked(0));
    EXPECT_EQ(p->GetName(), "Emacsys Board");
    ExpectRecordRoundTrips(m_module, 604);
    ExpectRecordRoundTrips(m_module, 1005);
}

TEST_F(EmacsysTest, NoBoardAndALostBoardAreQuiet)
{
    m_tree.Remove(m_pDevice, 0);
    SFakeHidDesc other = BoardDesc();
    other.revision = 0x0999;
    m_tree.Add(other);
    CInstEmacsys* p = MakeBoard();
    ClearSinks(m_sinks);
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_FALSE(p->GetDevice().IsOpen());
    EXPECT_TRUE(Fired(m_sinks).empty());
    EXPECT_EQ(CInstEmacsys::BoardByNumber(1), nullptr);
    p->OnTick();
    EXPECT_TRUE(Fired(m_sinks).empty());

    CFakeHidDevice* pBoard = m_tree.Add(BoardDesc());
    p->L2R_TriggerId(NewId(), 0);
    ASSERT_TRUE(p->GetDevice().IsOpen());
    CInstEmacsysGSM* pGsm = MakeGsm(p);
    ASSERT_TRUE(pBoard->WaitForHandles(2));
    m_tree.Remove(pBoard, 2);
    for (int n = 0; n < 400 && !p->GetDevice().IsLost(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ClearSinks(m_sinks);
    p->OnTick();     // closes the board on its I/O write
    p->OnTick();
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
    EXPECT_FALSE(m_sinks[0]->m_triggers.empty());
    EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 0), 0);
    // It connects again once the board is back, keeping one place in the list.
    m_tree.Add(BoardDesc());
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_TRUE(p->GetDevice().IsOpen());
    EXPECT_EQ(p->R2L_GetInt(NewId(), 25), 1);
}

TEST_F(EmacsysTest, RequestsThatGetNoAnswerAreGivenUp)
{
    m_pBoard->m_silent = true;
    CEmacsysDevice device;
    ASSERT_TRUE(device.Start());
    // Registered, as a status reply says, so that signal requests may start.
    const std::string status = std::string(1, '\0') + "RKB1,xxxx0,0";
    device.ApplyReply(reinterpret_cast<const BYTE*>(status.data()), status.size());
    ASSERT_TRUE(device.IsRegistered());

    const struct {
        int kind;
        bool (CEmacsysDevice::*request)();
        bool (CEmacsysDevice::*pending)() const;
        int asks;      // the ask that gives the request up
        int other;     // a kind whose asks do not count
    } cases[] = {
        {CEmacsysDevice::kPhaseStatus, &CEmacsysDevice::RequestStatus, &CEmacsysDevice::IsStatusPending, 6,
         CEmacsysDevice::kPhaseIO},
        {CEmacsysDevice::kPhaseSignal, &CEmacsysDevice::RequestSignal, &CEmacsysDevice::IsSignalPending, 11,
         CEmacsysDevice::kPhaseIO},
        {CEmacsysDevice::kPhaseIO, &CEmacsysDevice::RequestStart, &CEmacsysDevice::IsIOPending, 11,
         CEmacsysDevice::kPhaseStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(device.BeginPhase(c.kind));
        if (c.kind == CEmacsysDevice::kPhaseIO)
            device.RequestIO(0x8001);
        else
            (device.*c.request)();
        for (int n = 1; n < c.asks; ++n) {
            EXPECT_FALSE(device.BeginPhase(c.kind)) << n;
            EXPECT_TRUE((device.*c.pending)()) << n;
            EXPECT_FALSE(device.BeginPhase(c.other));
        }
        EXPECT_FALSE(device.BeginPhase(c.kind));
        EXPECT_FALSE((device.*c.pending)());
    }
    // A send or receive phase that hangs ends with an error after 100 more asks.
    ASSERT_TRUE(device.BeginPhase(CEmacsysDevice::kPhaseSending));
    device.SetSendPhase(4);
    device.SetReceivePhase(2);
    for (int n = 1; n <= 100; ++n)
        EXPECT_FALSE(device.BeginPhase(CEmacsysDevice::kPhaseSending));
    EXPECT_EQ(device.GetSendPhase(), 4);
    EXPECT_FALSE(device.BeginPhase(CEmacsysDevice::kPhaseSending));
    EXPECT_EQ(device.GetSendPhase(), -2);
    EXPECT_EQ(device.GetReceivePhase(), -1);

    // Signal, send and receive phases need a registered board.
    device.Close();
    ASSERT_TRUE(device.Start());
    for (int kind : {CEmacsysDevice::kPhaseSignal, CEmacsysDevice::kPhaseSending, CEmacsysDevice::kPhaseReceiving})
        EXPECT_FALSE(device.BeginPhase(kind)) << kind;
    EXPECT_TRUE(device.BeginPhase(CEmacsysDevice::kPhaseStatus));
}

TEST_F(EmacsysTest, TextMessagesGoOutInPartsOfFifty)
{
    const struct {
        size_t length;
        std::vector<std::string> parts;   // the message-part requests without their characters
    } cases[] = {
        {120, {"KM0,50,", "KM50,50,", "KM100,21,"}},
        {50, {"KM0,50,"}},
        {7, {"KM0,8,"}},
        {200, {"KM0,50,", "KM50,50,", "KM100,50,", "KM150,11,"}},   // cut to 160
    };
    CInstEmacsys* p = MakeBoard();
    p->L2R_TriggerId(NewId(), 0);
    CInstEmacsysGSM* pGsm = MakeGsm(p);
    ASSERT_TRUE(TickUntil(p, [&] { return pGsm->R2L_GetInt(NewId(), 0) == 2; }));
    EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 1), -1);
    ASSERT_TRUE(TickUntil(p, [&] { return pGsm->R2L_GetInt(NewId(), 1) == 17; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text;
        for (size_t n = 0; n < c.length; ++n)
            text += static_cast<char>('a' + n % 26);
        const size_t before = m_pBoard->Requests("KM").size();
        m_pTo->m_s = "+4915550100";
        m_pText->m_s = text;
        ClearSinks(m_gsmSinks);
        pGsm->L2R_TriggerId(NewId(), 3);
        EXPECT_EQ(Fired(m_gsmSinks), std::vector<int>{3});
        EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 3), 1);
        ASSERT_TRUE(TickUntil(p, [&] { return pGsm->R2L_GetInt(NewId(), 2) == 1; }));
        ASSERT_TRUE(TickUntil(p, [&] {
            return pGsm->R2L_GetInt(NewId(), 3) == 0 && p->GetDevice().GetSendPhase() == 0;
        }));
        EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 2), 0);
        const std::vector<std::string> all = m_pBoard->Requests("KM");
        ASSERT_EQ(all.size() - before, c.parts.size());
        const std::string cut = text.substr(0, 160);
        for (size_t n = 0; n < c.parts.size(); ++n) {
            const std::string& sent = all[before + n];
            EXPECT_EQ(sent.substr(0, c.parts[n].size()), c.parts[n]);
            EXPECT_EQ(sent.substr(c.parts[n].size()), cut.substr(n * 50, 50));
        }
    }
    EXPECT_EQ(m_pBoard->Requests("KT").back(), "KT+4915550100");
    EXPECT_EQ(m_pBoard->Requests("KS").size(), 4u);
    EXPECT_EQ(m_pBoard->Requests("KD").size(), 4u);

    // An empty number or text queues nothing.
    m_pTo->m_s = "";
    pGsm->L2R_TriggerId(NewId(), 3);
    EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 3), 0);
}

TEST_F(EmacsysTest, AWaitingMessageIsReadInPartsOfForty)
{
    m_pBoard->m_message = std::string(40, 'x') + std::string(39, 'y');
    m_pBoard->m_messageWaiting = true;
    CInstEmacsys* p = MakeBoard();
    p->L2R_TriggerId(NewId(), 0);
    CInstEmacsysGSM* pGsm = MakeGsm(p);
    ASSERT_TRUE(TickUntil(p, [&] { return !pGsm->R2L_GetStringArray(NewId(), 4)->empty(); }));
    EXPECT_EQ(*pGsm->R2L_GetStringArray(NewId(), 4), std::vector<CString>{CString(m_pBoard->m_message)});
    EXPECT_EQ(*pGsm->R2L_GetStringArray(NewId(), 5), std::vector<CString>{"+4915550100"});
    EXPECT_EQ(m_pBoard->Requests("KN"), (std::vector<std::string>{"KN0,40,", "KN40,40,"}));
    ASSERT_TRUE(TickUntil(p, [&] { return !m_pBoard->Requests("KC").empty(); }));
    EXPECT_EQ(m_pBoard->Requests("KC").front(), "KC1");
    ASSERT_TRUE(TickUntil(p, [&] { return p->GetDevice().GetReceivePhase() == 0; }));

    // Next takes the oldest off, clear empties; each fires only with something to remove.
    m_pBoard->m_message = "second";
    m_pBoard->m_messageWaiting = true;
    ASSERT_TRUE(TickUntil(p, [&] { return pGsm->R2L_GetStringArray(NewId(), 4)->size() == 2; }));
    ClearSinks(m_gsmSinks);
    pGsm->L2R_TriggerId(NewId(), 4);
    EXPECT_EQ(Fired(m_gsmSinks), (std::vector<int>{4, 5}));
    EXPECT_EQ(*pGsm->R2L_GetStringArray(NewId(), 4), std::vector<CString>{"second"});
    pGsm->L2R_TriggerId(NewId(), 5);
    EXPECT_TRUE(pGsm->R2L_GetStringArray(NewId(), 5)->empty());
    ClearSinks(m_gsmSinks);
    for (int input : {4, 5})
        pGsm->L2R_TriggerId(NewId(), input);
    EXPECT_TRUE(Fired(m_gsmSinks).empty());
}

TEST_F(EmacsysTest, BoardErrorsEndTheirPhase)
{
    CInstEmacsys* p = MakeBoard();
    p->L2R_TriggerId(NewId(), 0);
    CInstEmacsysGSM* pGsm = MakeGsm(p);
    ASSERT_TRUE(TickUntil(p, [&] { return pGsm->R2L_GetInt(NewId(), 0) == 2; }));

    m_pBoard->m_failing = 'D';
    m_pTo->m_s = "+1";
    m_pText->m_s = "hello";
    pGsm->L2R_TriggerId(NewId(), 3);
    ASSERT_TRUE(TickUntil(p, [&] { return pGsm->R2L_GetInt(NewId(), 2) == 2; }));
    EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 3), 1);   // the message still waits
    EXPECT_EQ(p->GetDevice().GetSendPhase(), 0);

    m_pBoard->m_failing = 'N';
    m_pBoard->m_messageWaiting = true;
    ASSERT_TRUE(TickUntil(p, [&] { return !pGsm->R2L_GetStringArray(NewId(), 4)->empty(); }));
    EXPECT_EQ(pGsm->R2L_GetStringArray(NewId(), 4)->front(), "ERROR:");
    EXPECT_EQ(pGsm->R2L_GetStringArray(NewId(), 5)->front(), "ERROR:");
    EXPECT_EQ(p->GetDevice().GetReceivePhase(), 0);
}

TEST_F(EmacsysTest, AGsmComponentWithoutABoardDoesNothing)
{
    CInstEmacsys* p = MakeBoard();
    p->L2R_TriggerId(NewId(), 0);
    // The start request is the board's own.
    for (int n = 0; n < 400 && m_pBoard->Requests().empty(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(m_pBoard->Requests(), std::vector<std::string>{"S"});
    for (int number : {0, 2, -1}) {
        SCOPED_TRACE(number);
        auto* pGsm = Make<CInstEmacsysGSM>(1005);
        CMathsSource* pNumber = Feed(pGsm, 0, kConnectorInt);
        pNumber->m_i = number;
        std::vector<CMathsSink*> sinks;
        for (int n = 0; n < pGsm->GetOutputCount(); ++n) {
            sinks.push_back(Sink(kConnectorTrigger));
            Connect(pGsm, n, sinks.back(), 0);
        }
        ClearSinks(sinks);
        const size_t asked = m_pBoard->Requests().size();
        for (int n = 0; n < 30; ++n)
            pGsm->L2R_TriggerId(NewId(), 0);
        EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 0), 0);
        EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 1), -1);
        EXPECT_TRUE(Fired(sinks).empty());
        EXPECT_EQ(m_pBoard->Requests().size(), asked);
        // Nothing is queued without a board.
        pGsm->L2R_TriggerId(NewId(), 3);
        EXPECT_EQ(pGsm->R2L_GetInt(NewId(), 3), 0);
        EXPECT_TRUE(pGsm->IsInputLinked(0));
        EXPECT_FALSE(pGsm->IsInputLinked(1));
    }
}

} // namespace
