#include <gtest/gtest.h>

#include "components/logic/VoiceFilterLayer.h"
#include "tests/components/maths/AllMathsFixture.h"

namespace {

// Records every voice notice as (kind, voice, layer).
class CVoiceSink : public CMathsSink {
public:
    CVoiceSink(CInstCustom* pParent) : CMathsSink(pParent, kConnectorVoices) {}
    struct SNotice {
        char kind;
        int voice;
        float layer;
        bool operator==(const SNotice&) const = default;
    };
    void L2R_VoiceNew(DWORD, int voiceId, int, int, float layer, CVoiceContext*, int) override
    {
        m_notices.push_back({'n', voiceId, layer});
    }
    void L2R_VoiceAttack(DWORD, int voiceId, int, int, float layer, int) override
    {
        m_notices.push_back({'a', voiceId, layer});
    }
    void L2R_VoiceUpdate(DWORD, int voiceId, int, int, float layer, int) override
    {
        m_notices.push_back({'u', voiceId, layer});
    }
    void L2R_VoiceRelease(DWORD, int voiceId, int, int, float layer, int) override
    {
        m_notices.push_back({'r', voiceId, layer});
    }
    std::vector<SNotice> m_notices;
};

class VoiceFilterLayerTest : public AllMathsFixture {
protected:
    void SetUp() override
    {
        m_p = Make<CInstVoiceFilterLayer>(488);
        for (int n = 1; n <= 5; ++n)
            m_tables[n] = Feed(m_p, n, kConnectorIntArray);
    }
    void SetTable(int input, std::vector<int> values)
    {
        m_tables[input]->m_ints = std::move(values);
        m_p->L2R_TriggerId(NewId(), input);
    }
    CInstVoiceFilterLayer* m_p = nullptr;
    CMathsSource* m_tables[6] = {};
};

TEST_F(VoiceFilterLayerTest, ChoosesTheFirstMatchingLayer)
{
    EXPECT_EQ(m_p->ChooseLayer(60, 100), -1);

    SetTable(1, {0, 60});
    SetTable(2, {59, 127});
    EXPECT_EQ(m_p->m_layerCount, 2);
    EXPECT_EQ(m_p->ChooseLayer(59, 100), 0);
    EXPECT_EQ(m_p->ChooseLayer(60, 100), 1);
    // Only the low byte of the note counts.
    EXPECT_EQ(m_p->ChooseLayer(256 + 59, 100), 0);

    SetTable(5, {10});
    EXPECT_EQ(m_p->ChooseLayer(59, 100), 10);
    EXPECT_EQ(m_p->ChooseLayer(60, 100), 1);

    // Overlapping ranges: the lower layer wins; a velocity range limits only its own layer.
    SetTable(5, {});
    SetTable(1, {0, 0});
    SetTable(2, {127, 127});
    SetTable(3, {64});
    EXPECT_EQ(m_p->ChooseLayer(60, 100), 0);
    EXPECT_EQ(m_p->ChooseLayer(60, 10), 1);

    // An absent array empties its table.
    CLink* pLink = m_tables[1]->GetOutput(0)->GetLink(0);
    Disconnect(pLink);
    m_p->L2R_TriggerId(NewId(), 1);
    EXPECT_TRUE(m_p->m_noteLow.empty());
}

TEST_F(VoiceFilterLayerTest, EveryNoticePassesTaggedByTheTablesInForce)
{
    auto* pSink = Adopt(std::make_unique<CVoiceSink>(&m_module));
    Connect(m_p, 0, pSink, 0);
    SetTable(1, {0, 60});
    SetTable(2, {59, 127});
    m_p->L2R_VoiceNew(NewId(), 1, 60, 90, 7.0f, nullptr, 0);
    m_p->L2R_VoiceAttack(NewId(), 1, 60, 90, 7.0f, 0);
    m_p->L2R_VoiceUpdate(NewId(), 1, 60, 90, 7.0f, 0);
    SetTable(5, {5, 6});
    m_p->L2R_VoiceRelease(NewId(), 1, 60, 90, 7.0f, 0);
    m_p->L2R_VoiceNew(NewId(), 2, 200, 90, 7.0f, nullptr, 0);
    using N = CVoiceSink::SNotice;
    EXPECT_EQ(pSink->m_notices, (std::vector<N>{{'n', 1, 1.0f}, {'a', 1, 1.0f}, {'u', 1, 1.0f}, {'r', 1, 6.0f},
                                                {'n', 2, -1.0f}}));
}

TEST_F(VoiceFilterLayerTest, InitReadsEveryTable)
{
    m_tables[1]->m_ints = {10};
    m_tables[2]->m_ints = {20};
    m_tables[5]->m_ints = {3};
    m_p->Init();
    EXPECT_EQ(m_p->m_layerCount, 1);
    EXPECT_EQ(m_p->ChooseLayer(15, 0), 3);
    EXPECT_EQ(m_p->ChooseLayer(21, 0), -1);
}

} // namespace
