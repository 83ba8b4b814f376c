#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "plugin/AppSettings.h"
#include "plugin/BitmapStore.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

namespace {

// The interpreter lives for the whole test program, as it does in the plug-in; its stop at the
// end is part of what is tested.
class CRubyEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        DeleteRubyInterpreter();
        EXPECT_EQ(FindRubyInterpreter(), nullptr);
    }
};
[[maybe_unused]] ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new CRubyEnvironment);

CRubyInterpreter* Interpreter()
{
    StartRubyThread();
    return GetRubyInterpreter();
}

// Runs f on the interpreter thread and waits for it.
template <class F>
bool OnRubyThread(F f, CInstRubyEdit* pOwner = nullptr)
{
    return Interpreter()->PostEvent(new CRubyThreadEventCustom(pOwner, f, false, "Test"));
}

// Counts its destruction and records the thread it ran on.
class CProbeItem : public CRubyThreadEvent {
public:
    CProbeItem(std::atomic<int>& deleted, CInstRubyEdit* pOwner = nullptr, int sleepMs = 0)
        : CRubyThreadEvent(pOwner), m_deleted(deleted), m_sleepMs(sleepMs)
    {
    }
    ~CProbeItem() override
    {
        m_deletedOn = ::GetCurrentThreadId();
        ++m_deleted;
    }
    void Run() override
    {
        m_ranOn = ::GetCurrentThreadId();
        if (m_sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_sleepMs));
        if (m_pEvent)
            GetRubyInterpreter()->QueueScheduledEvent(m_pEvent);
        ++s_runs;
    }
    std::atomic<int>& m_deleted;
    int m_sleepMs;
    CTimedEventBase* m_pEvent = nullptr;
    inline static std::atomic<DWORD> m_ranOn{0};
    inline static std::atomic<DWORD> m_deletedOn{0};
    inline static std::atomic<int> s_runs{0};
};

class CDeleteProbe : public CTimedEventBase {
public:
    explicit CDeleteProbe(std::atomic<int>& deleted, CInst* pOwner = nullptr) : CTimedEventBase(pOwner), m_deleted(deleted)
    {
    }
    ~CDeleteProbe() override
    {
        s_deletedOn = ::GetCurrentThreadId();
        ++m_deleted;
    }
    std::atomic<int>& m_deleted;
    inline static std::atomic<DWORD> s_deletedOn{0};
};

struct CSettingsScope {
    CSettingsScope() : m_saved(GetAppSettings()), m_mode(GetRunMode()) {}
    ~CSettingsScope()
    {
        GetAppSettings() = m_saved;
        SetRunMode(m_mode);
    }
    CAppSettings m_saved;
    int m_mode;
};

// A script component inside a module of its own engine.
struct CComponentFixture {
    CComponentFixture() : root(1, nullptr, nullptr, &synth)
    {
        pRuby = dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, &root, nullptr));
    }
    ~CComponentFixture() { delete pRuby; }
    CSynth synth;
    CInstCustom root;
    CInstRubyEdit* pRuby = nullptr;
};

CString Eval(const CString& code)
{
    CString text;
    OnRubyThread([&] {
        int state = 0;
        const RubyValue v = RubyEvalProtected(code, state);
        text = state == 0 ? RubyValueToText(v) : "error: " + RubyTakeErrorText();
    });
    return text;
}

}  // namespace

// ---- the thread and its work items --------------------------------------------------------------

TEST(RubyInterpreterTest, PostBeforeStartRunsNothingAndDeletesTheItem)
{
    CRubyInterpreter idle;
    std::atomic<int> deleted{0};
    const int runs = CProbeItem::s_runs;
    EXPECT_FALSE(idle.PostEvent(new CProbeItem(deleted)));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CProbeItem::s_runs, runs);
}

TEST(RubyInterpreterTest, StartsOnceAndRunsItemsOnItsOwnThread)
{
    CRubyInterpreter* pInterpreter = Interpreter();
    const DWORD threadId = pInterpreter->GetThreadId();
    ASSERT_NE(threadId, 0u);
    StartRubyThread();
    EXPECT_EQ(pInterpreter->GetThreadId(), threadId);

    std::atomic<int> deleted{0};
    EXPECT_TRUE(pInterpreter->PostEvent(new CProbeItem(deleted)));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CProbeItem::m_ranOn, threadId);
    EXPECT_NE(threadId, ::GetCurrentThreadId());
}

TEST(RubyInterpreterTest, ItemsFromTwoThreadsRunOneAtATimeInTheirOrder)
{
    CRubyInterpreter* pInterpreter = Interpreter();
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> wrongThread{false};
    std::vector<int> ran[2];   // filled only on the interpreter thread
    auto poster = [&](int k) {
        for (int i = 0; i < 40; ++i) {
            CRubyThreadEventCustom* pItem = nullptr;
            pItem = new CRubyThreadEventCustom(nullptr, [&, k, sequence = i] {
                if (++running != 1)
                    overlapped = true;
                if (!pInterpreter->IsInterpreterThread())
                    wrongThread = true;
                ran[k].push_back(sequence);
                --running;
            }, false, "Order");
            EXPECT_TRUE(pInterpreter->PostEvent(pItem));
        }
    };
    std::thread a(poster, 0);
    std::thread b(poster, 1);
    a.join();
    b.join();
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(wrongThread);
    for (auto& list : ran) {
        ASSERT_EQ(list.size(), 40u);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    }
}

TEST(RubyInterpreterTest, ItemPostedFromInsideAnItemRunsAtOnce)
{
    std::vector<int> order;
    bool inner = false;
    EXPECT_TRUE(OnRubyThread([&] {
        order.push_back(1);
        inner = GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] { order.push_back(2); }, false, "Inner"));
        order.push_back(3);
    }));
    EXPECT_TRUE(inner);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RubyInterpreterTest, SwitchedOffInThePreferencesNothingRuns)
{
    CSettingsScope scope;
    Interpreter();
    GetAppSettings().m_bRubyInterpreterOn = false;
    std::atomic<int> deleted{0};
    const int runs = CProbeItem::s_runs;
    EXPECT_FALSE(GetRubyInterpreter()->PostEvent(new CProbeItem(deleted)));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CProbeItem::s_runs, runs);
}

TEST(RubyInterpreterTest, ARubyErrorInAnItemIsCaughtAndTheInterpreterGoesOn)
{
    EXPECT_EQ(Eval("raise 'boom'"), "error: RuntimeError: boom");
    EXPECT_EQ(Eval("nosuchmethod(1)").Left(20), "error: NoMethodError");
    // Line 2: the encoding header comes first.
    EXPECT_EQ(Eval("def broken(; end").Left(27), "error: SyntaxError: eval:2:");
    EXPECT_EQ(Eval("[1, 2, 3].sum * 2"), "12");
    EXPECT_EQ(Eval("Thread.new { 6 * 7 }.value"), "42");
}

TEST(RubyInterpreterTest, EventsOfAnItemReachTheOwnersSchedulerAfterIt)
{
    CComponentFixture f;
    CEventScheduler* pScheduler = f.synth.GetScheduler();
    const size_t scheduled = pScheduler->GetScheduledCount();
    const size_t posted = pScheduler->GetPostedCount();
    size_t scheduledDuringItem = 0;
    EXPECT_TRUE(OnRubyThread([&] {
        int state = 0;
        // Two values for input 0 at once and later, and a redraw for the user-interface thread.
        RubyEvalProtected("input 0, 5\ninput 0, 'x', time + 1.0\n", state);
        EXPECT_EQ(state, 0);
        scheduledDuringItem = pScheduler->GetScheduledCount();
    }, f.pRuby));
    EXPECT_EQ(scheduledDuringItem, scheduled);
    EXPECT_EQ(pScheduler->GetScheduledCount(), scheduled + 2);
    EXPECT_EQ(pScheduler->GetPostedCount(), posted);
}

TEST(RubyInterpreterTest, EventsOfAnItemWithoutOwnerOrEngineAreDeletedNotLeaked)
{
    std::atomic<int> deleted{0};
    auto* pRuby = dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, nullptr, nullptr));
    for (CInstRubyEdit* pOwner : {static_cast<CInstRubyEdit*>(nullptr), pRuby}) {
        EXPECT_TRUE(OnRubyThread([&] {
            GetRubyInterpreter()->QueueScheduledEvent(new CDeleteProbe(deleted));
            GetRubyInterpreter()->QueueMainThreadEvent(new CDeleteProbe(deleted));
        }, pOwner));
    }
    EXPECT_EQ(deleted, 4);
    delete pRuby;
}

TEST(RubyInterpreterTest, ClearedPendingEventsAreDeletedAndNotHandedOver)
{
    CComponentFixture f;
    std::atomic<int> deleted{0};
    EXPECT_TRUE(OnRubyThread([&] {
        GetRubyInterpreter()->QueueScheduledEvent(new CDeleteProbe(deleted));
        GetRubyInterpreter()->ClearPendingEvents();
    }, f.pRuby));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(f.synth.GetScheduler()->GetScheduledCount(), 0u);
}

TEST(RubyInterpreterTest, ScriptMadeEventsAreDisposedOnTheInterpreterThread)
{
    Interpreter();
    std::atomic<int> deleted{0};
    auto* pEvent = new CDeleteProbe(deleted);
    pEvent->m_bMadeByRuby = 1;
    pEvent->Dispose();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CDeleteProbe::s_deletedOn, GetRubyInterpreter()->GetThreadId());
    auto* pPlain = new CDeleteProbe(deleted);
    pPlain->Dispose();
    EXPECT_EQ(CDeleteProbe::s_deletedOn, ::GetCurrentThreadId());
}

TEST(RubyInterpreterTest, EditorTimeoutAbandonsASlowItemAndABusyInterpreterDropsTheNext)
{
    // The counters outlive the fixtures: the handed-over event is deleted with slow's engine.
    std::atomic<int> deleted{0};
    std::atomic<int> eventsDeleted{0};
    CSettingsScope scope;
    CComponentFixture slow;
    CComponentFixture next;
    Interpreter();
    SetRunMode(kRunModeEditor);
    GetAppSettings().m_nRubyTimeout = -150;

    auto* pItem = new CProbeItem(deleted, slow.pRuby, 600);
    pItem->m_pEvent = new CDeleteProbe(eventsDeleted, slow.pRuby);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(GetRubyInterpreter()->PostEvent(pItem));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::milliseconds(550));
    EXPECT_TRUE(slow.pRuby->IsInterpreterOff());
    EXPECT_FALSE(slow.pRuby->GetErrorText().IsEmpty());
    // Still running: not freed under the interpreter's feet.
    EXPECT_EQ(deleted, 0);

    std::atomic<int> nextDeleted{0};
    EXPECT_FALSE(GetRubyInterpreter()->PostEvent(new CProbeItem(nextDeleted, next.pRuby)));
    EXPECT_EQ(nextDeleted, 1);
    EXPECT_TRUE(next.pRuby->IsInterpreterOff());
    // An item without owner is simply dropped.
    EXPECT_FALSE(GetRubyInterpreter()->PostEvent(new CProbeItem(nextDeleted)));
    EXPECT_EQ(nextDeleted, 2);

    // The interpreter thread frees the abandoned item and hands its event over, once.
    for (int i = 0; i < 200 && deleted == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CProbeItem::m_deletedOn, GetRubyInterpreter()->GetThreadId());
    EXPECT_EQ(slow.synth.GetScheduler()->GetScheduledCount(), 1u);
    EXPECT_EQ(eventsDeleted, 0);
    EXPECT_TRUE(OnRubyThread([] {}));
}

TEST(RubyInterpreterTest, PluginAndPositiveTimeoutWaitUntilTheItemIsDone)
{
    CSettingsScope scope;
    CComponentFixture f;
    Interpreter();
    struct Case {
        int mode;
        int timeout;
    };
    for (const Case& c : {Case{kRunModeVst3, -50}, Case{kRunModeEditor, 50}, Case{kRunModeEditor, 0}}) {
        SetRunMode(c.mode);
        GetAppSettings().m_nRubyTimeout = c.timeout;
        std::atomic<int> deleted{0};
        EXPECT_TRUE(GetRubyInterpreter()->PostEvent(new CProbeItem(deleted, f.pRuby, 150))) << c.mode << " " << c.timeout;
        EXPECT_EQ(deleted, 1);
        EXPECT_FALSE(f.pRuby->IsInterpreterOff());
    }
}

TEST(RubyInterpreterTest, GarbageCollectionOnlyAfterWorkAndAtMostOnceAMinute)
{
    CRubyInterpreter* pInterpreter = Interpreter();
    SetFakeClock(5000000);
    EXPECT_TRUE(OnRubyThread([] {}));   // the batch that may see the clock jump
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int runs = pInterpreter->GetGcRunCount();
    EXPECT_TRUE(OnRubyThread([] {}));
    EXPECT_EQ(pInterpreter->GetGcRunCount(), runs);
    // The thread looks at the clock just after it signals that it is idle: let it reach its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    AdvanceFakeClock(60001);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(pInterpreter->GetGcRunCount(), runs);
    EXPECT_TRUE(OnRubyThread([] {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(pInterpreter->GetGcRunCount(), runs + 1);
    EXPECT_TRUE(OnRubyThread([] {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(pInterpreter->GetGcRunCount(), runs + 1);
    ClearFakeClock();
}

TEST(RubyInterpreterTest, GlobalValueSlotsSurviveCollectionUntilFreed)
{
    CRubyInterpreter* pInterpreter = Interpreter();
    struct Case {
        short kind;
        const char* code;
        const char* text;
    };
    for (const Case& c : {Case{0, "inspect", "0.0"}, Case{1, "inspect", "[]"}, Case{2, "[self.class, size].inspect", "[Frame, 0]"}}) {
        RubyValue slot = 0;
        ASSERT_TRUE(pInterpreter->CreateGlobalValue(&slot, c.kind));
        CString text;
        OnRubyThread([&] {
            int state = 0;
            RubyEvalProtected("GC.start; 200.times { 'x' * 100 }; GC.start", state);
            text = RubyValueToText(RubyInstanceEvalProtected(slot, c.code, state));
        });
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(pInterpreter->PostEvent(new CRubyThreadEventFreeGlobalValue(nullptr, &slot)));
    }
    // Other kinds leave the slot alone.
    RubyValue slot = 12345;
    EXPECT_TRUE(pInterpreter->CreateGlobalValue(&slot, 7));
    EXPECT_EQ(slot, 12345u);
}

TEST(RubyInterpreterTest, BitmapStoreOfTheRunningComponentsEngine)
{
    CComponentFixture f;
    CBitmapStore store;
    f.synth.m_pBitmapStore = &store;
    CBitmapStore* pDuring = nullptr;
    OnRubyThread([&] { pDuring = GetRubyInterpreter()->GetBitmapStore(); }, f.pRuby);
    EXPECT_EQ(pDuring, &store);
    OnRubyThread([&] { pDuring = GetRubyInterpreter()->GetBitmapStore(); });
    EXPECT_EQ(pDuring, &GetGlobalBitmapStore());
    EXPECT_EQ(GetRubyInterpreter()->GetBitmapStore(), &GetGlobalBitmapStore());
    f.synth.m_pBitmapStore = nullptr;
}

TEST(RubyInterpreterTest, ItemNamesAndForcedFlags)
{
    struct Case {
        CRubyThreadEvent* pItem;
        const char* name;
        bool forced;
    };
    auto* pScheduled = new CRubyThreadEventRunScheduledMethod();
    pScheduled->m_methodName = "tick";
    const Case cases[] = {
        {new CRubyThreadEvent(), "None", false},
        {new CRubyThreadEventCustom(nullptr, [] {}, true, "Parse"), "Parse", true},
        {new CRubyThreadEventSetOutValue(), "SetOutValue", false},
        {new CRubyThreadEventCreateGlobalValue(), "CreateGlobalValue", false},
        {new CRubyThreadEventRunDraw(), "RunDraw", false},
        {new CRubyThreadEventFreeGlobalValue(), "FreeGlobalValue", false},
        {pScheduled, "RunScheduledMethod-tick", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pItem->GetName(), c.name);
        EXPECT_EQ(c.pItem->IsForced(), c.forced);
        delete c.pItem;
    }
    CRubyThreadEvent first;
    CRubyThreadEvent second;
    EXPECT_EQ(second.m_sequence, first.m_sequence + 1);
}

TEST(RubyInterpreterTest, EmptyFunctionObjectRaisesBadFunctionCall)
{
    CRubyThreadEventCustom item(nullptr, {}, false, "Empty");
    EXPECT_THROW(item.Run(), std::bad_function_call);
}

TEST(RubyInterpreterTest, ExportListsTheLoadedLibrariesThroughAWorkItem)
{
    Interpreter();
    std::vector<CString> features, loadPath;
    EXPECT_TRUE(GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(
        nullptr, [&] { CollectLoadedRubyFiles(features, loadPath); }, false, "GetLoadedLibs")));
    EXPECT_FALSE(features.empty());
    EXPECT_FALSE(loadPath.empty());
}
