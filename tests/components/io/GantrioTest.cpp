#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/io/GantrioProtocol.h"
#include "tests/components/io/GantrioFixture.h"

namespace {

class GantrioTest : public GantrioFixture {};

TEST(GantrioProtocolTest, HexFieldsAndClawAddresses)
{
    EXPECT_EQ(HexByte(0x1AB).str(), "AB");
    EXPECT_EQ(HexByte(5).str(), "05");
    EXPECT_EQ(HexWord(999).str(), "03E7");
    EXPECT_EQ(HexWord(0x12345).str(), "12345");
    EXPECT_EQ(ParseHex("03e7"), 999u);
    EXPECT_EQ(ParseHex(""), 0u);
    EXPECT_EQ(ParseHex("zz"), 0u);
    EXPECT_EQ(HexEncodeText("A\x01").str(), "4101");
    EXPECT_EQ(ClawDataLength(7), 3);
    EXPECT_EQ(ClawDataLength(14), 0);
    EXPECT_EQ(ClawDataLength(-1), 0);
    const int addresses[] = {16777217, 33554433, 50331649, 67108865, 83886081};
    for (int claw = 1; claw <= 5; ++claw) {
        EXPECT_EQ(MakeClawAddress(1, claw), addresses[claw - 1]);
        EXPECT_EQ(ClawAddressBoard(addresses[claw - 1]), 1);
        EXPECT_EQ(ClawAddressClaw(addresses[claw - 1]), claw);
    }
}

TEST_F(GantrioTest, BluetoothConnectGreetsTheBoardAndOffersTheClaws)
{
    m_in[1]->m_s = ("COM" + std::to_string(kPtyPort)).c_str();
    Fire(m_pBoard, 0);
    EXPECT_EQ(m_pBoard->GetTransport(), CInstGantrio::kBluetooth);
    EXPECT_EQ(m_pBoard->R2L_GetString(NewId(), 1).str(), "Bluetooth connecting...");
    ASSERT_TRUE(DrainUntil([&] { return m_pBoard->GetSerialPort()->IsOpen(); }));
    m_pOut->m_triggers.clear();
    m_pBoard->OnTick();
    EXPECT_TRUE(m_pBoard->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(m_pBoard->R2L_GetString(NewId(), 1).str(),
              "Bluetooth Acquired (no other version info available when using Bluetooth)");
    EXPECT_EQ(m_pBoard->GetBoardNumber(), 1);
    EXPECT_EQ(CInstGantrio::FindBoard(1), m_pBoard);
    for (int output : {0, 1, 15, 16, 17, 18})
        EXPECT_GE(Fired(output), 1) << output;
    const int addresses[] = {16777217, 33554433, 50331649, 67108865};
    for (int claw = 1; claw <= 4; ++claw)
        EXPECT_EQ(m_pBoard->R2L_GetInt(NewId(), 14 + claw), addresses[claw - 1]);
    EXPECT_EQ(m_pBoard->R2L_GetInt(NewId(), 1), 83886081);

    // Version, reset, the output mask, the channel group and the rate, each closed by "#E".
    const std::vector<CString>& queue = m_pBoard->GetSerialQueue();
    ASSERT_EQ(queue.size(), 5u);
    EXPECT_EQ(queue[0].str(), "23562345");
    EXPECT_EQ(queue[1].str(), "23522345");
    EXPECT_EQ(queue[2].str(), "234C002345");

    // One message every fourth tick, as bytes.
    for (int n = 0; n < 3; ++n)
        m_pBoard->OnTick();
    EXPECT_EQ(m_pBoard->GetSerialQueue().size(), 5u);
    m_pBoard->OnTick();
    EXPECT_EQ(m_pBoard->GetSerialQueue().size(), 4u);
    EXPECT_EQ(Read(4), "#V#E");
}

TEST_F(GantrioTest, ReportsFireTheOutputsThatChanged)
{
    struct SCase {
        const char* name;
        const char* report;
        std::vector<int> fired;
    };
    const SCase cases[] = {
        {"buttons", "234205", {2, 4}},
        {"digital inputs and the hidden fifth", "23441F", {10, 11, 12, 13, 14}},
        {"analog values, the fifth on output 10", "2341000100000003000000FF", {6, 8, 10}},
        {"bytes before a message are skipped", "00FF234201", {2}},
        {"an unknown letter steps four digits", "2399234201", {2}},
        {"a cut message reads what is there", "234100", {}},
        {"a cut word reads its digits", "234100F", {6}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pBoard = Make<CInstGantrio>(1074);
        CArrayRecorder* pOut = Watch(pBoard);
        pBoard->OnDataChanged(c.report);
        EXPECT_EQ(pOut->Fired(), c.fired);
        // One trigger id for the whole report.
        for (const auto& t : pOut->m_triggers)
            EXPECT_EQ(t.first, pOut->m_triggers.front().first);
    }
    auto* pBoard = Make<CInstGantrio>(1074);
    pBoard->OnDataChanged("234205" "23441E" "2341000100020003000400FF");
    const DWORD id = NewId();
    EXPECT_TRUE(pBoard->R2L_GetBoolean(id, 2));
    EXPECT_FALSE(pBoard->R2L_GetBoolean(id, 3));
    EXPECT_TRUE(pBoard->R2L_GetBoolean(id, 4));
    EXPECT_FALSE(pBoard->R2L_GetBoolean(id, 10));
    EXPECT_TRUE(pBoard->R2L_GetBoolean(id, 11));
    EXPECT_EQ(pBoard->R2L_GetInt(id, 6), 1);
    EXPECT_EQ(pBoard->R2L_GetInt(id, 9), 4);
    EXPECT_EQ(pBoard->R2L_GetInt(id, 10), 255);
    EXPECT_EQ(pBoard->R2L_GetInt(id, 11), 0);
}

TEST_F(GantrioTest, ClawMessagesStoreTheirDataAndMarkTheClaw)
{
    // Claw 2, kind 7 (three bytes), then a button message right after the data.
    m_pBoard->OnDataChanged("23430207808182" "234201");
    EXPECT_EQ(m_pBoard->GetClawData(1).str(), "808182");
    EXPECT_EQ(m_pBoard->GetClawKind(1), 7);
    EXPECT_EQ(m_pOut->Fired(), (std::vector<int>{2, 16}));

    m_pOut->m_triggers.clear();
    m_pBoard->OnDataChanged("23430207808182");
    EXPECT_EQ(Fired(16), 0);
    // Kind 9 marks its claw every time.
    m_pBoard->OnDataChanged("234303090007");
    m_pBoard->OnDataChanged("234303090007");
    EXPECT_EQ(Fired(17), 2);
    // A kind without data is skipped as a bare claw message; claw 5 fires the information output.
    m_pBoard->OnDataChanged("2343010E" "234302FF" "2343050801");
    EXPECT_EQ(m_pBoard->GetClawKind(0), -1);
    EXPECT_EQ(m_pBoard->GetClawData(4).str(), "01");
    EXPECT_EQ(m_pOut->Fired(), (std::vector<int>{17, 17, 1}));
}

TEST_F(GantrioTest, VersionRevisionAndBuzzerStatus)
{
    ConnectBluetooth();
    TakeQueue();
    m_pOut->m_triggers.clear();
    m_pBoard->OnDataChanged("23560102040000" "234800");
    EXPECT_EQ(TakeQueue(), (std::vector<std::string>{"23482345"}));
    EXPECT_EQ(m_pBoard->GetRevision(), 0);
    EXPECT_EQ(Fired(1), 1);
    m_pBoard->OnDataChanged("234800");
    EXPECT_EQ(Fired(1), 1);

    // The buzzer status goes to the claw that holds the buzzer, and to no claw without one.
    m_pBoard->OnDataChanged("235A0001");
    EXPECT_EQ(Fired(15), 0);
    ASSERT_TRUE(m_pBoard->ClaimBuzzer(3));
    EXPECT_FALSE(m_pBoard->ClaimBuzzer(2));
    m_pBoard->OnDataChanged("235A0001");
    EXPECT_EQ(m_pBoard->GetClawData(2).str(), "01");
    EXPECT_EQ(Fired(17), 1);
    EXPECT_FALSE(m_pBoard->ReleaseBuzzer(2));
    EXPECT_TRUE(m_pBoard->ReleaseBuzzer(3));
    EXPECT_TRUE(m_pBoard->ClaimBuzzer(2));
}

TEST_F(GantrioTest, OutputMaskChannelsAndRateMessages)
{
    ConnectBluetooth();
    TakeQueue();
    m_in[2]->m_b = true;
    Fire(m_pBoard, 2);
    m_in[4]->m_b = true;
    Fire(m_pBoard, 4);
    // The newer mask replaces the one still waiting.
    EXPECT_EQ(TakeQueue(), (std::vector<std::string>{"234C052345"}));

    m_in[6]->m_i = 1500;
    m_in[7]->m_i = 12;
    m_in[14]->m_i = -5;
    const DWORD id = NewId();
    m_pBoard->L2R_TriggerId(id, 6);
    m_pBoard->L2R_TriggerId(id, 7);
    EXPECT_EQ(TakeQueue(), (std::vector<std::string>{"23500000"
                                                     "23530003E7"
                                                     "235301000C"
                                                     "2353020000"
                                                     "2353030000"
                                                     "2353040000"
                                                     "2353050000"
                                                     "2353060000"
                                                     "2353070000"
                                                     "2345"}));
    m_in[14]->m_i = 250;
    Fire(m_pBoard, 14);
    EXPECT_EQ(TakeQueue(), (std::vector<std::string>{"235000642345"}));

    // Without a link the rate is 99.
    auto* pBare = Make<CInstGantrio>(1074);
    CArraySource* pName = Feed(pBare, 1, kConnectorString);
    pName->m_s = m_in[1]->m_s;
    m_pBoard->GetSerialPort()->ClosePort();
    Fire(pBare, 0);
    pBare->L2R_TriggerId(NewId(), 14);
    ASSERT_FALSE(pBare->GetSerialQueue().empty());
    EXPECT_EQ(pBare->GetSerialQueue().back().str(), "235000632345");
    ASSERT_TRUE(DrainUntil([&] { return !pBare->GetSerialPort()->IsConnecting(); }));
}

TEST_F(GantrioTest, SerialReportsArriveWholeAndOnlyOnce)
{
    ConnectBluetooth();
    m_pOut->m_triggers.clear();
    Write("#B\x01");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    DrainSyncEvents();
    m_pBoard->OnTick();
    EXPECT_EQ(Fired(2), 0);
    Write("#E");
    ASSERT_TRUE(DrainUntil([&] {
        m_pBoard->OnTick();
        return Fired(2) == 1;
    }));
    EXPECT_TRUE(m_pBoard->R2L_GetBoolean(NewId(), 2));
    Write(std::string("#B\x01#E"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DrainSyncEvents();
    m_pBoard->OnTick();
    EXPECT_EQ(Fired(2), 1);
}

TEST_F(GantrioTest, SilentBluetoothLinkIsOpenedAgain)
{
    ConnectBluetooth();
    for (int n = 0; n < 200; ++n)
        m_pBoard->OnTick();
    EXPECT_TRUE(m_pBoard->R2L_GetBoolean(NewId(), 0));
    m_pBoard->OnTick();
    EXPECT_FALSE(m_pBoard->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(m_pBoard->GetBoardNumber(), 0);
    EXPECT_TRUE(m_pBoard->GetSerialPort()->IsConnecting());
    ASSERT_TRUE(DrainUntil([&] {
        m_pBoard->OnTick();
        return m_pBoard->R2L_GetBoolean(NewId(), 0);
    }));
    EXPECT_EQ(m_pBoard->GetBoardNumber(), 1);
}

TEST_F(GantrioTest, LaterBoardsMoveUpWhenAnEarlierOneLeaves)
{
    ConnectBluetooth();
    auto* pSecond = Make<CInstGantrio>(1074);
    CArraySource* pName = Feed(pSecond, 1, kConnectorString);
    CArrayRecorder* pSecondOut = Watch(pSecond);
    pName->m_s = m_in[1]->m_s;
    Fire(pSecond, 0);
    ASSERT_TRUE(DrainUntil([&] { return pSecond->GetSerialPort()->IsOpen(); }));
    pSecond->OnTick();
    ASSERT_EQ(pSecond->GetBoardNumber(), 2);
    pSecondOut->m_triggers.clear();

    m_in[1]->m_s = "";
    Fire(m_pBoard, 0);
    EXPECT_EQ(m_pBoard->GetBoardNumber(), 0);
    EXPECT_EQ(CInstGantrio::FindBoard(1), pSecond);
    EXPECT_EQ(CInstGantrio::FindBoard(2), nullptr);
    EXPECT_EQ(pSecond->R2L_GetInt(NewId(), 15), 16777217);
    EXPECT_EQ(pSecondOut->Fired(), (std::vector<int>{1, 15, 16, 17, 18}));
    pSecond->GetSerialPort()->ClosePort();
}

} // namespace
