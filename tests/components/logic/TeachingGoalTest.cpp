// Teaching goals: completion and its seconds, reopening by renaming and by type changes, the engine's
// goal list and progress, the input's type following its link, and the records.
#include <gtest/gtest.h>

#include <ctime>

#include "components/logic/TeachingGoal.h"
#include "core/SmallCoreInsts.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kGoalId = 1071;
constexpr WORD kGoalProgressId = 1072;

class TeachingGoalTest : public AllMathsFixture {
protected:
    void SetUp() override
    {
        m_bTriggerOnLink = GetTriggerOnLink();
        SetTriggerOnLink(false);
    }
    void TearDown() override
    {
        AllMathsFixture::TearDown();
        SetTriggerOnLink(m_bTriggerOnLink);
    }

    CInstAllTeachingGoal* Goal() { return Make<CInstAllTeachingGoal>(kGoalId); }
    void Hit(CInstAllTeachingGoal* p) { p->L2R_TriggerId(NewId(), 0); }
    // The goals' completion seconds are counted from the engine's creation.
    void CreatedSecondsAgo(long seconds) { m_synth.m_creationTime = std::time(nullptr) - seconds; }

private:
    bool m_bTriggerOnLink = true;
};

} // namespace

TEST_F(TeachingGoalTest, TheFirstTriggerCompletesWithTheSecondsSinceTheEngineStarted)
{
    CInstGoalProgress* pProgress = Make<CInstGoalProgress>(kGoalProgressId);
    CInstAllTeachingGoal* pFirst = Goal();
    CInstAllTeachingGoal* pSecond = Goal();
    pSecond->SetLabel("Find the saw");
    EXPECT_EQ(m_synth.GetTeachingGoals().size(), 2u);
    EXPECT_EQ(pProgress->GetGoalCount(), 2);
    EXPECT_EQ(pProgress->GetCompletedCount(), 0);

    CreatedSecondsAgo(3725);
    Hit(pFirst);
    ASSERT_TRUE(pFirst->IsCompleted());
    const int seconds = pFirst->GetSecondsToComplete();
    EXPECT_GE(seconds, 3725);
    EXPECT_LE(seconds, 3727);
    EXPECT_EQ(pProgress->GetCompletedCount(), 1) << "the progress is refreshed";

    // A second trigger changes nothing, not even the seconds.
    CreatedSecondsAgo(10);
    Hit(pFirst);
    EXPECT_EQ(pFirst->GetSecondsToComplete(), seconds);

    CString expected;
    expected.Format("Goal1, Completed in %02d:%02d:%02d\r\nFind the saw", seconds / 3600, seconds / 60 % 60,
                    seconds % 60);
    EXPECT_EQ(pProgress->R2L_GetString(NewId(), 0), expected);

    // An unknown creation time counts as no time at all.
    m_synth.m_creationTime = -1;
    Hit(pSecond);
    EXPECT_TRUE(pSecond->IsCompleted());
    EXPECT_EQ(pSecond->GetSecondsToComplete(), 0);
    EXPECT_EQ(pProgress->GetCompletedCount(), 2);

    // The progress component's reset opens every goal.
    pProgress->L2R_TriggerId(NewId(), 0);
    EXPECT_FALSE(pFirst->IsCompleted());
    EXPECT_FALSE(pSecond->IsCompleted());
}

TEST_F(TeachingGoalTest, RenamingReopensACompletedGoalAndAlwaysRefreshesTheProgress)
{
    CInstGoalProgress* pProgress = Make<CInstGoalProgress>(kGoalProgressId);
    CInstAllTeachingGoal* p = Goal();
    CMathsSink* pWatch = Sink(kConnectorInt);
    Connect(pProgress, 0, pWatch, 0);

    pWatch->m_triggers.clear();
    p->SetLabel("Open");
    EXPECT_FALSE(p->IsCompleted());
    EXPECT_EQ(pWatch->m_triggers.size(), 1u) << "an open goal renamed only refreshes";
    EXPECT_EQ(p->GetLabel(), CString("Open"));

    CreatedSecondsAgo(5);
    Hit(p);
    ASSERT_TRUE(p->IsCompleted());
    pWatch->m_triggers.clear();
    p->SetLabel("Done");
    EXPECT_FALSE(p->IsCompleted());
    EXPECT_EQ(p->GetSecondsToComplete(), 0);
    EXPECT_EQ(pProgress->GetCompletedCount(), 0);
    EXPECT_EQ(pWatch->m_triggers.size(), 1u);
    EXPECT_EQ(pProgress->R2L_GetString(NewId(), 0), CString("Done"));
}

TEST_F(TeachingGoalTest, TheInputTakesTheLinkedTypeAndALinkChangeReopens)
{
    struct Case {
        int linked;
        int expected;
    };
    const Case cases[] = {
        {kConnectorString, kConnectorString}, {kConnectorFloatArray, kConnectorFloatArray},
        {kConnectorColour, kConnectorColour},  {kConnectorMono, kConnectorTrigger},
        {kConnectorMidi, kConnectorTrigger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linked);
        CInstAllTeachingGoal* p = Goal();
        EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorTrigger);
        EXPECT_EQ(p->GetOutputCount(), 0);
        Hit(p);
        CLink* pLink = Feed(p, 0, c.linked)->GetOutput(0)->GetLink(0);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.expected);
        // The base resolves a linked input from Template, so every link change reports new types.
        EXPECT_FALSE(p->IsCompleted()) << "a link change reopens";
        Disconnect(pLink);
        EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorTrigger) << "unlinked: the first combination";
    }
}

TEST_F(TeachingGoalTest, TheEngineListsAGoalWhileItIsAttached)
{
    CInstAllTeachingGoal* p = Goal();
    ASSERT_EQ(m_synth.CountGoals(), 1);
    p->Detach(nullptr);
    EXPECT_EQ(m_synth.CountGoals(), 0);
    p->Attach(nullptr);
    p->Attach(nullptr);
    EXPECT_EQ(m_synth.CountGoals(), 1) << "registered once";
    {
        CInstAllTeachingGoal gone(kGoalId, &m_module, nullptr);
        EXPECT_EQ(m_synth.CountGoals(), 2);
    }
    EXPECT_EQ(m_synth.CountGoals(), 1) << "a destroyed goal leaves the list";

    // A goal of no engine completes with no seconds and refreshes nothing.
    CInstCustom loose(0, nullptr, nullptr);
    CInstAllTeachingGoal orphan(kGoalId, &loose, nullptr);
    orphan.L2R_TriggerId(1, 0);
    EXPECT_TRUE(orphan.IsCompleted());
    EXPECT_EQ(orphan.GetSecondsToComplete(), 0);
    orphan.SetLabel("x");
    EXPECT_FALSE(orphan.IsCompleted());
    loose.GetContents().clear();
}

TEST_F(TeachingGoalTest, RecordsKeepCompletionAndSecondsFromEveryVersion)
{
    CInstAllTeachingGoal* p = Goal();
    Feed(p, 0, kConnectorString);
    CreatedSecondsAgo(90);
    Hit(p);
    const int seconds = p->GetSecondsToComplete();
    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInstAllTeachingGoal* pCopy = Goal();
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_TRUE(pCopy->IsCompleted());
    EXPECT_EQ(pCopy->GetSecondsToComplete(), seconds);
    EXPECT_EQ(pCopy->GetInput(0)->GetType(), kConnectorString) << "the saved type";
    EXPECT_EQ(Write([&](CArchive& ar) { pCopy->SaveData(ar); }), saved);

    // Before 152 no type data: only the byte (any non-zero completes) and the seconds.
    CInstAllTeachingGoal* pOld = Goal();
    const Bytes old = Write([](CArchive& ar) { ar << BYTE(7) << int(4000); });
    EXPECT_EQ(Read(old, [&](CArchive& ar) { pOld->LoadData(ar, 151); }), 0u);
    EXPECT_TRUE(pOld->IsCompleted());
    EXPECT_EQ(pOld->GetSecondsToComplete(), 4000);
    EXPECT_EQ(pOld->GetInput(0)->GetType(), kConnectorTrigger);
    const Bytes resaved = Write([&](CArchive& ar) { pOld->SaveData(ar); });
    ASSERT_GE(resaved.size(), 5u);
    EXPECT_EQ(Bytes(resaved.end() - 5, resaved.end()), (Bytes{1, 0xA0, 0x0F, 0, 0})) << "1, then 4000 little-endian";
}
