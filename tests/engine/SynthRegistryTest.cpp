#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/RunMode.h"
#include "support/TempDir.h"

namespace {

// Who was told, in order; an optional reaction runs inside each notice.
struct CNoticeLog {
    std::map<const void*, int> ids;
    std::vector<int> told;
    std::function<void(int)> onTold;

    void Told(const void* key)
    {
        const int id = ids.at(key);
        told.push_back(id);
        if (onTold)
            onTold(id);
    }
};

CNoticeLog* g_pLog = nullptr;

void Told(const void* key) { g_pLog->Told(key); }

class CSampleRateProbe : public ISampleRateListener {
public:
    using ISampleRateListener::ISampleRateListener;
    void OnSampleRateChanged() override { Told(this); }
};

class CAudioDeviceProbe : public IAudioDeviceListener {
public:
    using IAudioDeviceListener::IAudioDeviceListener;
    void OnAudioStreamsChanged() override { Told(this); }
};

class CMidiOutputProbe : public IMidiOutputListener {
public:
    using IMidiOutputListener::IMidiOutputListener;
    void OnMidiOutputsChanged() override { Told(this); }
};

class CPreCompileProbe : public IPreCompileListener {
public:
    using IPreCompileListener::IPreCompileListener;
    void OnPreCompile() override { Told(this); }
};

class CSynthEventProbe : public ISynthListener {
public:
    explicit CSynthEventProbe(CSynth* pSynth) : ISynthListener(pSynth, Kinds()) {}
    void OnSynthEvent(int) override { Told(static_cast<ISynthListener*>(this)); }

private:
    static std::vector<int>& Kinds()
    {
        static std::vector<int> kinds;
        kinds.clear();
        return kinds;
    }
};

class CCloseProbe : public IAboutToCloseListener {
public:
    using IAboutToCloseListener::IAboutToCloseListener;
};

class CAfterLoadProbe : public IAfterLoadListener {
public:
    using IAfterLoadListener::IAfterLoadListener;
    void OnAfterLoad() override { Told(this); }
};

class CKeyboardProbe : public IKeyboardListener {
public:
    using IKeyboardListener::IKeyboardListener;
    bool OnKeyDown(char, int, int, int) override { Told(this); return false; }
};

class CFullScreenProbe : public IFullScreenListener {
public:
    void OnFullScreenChanged() override { Told(this); }
};

class CBlockProbe : public IBufferedInput {
public:
    using IBufferedInput::IBufferedInput;
    void OnBlockStart(int) override { Told(this); }
};

class CMainProcessProbe : public IMainSoundProcessListener {
public:
    using IMainSoundProcessListener::IMainSoundProcessListener;
    void OnMainSoundProcessCreated() override { Told(this); }
};

class CEndPointProbe : public IStreamEndPoint {
public:
    using IStreamEndPoint::IStreamEndPoint;
    void BlockDone(int) override { Told(this); }
};

// One registered party: its list key and how it joins and leaves.
struct CProbe {
    std::shared_ptr<void> pOwner;
    const void* key = nullptr;
    std::function<void()> add;
    std::function<void()> remove;
};

template <class T>
CProbe MakeProbe(std::shared_ptr<T> p, const void* key, std::function<void(T*)> add, std::function<void(T*)> remove)
{
    T* raw = p.get();
    return CProbe{p, key, [add, raw] { add(raw); }, [remove, raw] { remove(raw); }};
}

// The component classes behind some lists come later; their entries here are stand-in addresses
// that the engine only stores and hands to the seams.
template <class T>
CProbe MakeStandIn(std::function<void(T*)> add, std::function<void(T*)> remove)
{
    auto pCell = std::make_shared<int>(0);
    T* raw = reinterpret_cast<T*>(pCell.get());
    return CProbe{pCell, raw, [add, raw] { add(raw); }, [remove, raw] { remove(raw); }};
}

template <class T>
std::vector<const void*> Keys(const std::vector<T*>& list)
{
    return std::vector<const void*>(list.begin(), list.end());
}

struct SRegistryRow {
    const char* name;
    std::function<CProbe(CSynth&)> make;
    std::function<std::vector<const void*>(CSynth&)> list;
    // Null when nothing walks the list.
    std::function<void(CSynth&)> notify;
};

void PrintTo(const SRegistryRow& row, std::ostream* os) { *os << row.name; }

IMidiOutputListener g_claimant(nullptr);

std::vector<SRegistryRow> RegistryRows()
{
    std::vector<SRegistryRow> rows;
    rows.push_back({"SampleRate",
        [](CSynth& s) { return MakeProbe<CSampleRateProbe>(std::make_shared<CSampleRateProbe>(&s), nullptr,
                            [](CSampleRateProbe* p) { p->Register(); }, [](CSampleRateProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetSampleRateListeners()); },
        [](CSynth& s) { s.SetSampleRate(s.GetSampleRate() + 1000.0f); }});
    rows.push_back({"AudioDevice",
        [](CSynth& s) { return MakeProbe<CAudioDeviceProbe>(std::make_shared<CAudioDeviceProbe>(&s), nullptr,
                            [](CAudioDeviceProbe* p) { p->Register(); }, [](CAudioDeviceProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetAudioDeviceListeners()); },
        [](CSynth& s) { s.NotifyAudioStreamsChanged(); }});
    rows.push_back({"MidiOutput",
        [](CSynth& s) { return MakeProbe<CMidiOutputProbe>(std::make_shared<CMidiOutputProbe>(&s), nullptr,
                            [](CMidiOutputProbe* p) { p->Register(); }, [](CMidiOutputProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetMidiOutputListeners()); },
        [](CSynth& s) { s.ClaimMidiOutput(3, &g_claimant); }});
    rows.push_back({"PreCompile",
        [](CSynth& s) { return MakeProbe<CPreCompileProbe>(std::make_shared<CPreCompileProbe>(&s), nullptr,
                            [](CPreCompileProbe* p) { p->Register(); }, [](CPreCompileProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetPreCompileListeners()); },
        [](CSynth& s) { s.RecompileAll(); }});
    for (int kind = 0; kind < 4; ++kind) {
        static const char* const kNames[] = {"SynthEvent0", "SynthEvent1", "SynthEvent2", "SynthEvent3"};
        rows.push_back({kNames[kind],
            [kind](CSynth& s) {
                return MakeProbe<CSynthEventProbe>(std::make_shared<CSynthEventProbe>(&s), nullptr,
                    [&s, kind](CSynthEventProbe* p) { s.AddSynthListener(p, kind); },
                    [&s, kind](CSynthEventProbe* p) { s.RemoveSynthListener(p, kind); });
            },
            [kind](CSynth& s) { return Keys(s.GetSynthListeners(kind)); },
            [kind](CSynth& s) { s.SignalSynthEvent(kind); }});
    }
    rows.push_back({"FontEmbed",
        [](CSynth& s) { return MakeStandIn<CInstFontEmbed>([&s](CInstFontEmbed* p) { s.AddFontEmbed(p); },
                                                           [&s](CInstFontEmbed* p) { s.RemoveFontEmbed(p); }); },
        [](CSynth& s) { return Keys(s.GetFontEmbeds()); },
        [](CSynth& s) { s.UpdateEmbeddedFonts(); }});
    rows.push_back({"AboutToClose",
        [](CSynth& s) { return MakeProbe<CCloseProbe>(std::make_shared<CCloseProbe>(&s), nullptr,
                            [](CCloseProbe* p) { p->Register(); }, [](CCloseProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetAboutToCloseListeners()); },
        nullptr});
    rows.push_back({"AfterLoad",
        [](CSynth& s) { return MakeProbe<CAfterLoadProbe>(std::make_shared<CAfterLoadProbe>(&s), nullptr,
                            [](CAfterLoadProbe* p) { p->Register(); }, [](CAfterLoadProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetAfterLoadListeners()); },
        [](CSynth& s) { s.NotifyAfterLoad(); }});
    rows.push_back({"Keyboard",
        [](CSynth& s) { return MakeProbe<CKeyboardProbe>(std::make_shared<CKeyboardProbe>(&s), nullptr,
                            [](CKeyboardProbe* p) { p->Register(); }, [](CKeyboardProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetKeyboardListeners()); },
        [](CSynth& s) { s.OnKeyDown('A', 1, 0); }});
    rows.push_back({"Zoom",
        [](CSynth& s) { return MakeStandIn<IZoomListener>([&s](IZoomListener* p) { s.AddZoomListener(p); },
                                                          [&s](IZoomListener* p) { s.RemoveZoomListener(p); }); },
        [](CSynth& s) { return Keys(s.GetZoomListeners()); },
        nullptr});
    rows.push_back({"FullScreen",
        [](CSynth& s) { return MakeProbe<CFullScreenProbe>(std::make_shared<CFullScreenProbe>(), nullptr,
                            [&s](CFullScreenProbe* p) { s.AddFullScreen(p); }, [&s](CFullScreenProbe* p) { s.RemoveFullScreen(p); }); },
        [](CSynth& s) { return Keys(s.GetFullScreenListeners()); },
        [](CSynth& s) { s.NotifyFullScreenChanged(); }});
    rows.push_back({"BufferedInput",
        [](CSynth& s) { return MakeProbe<CBlockProbe>(std::make_shared<CBlockProbe>(&s), nullptr,
                            [](CBlockProbe* p) { p->Register(); }, [](CBlockProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetBufferedInputs()); },
        [](CSynth& s) { s.TickBlockListeners(64); }});
    rows.push_back({"MainSoundProcess",
        [](CSynth& s) { return MakeProbe<CMainProcessProbe>(std::make_shared<CMainProcessProbe>(&s), nullptr,
                            [](CMainProcessProbe* p) { p->Register(); }, [](CMainProcessProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetMainSoundProcessListeners()); },
        [](CSynth& s) { s.NotifyMainSoundProcessListeners(); }});
    rows.push_back({"StreamEndPoint",
        [](CSynth& s) { return MakeProbe<CEndPointProbe>(std::make_shared<CEndPointProbe>(&s), nullptr,
                            [](CEndPointProbe* p) { p->Register(); }, [](CEndPointProbe* p) { p->Unregister(); }); },
        [](CSynth& s) { return Keys(s.GetStreamEndPoints()); },
        [](CSynth& s) { s.NotifyEndPoints(64); }});
    rows.push_back({"VoicePool",
        [](CSynth& s) { return MakeStandIn<CPolyVoicePool>([&s](CPolyVoicePool* p) { s.AddVoicePool(p); },
                                                           [&s](CPolyVoicePool* p) { s.RemoveVoicePool(p); }); },
        [](CSynth& s) { return Keys(s.GetVoicePools()); },
        nullptr});
    rows.push_back({"VoicesComponent",
        [](CSynth& s) { return MakeStandIn<CInstVoicesToPoly>([&s](CInstVoicesToPoly* p) { s.AddVoicesComponent(p); },
                                                              [&s](CInstVoicesToPoly* p) { s.RemoveVoicesComponent(p); }); },
        [](CSynth& s) { return Keys(s.GetVoicesComponents()); },
        [](CSynth& s) { s.ReLinkAllVoices(s.NewPassId()); }});
    rows.push_back({"TeachingGoal",
        [](CSynth& s) { return MakeStandIn<CInstAllTeachingGoal>([&s](CInstAllTeachingGoal* p) { s.AddTeachingGoal(p); },
                                                                 [&s](CInstAllTeachingGoal* p) { s.RemoveTeachingGoal(p); }); },
        [](CSynth& s) { return Keys(s.GetTeachingGoals()); },
        [](CSynth& s) { s.ResetGoals(); }});
    rows.push_back({"WirelessOut",
        [](CSynth& s) { return MakeStandIn<CInstWirelessOut>([&s](CInstWirelessOut* p) { s.AddWirelessOut(p); },
                                                             [&s](CInstWirelessOut* p) { s.RemoveWirelessOut(p); }); },
        [](CSynth& s) { return Keys(s.GetWirelessOuts()); },
        [](CSynth& s) { s.ReLinkAllWireless(); }});
    return rows;
}

class SynthRegistryTest : public ::testing::TestWithParam<SRegistryRow> {
protected:
    void SetUp() override
    {
        g_pLog = &m_log;
        // Font embedding runs only as the editor application.
        SetRunMode(kRunModeEditor);
        SComponentSeam& seam = GetComponentSeam();
        seam.pfnFontEmbedFiles = [](CInstFontEmbed* p, const CString&) { Told(p); return std::vector<CString>(); };
        seam.pfnSetFontsLoaded = nullptr;   // the stand-ins are not real font-embed components
        seam.pfnRebuildVoices = nullptr;
        seam.pfnReLinkVoices = [](CInstVoicesToPoly* p, DWORD) { Told(p); };
        seam.pfnGoalReset = [](CInstAllTeachingGoal* p) { Told(p); };
        seam.pfnWirelessReLink = [](CInstWirelessOut* p) { Told(p); };
        m_pSynth = std::make_unique<CSynth>();
    }

    void TearDown() override
    {
        m_pSynth.reset();
        ResetEngineSeams();
        SetRunMode(kRunModeUnset);
        g_pLog = nullptr;
    }

    // n parties, numbered 0.. in the log; none added yet.
    std::vector<CProbe> MakeProbes(int n)
    {
        std::vector<CProbe> probes;
        for (int i = 0; i < n; ++i) {
            CProbe probe = GetParam().make(*m_pSynth);
            if (!probe.key) {
                // An interface probe's key is the listener itself, known once it joins a list.
                probe.add();
                probe.key = GetParam().list(*m_pSynth).back();
                probe.remove();
            }
            m_log.ids[probe.key] = i;
            probes.push_back(std::move(probe));
        }
        return probes;
    }

    std::vector<const void*> List() { return GetParam().list(*m_pSynth); }

    CNoticeLog m_log;
    std::unique_ptr<CSynth> m_pSynth;
};

TEST_P(SynthRegistryTest, AddingTwiceLeavesOneEntry)
{
    std::vector<CProbe> probes = MakeProbes(1);
    probes[0].add();
    probes[0].add();
    EXPECT_EQ(List(), std::vector<const void*>{probes[0].key});
    probes[0].remove();
    probes[0].remove();
    EXPECT_TRUE(List().empty());
}

TEST_P(SynthRegistryTest, RemovalKeepsTheOrderOfTheOthers)
{
    std::vector<CProbe> probes = MakeProbes(4);
    for (CProbe& probe : probes)
        probe.add();
    probes[1].remove();
    EXPECT_EQ(List(), (std::vector<const void*>{probes[0].key, probes[2].key, probes[3].key}));
}

TEST_P(SynthRegistryTest, NoticesGoInRegistrationOrder)
{
    if (!GetParam().notify)
        GTEST_SKIP() << "nothing walks this list";
    std::vector<CProbe> probes = MakeProbes(3);
    for (int i : {2, 0, 1})
        probes[i].add();
    GetParam().notify(*m_pSynth);
    EXPECT_EQ(m_log.told, (std::vector<int>{2, 0, 1}));
}

TEST_P(SynthRegistryTest, LeavingDuringANoticeTellsEveryRemainingOneOnce)
{
    if (!GetParam().notify)
        GTEST_SKIP() << "nothing walks this list";
    std::vector<CProbe> probes = MakeProbes(4);
    for (CProbe& probe : probes)
        probe.add();
    // 0 leaves inside its own notice, 1 takes 2 out before 2 is told.
    m_log.onTold = [&probes](int id) {
        if (id == 0)
            probes[0].remove();
        if (id == 1)
            probes[2].remove();
    };
    GetParam().notify(*m_pSynth);
    EXPECT_EQ(m_log.told, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(List(), (std::vector<const void*>{probes[1].key, probes[3].key}));
}

INSTANTIATE_TEST_SUITE_P(Registries, SynthRegistryTest, ::testing::ValuesIn(RegistryRows()),
                         [](const ::testing::TestParamInfo<SRegistryRow>& info) { return std::string(info.param.name); });

// ---- lists with rules of their own ----------------------------------------------------------------

class SynthListRulesTest : public ::testing::Test {
protected:
    void TearDown() override { ResetEngineSeams(); }

    template <class T>
    static T* StandIn(int& cell) { return reinterpret_cast<T*>(&cell); }

    CSynth m_synth;
    int m_cells[3] = {};
};

TEST_F(SynthListRulesTest, WirelessSenderListedTwiceWhileReadingLeavesNoEntryWhenRemoved)
{
    CInstWirelessOut* pA = StandIn<CInstWirelessOut>(m_cells[0]);
    CInstWirelessOut* pB = StandIn<CInstWirelessOut>(m_cells[1]);
    m_synth.m_reading = 1;
    m_synth.AddWirelessOut(pA);   // the constructor
    m_synth.AddWirelessOut(pB);
    m_synth.AddWirelessOut(pA);   // and Attach, while reading, without looking
    m_synth.m_reading = 0;
    ASSERT_EQ(m_synth.GetWirelessOuts().size(), 3u);
    m_synth.RemoveWirelessOut(pA);
    EXPECT_EQ(m_synth.GetWirelessOuts(), std::vector<CInstWirelessOut*>{pB});

    // Nothing is left for the destructor's unlink-all to call.
    static std::vector<CInstWirelessOut*> unlinked;
    unlinked.clear();
    GetComponentSeam().pfnWirelessUnlinkAll = [](CInstWirelessOut* p) { unlinked.push_back(p); };
    m_synth.UnlinkAllWireless();
    EXPECT_EQ(unlinked, std::vector<CInstWirelessOut*>{pB});
}

TEST_F(SynthListRulesTest, AfterLoadListenersAppendWithoutLookingOnlyWhileLoading)
{
    IAfterLoadListener listener(&m_synth);
    m_synth.m_loading = 1;
    listener.Register();
    listener.Register();
    EXPECT_EQ(m_synth.GetAfterLoadListeners().size(), 2u);
    m_synth.m_loading = 0;
    listener.Register();
    EXPECT_EQ(m_synth.GetAfterLoadListeners().size(), 2u);
    listener.Unregister();
    EXPECT_EQ(m_synth.GetAfterLoadListeners().size(), 1u);
}

TEST_F(SynthListRulesTest, PresetManagersAppendDuplicatesAndAreToldInsideABulkDepth)
{
    CInstPresetManager* pA = StandIn<CInstPresetManager>(m_cells[0]);
    CInstPresetManager* pB = StandIn<CInstPresetManager>(m_cells[1]);
    m_synth.AddPresetManager(pA);
    m_synth.AddPresetManager(pB);
    m_synth.AddPresetManager(pA);
    m_synth.RemovePresetManager(pA);
    EXPECT_EQ(m_synth.GetPresetManagers(), (std::vector<CInstPresetManager*>{pB, pA}));

    static CSynth* pSynth;
    static std::vector<std::pair<CInstPresetManager*, int>> told;
    pSynth = &m_synth;
    told.clear();
    GetComponentSeam().pfnApplyProgramInputs = [](CInstPresetManager* p, bool bFire) {
        EXPECT_TRUE(bFire);
        told.emplace_back(p, pSynth->m_bulkDepth);
    };
    m_synth.NotifyPresetManagers();
    EXPECT_EQ(told, (std::vector<std::pair<CInstPresetManager*, int>>{{pB, 1}, {pA, 1}}));
    EXPECT_EQ(m_synth.m_bulkDepth, 0);
}

TEST_F(SynthListRulesTest, MidiOutputClaimsKeepOneHolderAndIgnoreOthersReleases)
{
    struct CCounter : IMidiOutputListener {
        using IMidiOutputListener::IMidiOutputListener;
        void OnMidiOutputsChanged() override { ++changes; }
        int changes = 0;
    };
    CCounter watcher(&m_synth), a(&m_synth), b(&m_synth);
    watcher.Register();
    m_synth.ClaimMidiOutput(1, &a);
    m_synth.ClaimMidiOutput(2, &a);
    m_synth.ClaimMidiOutput(1, &b);
    EXPECT_EQ(m_synth.GetMidiOutputClaimant(1), &b);
    EXPECT_EQ(watcher.changes, 3);

    m_synth.ReleaseMidiOutput(1, &a);   // a no longer holds 1
    EXPECT_EQ(m_synth.GetMidiOutputClaimant(1), &b);
    EXPECT_EQ(watcher.changes, 3);

    m_synth.ReleaseMidiOutputs(&a);
    EXPECT_EQ(m_synth.GetMidiOutputClaimant(2), nullptr);
    EXPECT_EQ(m_synth.GetMidiOutputClaimant(1), &b);
    EXPECT_EQ(watcher.changes, 4);
}

// A component that records its Init; the first one appends another while it is initialised.
class CInitProbe : public CInst {
public:
    CInitProbe(CSynth* pSynth, int id, std::vector<int>& order) : CInst(0, nullptr, nullptr, pSynth), m_id(id), m_order(order) {}
    void Init() override
    {
        m_order.push_back(m_id);
        if (m_pLate)
            m_pSynth->AddToSoundList(m_pLate);
    }
    int m_id;
    std::vector<int>& m_order;
    CInst* m_pLate = nullptr;
};

TEST_F(SynthListRulesTest, SoundListCollectsWhileLoadingAndInitReachesEntriesAppendedDuringThePass)
{
    std::vector<int> order;
    CInitProbe a(&m_synth, 1, order), b(&m_synth, 2, order), late(&m_synth, 3, order);
    m_synth.AddToSoundList(&a);
    EXPECT_TRUE(m_synth.GetSoundList().empty());
    m_synth.m_loading = 1;
    a.m_pLate = &late;
    m_synth.AddToSoundList(&a);
    m_synth.AddToSoundList(&b);
    m_synth.InitComponents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    order.clear();
    g_suppressInitComponents = 1;
    m_synth.InitComponents();
    g_suppressInitComponents = 0;
    EXPECT_TRUE(order.empty());

    // The end of a load empties the list and clears the loading flag.
    m_synth.FinishLoad();
    EXPECT_TRUE(m_synth.GetSoundList().empty());
    EXPECT_EQ(m_synth.m_loading, 0);
}

// ---- sync references, goals, bulk changes, tasks, sample rate -------------------------------------

TEST(SynthSyncRefTest, NewSyncIdIsTheSmallestFreeIdAndZeroWhenAllAreTaken)
{
    CSynth synth;
    EXPECT_EQ(synth.NewSyncId(), 1);
    synth.AddSyncRef(1);
    synth.AddSyncRef(2);
    synth.AddSyncRef(4);
    EXPECT_EQ(synth.NewSyncId(), 3);
    synth.AddSyncRef(1);
    synth.ReleaseSyncRef(1);
    EXPECT_EQ(synth.GetSyncRefCount(1), 1u);
    synth.ReleaseSyncRef(1);
    EXPECT_EQ(synth.GetSyncRefCount(1), 0u);
    EXPECT_EQ(synth.NewSyncId(), 1);
    synth.ReleaseSyncRef(9);   // absent: nothing
    EXPECT_EQ(synth.GetSyncRefCount(9), 0u);

    for (short id = 1; id <= 32766; ++id)
        synth.AddSyncRef(id);
    EXPECT_EQ(synth.NewSyncId(), 0);
    synth.ReleaseSyncRef(32766);
    EXPECT_EQ(synth.NewSyncId(), 32766);
}

TEST(SynthGoalsTest, GoalLinesNameUnlabelledGoalsByPositionAndGiveCompletionTimes)
{
    struct SGoal {
        const char* label;
        bool bCompleted;
        int seconds;
    };
    static SGoal goals[] = {{"Patch a filter", false, 0}, {"", true, 3725}, {"", false, 0}, {"Last", true, 59}};
    SComponentSeam& seam = GetComponentSeam();
    seam.pfnGoalGetLabel = [](CInstAllTeachingGoal* p) { return CString(reinterpret_cast<SGoal*>(p)->label); };
    seam.pfnGoalIsCompleted = [](CInstAllTeachingGoal* p) { return reinterpret_cast<SGoal*>(p)->bCompleted; };
    seam.pfnGoalCompletionSeconds = [](CInstAllTeachingGoal* p) { return reinterpret_cast<SGoal*>(p)->seconds; };
    CSynth synth;
    for (SGoal& goal : goals)
        synth.AddTeachingGoal(reinterpret_cast<CInstAllTeachingGoal*>(&goal));
    std::vector<CString> lines;
    synth.GetGoalLines(lines);
    EXPECT_EQ(lines, (std::vector<CString>{"Patch a filter", "Goal2, Completed in 01:02:05", "Goal3",
                                           "Last, Completed in 00:00:59"}));
    EXPECT_EQ(synth.CountGoals(), 4);
    EXPECT_EQ(synth.CountCompletedGoals(), 2);
    ResetEngineSeams();
}

class SynthBulkChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_restarts = 0;
        GetSoundSeam().pfnStopAudio = [](CSynth*) { return true; };
        GetSoundSeam().pfnRestartAudio = [](CSynth*) { ++s_restarts; };
    }
    void TearDown() override { ResetEngineSeams(); }

    static inline int s_restarts = 0;
    CSynth m_synth;
};

TEST_F(SynthBulkChangeTest, NestedChangesEndOnlyWhenTheOutermostEnds)
{
    m_synth.BeginBulkChange(true, true, false);
    m_synth.BeginBulkChange(false, false, false);   // a preset load inside
    EXPECT_EQ(m_synth.m_bulkDepth, 2);
    EXPECT_EQ(m_synth.m_quietCount, 1);

    m_synth.EndBulkChange(false, false, false, false);
    EXPECT_EQ(m_synth.m_bulkDepth, 1);
    EXPECT_EQ(m_synth.m_quietCount, 0);
    EXPECT_EQ(m_synth.m_bulkChangeActive, 1) << "the outer change still runs";
    EXPECT_EQ(m_synth.m_silenced, 1);
    EXPECT_EQ(s_restarts, 0);

    m_synth.EndBulkChange(true, true, true, false);
    EXPECT_EQ(m_synth.m_bulkDepth, 0);
    EXPECT_EQ(m_synth.m_bulkChangeActive, 0);
    EXPECT_EQ(m_synth.m_silenced, 0);
    EXPECT_EQ(s_restarts, 1);

    // Ends without a begin never take the counters below zero.
    m_synth.EndBulkChange(false, false, false, false);
    EXPECT_EQ(m_synth.m_bulkDepth, 0);
    EXPECT_EQ(m_synth.m_quietCount, 0);
}

TEST_F(SynthBulkChangeTest, OnlyAChangeThatStoppedTheStreamRestartsIt)
{
    m_synth.BeginBulkChange(true, false, false);
    m_synth.EndBulkChange(true, false, false, false);
    EXPECT_EQ(s_restarts, 0);
}

TEST_F(SynthBulkChangeTest, RebuildRequestsWaitWhileABulkChangeRuns)
{
    static int compiles;
    compiles = 0;
    GetSoundSeam().pfnCompileSound = [](CSynth*) { ++compiles; };
    m_synth.BeginBulkChange(true, false, false);
    m_synth.RequestRebuild(true, false, false);
    EXPECT_EQ(compiles, 0);
    m_synth.EndBulkChange(true, false, false, false);
    m_synth.RequestRebuild(true, false, false);
    EXPECT_EQ(compiles, 1);
}

TEST(SynthTaskTest, TasksRunUntilDoneAndMayQueueTasksWhileRunning)
{
    CSynth synth;
    std::vector<CString> log;
    int polls = 0;
    synth.QueueTask([&] {
        log.push_back("poll");
        return ++polls == 2;
    });
    synth.QueueTask([&] {
        log.push_back("once");
        synth.QueueTask([&] { log.push_back("queued inside"); return true; });
        return true;
    });
    synth.RunTasks();
    EXPECT_EQ(log, (std::vector<CString>{"poll", "once"}));
    synth.RunTasks();
    EXPECT_EQ(log, (std::vector<CString>{"poll", "once", "poll", "queued inside"}));
    log.clear();
    synth.RunTasks();
    EXPECT_TRUE(log.empty());
}

TEST(SynthSampleRateTest, AComponentCannotChangeTheRateTheHostDrives)
{
    CSynth synth;
    ISampleRateListener listener(&synth);
    EXPECT_EQ(synth.GetSampleRate(), 44100.0f);
    synth.m_hostDriven = 1;
    EXPECT_FALSE(synth.SetSampleRate(48000.0f));
    EXPECT_EQ(synth.GetSampleRate(), 44100.0f);
    EXPECT_TRUE(synth.SetSampleRate(48000.0f, true));
    EXPECT_EQ(synth.GetSampleRate(), 48000.0f);
    EXPECT_TRUE(synth.SetSampleRate(48000.0f)) << "the rate it already has";
}

// ---- the goal list of a schematic file -------------------------------------------------------------

struct SGoalFileRow {
    const char* name;
    std::function<void(CArchive&)> write;   // null: no file at all
    size_t truncateTo;                       // 0: keep the whole file
    std::vector<CString> expected;
};

void WriteGoals(CArchive& ar, WORD version, int count, std::vector<std::pair<CString, int>> goals)
{
    ar << version << count;
    for (const auto& [name, flag] : goals) {
        ar << name << flag;
        if (flag == 1)
            ar << 42;
    }
}

TEST(ReadSchematicGoalsTest, GoalListsFromCraftedFiles)
{
    const SGoalFileRow rows[] = {
        {"Missing", nullptr, 0, {}},
        {"Version135HasNoGoals", [](CArchive& ar) { WriteGoals(ar, 135, 1, {{"a", 0}}); }, 0, {}},
        {"Version136", [](CArchive& ar) { WriteGoals(ar, 136, 2, {{"first", 0}, {"second", 1}}); }, 0,
         {"first,0", "second,1,42"}},
        {"Version5136", [](CArchive& ar) { WriteGoals(ar, 5136, 1, {{"x", 2}}); }, 0, {"x,2"}},
        {"Truncated", [](CArchive& ar) { WriteGoals(ar, 136, 2, {{"first", 0}, {"second", 1}}); }, 20, {}},
        {"CountLargerThanTheFile", [](CArchive& ar) { WriteGoals(ar, 136, 1000000, {{"a", 0}}); }, 0, {}},
        {"NegativeCount", [](CArchive& ar) { WriteGoals(ar, 136, -1, {}); }, 0, {}},
    };
    TempDir dir;
    for (const SGoalFileRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file(std::string(row.name) + ".qn");
        if (row.write) {
            CFile file;
            ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
            {
                CArchive ar(&file, CArchive::store);
                row.write(ar);
            }
            if (row.truncateTo)
                file.SetLength(row.truncateTo);
            file.Close();
        }
        EXPECT_EQ(ReadSchematicGoals(CString(path.c_str())), row.expected);
    }
}

} // namespace
