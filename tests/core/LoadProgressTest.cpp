#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/LoadProgress.h"
#include "core/SmallCoreInsts.h"
#include "core/SymbolTable.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "plugin/RunMode.h"
#include "tests/support/ArchiveBytes.h"

using Gdiplus::RectF;

namespace {

using Log = std::vector<std::string>;

constexpr WORD kGoalProgressId = 1072;  // has a descriptor

class CRecordingBar : public IProgressBarControl {
public:
    void SetPos(int pos) override { m_log.push_back("pos " + std::to_string(pos)); }
    void SetRange32(int lower, int upper) override
    {
        m_log.push_back("range " + std::to_string(lower) + " " + std::to_string(upper));
    }
    Log m_log;
};

// A component with one byte of its own, so a written record is never empty.
class CByteInst : public CInst {
public:
    explicit CByteInst(CSynth* pSynth) : CInst(kGoalProgressId, nullptr, std::array<float, 2>{1, 2}.data(), pSynth) {}
    void SaveData(CArchive& ar) override { ar << BYTE(7); }
};

class LoadProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        // Other suites swap the hooks for doubles.
        InstallLoadProgressHooks();
    }
    void TearDown() override
    {
        SetProgressMessagePump(nullptr);
        SetRunMode(m_savedMode);
    }
    int m_savedMode = 0;
};

// The full-redraw sequence the bar gets at count 0 and at the total.
Log Forced(int count, int total)
{
    return {"range 0 " + std::to_string(total + 1), "pos " + std::to_string(count + 1), "pos " + std::to_string(count),
            "range 0 " + std::to_string(total)};
}

Log Concat(std::initializer_list<Log> parts)
{
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(LoadProgressTest, RegistersWithTheEngineUntilDestroyed)
{
    CSynth synth;
    {
        CLoadProgress progress(&synth, 250);
        EXPECT_EQ(synth.m_pLoadProgress, &progress);
        EXPECT_EQ(progress.GetStep(), 2);
        EXPECT_EQ(progress.GetCount(), 0);
        EXPECT_FALSE(progress.IsCancelled());
    }
    EXPECT_EQ(synth.m_pLoadProgress, nullptr);
}

TEST_F(LoadProgressTest, AdvanceRedrawsOnlyWhenTheStepIndexChangesOrTheTotalIsReached)
{
    struct Case {
        const char* name;
        int total;
        std::vector<int> advances;
        int count;
        Log log;  // after attaching the bar, which forces a redraw at count 0
    };
    const Case cases[] = {
        {"within one hundredth", 300, {1, 1}, 2, Forced(0, 300)},
        {"crossing a hundredth", 300, {2, 1, 3}, 6, Concat({Forced(0, 300), {"pos 3", "pos 6"}})},
        {"small total: step 0, every change", 5, {1, 2}, 3, Concat({Forced(0, 5), {"pos 1", "pos 3"}})},
        {"clamped at the total", 5, {4, 9}, 5, Concat({Forced(0, 5), {"pos 4"}, Forced(5, 5)})},
        {"nothing after the total", 3, {3, 1, 2}, 3, Concat({Forced(0, 3), Forced(3, 3)})},
        {"zero and negative steps", 5, {0, -2}, 0, Forced(0, 5)},
        {"reaching the total inside a hundredth", 201, {199, 2}, 201,
         Concat({Forced(0, 201), {"pos 199"}, Forced(201, 201)})},
        {"huge step does not wrap", 10, {0x7fffffff}, 10, Concat({Forced(0, 10), Forced(10, 10)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSynth synth;
        CLoadProgress progress(&synth, c.total);
        CRecordingBar bar;
        progress.SetProgressBar(&bar);
        for (int n : c.advances)
            progress.Advance(n);
        EXPECT_EQ(progress.GetCount(), c.count);
        EXPECT_EQ(bar.m_log, c.log);
    }
}

TEST_F(LoadProgressTest, CompleteJumpsToTheTotalAndForcesARedraw)
{
    CLoadProgress progress(nullptr, 40);
    progress.Advance(3);  // no bar yet: nothing to draw
    CRecordingBar bar;
    progress.SetProgressBar(&bar);
    EXPECT_EQ(bar.m_log, Log{"pos 3"});
    bar.m_log.clear();
    progress.Complete();
    EXPECT_EQ(progress.GetCount(), 40);
    EXPECT_EQ(bar.m_log, Forced(40, 40));
}

TEST_F(LoadProgressTest, RedrawLetsPendingMessagesThrough)
{
    static int s_pending;
    static int s_pumped;
    s_pending = 3;
    s_pumped = 0;
    SetProgressMessagePump([] {
        if (s_pending == 0)
            return false;
        --s_pending;
        ++s_pumped;
        return true;
    });
    CLoadProgress progress(nullptr, 300);
    progress.Advance(1);  // same hundredth: no redraw, no pumping
    EXPECT_EQ(s_pumped, 0);
    progress.Advance(5);
    EXPECT_EQ(s_pumped, 3);
}

TEST_F(LoadProgressTest, ACancelledCounterStopsComponentAndModuleSaves)
{
    CSynth synth;
    CLoadProgress progress(&synth, 10);
    CByteInst inst(&synth);
    CInstCustom module(kModuleTypeId, nullptr, nullptr, &synth);

    EXPECT_FALSE(SaveRecord(inst).empty());
    EXPECT_FALSE(SaveRecord(module).empty());
    EXPECT_EQ(progress.GetCount(), 1);  // the module writer counted its module

    progress.Cancel();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(SaveRecord(inst).empty());
        EXPECT_TRUE(SaveRecord(module).empty());
        EXPECT_TRUE(progress.IsCancelled());
    }
    EXPECT_EQ(progress.GetCount(), 1);
}

// ---- the small components ------------------------------------------------------------------

constexpr WORD kTextSourceId = 872;  // free slots of the descriptor table
constexpr WORD kRecorderId = 873;
constexpr WORD kFontEmbedId = 692;
constexpr WORD kPathsSourceId = 874;

// Answers its paths at output 0.
class CPathsSource : public CInst {
public:
    CPathsSource(CInstCustom* pParent) : CInst(kPathsSourceId, pParent, std::array<float, 2>{0, 0}.data()) {}
    std::vector<CString>* R2L_GetStringArray(DWORD, int) override { return &m_paths; }
    std::vector<CString> m_paths;
};

// Counts the triggers that reach each of its three inputs.
class CRecorder : public CInst {
public:
    CRecorder(CInstCustom* pParent) : CInst(kRecorderId, pParent, std::array<float, 2>{0, 0}.data()) {}
    void L2R_TriggerId(DWORD, int index) override { ++m_hits.at(static_cast<size_t>(index)); }
    std::array<int, 3> m_hits{};
};

// A teaching goal as the engine sees it through its seams.
struct SGoal {
    const char* label;
    bool completed;
    int seconds;
};
std::vector<SGoal>* s_pGoals = nullptr;
SGoal& GoalOf(CInstAllTeachingGoal* p) { return *reinterpret_cast<SGoal*>(p); }

// Answers its text at output 0.
class CTextSource : public CInst {
public:
    CTextSource(CInstCustom* pParent) : CInst(kTextSourceId, pParent, std::array<float, 2>{0, 0}.data()) {}
    CString R2L_GetString(DWORD, int) override { return m_text; }
    CString m_text;
};

class SmallCoreInstsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GetInstSymbol(kTextSourceId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kTextSourceId);
            p->SetFaceRect(RectF(0, 0, 4, 4));
            p->AddOutput(1, kConnectorString, "", "");
        }
        if (!GetInstSymbol(kRecorderId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kRecorderId);
            p->SetFaceRect(RectF(0, 0, 4, 8));
            p->AddInput(1, kConnectorInt, "", "");
            p->AddInput(3, kConnectorInt, "", "");
            p->AddInput(5, kConnectorString, "", "");
        }
        if (!GetInstSymbol(kPathsSourceId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kPathsSourceId);
            p->SetFaceRect(RectF(0, 0, 4, 4));
            p->AddOutput(1, kConnectorStringArray, "", "");
        }
        m_savedSeam = GetComponentSeam();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        // Other suites reset the module services.
        InstallSmallCoreHooks();
    }
    void TearDown() override
    {
        GetComponentSeam() = m_savedSeam;
        SetRunMode(m_savedMode);
    }

    // The module deletes what it holds.
    template <class T>
    T* Add(T* p)
    {
        p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(p);
        return p;
    }
    void Connect(CInst* pFrom, CInst* pTo, int index = 0)
    {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom->GetOutput(index));
        pLink->SetTo(pTo->GetInput(index));
        m_module.GetLinks().push_back(pLink);
    }

    SComponentSeam m_savedSeam;
    int m_savedMode = 0;
    CSynth m_synth;
    CInstCustom m_module{kModuleTypeId, nullptr, nullptr, &m_synth};
};

TEST_F(SmallCoreInstsTest, TheFactoryBuildsTheRealClasses)
{
    const float origin[2] = {0, 0};
    struct Case {
        WORD id;
        bool (*isRealClass)(CInst*);
    };
    const Case cases[] = {
        {kHelpComponentTypeId, [](CInst* p) { return dynamic_cast<CInstMHelp*>(p) != nullptr; }},
        {kFontEmbedId, [](CInst* p) { return dynamic_cast<CInstFontEmbed*>(p) != nullptr; }},
        {kGoalProgressId, [](CInst* p) { return dynamic_cast<CInstGoalProgress*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CInst* p = Add(CreateInstById(c.id, &m_module, origin));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(c.isRealClass(p));
    }
}

TEST_F(SmallCoreInstsTest, HelpTextTurnsBackslashNIntoNewlines)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"first\\nsecond", "first\nsecond"},
        {"\\n\\n", "\n\n"},
        {"ends in \\", "ends in \\"},
        {"upper \\N stays", "upper \\N stays"},
        {"\\\\n", "\\\n"},
        {"", ""},
    };
    EXPECT_EQ(m_module.GetHelpText(), "");  // no help component yet

    const float origin[2] = {0, 0};
    CInstMHelp* pHelp = Add(new CInstMHelp(kHelpComponentTypeId, &m_module, origin));
    CTextSource* pSource = Add(new CTextSource(&m_module));
    ASSERT_EQ(pHelp->GetInputCount(), 1);
    Connect(pSource, pHelp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pSource->m_text = c.text;
        EXPECT_EQ(pHelp->GetText(), c.expected);
        EXPECT_EQ(m_module.GetHelpText(), c.expected);
    }
    EXPECT_FALSE(pHelp->IsInputLinked(0));
}

TEST_F(SmallCoreInstsTest, GoalProgressCountsGoalsAndResetsThem)
{
    std::vector<SGoal> goals = {{"Filter", true, 3723}, {"", false, 0}, {"", true, 59}};
    s_pGoals = &goals;
    SComponentSeam& seam = GetComponentSeam();
    seam.pfnGoalGetLabel = [](CInstAllTeachingGoal* p) { return CString(GoalOf(p).label); };
    seam.pfnGoalIsCompleted = [](CInstAllTeachingGoal* p) { return GoalOf(p).completed; };
    seam.pfnGoalCompletionSeconds = [](CInstAllTeachingGoal* p) { return GoalOf(p).seconds; };
    seam.pfnGoalReset = [](CInstAllTeachingGoal* p) { GoalOf(p).completed = false; };

    const float origin[2] = {0, 0};
    auto* pProgress = Add(new CInstGoalProgress(kGoalProgressId, &m_module, origin));
    EXPECT_EQ(m_synth.GetGoalProgress(), pProgress);
    ASSERT_EQ(pProgress->GetOutputCount(), 3);
    auto* pRecorder = Add(new CRecorder(&m_module));
    for (int i = 0; i < 3; ++i)
        Connect(pProgress, pRecorder, i);

    // Every goal the engine learns of updates the counts and fires all three outputs.
    for (SGoal& goal : goals)
        m_synth.AddTeachingGoal(reinterpret_cast<CInstAllTeachingGoal*>(&goal));
    EXPECT_EQ(pRecorder->m_hits, (std::array<int, 3>{3, 3, 3}));
    EXPECT_EQ(pProgress->R2L_GetInt(0, 0), 3);
    EXPECT_EQ(pProgress->R2L_GetInt(0, 1), 2);
    EXPECT_EQ(pProgress->R2L_GetInt(0, 2), 0);
    EXPECT_EQ(pProgress->R2L_GetString(0, 2),
              "Filter, Completed in 01:02:03\r\nGoal2\r\nGoal3, Completed in 00:00:59");

    // Reset clears every goal's completion.
    pProgress->L2R_TriggerId(0, 0);
    EXPECT_EQ(pRecorder->m_hits, (std::array<int, 3>{4, 4, 4}));
    EXPECT_EQ(pProgress->GetGoalCount(), 3);
    EXPECT_EQ(pProgress->GetCompletedCount(), 0);
    EXPECT_FALSE(goals[0].completed || goals[2].completed);

    // With no goals a reset yields 0 and 0 and still fires.
    for (SGoal& goal : goals)
        m_synth.RemoveTeachingGoal(reinterpret_cast<CInstAllTeachingGoal*>(&goal));
    pProgress->L2R_TriggerId(0, 0);
    EXPECT_EQ(pRecorder->m_hits, (std::array<int, 3>{8, 8, 8}));
    EXPECT_EQ(pProgress->GetGoalCount(), 0);
    EXPECT_EQ(pProgress->GetCompletedCount(), 0);
    EXPECT_EQ(pProgress->R2L_GetString(0, 2), "");

    // Detached it stops being the engine's; attached again it is back.
    pProgress->Detach(nullptr);
    EXPECT_EQ(m_synth.GetGoalProgress(), nullptr);
    pProgress->Attach(nullptr);
    EXPECT_EQ(m_synth.GetGoalProgress(), pProgress);
    s_pGoals = nullptr;
}

TEST_F(SmallCoreInstsTest, GoalProgressLeavesTheEngineOnlyWhenItIsTheOneHeld)
{
    const float origin[2] = {0, 0};
    auto* pFirst = new CInstGoalProgress(kGoalProgressId, &m_module, origin);
    auto* pSecond = new CInstGoalProgress(kGoalProgressId, &m_module, origin);
    EXPECT_EQ(m_synth.GetGoalProgress(), pSecond);
    delete pFirst;
    EXPECT_EQ(m_synth.GetGoalProgress(), pSecond);
    delete pSecond;
    EXPECT_EQ(m_synth.GetGoalProgress(), nullptr);
}

TEST_F(SmallCoreInstsTest, FontEmbedRecordHoldsTheLoadedFlag)
{
    struct Case {
        Bytes data;
        bool loaded;
    };
    const Case cases[] = {{{0}, false}, {{1}, true}, {{2}, true}, {{0xff}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.data[0]));
        CInstFontEmbed embed(kFontEmbedId, nullptr, nullptr);
        {
            CMemFile file;
            file.Write(c.data.data(), static_cast<UINT>(c.data.size()));
            file.SeekToBegin();
            CArchive ar(&file, CArchive::load);
            embed.LoadData(ar, 171);
        }
        EXPECT_EQ(embed.AreFontsLoaded(), c.loaded);

        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            embed.SaveData(ar);
            ar.Close();
        }
        EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetLength()), Bytes{BYTE(c.loaded ? 1 : 0)});
    }

    CInstFontEmbed embed(kFontEmbedId, nullptr, nullptr);
    CMemFile empty;
    CArchive ar(&empty, CArchive::load);
    EXPECT_THROW(embed.LoadData(ar, 171), CArchiveException);
}

TEST_F(SmallCoreInstsTest, FontEmbedRefreshesOnlyInTheEditor)
{
    struct Case {
        const char* name;
        int runMode;
        bool withEngine;
        int input;
        bool stored;
        int fires;
        bool loaded;
    };
    const Case cases[] = {
        {"editor with engine: the refresh reports", kRunModeEditor, true, 1, false, 1, true},
        {"editor without engine: not loaded", kRunModeEditor, false, 1, true, 1, false},
        {"plug-in: the stored flag stands", kRunModeVst2, true, 1, true, 1, true},
        {"plug-in, stored clear", kRunModeVst2, true, 1, false, 1, false},
        {"exe without engine", kRunModeExe, false, 1, true, 1, true},
        {"the paths input counts for nothing", kRunModeEditor, true, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRunMode(c.runMode);
        CSynth synth;
        CInstCustom module(kModuleTypeId, nullptr, nullptr, c.withEngine ? &synth : nullptr);
        const float origin[2] = {0, 0};
        auto* pEmbed = new CInstFontEmbed(kFontEmbedId, &module, origin);
        auto* pRecorder = new CRecorder(&module);
        for (CInst* p : {static_cast<CInst*>(pEmbed), static_cast<CInst*>(pRecorder)}) {
            p->SetContentsIndex(static_cast<short>(module.GetContents().size()));
            module.GetContents().push_back(p);
        }
        auto* pLink = new CLink(&module);
        pLink->SetFrom(pEmbed->GetOutput(0));
        pLink->SetTo(pRecorder->GetInput(0));
        module.GetLinks().push_back(pLink);
        EXPECT_EQ(synth.GetFontEmbeds().size(), c.withEngine ? 1u : 0u);

        pEmbed->SetFontsLoaded(c.stored);
        pRecorder->m_hits = {};
        pEmbed->L2R_TriggerId(0, c.input);
        EXPECT_EQ(pRecorder->m_hits[0], c.fires);
        EXPECT_EQ(pEmbed->R2L_GetBoolean(0, 0), c.loaded);
        EXPECT_FALSE(pEmbed->R2L_GetBoolean(0, 1));
    }
}

TEST_F(SmallCoreInstsTest, FontEmbedListsItsFilesAndLeavesTheEngineWhenDetached)
{
    const float origin[2] = {0, 0};
    auto* pEmbed = Add(new CInstFontEmbed(kFontEmbedId, &m_module, origin));
    EXPECT_TRUE(pEmbed->GetFontFiles().empty());  // nothing linked

    auto* pSource = Add(new CPathsSource(&m_module));
    Connect(pSource, pEmbed);
    pSource->m_paths = {"a.ttf", "C:\\Fonts\\b.ttf", "sub/c.otf"};
    EXPECT_EQ(pEmbed->GetFontFiles(), pSource->m_paths);
    // The engine resolves relative ones against the schematic's folder.
    const auto pfnFiles = GetComponentSeam().pfnFontEmbedFiles;
    ASSERT_NE(pfnFiles, nullptr);
    EXPECT_EQ(pfnFiles(pEmbed, "D:\\Songs"),
              (std::vector<CString>{"D:\\Songs\\a.ttf", "C:\\Fonts\\b.ttf", "D:\\Songs\\sub/c.otf"}));
    EXPECT_EQ(pfnFiles(pEmbed, "D:/Songs/"), (std::vector<CString>{"D:/Songs/a.ttf", "C:\\Fonts\\b.ttf",
                                                                   "D:/Songs/sub/c.otf"}));

    const std::vector<CInstFontEmbed*> registered = {pEmbed};
    EXPECT_EQ(m_synth.GetFontEmbeds(), registered);
    pEmbed->Detach(nullptr);
    EXPECT_TRUE(m_synth.GetFontEmbeds().empty());
    pEmbed->Attach(nullptr);
    pEmbed->Attach(nullptr);  // no duplicates
    EXPECT_EQ(m_synth.GetFontEmbeds(), registered);
}

} // namespace
