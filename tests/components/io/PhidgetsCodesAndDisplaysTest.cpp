#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "components/io/PhidgetsCodesAndDisplays.h"
#include "core/ConnectorTypes.h"
#include "tests/components/io/PhidgetsFixture.h"

namespace {

using Calls = std::vector<std::string>;

class PhidgetsCodesTest : public PhidgetsFixture {};

SPhidgetIRCodeInfo SampleCodeInfo()
{
    SPhidgetIRCodeInfo info{};
    info.bitCount = 12;
    info.encoding = 2;
    info.length = 1;
    info.gap = 45000;
    info.trail = 600;
    info.header[0] = 2400;
    info.header[1] = 600;
    info.one[0] = 1200;
    info.one[1] = 600;
    info.zero[0] = 600;
    info.zero[1] = 600;
    info.repeat[0] = 9000;
    info.repeat[1] = 2250;
    info.minRepeat = 2;
    info.toggleMask[0] = 'A';
    info.carrierFrequency = 38000;
    info.dutyCycle = 33;
    return info;
}

TEST_F(PhidgetsCodesTest, LearnedCodeSentBackTransmitsTheSameCode)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsIR>(571, 77, &pOut);
    unsigned char code[] = {0x0a, 0xf1};
    SPhidgetIRCodeInfo info = SampleCodeInfo();
    m_lib.Fire<PhidgetIRLearnHandler>("CPhidgetIR_set_OnLearn_Handler", code, 2, &info);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{1, 2}));
    EXPECT_EQ(p->R2L_GetString(NewId(), 1), "0af1");
    const CString learned = p->R2L_GetString(NewId(), 2);
    EXPECT_EQ(learned, "0af1,12,2,1,45000,600,2400,600,1200,600,600,600,9000,2250,|,2,A,38000,33");

    // Sent back with the line breaks a multi-line edit adds.
    CString edited = learned;
    edited.Replace(",1200,", ",\r\n1200,");
    Feed(p, 2, kConnectorString)->m_s = "  " + edited + "\r\n";
    Fire(p, 3);
    ASSERT_EQ(m_lib.Calls("Transmit"), Calls{"CPhidgetIR_Transmit(code)"});
    EXPECT_EQ(m_lib.m_transmittedData, (std::vector<unsigned char>{0x0a, 0xf1}));
    EXPECT_EQ(std::memcmp(&m_lib.m_transmitted, &info, sizeof info), 0);
}

TEST(PhidgetsIRCode, TextsThatAreNoCodeSendNothing)
{
    std::vector<unsigned char> bytes;
    SPhidgetIRCodeInfo info{};
    for (const char* text : {"", "0af1", "0af1,1,2,3,4,5,6,7,8,9,10,11,|,2,A,38000", "0af1,1,2,3"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParsePhidgetsIRCode(text, bytes, info));
    }
    // All 26 repeat timings, no bar.
    CString full = "ff";
    for (int n = 0; n < 11 + 26; ++n)
        full.AppendFormat(",%d", n + 1);
    full += ",3,,38000,50";
    ASSERT_TRUE(ParsePhidgetsIRCode(full, bytes, info));
    EXPECT_EQ(info.repeat[25], 37);
    EXPECT_EQ(info.minRepeat, 3);
    EXPECT_EQ(info.dutyCycle, 50);
    EXPECT_EQ(PhidgetsIRLearnedText("ff", info), full);
}

TEST_F(PhidgetsCodesTest, RepeatsCountUntilAFreshCode)
{
    CArrayRecorder* pOut = nullptr;
    auto* p = Attached<CInstPhidgetsIR>(571, 77, &pOut);
    unsigned char code[] = {0x12, 0x34, 0x56};
    m_lib.Fire<PhidgetIRCodeHandler>("CPhidgetIR_set_OnCode_Handler", code, 3, 24, 0);
    m_lib.Fire<PhidgetIRCodeHandler>("CPhidgetIR_set_OnCode_Handler", code, 3, 24, 1);
    m_lib.Fire<PhidgetIRCodeHandler>("CPhidgetIR_set_OnCode_Handler", code, 3, 24, 1);
    DrainSyncEvents();
    EXPECT_EQ(p->R2L_GetString(NewId(), 1), "123456");
    EXPECT_EQ(p->R2L_GetInt(NewId(), 3), 2);
    m_lib.Fire<PhidgetIRCodeHandler>("CPhidgetIR_set_OnCode_Handler", code, 3, 24, 0);
    DrainSyncEvents();
    EXPECT_EQ(p->R2L_GetInt(NewId(), 3), 0);
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{1, 3, 1, 3, 1, 3, 1, 3}));
}

TEST_F(PhidgetsCodesTest, LedSettingsAreClampedToTheDriversRange)
{
    m_lib.Answer("CPhidgetLED_getLEDCount", 64);
    m_lib.Answer("CPhidgetLED_getBrightness", 37);
    auto* p = Make<CInstPhidgetsLED>(576);
    CArrayRecorder* pOut = Watch(p);
    CArraySource* pIndex = Feed(p, 2, kConnectorInt);
    CArraySource* pBright = Feed(p, 3, kConnectorInt);
    CArraySource* pVolt = Feed(p, 4, kConnectorInt);
    CArraySource* pLimit = Feed(p, 5, kConnectorInt);
    pIndex->m_i = 9;
    Open(p);
    pOut->m_triggers.clear();
    m_lib.Clear();
    Attach(76);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 1), 64);
    EXPECT_EQ(m_lib.Calls("getBrightness"), Calls{"CPhidgetLED_getBrightness(9)"});
    Fire(p, 2);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 2), 37);

    struct SCase {
        CArraySource* pSource;
        int input;
        int value;
        const char* call;
    };
    const SCase cases[] = {
        {pBright, 3, 150, "CPhidgetLED_setBrightness(9,100)"}, {pBright, 3, -5, "CPhidgetLED_setBrightness(9,0)"},
        {pVolt, 4, 0, "CPhidgetLED_setVoltage(1)"},            {pVolt, 4, 7, "CPhidgetLED_setVoltage(4)"},
        {pLimit, 5, 2, "CPhidgetLED_setCurrentLimit(3)"},      {pLimit, 5, -9, "CPhidgetLED_setCurrentLimit(1)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.call);
        c.pSource->m_i = c.value;
        m_lib.Clear();
        Fire(p, c.input);
        EXPECT_EQ(m_lib.Calls(), Calls{c.call});
    }
    pBright->m_i = 150;
    Fire(p, 3);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 2), 100);
}

TEST_F(PhidgetsCodesTest, RfidTagsComeAndGo)
{
    m_lib.Answer("CPhidgetRFID_getAntennaOn", 1);
    CArrayRecorder* pOut = nullptr;
    auto* p = Make<CInstPhidgetsRFID>(580);
    pOut = Watch(p);
    Open(p);
    pOut->m_triggers.clear();
    Attach(49);
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 1));

    unsigned char tag[] = {0x01, 0x0a, 0xff, 0x30, 0x00, 0x55};
    pOut->m_triggers.clear();
    m_lib.Fire<PhidgetTagHandler>("CPhidgetRFID_set_OnTag_Handler", tag);
    DrainSyncEvents();
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 2));
    EXPECT_EQ(p->R2L_GetString(NewId(), 3), "010aff3000");
    m_lib.Fire<PhidgetTagHandler>("CPhidgetRFID_set_OnTagLost_Handler", tag);
    DrainSyncEvents();
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 2));
    EXPECT_EQ(p->R2L_GetString(NewId(), 3), "");
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{2, 3, 2, 3}));

    CArraySource* pAntenna = Feed(p, 2, kConnectorBoolean);
    CArraySource* pOut1 = Feed(p, 5, kConnectorBoolean);
    pOut1->m_b = true;
    m_lib.Clear();
    pOut->m_triggers.clear();
    Fire(p, 2);
    Fire(p, 5);
    EXPECT_EQ(m_lib.Calls(), (Calls{"CPhidgetRFID_setAntennaOn(0)", "CPhidgetRFID_setOutputState(1,1)"}));
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 1));
    EXPECT_EQ(pOut->Fired(), std::vector<int>{1});
    (void)pAntenna;
}

TEST(PhidgetsScreenSize, TextsNameTheKnownDisplays)
{
    struct SCase {
        const char* text;
        int code;
    };
    const SCase cases[] = {{"4x20", 8}, {" 2X16 ", 5}, {"1x8", 2}, {"4x40", 12}, {"3x20", 0},
                           {"2x", 0},   {"22x16", 0}, {"2x16a", 0}, {"", 0}, {"x16", 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(PhidgetsScreenSizeCode(c.text), c.code) << c.text;
}

class PhidgetsLcdTest : public PhidgetsFixture {
protected:
    void SetUp() override
    {
        PhidgetsFixture::SetUp();
        m_pLcd = Attached<CInstPhidgets8_8_8LCD>(567, 1234);
        m_pText = Feed(m_pLcd, 2, kConnectorString);
    }
    Calls Show(const char* text)
    {
        m_pText->m_s = text;
        m_lib.Clear();
        Fire(m_pLcd, 2);
        return m_lib.Calls();
    }
    void SetSize(const char* size)
    {
        if (!m_pSize)
            m_pSize = Feed(m_pLcd, 9, kConnectorString);
        m_pSize->m_s = size;
        Fire(m_pLcd, 9);
    }

    CInstPhidgets8_8_8LCD* m_pLcd = nullptr;
    CArraySource* m_pText = nullptr;
    CArraySource* m_pSize = nullptr;
};

TEST_F(PhidgetsLcdTest, TextIsSplitIntoTheRowsOfTheDisplay)
{
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    EXPECT_EQ(Show(thirty.c_str()), (Calls{"CPhidgetTextLCD_setDisplayString(0,'abcdefghijklmnopqrst')",
                                           "CPhidgetTextLCD_setDisplayString(1,'uvwxyz0123')"}));
    EXPECT_EQ(Show("short"), (Calls{"CPhidgetTextLCD_setDisplayString(0,'short')",
                                    "CPhidgetTextLCD_setDisplayString(1,'')"}));
    EXPECT_EQ(Show("one\r\ntwo\nthree"), (Calls{"CPhidgetTextLCD_setDisplayString(0,'one')",
                                                "CPhidgetTextLCD_setDisplayString(1,'two\nthree')"}));
    EXPECT_EQ(Show(""), (Calls{"CPhidgetTextLCD_setDisplayString(0,'')", "CPhidgetTextLCD_setDisplayString(1,'')"}));

    SetSize("4x16");
    EXPECT_EQ(m_pLcd->GetScreenSizeCode(), 6);
    EXPECT_EQ(Show("a\nb\nc\nd\ne"), (Calls{"CPhidgetTextLCD_setDisplayString(0,'a')",
                                            "CPhidgetTextLCD_setDisplayString(1,'b')",
                                            "CPhidgetTextLCD_setDisplayString(2,'c')",
                                            "CPhidgetTextLCD_setDisplayString(3,'d\ne')"}));
    const std::string long70(70, 'x');
    const Calls cut = Show(long70.c_str());
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0], "CPhidgetTextLCD_setDisplayString(0,'" + std::string(16, 'x') + "')");
    EXPECT_EQ(cut[3], "CPhidgetTextLCD_setDisplayString(3,'" + std::string(22, 'x') + "')");

    SetSize("3x20");
    EXPECT_EQ(m_pLcd->GetScreenSizeCode(), 6);
    SetSize("1x40");
    EXPECT_EQ(Show(thirty.c_str()), Calls{"CPhidgetTextLCD_setDisplayString(0,'" + thirty + "')"});
}

TEST_F(PhidgetsLcdTest, APositionWritesOneCharacter)
{
    CArraySource* pPosition = Feed(m_pLcd, 3, kConnectorInt);
    struct SCase {
        int position;
        Calls calls;
    };
    const SCase cases[] = {
        {0, {"CPhidgetTextLCD_setDisplayCharacter(0,0,90)"}},
        {25, {"CPhidgetTextLCD_setDisplayCharacter(1,5,90)"}},
        {40, {}},
        {-3, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.position);
        pPosition->m_i = c.position;
        EXPECT_EQ(Show("Zed"), c.calls);
    }
    m_lib.Clear();
    Fire(m_pLcd, 3);
    EXPECT_TRUE(m_lib.Calls().empty());
}

TEST_F(PhidgetsLcdTest, SettingsAreClampedAndTheScreenComesFirstOnAttach)
{
    struct SCase {
        int input;
        int value;
        Calls calls;
    };
    const SCase cases[] = {
        {6, 0, {"CPhidgetTextLCD_setContrast(255)"}},
        {6, 300, {"CPhidgetTextLCD_setContrast(0)"}},
        {7, 999, {"CPhidgetTextLCD_setBrightness(255)"}},
        {4, 1, {"CPhidgetTextLCD_setCursorOn(1)", "CPhidgetTextLCD_setCursorBlink(0)"}},
        {4, 2, {"CPhidgetTextLCD_setCursorOn(1)", "CPhidgetTextLCD_setCursorBlink(1)"}},
        {8, 1, {"CPhidgetTextLCD_setScreen(1)"}},
    };
    std::map<int, CArraySource*> sources;
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.input) + " " + std::to_string(c.value));
        CArraySource*& pSource = sources[c.input];
        if (!pSource)
            pSource = Feed(m_pLcd, c.input, kConnectorInt);
        pSource->m_i = c.value;
        m_lib.Clear();
        Fire(m_pLcd, c.input);
        EXPECT_EQ(m_lib.Calls(), c.calls);
    }
    SetSize("2x40");
    m_pText->m_s = "hi";
    m_lib.Clear();
    Attach(1234);
    const Calls calls = m_lib.Calls("_set");
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "CPhidgetTextLCD_setScreen(1)");
    EXPECT_EQ(calls[1], "CPhidgetTextLCD_setScreenSize(11)");
    EXPECT_EQ(calls[2], "CPhidgetTextLCD_setDisplayString(0,'hi')");
}

} // namespace
