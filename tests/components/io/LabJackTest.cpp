#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/io/LabJack.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"
#include "tests/components/io/LabJackFake.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/support/ImageProbe.h"

namespace {

// The driver's request types and the temperature channel.
constexpr long kAnalogIn = 10;
constexpr long kDifferential = 15;
constexpr long kDigitalIn = 30;
constexpr long kTemperature = 30;

const short kSingleEnded16[16] = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};

class LabJackU3Test : public ::testing::Test {
protected:
    CFakeLabJack m_fake;
    CLabJackU3 m_device{true};
};

// ---- the device ---------------------------------------------------------------------------------

TEST_F(LabJackU3Test, OpenAsksForTheFirstU3OrTheAddressAndResetsThePins)
{
    EXPECT_TRUE(m_device.Open(""));
    EXPECT_EQ(m_fake.m_address, "1");
    EXPECT_EQ(m_fake.m_firstFound, 1);
    EXPECT_EQ(m_fake.Calls(), (std::vector<std::string>{"OpenLabJack(3,1,1)", "ePut(2017,0,0,0)"}));

    m_device.Close();
    EXPECT_TRUE(m_device.Open("320012345"));
    EXPECT_EQ(m_fake.m_address, "320012345");
    EXPECT_EQ(m_fake.m_firstFound, 0);
}

TEST_F(LabJackU3Test, AFailedOpenLeavesEveryCallWithoutEffect)
{
    m_fake.m_openResult = 1001;
    EXPECT_FALSE(m_device.Open(""));
    m_fake.Clear();
    const int modes[2] = {};
    m_device.ConfigureLines(0, 0, kSingleEnded16);
    m_device.ConfigureTimers(2, 2, 4, 20, 0, modes, modes, false);
    m_device.ReadAll();
    m_device.SetAnalogOut(0, 1.0f);
    m_device.SetDigitalOut(5, true);
    EXPECT_TRUE(m_fake.Calls().empty());
    EXPECT_EQ(m_device.GetAnalogMask(), 15u);
    EXPECT_EQ(m_device.GetInputMask(), 0xFFFFFu);
}

TEST_F(LabJackU3Test, AnalogOutputsAreClampedToTheirRange)
{
    ASSERT_TRUE(m_device.Open(""));
    const std::pair<float, const char*> cases[] = {{7.2f, "eDAC(1,5)"}, {-1.0f, "eDAC(1,0)"}, {2.5f, "eDAC(1,2.5)"}};
    for (const auto& [volts, call] : cases) {
        m_fake.Clear();
        m_device.SetAnalogOut(1, volts);
        EXPECT_EQ(m_fake.Calls(), std::vector<std::string>{call}) << volts;
    }
}

TEST_F(LabJackU3Test, DigitalOutputsOnlyReachOutputLines)
{
    ASSERT_TRUE(m_device.Open(""));
    m_device.ConfigureLines(15, 0xFFFFF & ~(1u << 5), kSingleEnded16);
    m_fake.Clear();
    m_device.SetDigitalOut(6, true);
    m_device.SetDigitalOut(20, true);
    m_device.SetDigitalOut(-1, true);
    m_device.SetDigitalOut(5, true);
    EXPECT_EQ(m_fake.Calls(), std::vector<std::string>{"eDO(5,1)"});
}

TEST_F(LabJackU3Test, TimerAndCounterPinsLeaveTheAnalogMaskAndTheReads)
{
    ASSERT_TRUE(m_device.Open(""));
    m_device.ConfigureLines(0x7F, 0xFFFFF, kSingleEnded16);
    const int modes[2] = {1, 6};
    const int values[2] = {32768, 5};
    m_fake.Clear();
    m_device.ConfigureTimers(2, 1, 4, 22, 0, modes, values, false);
    EXPECT_EQ(m_device.GetAnalogMask(), 0x0Fu);
    EXPECT_EQ(m_fake.Calls(), (std::vector<std::string>{"ePut(2015,0,15,16)", "eTCConfig(4,22,0)"}));
    EXPECT_EQ(m_fake.m_timerEnables[1], 1);
    EXPECT_EQ(m_fake.m_counterEnables[0], 1);
    EXPECT_EQ(m_fake.m_counterEnables[1], 0);

    m_fake.Clear();
    m_device.ReadAll();
    std::vector<std::string> expected;
    for (int line : {0, 1, 2, 3})
        expected.push_back("AddRequest(15," + std::to_string(line) + ",0,31)");
    for (int line = 7; line < 20; ++line)
        expected.push_back("AddRequest(30," + std::to_string(line) + ",0,0)");
    expected.push_back("AddRequest(10,30,0,0)");
    expected.push_back("GoOne()");
    expected.push_back("eTCValues()");
    EXPECT_EQ(m_fake.Calls(), expected);
}

TEST_F(LabJackU3Test, ADividedClockRunsOnlyCounterOne)
{
    ASSERT_TRUE(m_device.Open(""));
    const int zero[2] = {};
    m_device.ConfigureTimers(0, 2, 4, 26, 10, zero, zero, true);
    EXPECT_EQ(m_fake.m_counterEnables[0], 0);
    EXPECT_EQ(m_fake.m_counterEnables[1], 1);
    m_fake.m_counterValues[1] = 42.9;
    m_device.ReadAll();
    EXPECT_EQ(m_fake.m_readCounters[0], 0);
    EXPECT_EQ(m_fake.m_readCounters[1], 1);
    int value = 0;
    ASSERT_TRUE(m_device.GetTimerCounter(3, value));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(m_device.GetTimerCounter(4, value));
}

TEST_F(LabJackU3Test, ReadingStoresVoltsStatesAndCelsiusAndKeepsFailedReads)
{
    ASSERT_TRUE(m_device.Open(""));
    m_fake.Answer(kAnalogIn, kTemperature, 298.15);
    m_fake.Answer(kDifferential, 2, 1.25);
    m_fake.Answer(kDigitalIn, 8, 1.0);
    m_fake.Answer(kDigitalIn, 9, 0.5);
    m_device.ReadAll();
    EXPECT_NEAR(m_device.GetTemperature(), 25.15f, 1e-4);
    float volts = 0;
    ASSERT_TRUE(m_device.GetAnalog(2, volts));
    EXPECT_FLOAT_EQ(volts, 1.25f);
    bool bState = false;
    ASSERT_TRUE(m_device.GetDigital(8, bState));
    EXPECT_TRUE(bState);
    ASSERT_TRUE(m_device.GetDigital(9, bState));
    EXPECT_FALSE(bState);
    EXPECT_FALSE(m_device.GetDigital(2, bState));
    EXPECT_FALSE(m_device.GetAnalog(8, volts));

    m_fake.Answer(kDifferential, 2, 3.0);
    m_fake.Fail(kDifferential, 2);
    m_fake.Fail(kAnalogIn, kTemperature);
    m_device.ReadAll();
    ASSERT_TRUE(m_device.GetAnalog(2, volts));
    EXPECT_FLOAT_EQ(volts, 1.25f);
    EXPECT_NEAR(m_device.GetTemperature(), 25.15f, 1e-4);
}

// ---- the components -----------------------------------------------------------------------------

class LabJackTest : public AllMathsFixture {
protected:
    // The faces' labels exist only in descriptors built in the editor's run mode; a table that another
    // suite built in another mode is built again, and dropped afterwards for the suites that follow.
    static void SetUpTestSuite()
    {
        const int savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        CInstSymbol* pFace = GetInstSymbol(1013);
        s_bRebuilt = pFace && pFace->GetLabelPrimitives(false).empty();
        if (s_bRebuilt) {
            ClearInstSymbolTable();
            GetInstSymbol(1013);
        }
        SetRunMode(savedMode);
    }
    static void TearDownTestSuite()
    {
        if (s_bRebuilt)
            ClearInstSymbolTable();
    }
    static inline bool s_bRebuilt = false;

    void SetUp() override
    {
        SetRunMode(kRunModeEditor);
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        ClearMessageBoxes();
        SetRunMode(m_savedMode);
        AllMathsFixture::TearDown();
    }

    struct SJack {
        CInstLabJackBase* p;
        CMathsSource* pLines;
        CMathsSource* pTimers;
        CMathsSource* pCounters;
        CMathsSource* pOffset;
        CMathsSource* pReset;
        CMathsSource* pAnalog0;
        SOutputWatch out;
    };
    SJack MakeJack(WORD typeId = 1013)
    {
        auto* p = Make<CInstLabJackBase>(typeId);
        SJack j{p,
                Feed(p, 2, kConnectorString),
                Feed(p, 5, kConnectorString),
                Feed(p, 6, kConnectorInt),
                Feed(p, 4, kConnectorInt),
                Feed(p, 8, kConnectorInt),
                Feed(p, 9, kConnectorFloat),
                {}};
        j.out = WatchOutputs(p);
        return j;
    }
    void Connect(SJack& j)
    {
        j.p->L2R_TriggerId(NewId(), 0);
        ASSERT_TRUE(j.p->IsConnected());
    }
    void ApplyLines(SJack& j, const char* pszText)
    {
        j.pLines->m_s = pszText;
        j.p->L2R_TriggerId(NewId(), 3);
    }
    void ApplyTimers(SJack& j, const char* pszText, int counters, int offset)
    {
        j.pTimers->m_s = pszText;
        j.pCounters->m_i = counters;
        j.pOffset->m_i = offset;
        j.p->L2R_TriggerId(NewId(), 7);
    }
    static int InType(SJack& j, int n) { return j.p->GetInput(n)->GetType(); }
    static int OutType(SJack& j, int n) { return j.p->GetOutput(n)->GetType(); }

    CFakeLabJack m_fake;
    int m_savedMode = GetRunMode();
};

TEST_F(LabJackTest, WithoutTheDriverConnectingTellsOnceAndStaysDisconnected)
{
    SetLabJackApiOverride(nullptr);
    SJack j = MakeJack();
    j.p->L2R_TriggerId(NewId(), 0);
    j.p->L2R_TriggerId(NewId(), 0);
    EXPECT_FALSE(j.p->IsConnected());
    EXPECT_TRUE(j.out.Fired().empty());
    // The loader's notice appears at most once in the process, whoever asked first.
    EXPECT_LE(TakeMessageBoxes().size(), 1u);
    j.p->OnTick();
    EXPECT_TRUE(j.out.Fired().empty());
}

TEST_F(LabJackTest, ConnectingWritesThePresentOutputValues)
{
    SJack j = MakeJack();
    j.pAnalog0->m_f = 6.0f;
    Connect(j);
    EXPECT_EQ(m_fake.Calls("eDAC"), (std::vector<std::string>{"eDAC(0,5)", "eDAC(1,0)"}));
    EXPECT_EQ(j.out.Fired(), std::vector<int>{0});
    EXPECT_TRUE(j.p->R2L_GetBoolean(NewId(), 0));

    j.p->Detach(nullptr);
    EXPECT_FALSE(j.p->IsConnected());
    EXPECT_FALSE(j.p->GetDevice().IsOpen());
}

TEST_F(LabJackTest, TriggersOtherThanConnectWaitForTheDevice)
{
    SJack j = MakeJack();
    for (int input : {3, 7, 9, 12})
        j.p->L2R_TriggerId(NewId(), input);
    EXPECT_TRUE(m_fake.Calls().empty());
}

TEST_F(LabJackTest, TheLineTextSetsEachLineAndItsConnectors)
{
    SJack j = MakeJack();
    Connect(j);
    m_fake.Clear();
    ApplyLines(j, "AI4-SE,DO5,DI6");
    CLabJackU3& d = j.p->GetDevice();
    EXPECT_EQ(d.GetAnalogMask(), 0x1Fu);
    EXPECT_EQ(d.GetInputMask(), 0xFFFFFu & ~(1u << 5));
    EXPECT_EQ(d.GetNegativeChannel(4), 31);
    EXPECT_EQ(m_fake.Calls(), std::vector<std::string>{"ePut(2015,0,31,16)"});
    EXPECT_EQ(OutType(j, 6), kConnectorFloat);
    EXPECT_EQ(InType(j, 11), kConnectorFloatDisabled);
    EXPECT_EQ(InType(j, 12), kConnectorBoolean);
    EXPECT_EQ(OutType(j, 7), kConnectorBooleanDisabled);
    EXPECT_EQ(OutType(j, 8), kConnectorBoolean);
    EXPECT_EQ(InType(j, 13), kConnectorBooleanDisabled);

    // Only the output line is written, and only while its input is Boolean.
    auto* pLine5 = Feed(j.p, 12, kConnectorBoolean);
    auto* pLine6 = Feed(j.p, 13, kConnectorBoolean);
    pLine5->m_b = pLine6->m_b = true;
    m_fake.Clear();
    j.p->L2R_TriggerId(NewId(), 12);
    j.p->L2R_TriggerId(NewId(), 13);
    EXPECT_EQ(m_fake.Calls(), std::vector<std::string>{"eDO(5,1)"});

    // The same text again changes nothing on the device.
    m_fake.Clear();
    ApplyLines(j, "AI4-SE,DO5,DI6");
    EXPECT_TRUE(m_fake.Calls().empty());
}

TEST_F(LabJackTest, NegativeChannelsAndOddTokens)
{
    struct SCase {
        const char* pszText;
        int line;
        short negative;
    };
    const SCase cases[] = {
        {"AI5-SP", 5, 32}, {"AI5-vr", 5, 30}, {"AI7-6", 7, 6}, {"AI19-3", 15, 3}, {"AIx", 0, 31},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        SJack j = MakeJack();
        Connect(j);
        ApplyLines(j, c.pszText);
        EXPECT_TRUE(j.p->GetDevice().IsAnalogLine(c.line));
        EXPECT_EQ(j.p->GetDevice().GetNegativeChannel(c.line), c.negative);
    }
    // Lines the device lacks change nothing.
    SJack j = MakeJack();
    Connect(j);
    m_fake.Clear();
    ApplyLines(j, "DO-3,DI40,AI-2,D,,A");
    EXPECT_EQ(j.p->GetDevice().GetInputMask(), 0xFFFFFu);
}

TEST_F(LabJackTest, AnEmptyLineTextRestoresTheDefaultLines)
{
    SJack j = MakeJack();
    Connect(j);
    ApplyLines(j, "DO2,DO9");
    ASSERT_EQ(j.p->GetDevice().GetAnalogMask(), 0x0Bu);
    ApplyLines(j, "");
    EXPECT_EQ(j.p->GetDevice().GetAnalogMask(), 15u);
    EXPECT_EQ(j.p->GetDevice().GetInputMask(), 0xFFFFFu);
    EXPECT_EQ(OutType(j, 11), kConnectorBoolean);
    EXPECT_EQ(InType(j, 16), kConnectorBooleanDisabled);
}

TEST_F(LabJackTest, TheTimerTextSetsTimersCountersAndPins)
{
    SJack j = MakeJack();
    Connect(j);
    m_fake.Clear();
    ApplyTimers(j, "2,48/10,PWM8,32768,FIRMCOUNTERDEBOUNCE,5", 2, 4);
    EXPECT_EQ(m_fake.Calls("eTCConfig"), std::vector<std::string>{"eTCConfig(4,26,10)"});
    EXPECT_EQ(m_fake.m_modes[0], 1);
    EXPECT_EQ(m_fake.m_modes[1], 6);
    EXPECT_EQ(m_fake.m_timerSettings[0], 32768.0);
    EXPECT_EQ(m_fake.m_timerSettings[1], 5.0);
    EXPECT_EQ(m_fake.m_counterEnables[0], 0);
    EXPECT_EQ(m_fake.m_counterEnables[1], 1);
    for (int output : {6, 7, 8})
        EXPECT_EQ(OutType(j, output), kConnectorInt) << output;
    EXPECT_EQ(OutType(j, 9), kConnectorBoolean);

    // The pins read their timer and counter; counter 1 sits at index 3.
    m_fake.m_timerValues[0] = 11;
    m_fake.m_timerValues[1] = 22;
    m_fake.m_counterValues[1] = 33;
    j.out.Clear();
    j.p->OnTick();
    EXPECT_EQ(j.p->R2L_GetInt(NewId(), 6), 11);
    EXPECT_EQ(j.p->R2L_GetInt(NewId(), 7), 22);
    EXPECT_EQ(j.p->R2L_GetInt(NewId(), 8), 33);
    EXPECT_EQ(j.p->R2L_GetInt(NewId(), 9), 0);
    // The first tick also sees the device open and its first temperature.
    EXPECT_EQ(j.out.Fired(), (std::vector<int>{0, 1, 6, 7, 8}));
}

TEST_F(LabJackTest, TimerTextsThatDescribeFewerTimers)
{
    struct SCase {
        const char* pszText;
        long timerEnables[2];
        const char* pszConfig;
        long mode0;
    };
    const SCase cases[] = {
        {"2,48,PWM16", {0, 0}, "eTCConfig(4,20,0)", 0},
        {"2,48,PWM16,100", {1, 0}, "eTCConfig(4,22,0)", 0},
        {"", {0, 0}, "eTCConfig(4,20,0)", 0},
        {"1,12,quad,3", {1, 0}, "eTCConfig(4,21,0)", 8},
        {"1,1/300,FreqOut,3", {1, 0}, "eTCConfig(4,23,255)", 7},
        {"1,4/x,nonsense,3", {1, 0}, "eTCConfig(4,20,0)", 0},
        {"0,48,PWM8,1", {0, 0}, "eTCConfig(4,20,0)", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        SJack j = MakeJack();
        Connect(j);
        m_fake.Clear();
        ApplyTimers(j, c.pszText, 0, 4);
        EXPECT_EQ(m_fake.Calls("eTCConfig"), std::vector<std::string>{c.pszConfig});
        EXPECT_EQ(m_fake.m_timerEnables[0], c.timerEnables[0]);
        EXPECT_EQ(m_fake.m_timerEnables[1], c.timerEnables[1]);
        EXPECT_EQ(m_fake.m_modes[0], c.mode0);
    }
}

TEST_F(LabJackTest, CountersAndPinOffsetAreClamped)
{
    SJack j = MakeJack();
    Connect(j);
    ApplyTimers(j, "", 5, 12);
    EXPECT_EQ(j.p->GetDevice().GetCounterCount(), 2);
    EXPECT_EQ(j.p->GetDevice().GetPinOffset(), 8);
    ApplyTimers(j, "", -1, 0);
    EXPECT_EQ(j.p->GetDevice().GetCounterCount(), 0);
    EXPECT_EQ(j.p->GetDevice().GetPinOffset(), 4);
}

TEST_F(LabJackTest, AResetRequestReachesTheNextRead)
{
    SJack j = MakeJack();
    Connect(j);
    ApplyTimers(j, "", 2, 4);
    j.pReset->m_i = 3;
    j.p->L2R_TriggerId(NewId(), 8);
    j.p->OnTick();
    EXPECT_EQ(m_fake.m_resetCounters[0], 1);
    EXPECT_EQ(m_fake.m_resetCounters[1], 0);
    j.p->OnTick();
    EXPECT_EQ(m_fake.m_resetCounters[0], 0);
}

TEST_F(LabJackTest, TheTickFiresOnlyWhatChanged)
{
    SJack j = MakeJack();
    Connect(j);
    m_fake.Answer(kAnalogIn, kTemperature, 300.0);
    m_fake.Answer(kDifferential, 1, 2.0);
    m_fake.Answer(kDigitalIn, 10, 1.0);
    j.out.Clear();
    j.p->OnTick();
    EXPECT_EQ(j.out.Fired(), (std::vector<int>{0, 1, 3, 12}));
    EXPECT_FLOAT_EQ(j.p->R2L_GetFloat(NewId(), 1), 27.0f);
    EXPECT_FLOAT_EQ(j.p->R2L_GetFloat(NewId(), 3), 2.0f);
    EXPECT_TRUE(j.p->R2L_GetBoolean(NewId(), 12));
    EXPECT_FALSE(j.p->R2L_GetBoolean(NewId(), 13));

    j.out.Clear();
    j.p->OnTick();
    EXPECT_TRUE(j.out.Fired().empty());

    m_fake.Answer(kDigitalIn, 10, 0.0);
    j.p->OnTick();
    EXPECT_EQ(j.out.Fired(), std::vector<int>{12});

    // Losing the device is seen by the next tick.
    j.p->Detach(nullptr);
    j.out.Clear();
    j.p->OnTick();
    EXPECT_EQ(j.out.Fired(), std::vector<int>{0});
    EXPECT_FALSE(j.p->R2L_GetBoolean(NewId(), 0));
}

TEST_F(LabJackTest, TheLVHasTwentyFlexibleLines)
{
    SJack j = MakeJack(1014);
    EXPECT_EQ(j.p->GetInputCount(), 31);
    EXPECT_EQ(j.p->GetDevice().GetAnalogMask(), 0u);
    Connect(j);
    ApplyLines(j, "DO0,AI1");
    EXPECT_EQ(InType(j, 11), kConnectorBoolean);
    EXPECT_EQ(OutType(j, 2), kConnectorBooleanDisabled);
    EXPECT_EQ(OutType(j, 3), kConnectorFloat);
    auto* pLine0 = Feed(j.p, 11, kConnectorBoolean);
    pLine0->m_b = true;
    m_fake.Clear();
    j.p->L2R_TriggerId(NewId(), 11);
    EXPECT_EQ(m_fake.Calls(), std::vector<std::string>{"eDO(0,1)"});

    m_fake.Answer(kDigitalIn, 2, 1.0);
    j.p->OnTick();
    EXPECT_TRUE(j.p->R2L_GetBoolean(NewId(), 4));
    ApplyLines(j, "");
    EXPECT_EQ(j.p->GetDevice().GetAnalogMask(), 0u);
}

// The descriptor's label of a connector, or null when the face has none.
CGOStdPrimitiveLabel* FaceLabel(CInst* p, bool bInput, int index)
{
    for (CGOStdPrimitiveLabel* pLabel : p->GetSymbol()->GetLabelPrimitives(bInput))
        if (pLabel->GetConnectorIndex() == index)
            return pLabel;
    return nullptr;
}

TEST_F(LabJackTest, TheFaceFollowsTheLinesOfThisComponentOnly)
{
    struct SLine {
        int line;
        bool bOutputShown;
        const char* pszOutputText;   // null: the descriptor's
    };
    struct SCase {
        const char* pszLines;
        const char* pszTimers;
        int counters;
        std::vector<SLine> lines;
    };
    const SCase cases[] = {
        {"AI4-SE,DO5,DI6", nullptr, 0, {{4, true, nullptr}, {5, false, nullptr}, {6, true, nullptr}}},
        {nullptr, "2,48/10,PWM8,32768,FIRMCOUNTERDEBOUNCE,5", 2,
         {{4, true, "TIM0"}, {5, true, "TIM1"}, {6, true, "CTR1"}, {7, true, nullptr}}},
        // A timer pin that was an output line shows its output again.
        {"DO4,DO8", "1,48,PWM8,1", 2, {{4, true, "TIM0"}, {5, true, "CTR0"}, {6, true, "CTR1"}, {8, false, nullptr}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszLines ? c.pszLines : c.pszTimers);
        SJack j = MakeJack();
        SJack other = MakeJack();
        Connect(j);
        if (c.pszLines)
            ApplyLines(j, c.pszLines);
        if (c.pszTimers)
            ApplyTimers(j, c.pszTimers, c.counters, 4);
        Gdiplus::Bitmap canvas(200, 400, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&canvas);
        j.p->Draw(&g, Gdiplus::PointF(1, 1), 8.0f, nullptr, 0);
        const CFaceEntryOverrides& face = j.p->GetFaceEntries();
        for (const SLine& l : c.lines) {
            SCOPED_TRACE(l.line);
            const int input = 11 + l.line - 4;
            const int output = 2 + l.line;
            EXPECT_EQ(face.IsHidden(false, output), !l.bOutputShown);
            EXPECT_EQ(face.IsHidden(true, input), l.bOutputShown);
            const CString* pText = face.GetText(false, output);
            EXPECT_EQ(pText ? pText->str() : std::string(), l.pszOutputText ? l.pszOutputText : "");

            // The shared labels carry them only while this component draws.
            CGOStdPrimitiveLabel* pOut = FaceLabel(j.p, false, output);
            CGOStdPrimitiveLabel* pIn = FaceLabel(j.p, true, input);
            ASSERT_NE(pOut, nullptr);
            ASSERT_NE(pIn, nullptr);
            const CString own = pOut->GetText();
            {
                const CFaceEntryOverrideScope scope(j.p->GetSymbol(), face);
                EXPECT_EQ(pOut->IsVisible(), l.bOutputShown);
                EXPECT_EQ(pIn->IsVisible(), !l.bOutputShown);
                EXPECT_EQ(pOut->GetText().str(), l.pszOutputText ? l.pszOutputText : own.str());
            }
            EXPECT_TRUE(pOut->IsVisible());
            EXPECT_TRUE(pIn->IsVisible());
            EXPECT_EQ(pOut->GetText().str(), "L" + std::to_string(l.line));
        }
        // The other component of the type keeps the descriptor's face.
        other.p->UpdateFace();
        for (int line = 4; line < 20; ++line) {
            EXPECT_FALSE(other.p->GetFaceEntries().IsHidden(false, 2 + line)) << line;
            EXPECT_TRUE(other.p->GetFaceEntries().IsHidden(true, 11 + line - 4)) << line;
            EXPECT_EQ(other.p->GetFaceEntries().GetText(false, 2 + line), nullptr) << line;
        }
    }
}

TEST_F(LabJackTest, TheLineNumbersStandLeftOfTheLineOutputs)
{
    SJack j = MakeJack();
    const Gdiplus::PointF position(1, 1);
    const float scale = 16.0f;
    Gdiplus::Bitmap canvas(800, 960, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&canvas);
        j.p->Draw(&g, position, scale, nullptr, 0);
    }
    const Gdiplus::ARGB colour = GetSchematicStyle(146).m_color;
    // Ink of the number's colour in the box left of a pin; none in the temperature's row.
    auto inkLeftOf = [&](int output) {
        const CConnectorOut* pOut = j.p->GetOutput(output);
        const int right = static_cast<int>((position.X + pOut->GetPinX() - 1) * scale);
        const int top = static_cast<int>((position.Y + pOut->GetPinY() - 1) * scale);
        int ink = 0;
        for (int y = top; y < top + static_cast<int>(2 * scale); ++y)
            for (int x = right - static_cast<int>(2.5f * scale); x < right; ++x)
                ink += probe::Near(probe::At(canvas, x, y), colour, 60) ? 1 : 0;
        return ink;
    };
    for (int output : {2, 8, 21})
        EXPECT_GT(inkLeftOf(output), 0) << output;
    EXPECT_EQ(inkLeftOf(1), 0);
}

TEST_F(LabJackTest, TheLVFaceCoversLinesZeroToThree)
{
    SJack j = MakeJack(1014);
    Connect(j);
    ApplyLines(j, "DO0,AI1");
    j.p->UpdateFace();
    EXPECT_TRUE(j.p->GetFaceEntries().IsHidden(false, 2));
    EXPECT_FALSE(j.p->GetFaceEntries().IsHidden(true, 11));
    EXPECT_FALSE(j.p->GetFaceEntries().IsHidden(false, 3));
    EXPECT_TRUE(j.p->GetFaceEntries().IsHidden(true, 12));
}

TEST_F(LabJackTest, TheComponentsKeepOnlyTheBaseRecord)
{
    for (WORD typeId : {1013, 1014})
        ExpectRecordRoundTrips(m_module, typeId);
    auto* p = Make<CInstLabJack>(1013);
    EXPECT_TRUE(p->IsHardwareIO());
    EXPECT_EQ(p->GetDeviceQuery(), 16);
    EXPECT_FALSE(p->IsInputLinked(0));
    EXPECT_EQ(p->GetName(), LoadResString(22646));
}

} // namespace
