#include <gtest/gtest.h>

#include "components/logic/SelectComponents.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class SelectTest : public AllMathsFixture {
protected:
    // A selector with both values and the selector fed; triggers at output 0 go to the returned sink.
    CInstAllSelect* MakeFed(int type)
    {
        auto* p = Make<CInstAllSelect>(1057);
        m_pA = Feed(p, 0, type);
        m_pB = Feed(p, 1, type);
        m_pS = Feed(p, 2, kConnectorBoolean);
        m_pSink = Sink(type);
        Connect(p, 0, m_pSink, 0);
        m_pSink->m_triggers.clear();
        return p;
    }
    CMathsSink* Watch(CInst* p, int type)
    {
        CMathsSink* pSink = Sink(type);
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        return pSink;
    }

    CMathsSource* m_pA = nullptr;
    CMathsSource* m_pB = nullptr;
    CMathsSource* m_pS = nullptr;
    CMathsSink* m_pSink = nullptr;
};

TEST_F(SelectTest, OnlyTriggersThatMatterForTheChosenValuePass)
{
    CInstAllSelect* p = MakeFed(kConnectorInt);
    ASSERT_EQ(Types(p), (std::vector<int>{kConnectorInt, kConnectorInt, kConnectorBoolean, kConnectorInt}));
    struct SStep {
        bool selector;
        int input;
        bool fires;
    };
    // The selector starts false; a repeated selector trigger with the same value stays silent.
    const SStep steps[] = {{false, 1, false}, {false, 0, true},  {false, 2, false}, {true, 2, true},
                           {true, 2, false},  {true, 0, false},  {true, 1, true},   {false, 2, true}};
    DWORD id = 500;
    for (const SStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "step with id " << id);
        m_pS->m_b = step.selector;
        m_pSink->m_triggers.clear();
        p->L2R_TriggerId(id, step.input);
        EXPECT_EQ(m_pSink->m_triggers, step.fires ? std::vector<DWORD>{id} : std::vector<DWORD>{});
        ++id;
    }
}

TEST_F(SelectTest, RequestsReadTheSelectedInputOncePerId)
{
    CInstAllSelect* p = MakeFed(kConnectorFloat);
    m_pA->m_f = 1;
    m_pB->m_f = 2;
    EXPECT_EQ(p->R2L_GetFloat(10, 0), 1.0f);
    const int asks = m_pA->m_asks;
    m_pA->m_f = 5;
    EXPECT_EQ(p->R2L_GetFloat(10, 0), 1.0f);
    EXPECT_EQ(m_pA->m_asks, asks);
    m_pS->m_b = true;
    EXPECT_EQ(p->R2L_GetFloat(11, 0), 2.0f);
    EXPECT_EQ(p->R2L_GetInt(12, 0), 0);
    EXPECT_EQ(p->R2L_GetFloat(13, 1), 0.0f);
}

TEST_F(SelectTest, UnlinkedSelectedArrayAnswersAnEmptyArray)
{
    auto* p = Make<CInstAllSelect>(1057);
    Feed(p, 1, kConnectorFloatArray)->m_floats = {1, 2};
    ASSERT_EQ(p->GetInput(0)->GetType(), kConnectorFloatArray);
    std::vector<float>* pAnswer = p->R2L_GetFloatArray(NewId(), 0);
    ASSERT_NE(pAnswer, nullptr);
    EXPECT_TRUE(pAnswer->empty());
}

TEST_F(SelectTest, SelectorByteIsSavedAndStopsTheFirstUnchangedTrigger)
{
    CInstAllSelect* p = MakeFed(kConnectorString);
    m_pS->m_b = true;
    p->L2R_TriggerId(NewId(), 2);
    ASSERT_TRUE(p->GetSelector());
    const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(data.back(), 1);

    auto* pLoaded = Make<CInstAllSelect>(1057);
    CMathsSource* pS = Source(kConnectorBoolean);
    Wire(pS, 0, pLoaded, 2);
    EXPECT_EQ(Read(data, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_TRUE(pLoaded->GetSelector());
    CMathsSink* pSink = Watch(pLoaded, kConnectorString);
    pS->m_b = true;
    pLoaded->L2R_TriggerId(NewId(), 2);
    EXPECT_TRUE(pSink->m_triggers.empty());

    // 148 holds the one-type layout, then the selector byte; any non-zero byte is true.
    const Bytes middle = Write([](CArchive& ar) { ar << BYTE(1) << int(kConnectorInt) << BYTE(7); });
    auto* pMiddle = Make<CInstAllSelect>(1057);
    EXPECT_EQ(Read(middle, [&](CArchive& ar) { pMiddle->LoadData(ar, 148); }), 0u);
    EXPECT_EQ(Types(pMiddle), (std::vector<int>{kConnectorInt, kConnectorInt, kConnectorBoolean, kConnectorInt}));
    EXPECT_TRUE(pMiddle->GetSelector());
}

TEST_F(SelectTest, OlderIdsFixTheirInputs)
{
    struct SCase {
        WORD oldId;
        WORD currentId;
        std::vector<int> fixed;
        int type;
    };
    const SCase cases[] = {{94, 1057, {0, 1}, kConnectorString}, {293, 1057, {0, 1}, kConnectorInt},
                           {259, 1060, {0}, kConnectorTrigger},  {563, 1056, {0}, kConnectorBoolean},
                           {67, 1056, {0}, kConnectorFloat}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.oldId);
        auto* p = Make(c.oldId);
        EXPECT_EQ(p->GetTypeId(), c.currentId);
        EXPECT_EQ(p->GetFixedInputs(), c.fixed);
        for (int n : c.fixed)
            EXPECT_EQ(p->GetInput(n)->GetType(), c.type);
    }
}

TEST_F(SelectTest, TriggerSwitchGatesTriggersAndPassesValues)
{
    auto* p = Make<CInstAllTriggerSwitch>(1060);
    CMathsSource* pValue = Feed(p, 0, kConnectorFloat);
    CMathsSource* pGate = Feed(p, 1, kConnectorBoolean);
    ASSERT_EQ(Types(p), (std::vector<int>{kConnectorFloat, kConnectorBoolean, kConnectorFloat}));
    CMathsSink* pSink = Watch(p, kConnectorFloat);
    pValue->m_f = 3.5f;
    p->L2R_TriggerId(20, 0);
    EXPECT_TRUE(pSink->m_triggers.empty());
    EXPECT_EQ(p->R2L_GetFloat(21, 0), 3.5f);
    pGate->m_b = true;
    p->L2R_TriggerId(22, 1);
    EXPECT_TRUE(pSink->m_triggers.empty());
    p->L2R_TriggerId(23, 0);
    EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{23}));
    EXPECT_EQ(p->R2L_GetInt(24, 0), 0);

    // Built from 259 it is a pure trigger gate.
    auto* pGateOnly = Make<CInstAllTriggerSwitch>(259);
    Feed(pGateOnly, 1, kConnectorBoolean)->m_b = true;
    EXPECT_EQ(Types(pGateOnly), (std::vector<int>{kConnectorTrigger, kConnectorBoolean, kConnectorTrigger}));
    CMathsSink* pTriggers = Watch(pGateOnly, kConnectorTrigger);
    pGateOnly->L2R_TriggerId(30, 0);
    EXPECT_EQ(pTriggers->m_triggers, (std::vector<DWORD>{30}));
}

TEST_F(SelectTest, BlockerPassesValuesButNoTrigger)
{
    auto* p = Make<CInstAllTriggerBlocker>(1056);
    CMathsSource* pValue = Feed(p, 0, kConnectorStringArray);
    CMathsSink* pSink = Watch(p, kConnectorStringArray);
    pValue->m_strings = {"x"};
    p->L2R_TriggerId(40, 0);
    EXPECT_TRUE(pSink->m_triggers.empty());
    EXPECT_EQ(p->R2L_GetStringArray(41, 0), &pValue->m_strings);
    EXPECT_EQ(p->R2L_GetFloatArray(41, 0), nullptr);
    // The user may fix the output's type too.
    auto* pTyped = Make<CInstAllTriggerBlocker>(1056);
    pTyped->SetOutputType(0, kConnectorInt);
    EXPECT_EQ(Types(pTyped), (std::vector<int>{kConnectorInt, kConnectorInt}));
}

} // namespace
