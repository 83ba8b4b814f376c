// The poly-to-mono end points rendered with real voices: the folds of every class and id, the
// voices' code running once per voice process and sample however many end points read it, the hop
// lengths, the selection of one voice process, the listing output and the end point's lifetime
// against its voices component.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PolyToMonoFixture.h"
#include "core/ConnectorTypes.h"

using namespace polytomono_test;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
using Lanes = std::array<float, 4>;

struct SFoldCase {
    WORD typeId;
    Lanes withVoices;  // two processes of StartTwoProcesses
    Lanes without;     // no voice at all
};

const SFoldCase kFoldCases[] = {
    {8, {13, 13, 13, 13}, {0, 0, 0, 0}},
    {1173, {11, 2, 0, 0}, {0, 0, 0, 0}},
    {1113, {10, 10, 10, 10}, {-kInf, -kInf, -kInf, -kInf}},
    {1175, {10, 2, -kInf, -kInf}, {-kInf, -kInf, -kInf, -kInf}},
    {1112, {1, 1, 1, 1}, {kInf, kInf, kInf, kInf}},
    {1174, {1, 2, kInf, kInf}, {kInf, kInf, kInf, kInf}},
    {1165, {13, 13, 13, 13}, {0, 0, 0, 0}},
    {1176, {11, 2, 0, 0}, {0, 0, 0, 0}},
    // An unlinked select reads 0: the first process.
    {1177, {1, 2, 0, 0}, {0, 0, 0, 0}},
};

class PolyToMonoFolds : public PolyToMonoFixture, public ::testing::WithParamInterface<SFoldCase> {};

TEST_P(PolyToMonoFolds, FoldTheSoundingLanesOfEveryProcess)
{
    const SFoldCase& c = GetParam();
    CInstStreamPolyToMonoBase* pEnd = AddEnd(c.typeId, m_pVoices->GetOutput(0));
    ASSERT_NE(nullptr, pEnd);
    ASSERT_NE(nullptr, pEnd->GetCodeModule());
    BuildSound({pEnd->GetOutput(0)});
    EXPECT_EQ(m_pVoices, pEnd->GetVoices());

    EXPECT_EQ(c.without, RenderEnd(pEnd, 3).back());
    StartTwoProcesses();
    EXPECT_EQ(c.withVoices, RenderEnd(pEnd, 3).back());
    m_pVoices->ReleaseVoices();
    EXPECT_EQ(c.without, RenderEnd(pEnd, 3).back());
}

// Without a placed poly stream no code is written: the output keeps its starting 0.
TEST_P(PolyToMonoFolds, AnUnlinkedPolyInputWritesNoCode)
{
    const SFoldCase& c = GetParam();
    CInstStreamPolyToMonoBase* pEnd = AddEnd(c.typeId, nullptr);
    ASSERT_NE(nullptr, pEnd);
    BuildSound({pEnd->GetOutput(0)});
    EXPECT_EQ(nullptr, pEnd->GetVoices());
    StartTwoProcesses();
    EXPECT_EQ((Lanes{0, 0, 0, 0}), RenderEnd(pEnd, 3).back());
}

INSTANTIATE_TEST_SUITE_P(EveryId, PolyToMonoFolds, ::testing::ValuesIn(kFoldCases),
                         [](const ::testing::TestParamInfo<SFoldCase>& info) {
                             return "Id" + std::to_string(info.param.typeId);
                         });

using PolyToMonoEnds = PolyToMonoFixture;

// Two end points on one voices component: one of them calls the voices' code, both collect.
TEST_F(PolyToMonoEnds, VoicesRunOncePerProcessAndSampleForTwoEndPoints)
{
    CCountingProbe* pCounter = AddCounter();
    CInstStreamPolyToMonoBase* pSum = AddEnd(1173, pCounter->GetOutput(0));
    CInstStreamPolyToMonoBase* pMax = AddEnd(1113, pCounter->GetOutput(0));
    ASSERT_TRUE(pSum && pMax);
    BuildSound({pSum->GetOutput(0), pMax->GetOutput(0)});
    ASSERT_EQ(2u, m_pVoices->GetEndPoints().size());
    CPolySoundProcess* pA = StartVoice();
    for (int i = 0; i < 4; ++i)
        StartVoice();
    ASSERT_EQ(2, m_pVoices->GetVoicePool().GetProcessCount());
    WriteVoiceOutput(pA, 0, {100, 100, 100, 100});

    std::vector<Lanes> sum, max;
    const int sumSlot = pSum->R2L_GetOffset(0, 0), maxSlot = pMax->R2L_GetOffset(0, 0);
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        sum.push_back(GetLanes<float>(pBlock, sumSlot));
        max.push_back(GetLanes<float>(pBlock, maxSlot));
    };
    Run(50);
    m_pOutput->m_after = nullptr;
    for (int k = 0; k < 50; ++k) {
        // Each process counted k + 1 calls; process A adds its 100, process B (lane 0 only) its 0.
        const float count = static_cast<float>(k + 1);
        ASSERT_EQ((Lanes{100 + 2 * count, 100 + count, 100 + count, 100 + count}), sum[k]) << k;
        ASSERT_EQ((Lanes{100 + count, 100 + count, 100 + count, 100 + count}), max[k]) << k;
    }
}

// Hop lengths: the sum is collected where the sample counter AND the mask is 0 and held between.
TEST_F(PolyToMonoEnds, HopCollectsOnEveryPowerOfTwoSample)
{
    struct SHop {
        int length;
        int every;
    };
    const SHop kHops[] = {{0, 1}, {-3, 1}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {3000, 4096}};
    CCountingProbe* pCounter = AddCounter();
    auto* pHop = AddEnd<CInstStreamPolyToMonoHop>(1176, pCounter->GetOutput(0));
    ASSERT_NE(nullptr, pHop);
    CMathsSource* pLength = AddSource(kConnectorInt);
    Connect(pLength->GetOutput(0), pHop->GetInput(1));
    BuildSound({pHop->GetOutput(0)});
    StartVoice();
    for (const SHop& h : kHops) {
        SCOPED_TRACE(h.length);
        pLength->m_i = h.length;
        pHop->GetInput(1)->Trigger(m_synth.NewPassId());
        EXPECT_EQ(h.every - 1, pHop->GetHopMask());
        const std::int64_t start = m_pOutput->GetSampleCounter();
        const int frames = h.every == 4096 ? 9000 : 40;
        const auto got = RenderEnd(pHop, frames);
        // The probe's count is the voice's call number; the end point collects it on the samples
        // whose counter is a multiple of the hop.
        std::int64_t held = -1;
        for (int k = 0; k < frames; ++k) {
            const std::int64_t counter = start + k + 1;
            if (counter % h.every == 0)
                held = counter;
            if (held < 0)
                continue;
            ASSERT_EQ(static_cast<float>(held), got[k][0]) << k;
        }
    }
}

TEST_F(PolyToMonoEnds, HopMaskTable)
{
    const std::pair<int, int> kCases[] = {{-5, 0}, {0, 0},     {1, 1},     {2, 1},       {3, 3},      {4, 3},
                                          {5, 7},  {8, 7},     {9, 15},    {2048, 2047}, {2049, 4095}, {100000, 4095}};
    for (auto [length, mask] : kCases)
        EXPECT_EQ(mask, CInstStreamPolyToMonoHop::HopMask(length)) << length;
}

// The select value, rounded to nearest with halves to even, picks a process; anything outside the
// table (negative, too large, not a number) gives 0 and reads nothing else (the table's end
// touches a guard page, so a read past it would fault inside the generated code, which Run checks).
TEST_F(PolyToMonoEnds, SelectiveReadsOnlyInsideTheTable)
{
    auto* pSel = AddEnd<CInstStreamPolyToMonoSelective>(1177, m_pVoices->GetOutput(0));
    ASSERT_NE(nullptr, pSel);
    BuildSound({pSel->GetOutput(0)});
    CPolySoundProcess* processes[3] = {};
    for (int p = 0; p < 3; ++p) {
        for (int lane = 0; lane < (p < 2 ? 4 : 1); ++lane)
            processes[p] = StartVoice();
        WriteVoiceOutput(processes[p], 0, {float(p + 1), float(10 * (p + 1)), 0.5f, 0.25f});
    }
    ASSERT_EQ(3, m_pVoices->GetVoicePool().GetProcessCount());
    const int selectSlot = pSel->GetInput(1)->GetOffset(m_synth.NewPassId());
    auto select = [&](float value) {
        return RenderEnd(pSel, 2, [&](BYTE* pBlock, int) { PutLanes(pBlock, selectSlot, Lanes{value, 0, 0, 0}); }).back();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((Lanes{3, 0, 0, 0}), select(1.5f));
    EXPECT_EQ((Lanes{3, 0, 0, 0}), select(2.5f));
    EXPECT_EQ((Lanes{2, 20, 0.5f, 0.25f}), select(1.0f));
    // -0.4 rounds to 0, the first process.
    EXPECT_EQ((Lanes{1, 10, 0.5f, 0.25f}), select(-0.4f));
    for (float bad : {-1.0f, nan, 1e9f, 3.0f, -3e9f})
        EXPECT_EQ((Lanes{0, 0, 0, 0}), select(bad)) << bad;
    m_pVoices->GetVoicePool().ReleaseVoice(processes[2], 0);
    EXPECT_EQ((Lanes{0, 0, 0, 0}), select(2.5f));
}

TEST_F(PolyToMonoEnds, ListingFollowsTheVoicesCompiles)
{
    CInstStreamPolyToMonoBase* pEnd = AddEnd(8, m_pVoices->GetOutput(0));
    ASSERT_NE(nullptr, pEnd);
    EXPECT_EQ("No compiled yet", pEnd->GetOutput(1)->GetString(m_synth.NewPassId()));
    auto reader = std::make_unique<CMathsSink>(&m_module, kConnectorString);
    CMathsSink* pReader = reader.get();
    Place(std::move(reader));
    Connect(pEnd->GetOutput(1), pReader->GetInput(0));
    pReader->m_triggers.clear();
    BuildSound({pEnd->GetOutput(0)});
    ASSERT_EQ(1u, pReader->m_triggers.size());
    const CString listing = pEnd->GetOutput(1)->GetString(m_synth.NewPassId());
    EXPECT_NE(-1, listing.Find("***** Sample Rate *****"));
    m_synth.CompileSound();
    EXPECT_EQ(2u, pReader->m_triggers.size());
    EXPECT_NE(pReader->m_triggers[0], pReader->m_triggers[1]);
}

// The end point and its voices component go in either order; a detached end point leaves the set.
TEST_F(PolyToMonoEnds, LifetimeAgainstTheVoicesComponent)
{
    CInstStreamPolyToMonoBase* pKept = AddEnd(8, m_pVoices->GetOutput(0));
    CInstStreamPolyToMonoBase* pGone = AddEnd(1113, m_pVoices->GetOutput(0));
    ASSERT_TRUE(pKept && pGone);
    BuildSound({pKept->GetOutput(0), pGone->GetOutput(0)});
    ASSERT_EQ(2u, m_pVoices->GetEndPoints().size());
    StartTwoProcesses();
    RenderEnd(pKept, 2);

    // Delete one end point; the voices component rebuilds and re-links without it.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].get() != pGone)
            continue;
        std::erase(m_module.GetContents(), pGone);
        m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    EXPECT_EQ(1u, m_pVoices->GetEndPoints().size());
    m_pVoices->RebuildVoices(m_synth.NewPassId());
    m_pVoices->ReLinkVoices(m_synth.NewPassId());
    m_pOutput->Rebuild(m_synth.NewPassId());
    m_pVoices->ReleaseVoices();
    StartTwoProcesses();
    EXPECT_EQ((Lanes{13, 13, 13, 13}), RenderEnd(pKept, 2).back());

    // Detached, the end point leaves the set and falls back to the empty table.
    pKept->Detach(nullptr);
    EXPECT_TRUE(m_pVoices->GetEndPoints().empty());
    EXPECT_EQ(nullptr, pKept->GetVoices());
    m_pOutput->Rebuild(m_synth.NewPassId());
    EXPECT_EQ((Lanes{0, 0, 0, 0}), RenderEnd(pKept, 2).back());
    pKept->Attach(nullptr);
    m_synth.CompileSound();
    EXPECT_EQ(m_pVoices, pKept->GetVoices());

    // The voices component goes first: the end point forgets it.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].get() != m_pVoices)
            continue;
        std::erase(m_module.GetContents(), static_cast<CInst*>(m_pVoices));
        m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    m_pVoices = nullptr;
    EXPECT_EQ(nullptr, pKept->GetVoices());
    EXPECT_EQ("No compiled yet", pKept->GetOutput(1)->GetString(m_synth.NewPassId()));
    m_pOutput->Rebuild(m_synth.NewPassId());
    EXPECT_EQ((Lanes{0, 0, 0, 0}), RenderEnd(pKept, 2).back());
}

TEST_F(PolyToMonoEnds, TemplatesAssembleAndNameTheirKeys)
{
    const std::pair<WORD, const char*> kKeys[] = {
        {8, "CInstStreamPolyToMono"},         {1173, "CInstStreamPolyToPackedMono"},
        {1113, "CInstStreamPolyToMonoMax"},   {1175, "CInstStreamPolyToPackedMonoMax"},
        {1112, "CInstStreamPolyToMonoMin"},   {1174, "CInstStreamPolyToPackedMonoMin"},
        {1165, "CInstStreamPolyToMonoHop"},   {1176, "CInstStreamPolyToPackedMonoHop"},
        {1177, "CInstStreamPolyToMonoSelective"},
    };
    for (auto [id, key] : kKeys) {
        SCOPED_TRACE(id);
        EXPECT_EQ(key, CInstStreamPolyToMonoBase::GetCacheKey(id));
        CInstStreamPolyToMonoBase* p = AddEnd(id, nullptr);
        ASSERT_NE(nullptr, p);
        EXPECT_NE(nullptr, p->GetCodeModule());
        EXPECT_EQ(id != 1173 && id != 1175 && id != 1174 && id != 1176 && id != 1177, p->FoldsLanes());
        EXPECT_FALSE(p->GetName().IsEmpty());
        EXPECT_EQ(2, p->GetOutputCount());
    }
    EXPECT_TRUE(CInstStreamPolyToMonoBase::GetTemplate(1).IsEmpty());
}

} // namespace
