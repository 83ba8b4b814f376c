// The plug-in state: version header and all-programs chunk, written and read by the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "components/system/PresetManagerTestFixture.h"
#include "components/system/PresetManagerTestKind.h"
#include "support/ArchiveBytes.h"

using namespace preset_test;

namespace {

using Names = std::vector<CString>;
using Values = std::vector<float>;

class PresetStateTest : public PresetManagerFixture {
protected:
    void SetUp() override
    {
        PresetManagerFixture::SetUp();
        m_pA = AddKind(1.0f);
        m_pB = AddKind(2.0f);
        DeliverCount(2);
        m_pA->m_values = {1.0f, 2.0f};
        m_pB->m_values = {3.0f, 4.0f};
        m_pManager->SetProgramName(0, "First");
        m_pManager->SetProgramName(1, "Second");
        m_pManager->SelectProgram(1, true, true);
    }
    CFakeKind* AddKind(float order)
    {
        auto* p = Add<CFakeKind>(&m_module, order);
        m_module.AddLink(m_pManager->GetOutput(0), p->GetInput(0));
        return p;
    }
    Bytes State(bool bCurrentOnly = false)
    {
        const BYTE* p = nullptr;
        const int n = m_pManager->WriteState(p, bCurrentOnly);
        return Bytes(p, p + n);
    }
    bool ReadState(const Bytes& bytes, bool bCurrentOnly = false)
    {
        return m_pManager->ReadState(bytes.data(), static_cast<int>(bytes.size()), bCurrentOnly);
    }
    // The state's bytes with another version in its header.
    static Bytes WithVersion(Bytes bytes, int version)
    {
        for (int i = 0; i < 4; ++i)
            bytes[3 + i] = static_cast<BYTE>(static_cast<unsigned>(version) >> (8 * i));
        return bytes;
    }
    void Forget()
    {
        m_pA->m_values = {0.0f, 0.0f};
        m_pB->m_values = {0.0f, 0.0f};
        m_pManager->SetProgramName(0, "x");
        m_pManager->SetProgramName(1, "y");
        m_pManager->SelectProgram(0, true, true);
        ClearLogs();
    }

    CFakeKind* m_pA = nullptr;
    CFakeKind* m_pB = nullptr;
};

TEST_F(PresetStateTest, StateCarriesThePlugInVersionOnlyInThePlugInModes)
{
    struct SCase {
        int mode;
        bool plugin;
        int version;
        int expected;
    };
    const SCase cases[] = {
        {kRunModeEditor, true, 7, 0}, {kRunModeExe, true, 7, 0},  {kRunModeVst2, true, 7, 7},
        {kRunModeVst3, true, 7, 7},   {kRunModeVst3, false, 7, 0}, {kRunModeVst3, true, -4, 0},
    };
    for (const SCase& c : cases) {
        CRecordingVstPlugin plugin(c.version);
        SetRunMode(c.mode);
        m_synth.m_pVstPlugin = c.plugin ? &plugin : nullptr;
        const Bytes bytes = State();
        ASSERT_GE(bytes.size(), 7u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), WithVersion({'/', 'C', '/', 0, 0, 0, 0}, c.expected))
            << c.mode << " " << c.version;
        m_synth.m_pVstPlugin = nullptr;
    }
}

TEST_F(PresetStateTest, StateIsTheChunkOfLiveValuesKeptInTheManager)
{
    m_pA->m_live = 9.0f;   // changed while locked: only live
    const BYTE* p = nullptr;
    const int n = m_pManager->WriteState(p, false);
    Names names = {"First", "Second"};
    const Bytes chunk = Write([&](CArchive& ar) {
        CInstPresetStorage::WriteVersionHeader(ar, 0);
        m_pManager->WritePresetChunk(ar, names, false, true);
    });
    ASSERT_EQ(Bytes(p, p + n), chunk);

    // Current program only: the current program's name.
    const Bytes one = State(true);
    names = {"Second"};
    EXPECT_EQ(one, Write([&](CArchive& ar) {
                  CInstPresetStorage::WriteVersionHeader(ar, 0);
                  m_pManager->WritePresetChunk(ar, names, true, true);
              }));
    // The buffer holds the latest state.
    m_pManager->WriteState(p, false);
    EXPECT_EQ(Bytes(p, p + n), chunk);
}

TEST_F(PresetStateTest, ReadingRestoresProgramsNamesAndTheStoredProgram)
{
    m_pA->m_live = 9.0f;
    const Bytes bytes = WithVersion(State(), 4);
    Forget();

    EXPECT_TRUE(ReadState(bytes));
    EXPECT_EQ(m_pA->m_values, (Values{1.0f, 9.0f}));
    EXPECT_EQ(m_pB->m_values, (Values{3.0f, 4.0f}));
    EXPECT_EQ(m_pManager->GetProgramName(0), "First");
    EXPECT_EQ(m_pManager->GetProgramName(1), "Second");
    EXPECT_EQ(m_pManager->GetCurrentProgram(), 1);
    EXPECT_EQ(m_pA->m_live, 9.0f);
    EXPECT_EQ(m_pManager->GetStoredVersion(), 4);
    EXPECT_EQ(m_pManager->R2L_GetInt(0, 8), 4);
    // The selection, all names, then version and read with one trigger id.
    EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{4, 1, 2, 5, 3, 8, 6}));
    EXPECT_EQ(m_pCounter->m_ids[5], m_pCounter->m_ids[6]);
    EXPECT_EQ(m_synth.m_bulkDepth, 0);
    EXPECT_EQ(m_synth.m_bulkChangeActive, 0);
    EXPECT_EQ(m_synth.m_silenced, 0);
    EXPECT_TRUE(m_pA->m_engineMutexHeld);
    EXPECT_TRUE(m_pB->m_engineMutexHeld);
}

TEST_F(PresetStateTest, StateWithoutHeaderIsReadFromItsFirstByte)
{
    EXPECT_TRUE(ReadState(WithVersion(State(), 3)));
    EXPECT_EQ(m_pManager->GetStoredVersion(), 3);
    const Bytes state = State();
    Forget();
    EXPECT_TRUE(ReadState(Bytes(state.begin() + 7, state.end())));
    EXPECT_EQ(m_pManager->GetStoredVersion(), 0);
    EXPECT_EQ(m_pA->m_values, (Values{1.0f, 2.0f}));
    EXPECT_EQ(m_pManager->GetCurrentProgram(), 1);
}

TEST_F(PresetStateTest, HeaderVersionMustLieInTheAcceptedRangeOrMatchThePlugIn)
{
    auto* pOldest = Add<CValueSource>(&m_module);
    auto* pNewest = Add<CValueSource>(&m_module);
    m_module.AddLink(pOldest->GetOutput(CValueSource::kInt), m_pManager->GetInput(7));
    CLink* pNewestLink = nullptr;
    struct SCase {
        int header;
        int oldest;
        bool newestLinked;
        int newest;
        int running;
        bool accepted;
    };
    const SCase cases[] = {
        {5, 1, true, 3, 0, false},
        {5, 1, true, 3, 5, true},
        {2, 1, true, 3, 0, true},
        {1, 1, true, 3, 0, true},
        {3, 1, true, 3, 0, true},
        {0, 1, true, 3, 9, false},
        {70000, 3, false, 0, 0, true},
        {2, 3, false, 0, 0, false},
        {0, -5, true, -9, 9, true},   // the oldest is raised to 0, the newest to the oldest
        {2, 3, true, 1, 0, false},
        {3, 3, true, 1, 0, true},
    };
    SetRunMode(kRunModeVst3);
    const Bytes state = State();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.header);
        CRecordingVstPlugin plugin(c.running);
        m_synth.m_pVstPlugin = &plugin;
        pOldest->m_int = c.oldest;
        pNewest->m_int = c.newest;
        if (c.newestLinked && !pNewestLink)
            pNewestLink = m_module.AddLink(pNewest->GetOutput(CValueSource::kInt), m_pManager->GetInput(8));
        if (!c.newestLinked && pNewestLink) {
            delete pNewestLink;
            pNewestLink = nullptr;
        }
        Forget();
        EXPECT_EQ(ReadState(WithVersion(state, c.header)), c.accepted);
        EXPECT_EQ(m_pA->m_values, c.accepted ? (Values{1.0f, 2.0f}) : (Values{0.0f, 0.0f}));
        EXPECT_EQ(m_pManager->GetStoredVersion(), c.accepted ? c.header : 0);
        EXPECT_EQ(m_pCounter->m_fired.back(), c.accepted ? 6 : 7);
        m_synth.m_pVstPlugin = nullptr;
    }
}

TEST_F(PresetStateTest, RefusedStateSelectsThePreviousProgramAgain)
{
    const Bytes state = State();
    struct SCase {
        const char* pszName;
        Bytes bytes;
        Values firstAfter;   // what was read before the failure stays
    };
    const SCase cases[] = {
        {"empty", {}, {0.0f, 0.0f}},
        {"header only", Bytes(state.begin(), state.begin() + 7), {0.0f, 0.0f}},
        {"foreign", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, {0.0f, 0.0f}},
        {"cut in the second component", Bytes(state.begin(), state.end() - 1), {1.0f, 2.0f}},
    };
    for (const SCase& c : cases) {
        Forget();
        m_pManager->SelectProgram(1, true, true);
        ClearLogs();
        EXPECT_FALSE(ReadState(c.bytes)) << c.pszName;
        EXPECT_EQ(m_pManager->GetCurrentProgram(), 1) << c.pszName;
        EXPECT_EQ(m_pA->m_values, c.firstAfter) << c.pszName;
        EXPECT_EQ(m_pCounter->m_fired, (std::vector<int>{4, 1, 2, 5, 3, 7})) << c.pszName;
        EXPECT_EQ(m_synth.m_bulkDepth, 0) << c.pszName;
    }
    EXPECT_FALSE(m_pManager->ReadState(nullptr, 10, false));
}

TEST_F(PresetStateTest, CurrentProgramStateNamesAndFillsOnlyTheCurrentProgram)
{
    m_pManager->SelectProgram(0, true, true);
    const Bytes state = State(true);
    m_pA->m_values = {0.0f, 0.0f};
    m_pManager->SetProgramName(0, "x");
    m_pManager->SelectProgram(1, true, true);
    m_pA->m_values = {5.0f, 6.0f};

    EXPECT_TRUE(ReadState(state, true));
    EXPECT_EQ(m_pA->m_values, (Values{5.0f, 1.0f}));
    EXPECT_EQ(m_pManager->GetProgramName(1), "First");
    EXPECT_EQ(m_pManager->GetProgramName(0), "x");
    EXPECT_EQ(m_pManager->GetCurrentProgram(), 1);
    // An all-programs state is no current-program state.
    EXPECT_FALSE(ReadState(State(false), true));
}

TEST_F(PresetStateTest, ReadingSilencesTheAudioOnlyForItsOwnDuration)
{
    // Flags 0: the selection silences the audio and releases voices.
    const Bytes state = State();
    EXPECT_TRUE(ReadState(state));
    EXPECT_EQ(m_synth.m_silenced, 0);
    EXPECT_EQ(m_synth.m_bulkDepth, 0);

    // Inside an outer change the silence is the outer change's to end.
    m_synth.BeginBulkChange(true, true, false);
    EXPECT_TRUE(ReadState(state));
    EXPECT_EQ(m_synth.m_silenced, 1);
    m_synth.EndBulkChange(true, true, false, false);
    EXPECT_EQ(m_synth.m_silenced, 0);
}

} // namespace
