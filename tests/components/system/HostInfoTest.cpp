#include <gtest/gtest.h>

#include <vector>

#include "components/system/HostInfo.h"
#include "tests/components/maths/AllMathsFixture.h"

namespace {

class HostInfoTest : public AllMathsFixture {
protected:
    void TearDown() override
    {
        AllMathsFixture::TearDown();
        // The store is process-wide: put back what a fresh one holds and clear the change flags.
        CHostTimeInfo& info = GetHostTimeInfo();
        info.StoreValue(kHostInfoTempo, 120.0);
        info.StoreValue(kHostInfoNumerator, 4.0);
        info.StoreValue(kHostInfoDenominator, 4.0);
        info.StoreFlag(kHostInfoOffline, false);
        NotifyHostInfoListeners();
    }
    CMathsSink* Watch(CInst* p, int output)
    {
        CMathsSink* pSink = Sink(kConnectorTrigger);
        Connect(p, output, pSink, 0);
        pSink->m_triggers.clear();
        return pSink;
    }
};

TEST_F(HostInfoTest, SetSampleRateBoundsAndReports)
{
    struct SCase {
        const char* pszWhat;
        float start;
        bool bHostDriven;
        int requested;
        float expectedRate;
        bool bReported;
    };
    const SCase cases[] = {
        {"same rate does nothing", 96000.0f, false, 96000, 96000.0f, false},
        {"exact change", 44100.0f, false, 48000, 48000.0f, false},
        {"too low asks for 1000", 44100.0f, false, 500, 1000.0f, true},
        {"too high asks for 192000", 44100.0f, false, 300000, 192000.0f, true},
        {"refused by a host-driven engine", 44100.0f, true, 48000, 44100.0f, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_synth.m_hostDriven = 0;
        ASSERT_TRUE(m_synth.SetSampleRate(c.start, true));
        m_synth.m_hostDriven = c.bHostDriven ? 1 : 0;

        auto* pSet = Make<CInstSetSampleRate>(556);
        auto* pRate = Make<CInstSampleRate>(472);
        ASSERT_TRUE(pSet && pRate);
        Feed(pSet, 0, kConnectorInt)->m_i = c.requested;
        CMathsSink* pReport = Watch(pSet, 0);
        CMathsSink* pRateOut = Watch(pRate, 0);

        const DWORD id = NewId();
        pSet->L2R_TriggerId(NewId(), 0);   // only the set input acts
        EXPECT_TRUE(pReport->m_triggers.empty());
        pSet->L2R_TriggerId(id, 1);

        EXPECT_EQ(m_synth.GetSampleRate(), c.expectedRate);
        EXPECT_EQ(pReport->m_triggers, c.bReported ? std::vector<DWORD>{id} : std::vector<DWORD>{});
        const bool bChanged = c.expectedRate != c.start;
        EXPECT_EQ(pRateOut->m_triggers.size(), bChanged ? 1u : 0u);
        EXPECT_EQ(pRate->R2L_GetFloat(NewId(), 0), c.expectedRate);
        pRate->Detach(nullptr);
    }
    m_synth.m_hostDriven = 0;
}

TEST_F(HostInfoTest, SampleRateRefreshesOnlyOnChange)
{
    ASSERT_TRUE(m_synth.SetSampleRate(44100.0f, true));
    auto* p = Make<CInstSampleRate>(472);
    ASSERT_TRUE(p);
    CMathsSink* pSink = Watch(p, 0);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 44100.0f);

    p->Attach(nullptr);   // unchanged: nothing fires
    EXPECT_TRUE(pSink->m_triggers.empty());

    // A change while detached is not heard, but the next attach catches up.
    p->Detach(nullptr);
    ASSERT_TRUE(m_synth.SetSampleRate(88200.0f, true));
    EXPECT_TRUE(pSink->m_triggers.empty());
    p->Attach(nullptr);
    EXPECT_EQ(pSink->m_triggers.size(), 1u);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 88200.0f);

    CInstSampleRate lone(472, nullptr, nullptr);
    EXPECT_EQ(lone.R2L_GetFloat(0, 0), 44100.0f);
}

TEST_F(HostInfoTest, HostChangesFireTheMatchingOutputs)
{
    auto* pTempo = Make<CInstTempo>(474);
    auto* pSignature = Make<CInstTimeSignature>(495);
    auto* pOffline = Make<CInstOfflineMode>(473);
    ASSERT_TRUE(pTempo && pSignature && pOffline);
    CMathsSink* pTempoOut = Watch(pTempo, 0);
    CMathsSink* pNumeratorOut = Watch(pSignature, 0);
    CMathsSink* pDenominatorOut = Watch(pSignature, 1);
    CMathsSink* pOfflineOut = Watch(pOffline, 0);
    auto clear = [&] {
        for (CMathsSink* p : {pTempoOut, pNumeratorOut, pDenominatorOut, pOfflineOut})
            p->m_triggers.clear();
    };
    auto counts = [&] {
        return std::vector<size_t>{pTempoOut->m_triggers.size(), pNumeratorOut->m_triggers.size(),
                                   pDenominatorOut->m_triggers.size(), pOfflineOut->m_triggers.size()};
    };

    EXPECT_EQ(pTempo->R2L_GetFloat(NewId(), 0), 120.0f);
    EXPECT_EQ(pSignature->R2L_GetFloat(NewId(), 0), 4.0f);
    EXPECT_EQ(pSignature->R2L_GetFloat(NewId(), 1), 4.0f);
    EXPECT_FALSE(pOffline->R2L_GetBoolean(NewId(), 0));

    CHostTimeInfo& info = GetHostTimeInfo();
    info.StoreValue(kHostInfoTempo, 133.0);
    info.StoreValue(kHostInfoDenominator, 8.0);
    NotifyHostInfoListeners();
    EXPECT_EQ(counts(), (std::vector<size_t>{1, 0, 1, 0}));
    // One pass, one trigger id.
    EXPECT_EQ(pTempoOut->m_triggers, pDenominatorOut->m_triggers);
    EXPECT_EQ(pTempo->R2L_GetFloat(NewId(), 0), 133.0f);
    EXPECT_EQ(pSignature->R2L_GetFloat(NewId(), 1), 8.0f);
    EXPECT_EQ(pSignature->R2L_GetFloat(NewId(), 2), 0.0f);

    clear();
    info.StoreValue(kHostInfoTempo, 133.0);
    NotifyHostInfoListeners();
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 0, 0, 0}));

    info.StoreFlag(kHostInfoOffline, true);
    NotifyHostInfoListeners();
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 0, 0, 1}));
    EXPECT_TRUE(pOffline->R2L_GetBoolean(NewId(), 0));

    // Detached components hear nothing.
    clear();
    pTempo->Detach(nullptr);
    pSignature->Detach(nullptr);
    info.StoreValue(kHostInfoTempo, 90.0);
    info.StoreValue(kHostInfoNumerator, 3.0);
    NotifyHostInfoListeners();
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 0, 0, 0}));
    pTempo->Attach(nullptr);
    info.StoreValue(kHostInfoTempo, 91.0);
    NotifyHostInfoListeners();
    EXPECT_EQ(counts(), (std::vector<size_t>{1, 0, 0, 0}));
}

TEST_F(HostInfoTest, SettingsSelectorGivesTheSelectedSetting)
{
    ASSERT_TRUE(m_synth.SetSampleRate(22050.5f, true));
    auto* p = Make<CInstXSettings>(167);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->GetOptions().size(), 6u);
    EXPECT_EQ(p->GetOptions()[0], CString("Default Zoom Level"));
    EXPECT_EQ(p->GetRowCount(), 15);
    CMathsSink* pSink = Watch(p, 0);

    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 0.0f);   // nothing selected
    struct SCase {
        int option;
        float f;
        int i;
    };
    const SCase cases[] = {{0, 8.0f, 8}, {1, 22050.5f, 22050}, {2, 0.0f, 0}, {5, 0.0f, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.option);
        pSink->m_triggers.clear();
        p->Select(c.option, true);
        EXPECT_EQ(pSink->m_triggers.size(), 1u);
        EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), c.f);
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), c.i);
        EXPECT_EQ(p->R2L_GetFloat(NewId(), 1), 0.0f);
    }
    CInstXSettings lone(167, nullptr, nullptr);
    lone.Select(1, false);
    EXPECT_EQ(lone.R2L_GetFloat(0, 0), 0.0f);
}

} // namespace
