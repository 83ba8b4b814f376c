#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "engine/RubyEventHooks.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "engine/TickerComponents.h"
#include "engine/Timers.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/Time.h"
#include "plugin/RunMode.h"

namespace {

template <int N>
struct CCountingTicker : IWindowsTicker<N> {
    int ticks = 0;
    std::function<void()> onTick;
    void OnTick() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
};

struct CCountingTarget : IWindowsTimer {
    int ticks = 0;
    CWindowsTimer* pLast = nullptr;
    void OnTimer(CWindowsTimer* pTimer) override
    {
        ++ticks;
        pLast = pTimer;
    }
};

// Pumps the process timer table once per millisecond from its current time.
class TimersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TimersPaused = 0;
        m_now = CThreadTimerTable::Get().GetNow();
    }
    void TearDown() override { TimersPaused = 0; }

    void Run(int ms)
    {
        for (int i = 0; i < ms; ++i)
            CThreadTimerTable::Get().Pump(++m_now);
    }

    ULONGLONG m_now = 0;
};

TEST_F(TimersTest, TickersOfOnePeriodShareOneTimer)
{
    using Central = IWindowsTicker<10>::CentralTicker;
    CThreadTimerTable& table = CThreadTimerTable::Get();
    const size_t before = table.GetCount();
    CCountingTicker<10> a, b;

    Central::AddTicker(&a);
    CWindowsTimer* pTimer = Central::Get().GetTimer();
    ASSERT_NE(pTimer, nullptr);
    Central::AddTicker(&b);
    Central::AddTicker(&b);
    EXPECT_EQ(Central::Get().GetTimer(), pTimer);
    EXPECT_EQ(table.GetCount(), before + 1);
    EXPECT_EQ(pTimer->GetPeriod(), 10u);

    Run(30);
    EXPECT_EQ(a.ticks, 3);
    EXPECT_EQ(b.ticks, 3);

    const UINT_PTR id = pTimer->GetId();
    Central::RemoveTicker(&a);
    EXPECT_EQ(Central::Get().GetTimer(), pTimer);
    Run(10);
    EXPECT_EQ(a.ticks, 3);
    EXPECT_EQ(b.ticks, 4);

    Central::RemoveTicker(&b);
    EXPECT_EQ(Central::Get().GetTimer(), nullptr);
    EXPECT_FALSE(table.HasTimer(id));
    EXPECT_EQ(CWindowsTimer::FindTimer(id), nullptr);
    EXPECT_EQ(table.GetCount(), before);
    Run(20);
    EXPECT_EQ(b.ticks, 4);
}

TEST_F(TimersTest, PeriodsRunIndependently)
{
    CCountingTicker<10> t10;
    CCountingTicker<25> t25;
    CCountingTicker<40> t40;
    CCountingTicker<100> t100;
    IWindowsTicker<10>::CentralTicker::AddTicker(&t10);
    IWindowsTicker<25>::CentralTicker::AddTicker(&t25);
    IWindowsTicker<40>::CentralTicker::AddTicker(&t40);
    IWindowsTicker<100>::CentralTicker::AddTicker(&t100);

    Run(200);
    EXPECT_EQ(t10.ticks, 20);
    EXPECT_EQ(t25.ticks, 8);
    EXPECT_EQ(t40.ticks, 5);
    EXPECT_EQ(t100.ticks, 2);

    IWindowsTicker<25>::CentralTicker::RemoveTicker(&t25);
    Run(100);
    EXPECT_EQ(t10.ticks, 30);
    EXPECT_EQ(t25.ticks, 8);
    EXPECT_EQ(t40.ticks, 7);
    EXPECT_EQ(t100.ticks, 3);

    IWindowsTicker<10>::CentralTicker::RemoveTicker(&t10);
    IWindowsTicker<40>::CentralTicker::RemoveTicker(&t40);
    IWindowsTicker<100>::CentralTicker::RemoveTicker(&t100);
}

TEST_F(TimersTest, MissedPeriodsAreNotMadeUp)
{
    CCountingTarget target;
    CWindowsTimer timer(10, &target);
    m_now += 95;
    CThreadTimerTable::Get().Pump(m_now);
    EXPECT_EQ(target.ticks, 1);
    EXPECT_EQ(target.pLast, &timer);
    Run(9);
    EXPECT_EQ(target.ticks, 1);
    Run(1);
    EXPECT_EQ(target.ticks, 2);
}

TEST_F(TimersTest, PausedTimersDispatchNothing)
{
    CCountingTarget target;
    CCountingTicker<10> ticker;
    CWindowsTimer timer(10, &target);
    IWindowsTicker<10>::CentralTicker::AddTicker(&ticker);

    TimersPaused = 1;
    Run(50);
    EXPECT_EQ(target.ticks, 0);
    EXPECT_EQ(ticker.ticks, 0);
    EXPECT_TRUE(CThreadTimerTable::Get().HasTimer(timer.GetId()));

    TimersPaused = 0;
    Run(10);
    EXPECT_EQ(target.ticks, 1);
    EXPECT_EQ(ticker.ticks, 1);
    IWindowsTicker<10>::CentralTicker::RemoveTicker(&ticker);
}

TEST_F(TimersTest, TickForAStaleIdKillsThatTimer)
{
    CThreadTimerTable& table = CThreadTimerTable::Get();
    const UINT_PTR stale = table.SetTimer(10, &CWindowsTimer::DispatchTimer);
    CCountingTarget target;
    CWindowsTimer live(10, &target);

    Run(10);
    EXPECT_FALSE(table.HasTimer(stale));
    EXPECT_TRUE(table.HasTimer(live.GetId()));
    EXPECT_EQ(target.ticks, 1);
}

TEST_F(TimersTest, DeletingTheRecordKillsTheTimer)
{
    CCountingTarget target;
    auto* pTimer = new CWindowsTimer(10, &target);
    const UINT_PTR id = pTimer->GetId();
    EXPECT_EQ(CWindowsTimer::FindTimer(id), pTimer);
    delete pTimer;
    EXPECT_FALSE(CThreadTimerTable::Get().HasTimer(id));
    Run(20);
    EXPECT_EQ(target.ticks, 0);
}

// Tickers leaving or joining during a pass: one that left is not ticked again, one that joined
// waits for the next pass, and the shared timer lives on while tickers remain.
TEST_F(TimersTest, TickersChangingDuringAPass)
{
    using Central = IWindowsTicker<10>::CentralTicker;
    CCountingTicker<10> remover, removed, joiner, joined;
    remover.onTick = [&] { Central::RemoveTicker(&removed); };
    joiner.onTick = [&] { Central::AddTicker(&joined); };
    Central::AddTicker(&remover);
    Central::AddTicker(&joiner);
    Central::AddTicker(&removed);

    Run(10);
    EXPECT_EQ(remover.ticks, 1);
    EXPECT_EQ(removed.ticks, 0);
    EXPECT_EQ(joiner.ticks, 1);
    EXPECT_EQ(joined.ticks, 0);
    Run(10);
    EXPECT_EQ(joined.ticks, 1);

    // The last ticker removing itself inside its tick kills the timer safely.
    Central::RemoveTicker(&remover);
    Central::RemoveTicker(&joiner);
    CCountingTicker<10> last;
    last.onTick = [&] { Central::RemoveTicker(&last); };
    Central::RemoveTicker(&joined);
    Central::AddTicker(&last);
    Run(20);
    EXPECT_EQ(last.ticks, 1);
    EXPECT_EQ(Central::Get().GetTimer(), nullptr);
}

// ---- ticked components -------------------------------------------------------------------------

// Free descriptor slots (no type uses 1094 to 1104): a ticker with one Trigger output, and the
// is-playing component's Boolean, Value and Trigger outputs.
constexpr WORD kTickerTestId = 1095;
constexpr WORD kIsPlayingTestId = 1096;

void EnsureTestSymbols()
{
    static bool s_done = [] {
        CInstSymbol* pTicker = CreateInstSymbol(GetInstSymbolTable(), kTickerTestId);
        pTicker->SetFaceRect(Gdiplus::RectF(-1, 0, 4, 4));
        pTicker->AddOutput(1, kConnectorTrigger, "", "");
        CInstSymbol* pPlaying = CreateInstSymbol(GetInstSymbolTable(), kIsPlayingTestId);
        pPlaying->SetFaceRect(Gdiplus::RectF(-1, 0, 4, 8));
        pPlaying->AddOutput(1, kConnectorBoolean, "", "");
        pPlaying->AddOutput(3, kConnectorValue, "", "");
        pPlaying->AddOutput(5, kConnectorTrigger, "", "");
        return true;
    }();
    (void)s_done;
}

// An engine with an outer module that components are made in.
class TickedComponentTest : public TimersTest {
protected:
    void SetUp() override
    {
        TimersTest::SetUp();
        EnsureTestSymbols();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
    }
    void TearDown() override
    {
        m_pModule.reset();
        m_pSynth.reset();
        ResetRubyEventHooks();
        TimersTest::TearDown();
    }

    bool IsCloseListener(IAboutToCloseListener* p) const
    {
        const auto& list = m_pSynth->GetAboutToCloseListeners();
        return std::find(list.begin(), list.end(), p) != list.end();
    }

    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
};

TEST_F(TickedComponentTest, TickerFiresOutputZeroOnEveryTickUntilDetached)
{
    CInstTicker10 ticker(kTickerTestId, m_pModule.get(), nullptr);
    CConnectorOut* pOut = ticker.GetOutput(0);
    ASSERT_NE(pOut, nullptr);
    EXPECT_TRUE(ticker.IsTicking());
    EXPECT_TRUE(IsCloseListener(&ticker));

    DWORD lastId = m_pSynth->m_triggerId;
    for (int tick = 1; tick <= 3; ++tick) {
        Run(10);
        EXPECT_EQ(pOut->GetTriggerCount(), static_cast<ULONGLONG>(tick));
        EXPECT_GT(m_pSynth->m_triggerId, lastId);
        lastId = m_pSynth->m_triggerId;
    }

    ticker.Detach(nullptr);
    EXPECT_FALSE(ticker.IsTicking());
    EXPECT_FALSE(IsCloseListener(&ticker));
    Run(50);
    EXPECT_EQ(pOut->GetTriggerCount(), 3u);

    ticker.Attach(nullptr);
    ticker.Attach(nullptr);
    Run(10);
    EXPECT_EQ(pOut->GetTriggerCount(), 4u);
    EXPECT_EQ(m_pSynth->GetAboutToCloseListeners().size(), 1u);

    // The close notice stops the ticks and leaves the close registration alone.
    ticker.OnAboutToClose();
    EXPECT_FALSE(ticker.IsTicking());
    EXPECT_TRUE(IsCloseListener(&ticker));
}

TEST_F(TickedComponentTest, TickersJoinTheCentralTickerOfTheirPeriod)
{
    auto ticker25 = std::make_unique<CInstTicker25>(kTickerTestId, m_pModule.get(), nullptr);
    auto ticker40 = std::make_unique<CInstTicker40>(kTickerTestId, m_pModule.get(), nullptr);
    EXPECT_TRUE(IWindowsTicker<25>::CentralTicker::IsRegistered(ticker25.get()));
    EXPECT_TRUE(IWindowsTicker<40>::CentralTicker::IsRegistered(ticker40.get()));
    Run(200);
    EXPECT_EQ(ticker25->GetOutput(0)->GetTriggerCount(), 8u);
    EXPECT_EQ(ticker40->GetOutput(0)->GetTriggerCount(), 5u);

    // Destruction leaves the ticker and the close listeners; the last one kills the timer.
    ticker25.reset();
    EXPECT_EQ(IWindowsTicker<25>::CentralTicker::Get().GetTimer(), nullptr);
    ticker40.reset();
    EXPECT_EQ(IWindowsTicker<40>::CentralTicker::Get().GetTimer(), nullptr);
    EXPECT_TRUE(m_pSynth->GetAboutToCloseListeners().empty());
}

TEST_F(TickedComponentTest, TickerWithoutEngineNeverTicks)
{
    CInstTicker10 ticker(kTickerTestId, nullptr, nullptr);
    EXPECT_FALSE(ticker.IsTicking());
    ticker.Attach(nullptr);
    EXPECT_FALSE(ticker.IsTicking());
    Run(30);
    EXPECT_EQ(ticker.GetOutput(0)->GetTriggerCount(), 0u);
}

class CProbeRedraw : public CInstDrawRedraw {
public:
    using CInstDrawRedraw::CInstDrawRedraw;
    void RedrawAction() override { ++m_redraws; }
    int m_redraws = 0;
};

TEST_F(TickedComponentTest, DrawRedrawDefersRedrawsOfOutsideChanges)
{
    struct SCase {
        const char* name;
        bool bEngine;
        int bulkDepth;
        BYTE external;
        BYTE bulkActive;
        int tickDepth;   // bulk depth at the tick
        int runMode;
        BYTE editorShown;
        int atOnce;      // redraws during RequestRedraw
        int afterTick;   // redraws after the next tick
    } const cases[] = {
        {"no engine", false, 0, 0, 0, 0, 0, 1, 0, 0},
        {"bulk depth", true, 1, 1, 0, 1, 0, 1, 0, 0},
        {"own change", true, 0, 0, 0, 0, 3, 0, 1, 1},
        {"outside change, editor application", true, 0, 1, 0, 0, 0, 0, 0, 1},
        {"outside change, exported program", true, 0, 1, 0, 0, 1, 0, 0, 1},
        {"outside change, plug-in shown", true, 0, 1, 0, 0, 3, 1, 0, 1},
        {"outside change, plug-in hidden", true, 0, 1, 0, 0, 3, 0, 0, 0},
        // Preset managers raise only the depth: the tick waits by the depth, not by the flag.
        {"outside change, then a bulk change opens", true, 0, 1, 0, 1, 0, 1, 0, 0},
        {"outside change with only the bulk flag set", true, 0, 1, 1, 0, 0, 1, 0, 1},
    };
    const int savedMode = GetRunMode();
    for (const SCase& c : cases) {
        SetRunMode(c.runMode);
        CProbeRedraw redraw(kTickerTestId, c.bEngine ? m_pModule.get() : nullptr, nullptr);
        m_pSynth->m_bulkDepth = c.bulkDepth;
        m_pSynth->m_bulkChangeActive = c.bulkActive;
        m_pSynth->m_editorShown = c.editorShown;
        ExternalChangeActive = c.external;
        redraw.RequestRedraw();
        EXPECT_EQ(redraw.m_redraws, c.atOnce) << c.name;
        ExternalChangeActive = 0;
        m_pSynth->m_bulkDepth = c.tickDepth;
        // Ticks are not tied to an engine here: the component is ticked by hand.
        redraw.OnTick();
        EXPECT_EQ(redraw.m_redraws, c.afterTick) << c.name;
        EXPECT_FALSE(redraw.IsPending()) << c.name;
        redraw.OnTick();
        EXPECT_EQ(redraw.m_redraws, c.afterTick) << c.name;
    }
    m_pSynth->m_bulkDepth = 0;
    m_pSynth->m_bulkChangeActive = 0;
    SetRunMode(savedMode);
}

TEST_F(TickedComponentTest, IsPlayingFollowsTheBroadcaster)
{
    CRubyEventHooks hooks;
    hooks.valueTrue = 20;
    hooks.valueFalse = 0;
    InstallRubyEventHooks(hooks);
    CPlayStateBroadcaster& broadcaster = m_pSynth->GetPlayStateBroadcaster();
    auto pPlaying = std::make_unique<CInstIsPlayingBool>(kIsPlayingTestId, m_pModule.get(), nullptr);
    CInstIsPlayingBool& playing = *pPlaying;
    EXPECT_EQ(broadcaster.m_components.size(), 1u);
    playing.Attach(nullptr);
    EXPECT_EQ(broadcaster.m_components.size(), 2u);
    playing.Detach(nullptr);
    EXPECT_TRUE(broadcaster.m_components.empty());
    playing.Attach(nullptr);

    CEventScheduler& scheduler = *m_pSynth->GetScheduler();
    EXPECT_FALSE(playing.R2L_GetBoolean(1, 0));
    broadcaster.SetPlaying(true);
    EXPECT_TRUE(playing.R2L_GetBoolean(1, 0));
    EXPECT_EQ(playing.m_bChanged, 1);
    EXPECT_EQ(scheduler.GetPostedCount(), 1u);   // the value event for output 1

    playing.OnTick();
    EXPECT_EQ(playing.GetOutput(0)->GetTriggerCount(), 1u);
    EXPECT_EQ(playing.m_bChanged, 0);
    playing.OnTick();
    EXPECT_EQ(playing.GetOutput(0)->GetTriggerCount(), 1u);
    EXPECT_FALSE(playing.m_bStopRecorded);

    broadcaster.SetPlaying(false);
    playing.OnTick();
    EXPECT_TRUE(playing.m_bStopRecorded);

    // A reset within 100 ms of the stop belongs to it; an older stop, or one "after" now because
    // the millisecond tick wrapped, does not.
    struct SCase {
        const char* name;
        LONG stopAgo;
        ULONGLONG triggers;
    } const cases[] = {
        {"just stopped", 0, 0},
        {"100 ms ago", 100, 0},
        {"200 ms ago", 200, 1},
        {"tick wrapped", -50, 2},
    };
    CConnectorOut* pTrigger = playing.GetOutput(2);
    for (const SCase& c : cases) {
        playing.m_stopTick = GetTickCount() - static_cast<DWORD>(c.stopAgo);
        broadcaster.NotifyReset();
        EXPECT_EQ(pTrigger->GetTriggerCount(), c.triggers) << c.name;
    }

    // Queued play-state events go with the component.
    broadcaster.SetPlaying(true);
    EXPECT_EQ(scheduler.GetPostedCount(), 3u);
    pPlaying.reset();
    EXPECT_TRUE(broadcaster.m_components.empty());
    EXPECT_EQ(scheduler.GetPostedCount(), 0u);
    scheduler.PumpPosted();
}

TEST_F(TickedComponentTest, IsPlayingWithoutEngine)
{
    CInstIsPlayingBool playing(kIsPlayingTestId, nullptr, nullptr);
    EXPECT_FALSE(playing.R2L_GetBoolean(1, 0));
    playing.OnSoundReset();
    EXPECT_EQ(playing.GetOutput(2)->GetTriggerCount(), 0u);
    EXPECT_TRUE(m_pSynth->GetPlayStateBroadcaster().m_components.empty());
}

// ---- option selector ---------------------------------------------------------------------------

TEST(OptionSelectorTest, RowCountAndSelection)
{
    CInstOptionSelector selector(0, nullptr, nullptr);
    for (auto [options, rows] : {std::pair{0, 5}, {1, 5}, {2, 7}, {5, 13}}) {
        selector.SetOptions(std::vector<CString>(options, CString("x")));
        EXPECT_EQ(selector.GetRowCount(), rows) << options;
    }
    EXPECT_EQ(selector.GetEmptyListText(), CString("<no devices>"));

    selector.SetOptions({"a", "b", "c"});
    selector.Select(2, true);
    EXPECT_EQ(selector.GetSelected(), 2);
    selector.Select(7, true);
    EXPECT_EQ(selector.GetSelected(), -1);
    selector.SetSelected(1);
    selector.SetOptions({"a"});
    EXPECT_EQ(selector.GetSelected(), -1);

    CInstOptionSelector multiple(0, nullptr, nullptr, true);
    multiple.SetOptions({"a", "b", "c"});
    multiple.Select(0, true);
    multiple.Select(2, true);
    multiple.Select(0, true);
    EXPECT_EQ(multiple.GetSelectedSet(), std::vector<int>{2});
    EXPECT_TRUE(multiple.IsSelected(2));
    multiple.Deselect();
    EXPECT_TRUE(multiple.GetSelectedSet().empty());
}

TEST(OptionSelectorTest, RecordRoundTripAndBadInput)
{
    auto save = [](CInstOptionSelector& s) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            s.SaveData(ar);
        }
        const BYTE* p = file.GetData();
        return std::vector<BYTE>(p, p + file.GetLength());
    };
    auto load = [](CInstOptionSelector& s, std::vector<BYTE> bytes, short version) {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        s.LoadData(ar, version);
    };

    CInstOptionSelector single(0, nullptr, nullptr);
    single.SetOptions({"a", "b", "c"});
    single.SetSelected(2);
    single.m_cellWidth = 20.0f;
    const std::vector<BYTE> singleRecord = save(single);
    EXPECT_EQ(singleRecord.size(), 12u);
    CInstOptionSelector singleBack(0, nullptr, nullptr);
    load(singleBack, singleRecord, 171);
    EXPECT_EQ(singleBack.m_cellWidth, 20.0f);
    EXPECT_EQ(singleBack.m_cellHeight, 8.0f);
    EXPECT_EQ(singleBack.GetSelected(), 2);

    CInstOptionSelector multiple(0, nullptr, nullptr, true);
    multiple.SetOptions({"a", "b", "c"});
    multiple.Select(0, false);
    multiple.Select(2, false);
    const std::vector<BYTE> multipleRecord = save(multiple);
    EXPECT_EQ(multipleRecord.size(), 20u);
    CInstOptionSelector multipleBack(0, nullptr, nullptr, true);
    load(multipleBack, multipleRecord, 171);
    EXPECT_EQ(multipleBack.GetSelectedSet(), (std::vector<int>{0, 2}));

    // Before version 13 the record holds nothing.
    CInstOptionSelector old(0, nullptr, nullptr);
    load(old, {}, 12);
    EXPECT_EQ(old.m_cellWidth, 12.0f);
    EXPECT_EQ(old.GetSelected(), -1);

    // A count larger than the record is refused before anything is allocated.
    std::vector<BYTE> corrupt(multipleRecord.begin(), multipleRecord.begin() + 8);
    for (BYTE b : {0xFF, 0xFF, 0xFF, 0x7F})
        corrupt.push_back(b);
    CInstOptionSelector corruptBack(0, nullptr, nullptr, true);
    EXPECT_THROW(load(corruptBack, corrupt, 171), CArchiveException);
    EXPECT_THROW(load(singleBack, {0, 0}, 171), CArchiveException);
}

}   // namespace

// Two threads that pump the thread timers (the plug-in's own and a host's run loop while one takes
// over) never run them at once: a pump while another thread's is inside a callback does nothing.
TEST(ThreadTimerTableTest, OneThreadPumpsAtATime)
{
    static std::atomic<int> s_calls{0};
    static std::atomic<bool> s_inside{false}, s_release{false};
    s_calls = 0;
    s_inside = s_release = false;
    CThreadTimerTable& table = CThreadTimerTable::Get();
    const UINT_PTR id = table.SetTimer(10, [](UINT_PTR, ULONGLONG) {
        ++s_calls;
        s_inside = true;
        while (!s_release)
            std::this_thread::yield();
        s_inside = false;
    });
    const ULONGLONG start = table.GetNow();
    std::thread first([&] { table.Pump(start + 10); });
    while (!s_inside)
        std::this_thread::yield();
    table.Pump(start + 100);
    EXPECT_EQ(s_calls.load(), 1) << "the second thread ran the timer beside the first";
    s_release = true;
    first.join();
    table.Pump(start + 200);
    EXPECT_EQ(s_calls.load(), 2) << "the next pump runs it again";
    table.KillTimer(id);
}
