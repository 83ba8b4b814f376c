// The manager's program list: names, count, selection, lock, store and clear triggers, records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/system/PresetManagerTestFixture.h"
#include "platform/mfc/Exceptions.h"
#include "support/ArchiveBytes.h"

using namespace preset_test;

namespace {

using Log = std::vector<std::string>;

class PresetManagerProgramsTest : public PresetManagerFixture {};

TEST_F(PresetManagerProgramsTest, ProgramNamesFallBackToTheirNumberFromOne)
{
    EXPECT_EQ(m_pManager->GetProgramName(0), "Program 1");
    EXPECT_EQ(m_pManager->GetProgramName(1), "Program 2");
    EXPECT_EQ(m_pManager->GetProgramName(-1), "Program 0");
    // A fresh manager has no current program.
    EXPECT_EQ(m_pManager->GetCurrentProgram(), -1);
    EXPECT_EQ(m_pManager->GetCurrentProgramName(), "Program 0");

    // Beyond the count the name lands on the slot after the last program.
    m_pManager->SetProgramName(5, "Far");
    EXPECT_EQ(m_pManager->GetProgramName(1), "Far");
    EXPECT_EQ(m_pManager->GetProgramName(5), "Program 6");
    m_pManager->SetProgramName(-1, "Never");
    m_pManager->SetProgramName(0, "");
    EXPECT_EQ(m_pManager->GetProgramName(0), "Program 1");
}

TEST_F(PresetManagerProgramsTest, StatusTextFollowsCountAndCurrentProgram)
{
    EXPECT_EQ(Text(0), "PRESET prog=-1/0 total=1");
    DeliverCount(4);
    EXPECT_EQ(Text(0), "PRESET prog=0/3 total=4");
    m_pManager->SelectProgram(2, true, true);
    EXPECT_EQ(Text(0), "PRESET prog=2/3 total=4");
    EXPECT_EQ(m_pManager->R2L_GetInt(0, 0), 2);
    EXPECT_EQ(m_pManager->R2L_GetInt(0, 1), 2);
    EXPECT_EQ(Text(2), "Program 3");
    EXPECT_EQ(Text(3), "Program 1\r\nProgram 2\r\nProgram 3\r\nProgram 4");
    EXPECT_EQ(Text(5), "");
}

TEST_F(PresetManagerProgramsTest, CountBelowOneMeansNoProgramsAndSelectionDoesNothing)
{
    DeliverCount(3);
    m_pManager->SelectProgram(1, true, true);
    ClearLogs();

    DeliverCount(0);
    EXPECT_EQ(m_pManager->GetProgramCount(), 0);
    EXPECT_EQ(Text(0), "PRESET no programs");
    EXPECT_EQ(Text(3), "");
    // The components keep their programs.
    EXPECT_TRUE(m_pProbe->m_log.empty());

    m_pManager->SelectProgram(0, true, true);
    EXPECT_EQ(m_pManager->GetCurrentProgram(), 1);
    EXPECT_TRUE(m_pProbe->m_log.empty());
    EXPECT_TRUE(m_pCounter->m_fired.empty());
}

TEST_F(PresetManagerProgramsTest, ShrinkingTheCountSelectsTheLastRemainingProgram)
{
    DeliverCount(4);
    m_pManager->SelectProgram(3, true, true);
    ClearLogs();

    DeliverCount(2);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SetNProgs 2", "SetCurrentProg 1 force"}));
    EXPECT_EQ(m_pManager->GetCurrentProgram(), 1);
    EXPECT_EQ(Text(0), "PRESET prog=1/1 total=2");
    // The selection's own notices, then current program and both name texts.
    EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{4, 1, 2, 5, 1, 2, 3}));

    // The same count again, or one beyond the limit, leaves the components alone.
    ClearLogs();
    DeliverCount(2);
    DeliverCount(10000);
    EXPECT_TRUE(m_pProbe->m_log.empty());
    EXPECT_EQ(m_pManager->GetProgramCount(), 10000);
}

TEST_F(PresetManagerProgramsTest, CurrentProgramInputSelectsOnlyValidOtherPrograms)
{
    DeliverCount(3);
    Feed(CValueSource::kInt, 1);   // input 1 shares the source with input 0
    struct SCase {
        int program;
        int expectedCurrent;
        bool selects;
    };
    const SCase cases[] = {{2, 2, true}, {2, 2, false}, {3, 2, false}, {-1, 2, false}, {0, 0, true}};
    for (const SCase& c : cases) {
        ClearLogs();
        m_pSource->m_int = c.program;
        Trigger(1);
        EXPECT_EQ(m_pManager->GetCurrentProgram(), c.expectedCurrent) << c.program;
        EXPECT_EQ(!m_pProbe->m_log.empty(), c.selects) << c.program;
    }
}

TEST_F(PresetManagerProgramsTest, SelectionBracketsTheChangeAndFiresInOrder)
{
    DeliverCount(3);
    Feed(CValueSource::kInt, 6);
    m_pSource->m_int = 3;   // the same source feeds the flags: keep audio and voices
    ClearLogs();

    m_pManager->SelectProgram(7, true, true);
    EXPECT_EQ(m_pManager->GetCurrentProgram(), 2);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SetCurrentProg 2 force"}));
    EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{4, 1, 2, 5}));
    EXPECT_EQ(m_pProbe->m_programChangeDuringSelect, 1);
    EXPECT_EQ(m_pProbe->m_quietDuringSelect, 0);
    EXPECT_EQ(m_synth.m_programChangeActive, 0);
    EXPECT_EQ(m_synth.m_bulkDepth, 0);
    EXPECT_EQ(m_synth.m_bulkChangeActive, 0);
    EXPECT_EQ(m_synth.m_silenced, 0);

    // Without notify the components change quietly and nothing fires.
    ClearLogs();
    m_synth.m_programChangeActive = 1;
    m_pManager->SelectProgram(0, false, false);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SetCurrentProg 0 force"}));
    EXPECT_EQ(m_pProbe->m_quietDuringSelect, 1);
    EXPECT_TRUE(m_pCounter->m_fired.empty());
    EXPECT_EQ(m_synth.m_quietCount, 0);
    EXPECT_EQ(m_synth.m_programChangeActive, 1);
}

TEST_F(PresetManagerProgramsTest, NameInputIsCutToTwentyFourWhileStoreKeepsItWhole)
{
    DeliverCount(2);
    m_pManager->SelectProgram(1, true, true);
    Feed(CValueSource::kString, 2);
    const CString name = "abcdefghijklmnopqrstuvwxyz0123";   // 30 characters
    m_pSource->m_string = name;
    ClearLogs();

    Trigger(2);
    EXPECT_EQ(m_pManager->GetProgramName(1), name.Left(24));
    EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{2, 3}));
    // Unchanged: nothing fires.
    ClearLogs();
    Trigger(2);
    EXPECT_TRUE(m_pCounter->m_fired.empty());

    Trigger(4);
    EXPECT_EQ(m_pManager->GetProgramName(1), name);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SaveCurrentProg"}));
    EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{2, 3}));
}

TEST_F(PresetManagerProgramsTest, NameInputBeforeAnyProgramIsIgnored)
{
    Feed(CValueSource::kString, 2);
    m_pSource->m_string = "Lost";
    Trigger(2);
    EXPECT_EQ(m_pManager->GetProgramName(0), "Program 1");
    EXPECT_TRUE(m_pCounter->m_fired.empty());
}

TEST_F(PresetManagerProgramsTest, StoreArrivingTwiceWithOneTriggerIdStoresOnce)
{
    // Two links from one trigger output to the store input.
    Feed(CValueSource::kTrigger, 4);
    Feed(CValueSource::kTrigger, 4);
    m_pSource->Fire();
    EXPECT_EQ(m_pProbe->m_log, (Log{"SaveCurrentProg"}));
    m_pSource->Fire();
    EXPECT_EQ(m_pProbe->m_log, (Log{"SaveCurrentProg", "SaveCurrentProg"}));
}

TEST_F(PresetManagerProgramsTest, NameListIsSplitAtCommasAndLineBreaks)
{
    DeliverCount(3);
    Feed(CValueSource::kString, 5);
    struct SCase {
        const char* pszList;
        const char* pszNames;   // output 3
    };
    const SCase cases[] = {
        {"A,B\r\nC", "A\r\nB\r\nC"},
        {"A\nB\nC", "A\r\nB\r\nC"},
        {" A , B ,C", "A\r\nB\r\nC"},
        // An empty piece between two commas keeps its place; one at either end does not.
        {"A,,C", "A\r\nProgram 2\r\nC"},
        {",A,B,", "A\r\nB\r\nProgram 3"},
        {"", "Program 1\r\nProgram 2\r\nProgram 3"},
    };
    for (const SCase& c : cases) {
        m_pSource->m_string = c.pszList;
        ClearLogs();
        Trigger(5);
        EXPECT_EQ(Text(3), c.pszNames) << c.pszList;
        EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{2, 3})) << c.pszList;
    }
}

TEST_F(PresetManagerProgramsTest, UnlockingStoresTheProgramAndTheFullName)
{
    DeliverCount(2);
    m_pManager->SelectProgram(0, true, true);
    Feed(CValueSource::kBool, 3);
    Feed(CValueSource::kString, 2);
    m_pSource->m_string = "A name longer than twenty-four";
    ClearLogs();

    m_pSource->m_bool = true;
    Trigger(3);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SetLock 1"}));
    EXPECT_TRUE(m_pCounter->m_fired.empty());

    ClearLogs();
    m_pSource->m_bool = false;
    Trigger(3);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SaveCurrentProg", "SetLock 0"}));
    EXPECT_EQ(m_pManager->GetProgramName(0), "A name longer than twenty-four");
    EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{2, 3}));

    // Unlocked again: no store.
    ClearLogs();
    Trigger(3);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SetLock 0"}));
}

TEST_F(PresetManagerProgramsTest, ClearTriggersResetPrograms)
{
    DeliverCount(3);
    m_pManager->SelectProgram(1, true, true);
    ClearLogs();

    Trigger(9);
    EXPECT_EQ(m_pProbe->m_log, (Log{"ClearCurrentProg notify"}));
    EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{4, 5}));
    EXPECT_EQ(m_synth.m_bulkDepth, 0);
    EXPECT_EQ(m_synth.m_bulkChangeActive, 0);

    ClearLogs();
    Trigger(10);
    EXPECT_EQ(m_pProbe->m_log, (Log{"SetNProgs 3 clear", "SetCurrentProg 1 force"}));

    // Linking to the clear triggers must not fire them.
    EXPECT_FALSE(m_pManager->IsInputLinked(9));
    EXPECT_FALSE(m_pManager->IsInputLinked(10));
    EXPECT_TRUE(m_pManager->IsInputLinked(0));
    EXPECT_FALSE(m_pManager->IsInputLinked(5));
}

TEST_F(PresetManagerProgramsTest, NewlyLinkedComponentsGetCountAndLock)
{
    DeliverCount(5);
    Feed(CValueSource::kBool, 3);
    m_pSource->m_bool = true;
    Trigger(3);
    auto* pLate = Add<CProgramProbe>(&m_module);
    CLink* pLink = m_module.AddLink(m_pManager->GetOutput(0), pLate->GetInput(0));
    pLink->NotifyEnds();
    EXPECT_EQ(pLate->m_log, (Log{"SetNProgs 5", "SetLock 1"}));
}

TEST_F(PresetManagerProgramsTest, EngineNoticeAppliesTheProgramInputs)
{
    struct SCase {
        bool linkInputs;
        int count;
        int current;
        Log expected;
        int expectedCount;
        int expectedCurrent;
    };
    const SCase cases[] = {
        {false, 0, 0, {"SetNProgs 1", "SetCurrentProg 0"}, 1, 0},
        {true, 4, 2, {"SetNProgs 4", "SetCurrentProg 2"}, 4, 2},
        {true, -3, 0, {"SetNProgs 1", "SetCurrentProg 0"}, 1, 0},
        // The current program is taken unchecked but only sent when it is valid.
        {true, 2, 5, {"SetNProgs 2"}, 2, 5},
        {true, 12000, 0, {}, 12000, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.count);
        // A manager of its own per case; the engine tells every registered one.
        auto* pManager = Add<CInstPresetManager>(190, &m_module, nullptr);
        auto* pProbe = Add<CProgramProbe>(&m_module);
        m_module.AddLink(pManager->GetOutput(0), pProbe->GetInput(0));
        if (c.linkInputs) {
            auto* pCount = Add<CValueSource>(&m_module);
            auto* pCurrent = Add<CValueSource>(&m_module);
            m_module.AddLink(pCount->GetOutput(CValueSource::kInt), pManager->GetInput(0));
            m_module.AddLink(pCurrent->GetOutput(CValueSource::kInt), pManager->GetInput(1));
            pCount->m_int = c.count;
            pCurrent->m_int = c.current;
        }
        m_synth.NotifyPresetManagers();
        EXPECT_EQ(pProbe->m_log, c.expected);
        EXPECT_EQ(pManager->GetProgramCount(), c.expectedCount);
        EXPECT_EQ(pManager->GetCurrentProgram(), c.expectedCurrent);
        EXPECT_EQ(m_synth.m_bulkDepth, 0);
    }
}

TEST_F(PresetManagerProgramsTest, ModuleAndEngineKnowTheManagerWhileItIsAttached)
{
    EXPECT_EQ(m_module.GetPresetManager(), m_pManager);
    EXPECT_EQ(m_synth.GetPresetManagers(), (std::vector<CInstPresetManager*>{m_pManager}));
    m_pManager->Detach(nullptr);
    EXPECT_EQ(m_module.GetPresetManager(), nullptr);
    EXPECT_TRUE(m_synth.GetPresetManagers().empty());
    m_pManager->Attach(nullptr);
    EXPECT_EQ(m_module.GetPresetManager(), m_pManager);
    EXPECT_EQ(m_synth.GetPresetManagers(), (std::vector<CInstPresetManager*>{m_pManager}));

    // A second manager in the module takes the record; destroying it gives the record up.
    auto* pOther = new CInstPresetManager(190, &m_module, nullptr);
    EXPECT_EQ(m_module.GetPresetManager(), pOther);
    EXPECT_EQ(m_synth.GetPresetManagers(), (std::vector<CInstPresetManager*>{m_pManager, pOther}));
    delete pOther;
    EXPECT_EQ(m_module.GetPresetManager(), nullptr);
    EXPECT_EQ(m_synth.GetPresetManagers(), (std::vector<CInstPresetManager*>{m_pManager}));
}

// ---- records ----------------------------------------------------------------------------------------

TEST_F(PresetManagerProgramsTest, RecordKeepsNamesUpToTheCountLockAndCount)
{
    DeliverCount(2);
    m_pManager->SetProgramName(0, "One");
    m_pManager->SetProgramName(1, "Two");
    m_pManager->SetProgramName(2, "Three");   // lands on slot 2, beyond the count
    Feed(CValueSource::kBool, 3);
    m_pSource->m_bool = true;
    Trigger(3);

    const Bytes bytes = Write([&](CArchive& ar) { m_pManager->SaveData(ar); });
    const Bytes expected = {2, 0, 0, 0, 3, 'O', 'n', 'e', 3, 'T', 'w', 'o', 1, 2, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    CInstPresetManager copy(190, nullptr, nullptr);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { copy.LoadData(ar, 171); }), 0u);
    EXPECT_EQ(copy.GetProgramCount(), 2);
    EXPECT_EQ(copy.GetProgramName(1), "Two");
    EXPECT_EQ(copy.GetProgramName(2), "Program 3");
    CProgramProbe probe(nullptr);
    CLink link(nullptr);
    link.SetFrom(copy.GetOutput(0));
    link.SetTo(probe.GetInput(0));
    copy.OnOutputLinkChanged(0);
    EXPECT_EQ(probe.m_log, (Log{"SetNProgs 2", "SetLock 1"}));
}

TEST_F(PresetManagerProgramsTest, OldRecordsLackLockAndCount)
{
    struct SCase {
        short version;
        Bytes bytes;
        int count;
        bool locked;
    };
    const SCase cases[] = {
        {23, {1, 0, 0, 0, 1, 'A'}, 1, false},
        {24, {1, 0, 0, 0, 1, 'A', 1}, 1, true},
        {64, {1, 0, 0, 0, 1, 'A', 0, 7, 0, 0, 0}, 7, false},
    };
    for (const SCase& c : cases) {
        CInstPresetManager copy(190, nullptr, nullptr);
        EXPECT_EQ(Read(c.bytes, [&](CArchive& ar) { copy.LoadData(ar, c.version); }), 0u) << c.version;
        EXPECT_EQ(copy.GetProgramCount(), c.count) << c.version;
        EXPECT_EQ(copy.GetProgramName(0), "A") << c.version;
        CProgramProbe probe(nullptr);
        CLink link(nullptr);
        link.SetFrom(copy.GetOutput(0));
        link.SetTo(probe.GetInput(0));
        copy.OnOutputLinkChanged(0);
        EXPECT_EQ(probe.m_log.back(), c.locked ? "SetLock 1" : "SetLock 0") << c.version;
    }
}

TEST_F(PresetManagerProgramsTest, RecordWithAnImpossibleNameCountIsRefused)
{
    const Bytes cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF},          // negative
        {0x00, 0x00, 0x00, 0x40, 1, 'A'},  // far more names than bytes
    };
    for (const Bytes& bytes : cases) {
        CInstPresetManager copy(190, nullptr, nullptr);
        EXPECT_THROW(Read(bytes, [&](CArchive& ar) { copy.LoadData(ar, 171); }), CArchiveException);
    }
}

} // namespace
