#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/io/GantrioClaws.h"
#include "components/io/GantrioProtocol.h"
#include "core/InstSymbol.h"
#include "core/ModuleGuiRecords.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "tests/components/io/GantrioFixture.h"
#include "tests/components/system/BaseRecordCheck.h"

namespace {

class GantrioClawsTest : public GantrioFixture {
protected:
    void SetUp() override
    {
        GantrioFixture::SetUp();
        SetMessageSinkHeadless(true);
        ClearMessageBoxes();
        ConnectBluetooth();
        TakeQueue();
    }
    void TearDown() override
    {
        ClearMessageBoxes();
        GantrioFixture::TearDown();
    }

    // A module of the type with value sources on its inputs from 1 on, its input 0 linked to the
    // board's output of the claw, and its outputs recorded.
    struct SModule {
        CInstGanBase* p = nullptr;
        std::vector<CArraySource*> in;
        CArrayRecorder* pOut = nullptr;
    };
    SModule Place(WORD typeId, int claw)
    {
        SModule m;
        m.p = Make<CInstGanBase>(typeId);
        m.in.push_back(nullptr);
        for (int n = 1; n < m.p->GetInputCount(); ++n)
            m.in.push_back(Feed(m.p, n, m.p->GetInput(n)->GetType()));
        m.pOut = Watch(m.p);
        Wire(m_pBoard, claw == 5 ? 1 : 14 + claw, m.p, 0);
        Fire(m.p, 0);
        return m;
    }
    // The board reports data for the claw.
    void Report(int claw, int kind, const std::string& data)
    {
        m_pBoard->OnDataChanged(("2343" + HexByte(claw).str() + HexByte(kind).str() + data).c_str());
    }
    // The module commands waiting on the board, without the "#E" that closes each.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> commands;
        for (const std::string& s : TakeQueue())
            commands.push_back(s.substr(0, s.size() - 4));
        return commands;
    }
};

TEST_F(GantrioClawsTest, PlacingRulesPerSideAndForTheBuzzer)
{
    struct SStep {
        const char* name;
        WORD typeId;
        int claw;
        bool accepted;
        UINT message;
    };
    const SStep steps[] = {
        {"gyro on claw 1", 1086, 1, true, 0},
        {"accel shares the side with the gyro", 1083, 2, true, 0},
        {"proximity may not share", 1082, 2, false, 11208},
        {"IR thermometer on the other side", 1076, 3, true, 0},
        {"capsense next to the thermometer", 1077, 4, false, 11208},
        {"one-per-side kinds stay off the extension claw", 1077, 5, false, 11208},
        {"any claw for the others", 1075, 5, true, 0},
        {"buzzer on claw 4", 1080, 4, true, 0},
        {"a second buzzer", 1080, 1, false, 11238},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.name);
        SModule m = Place(s.typeId, s.claw);
        EXPECT_EQ(m.p->GetBoard() != nullptr, s.accepted);
        EXPECT_EQ(m.p->IsAttachRefused(), !s.accepted);
        EXPECT_EQ(m.p->HasError(), !s.accepted);
        if (s.accepted)
            continue;
        // The badge over the lowest two units of the face explains the refusal when clicked.
        const Gdiplus::RectF face = m.p->GetSymbol()->GetFaceRect();
        const Gdiplus::PointF inBadge(1.0f, face.Height - 1.0f);
        EXPECT_NE(m.p->HitTest(inBadge), nullptr);
        EXPECT_EQ(m.p->HitTest(Gdiplus::PointF(6.0f, face.Height - 1.0f)), nullptr);
        CGuiMouseEvent press(kMouseLeftDown, inBadge);
        m.p->OnMouseEvent(&press);
        const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.str(), LoadResString(s.message).str());
    }
}

TEST_F(GantrioClawsTest, RevisionZeroBoardsTakeTheBuzzerOnClaws3And4Only)
{
    m_pBoard->OnDataChanged("234800");
    SModule refused = Place(1080, 1);
    EXPECT_TRUE(refused.p->IsAttachRefused());
    CGuiMouseEvent press(kMouseLeftDown, Gdiplus::PointF(1.0f, refused.p->GetSymbol()->GetFaceRect().Height - 1.0f));
    refused.p->OnMouseEvent(&press);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.str(), "Revision 0 boards may only have the buzzer attached to claws 3 or 4");
    // The refused claim did not keep the buzzer.
    SModule accepted = Place(1080, 3);
    EXPECT_FALSE(accepted.p->IsAttachRefused());
}

TEST_F(GantrioClawsTest, AttachQueuesTheClawSettingOnce)
{
    SModule m = Place(1075, 2);
    EXPECT_EQ(m_pBoard->GetPendingClawSettings().str(), "23580208");
    Fire(m.p, 0);
    Fire(m.p, 1);
    Place(1078, 3);
    EXPECT_EQ(m_pBoard->GetPendingClawSettings().str(), "2358020823580306");
    Commands();
    // Sent as one message once the board has been connected for a while.
    for (int n = 0; n < 51; ++n)
        m_pBoard->OnTick();
    EXPECT_TRUE(m_pBoard->GetPendingClawSettings().IsEmpty());
    bool sent = false;
    for (const CString& s : m_pBoard->GetSerialQueue())
        sent |= s.str() == "23580208235803062345";
    EXPECT_TRUE(sent);
}

TEST_F(GantrioClawsTest, CommandsOfEachKind)
{
    struct SCase {
        const char* name;
        WORD typeId;
        int claw;
        std::vector<std::pair<int, float>> values;  // input, value (booleans as 0 or 1)
        const char* text;                          // for a string input
        int fired;
        const char* command;
    };
    const SCase cases[] = {
        {"7-segment, value sent when the flag fires", 1079, 1, {{1, 42}, {2, 1}}, nullptr, 2, "234301002A01"},
        {"buzzer below 50 sends 0", 1080, 3, {{1, 49}}, nullptr, 1, "234303010000"},
        {"buzzer from 50 sends the value", 1080, 3, {{1, 50}}, nullptr, 1, "234303010032"},
        {"buzzer triggered value tops at 49", 1080, 3, {{2, 80}}, nullptr, 3, "234303010031"},
        {"8x8 mode 1 sends the first character", 1081, 2, {{1, 1}}, "AB", 3, "2343020301" "41"},
        {"8x8 mode 2 sends the rows as they are", 1081, 2, {{1, 2}}, "0102030405060708FF", 3,
         "2343020302" "0102030405060708"},
        {"8x8 scrolling text with its length", 1081, 2, {{1, 0}}, "Hi", 3, "2343020300" "02" "4869"},
        {"relay mask", 1078, 4, {{1, 1}, {2, 1}}, nullptr, 2, "23430406" "03"},
        {"digital outputs mask", 1075, 5, {{3, 1}}, nullptr, 3, "23430508" "04"},
        {"LED strip", 1089, 1, {{1, 255}, {2, 16}, {3, 1}, {4, 300}, {5, 7}}, nullptr, 6, "2343010D" "FF1001012C07"},
        {"segway target and mode", 1088, 1, {{8, 0.5f}, {10, 3}}, nullptr, 12, "2343010C" "81F403"},
        {"segway clamps the target", 1088, 2, {{8, 7.0f}, {10, 300}}, nullptr, 11, "2343020C" "83E8FF"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SModule m = Place(c.typeId, c.claw);
        ASSERT_FALSE(m.p->IsAttachRefused());
        for (const auto& [input, value] : c.values) {
            m.in[input]->m_i = static_cast<int>(value);
            m.in[input]->m_f = value;
            m.in[input]->m_b = value != 0;
            Fire(m.p, input);
        }
        if (c.text)
            m.in[2]->m_s = c.text;
        Commands();
        Fire(m.p, c.fired);
        const std::vector<std::string> commands = Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), c.command);
        // Done with the claw: the next case may use it.
        Disconnect(m.p->GetInput(0)->GetLinks().front());
        EXPECT_EQ(m.p->GetBoard(), nullptr);
        Commands();
    }
}

TEST_F(GantrioClawsTest, BuzzerActiveFromItsValueAndTheBoardStatus)
{
    SModule m = Place(1080, 3);
    m.in[1]->m_i = 50;
    Fire(m.p, 1);
    EXPECT_TRUE(m.p->R2L_GetBoolean(NewId(), 0));
    m.in[1]->m_i = 49;
    Fire(m.p, 1);
    EXPECT_FALSE(m.p->R2L_GetBoolean(NewId(), 0));
    m_pBoard->OnDataChanged("235A0001");
    EXPECT_TRUE(m.p->R2L_GetBoolean(NewId(), 0));
    m_pBoard->OnDataChanged("235A0000");
    EXPECT_FALSE(m.p->R2L_GetBoolean(NewId(), 0));

    // Moving the buzzer off the board silences it there.
    Commands();
    Disconnect(m.p->GetInput(0)->GetLinks().front());
    EXPECT_EQ(Commands(), (std::vector<std::string>{"234303010000"}));
    EXPECT_TRUE(m_pBoard->ClaimBuzzer(1));
}

TEST_F(GantrioClawsTest, DecodersTurnClawDataIntoValues)
{
    struct SCase {
        const char* name;
        WORD typeId;
        int claw;
        int kind;
        const char* data;
        std::vector<float> values;  // outputs 1 on
    };
    const SCase cases[] = {
        {"gyro offsets", 1086, 1, 10, "8000FFFF0000", {0, 32767, -32767}},
        {"gyro top of the offset range", 1086, 1, 10, "7FFF80008001", {0, 0, 1}},
        {"accelerometer ends and middle", 1083, 2, 7, "0080FF", {-1.0f, 0.0f, 1.0f}},
        {"proximity", 1082, 1, 4, "00090000", {0.2f}},
        {"IR thermometer object then ambient", 1076, 3, 5, "09C40BB8", {30.0f, 25.0f}},
        {"capsense buttons and value", 1077, 4, 2, "0307", {1, 1, 7}},
        {"digital inputs", 1075, 5, 8, "05", {1, 0, 1}},
        {"speakup word", 1084, 1, 9, "0007", {7}},
        {"segway balance", 1088, 2, 12, "83E8", {1.0f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SModule m = Place(c.typeId, c.claw);
        Report(c.claw, c.kind, c.data);
        const DWORD id = NewId();
        for (size_t n = 0; n < c.values.size(); ++n) {
            const int output = static_cast<int>(n) + 1;
            const int type = m.p->GetOutput(output)->GetType();
            const float got = type == kConnectorFloat     ? m.p->R2L_GetFloat(id, output)
                              : type == kConnectorBoolean ? (m.p->R2L_GetBoolean(id, output) ? 1.0f : 0.0f)
                                                          : static_cast<float>(m.p->R2L_GetInt(id, output));
            EXPECT_NEAR(got, c.values[n], 1e-5) << output;
        }
        Disconnect(m.p->GetInput(0)->GetLinks().front());
    }

    SModule rfid = Place(1087, 1);
    Report(1, 11, "DEADBEEF");
    Report(1, 11, "DEADBEEF");
    EXPECT_EQ(rfid.p->R2L_GetString(NewId(), 1).str(), "DEADBEEF");

    // The speakup fires for the same word again; data too short for a kind is ignored.
    SModule speakup = Place(1084, 2);
    speakup.pOut->m_triggers.clear();
    Report(2, 9, "0007");
    Report(2, 9, "0007");
    EXPECT_EQ(speakup.pOut->Fired(), (std::vector<int>{1, 1}));
    SModule gyro = Place(1086, 3);
    Report(3, 10, "FFFF");
    EXPECT_EQ(gyro.p->R2L_GetInt(NewId(), 1), 0);
}

TEST_F(GantrioClawsTest, BoardLossDetachesAndResetsTheModules)
{
    SModule speakup = Place(1084, 1);
    SModule gyro = Place(1086, 2);
    Report(1, 9, "0005");
    Report(2, 10, "FFFF00000000");
    EXPECT_EQ(gyro.p->R2L_GetInt(NewId(), 1), 32767);
    gyro.pOut->m_triggers.clear();

    m_in[1]->m_s = "";
    Fire(m_pBoard, 0);
    EXPECT_FALSE(gyro.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(gyro.p->GetBoard(), nullptr);
    EXPECT_EQ(gyro.p->R2L_GetInt(NewId(), 1), 0);
    EXPECT_EQ(speakup.p->R2L_GetInt(NewId(), 1), -1);
    EXPECT_EQ(gyro.pOut->Fired(), (std::vector<int>{0, 1, 2, 3}));

    // Back again: the modules attach and queue their claw settings anew.
    ConnectBluetooth();
    EXPECT_TRUE(gyro.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(m_pBoard->GetPendingClawSettings().str(), "235801092358020A");
}

TEST_F(GantrioClawsTest, RecordsRoundTrip)
{
    for (WORD typeId : {1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1086, 1087, 1088, 1089})
        ExpectRecordRoundTrips(m_module, typeId);
}

} // namespace
