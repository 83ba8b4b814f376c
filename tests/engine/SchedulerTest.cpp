#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "engine/RubyEventHooks.h"
#include "engine/Scheduler.h"
#include "engine/TimedEvents.h"

namespace {

// What the probe events did: the tags in firing order, with the samples rendered before each,
// and how often each was destroyed.
struct SLog {
    std::vector<int> fired;
    std::vector<long long> firedAtSample;
    std::map<int, int> destroyed;
    long long rendered = 0;
};

class CProbeEvent : public CTimedEventBase {
public:
    CProbeEvent(SLog& log, int tag, double time, CInst* pOwner = nullptr, int kind = 0)
        : CTimedEventBase(pOwner), m_log(log), m_tag(tag), m_kind(kind)
    {
        m_time = time;
    }
    ~CProbeEvent() override { ++m_log.destroyed[m_tag]; }
    int GetKind() const override { return m_kind; }
    CInst* GetTargetInst() const override { return m_pTarget; }
    bool ShowsPopUp() const override { return m_bPopUp; }
    void Fire() override
    {
        m_log.fired.push_back(m_tag);
        m_log.firedAtSample.push_back(m_log.rendered);
        if (m_onFire)
            m_onFire();
    }

    SLog& m_log;
    int m_tag;
    int m_kind;
    CInst* m_pTarget = nullptr;
    bool m_bPopUp = false;
    std::function<void()> m_onFire;
};

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { m_scheduler.SetSampleRate(48000.0); }
    void TearDown() override { ResetRubyEventHooks(); }

    // The render loop: blocks of blockSize samples that only count what they render.
    void Render(long long nSamples, int blockSize = 512)
    {
        while (nSamples > 0) {
            int n = static_cast<int>(std::min<long long>(nSamples, blockSize));
            m_scheduler.RenderBlock(n, [this](int, int count) { m_log.rendered += count; });
            nSamples -= n;
        }
    }

    CProbeEvent* Probe(int tag, double time, CInst* pOwner = nullptr, int kind = 0)
    {
        return new CProbeEvent(m_log, tag, time, pOwner, kind);
    }

    SLog m_log;
    CEventScheduler m_scheduler;
};

TEST_F(SchedulerTest, TimedEventsFireInTimeOrderBeforeTheirSample)
{
    struct SCase {
        int tag;
        double time;
        long long beforeSample;
    } const cases[] = {
        {1, 1.0, 48000},
        {2, 0.25, 12000},
        {3, 0.0, 0},
        {4, 1.0 / 48000.0, 1},
        {5, 1.5 / 48000.0, 2},
        {6, 0.25, 12000},   // equal times keep their order
        {7, 0.9999999, 48000},
        {8, -5.0, 0},
    };
    for (const SCase& c : cases)
        m_scheduler.ScheduleEvent(Probe(c.tag, c.time));

    Render(60000, 480);
    const std::vector<int> order = {8, 3, 4, 5, 2, 6, 7, 1};
    EXPECT_EQ(m_log.fired, order);
    for (const SCase& c : cases) {
        size_t i = std::find(m_log.fired.begin(), m_log.fired.end(), c.tag) - m_log.fired.begin();
        ASSERT_LT(i, m_log.fired.size());
        EXPECT_EQ(m_log.firedAtSample[i], c.beforeSample) << "tag " << c.tag;
        EXPECT_EQ(m_log.destroyed[c.tag], 1);
    }
    EXPECT_EQ(m_scheduler.GetScheduledCount(), 0u);
    EXPECT_DOUBLE_EQ(m_scheduler.GetTime(), 60000 / 48000.0);
}

TEST_F(SchedulerTest, BlockSizeDoesNotMoveTheFiringSample)
{
    for (int blockSize : {1, 64, 441, 4096}) {
        SLog log;
        CEventScheduler scheduler;
        scheduler.SetSampleRate(48000.0);
        scheduler.ScheduleEvent(new CProbeEvent(log, 1, 1.0));
        long long left = 50000;
        while (left > 0) {
            int n = static_cast<int>(std::min<long long>(left, blockSize));
            scheduler.RenderBlock(n, [&](int, int count) { log.rendered += count; });
            left -= n;
        }
        ASSERT_EQ(log.firedAtSample.size(), 1u) << blockSize;
        EXPECT_EQ(log.firedAtSample[0], 48000) << blockSize;
    }
}

// A block is cut only at the events still queued: a fired or cancelled one no longer cuts it.
TEST_F(SchedulerTest, BlocksAreCutOnlyAtQueuedEvents)
{
    CInst a(0, nullptr, nullptr), b(0, nullptr, nullptr);
    m_scheduler.ScheduleEvent(Probe(1, 0.25, &a));
    m_scheduler.ScheduleEvent(Probe(2, 0.5, &b));
    m_scheduler.ScheduleEvent(Probe(3, 0.75, &b));
    m_scheduler.CancelEvents(&a, true, {});
    std::vector<int> pieces;
    m_scheduler.RenderBlock(48000, [&](int, int count) { pieces.push_back(count); });
    EXPECT_EQ((std::vector<int>{24000, 12000, 12000}), pieces);
    EXPECT_EQ((std::vector<int>{2, 3}), m_log.fired);
    pieces.clear();
    m_scheduler.RenderBlock(4800, [&](int, int count) { pieces.push_back(count); });
    EXPECT_EQ((std::vector<int>{4800}), pieces);
}

TEST_F(SchedulerTest, PostedEventFiresAtTheFirstPumpAfterItsTime)
{
    m_scheduler.PostEvent(Probe(1, 0.5));
    m_scheduler.PostEvent(Probe(2, 0.0));
    int postPasses = 0;
    m_scheduler.SetPostPass([&] { ++postPasses; });

    m_scheduler.PumpPosted();
    EXPECT_EQ(m_log.fired, std::vector<int>{2});
    EXPECT_EQ(m_log.destroyed[2], 1);

    Render(23999);
    m_scheduler.PumpPosted();
    EXPECT_EQ(m_log.fired, std::vector<int>{2});
    EXPECT_EQ(m_scheduler.GetPostedCount(), 1u);

    Render(1);
    m_scheduler.PumpPosted();
    EXPECT_EQ(m_log.fired, (std::vector<int>{2, 1}));
    EXPECT_EQ(m_log.destroyed[1], 1);
    EXPECT_EQ(m_scheduler.GetPostedCount(), 0u);
    EXPECT_EQ(postPasses, 3);
}

TEST_F(SchedulerTest, DestroyActionRunsExactlyOnce)
{
    enum class EEnd { PostedFired, ScheduledFired, Cancelled, Throws, LeftQueued };
    struct SCase {
        const char* name;
        EEnd end;
        bool bFires;
    } const cases[] = {
        {"posted and fired", EEnd::PostedFired, true},
        {"scheduled and fired", EEnd::ScheduledFired, true},
        {"cancelled", EEnd::Cancelled, false},
        {"action throws", EEnd::Throws, true},
        {"still queued when the scheduler goes", EEnd::LeftQueued, false},
    };
    CInst owner(0, nullptr, nullptr);
    for (const SCase& c : cases) {
        int fired = 0, destroyed = 0;
        {
            CEventScheduler scheduler;
            auto* pEvent = new CTimedEventCustom(
                &owner, "Probe",
                [&, c] {
                    ++fired;
                    if (c.end == EEnd::Throws)
                        throw std::runtime_error("probe");
                },
                [&] { ++destroyed; });
            if (c.end == EEnd::ScheduledFired)
                scheduler.ScheduleEvent(pEvent);
            else
                scheduler.PostEvent(pEvent);
            if (c.end == EEnd::Cancelled)
                scheduler.CancelEvents(&owner, true, {});
            if (c.end == EEnd::ScheduledFired)
                scheduler.RenderBlock(16, nullptr);
            else if (c.end != EEnd::LeftQueued)
                scheduler.PumpPosted();
            if (c.end != EEnd::LeftQueued)
                scheduler.PumpPosted();   // nothing is left to fire or destroy twice
        }
        EXPECT_EQ(fired, c.bFires ? 1 : 0) << c.name;
        EXPECT_EQ(destroyed, 1) << c.name;
    }
}

TEST_F(SchedulerTest, CancelEventsKeepsTheKeptKindsAndEveryoneElseInOrder)
{
    CInst a(0, nullptr, nullptr), b(0, nullptr, nullptr);
    struct SCase {
        int tag;
        bool bPosted;
        CInst* pOwner;
        CInst* pTarget;
        int kind;
        bool bStays;
    } const cases[] = {
        {1, true, &a, nullptr, 23, true},
        {2, true, &b, nullptr, 0, true},
        {3, true, &a, nullptr, 21, false},
        {4, true, nullptr, &a, 0, false},   // a's connector is the target
        {5, true, &b, nullptr, 23, true},
        {6, true, nullptr, &a, 23, true},
        {7, true, nullptr, nullptr, 0, true},
        {8, false, &a, nullptr, 0, false},
        {9, false, &b, nullptr, 6, true},
        {10, false, &a, nullptr, 23, true},
        {11, false, &b, &a, 1, false},
    };
    for (const SCase& c : cases) {
        CProbeEvent* p = Probe(c.tag, 0.0, c.pOwner, c.kind);
        p->m_pTarget = c.pTarget;
        if (c.bPosted)
            m_scheduler.PostEvent(p);
        else
            m_scheduler.ScheduleEvent(p);
    }

    m_scheduler.CancelEvents(&a, true, {23});
    m_scheduler.CancelEvents(nullptr, true, {});
    for (const SCase& c : cases)
        EXPECT_EQ(m_log.destroyed[c.tag], c.bStays ? 0 : 1) << c.tag;

    m_scheduler.PumpPosted();
    Render(1);
    EXPECT_EQ(m_log.fired, (std::vector<int>{1, 2, 5, 6, 7, 9, 10}));
}

TEST_F(SchedulerTest, ScriptEventsAreDisposedOnTheInterpreter)
{
    std::vector<CTimedEventBase*> handedOver;
    static std::vector<CTimedEventBase*>* s_pHandedOver;
    s_pHandedOver = &handedOver;
    CInst owner(0, nullptr, nullptr);

    // Without the hook a script event is deleted at once.
    CProbeEvent* p = Probe(1, 0.0, &owner);
    p->m_bMadeByRuby = 1;
    m_scheduler.PostEvent(p);
    m_scheduler.CancelEvents(&owner, true, {});
    EXPECT_EQ(m_log.destroyed[1], 1);

    CRubyEventHooks hooks;
    hooks.pfnDisposeEvent = [](CTimedEventBase* pEvent) {
        s_pHandedOver->push_back(pEvent);
        return true;
    };
    InstallRubyEventHooks(hooks);

    struct SCase {
        int tag;
        BYTE bMadeByRuby;
        bool bDispose;
        bool bHandedOver;
    } const cases[] = {
        {2, 1, true, true},
        {3, 0, true, false},
        {4, 1, false, false},
    };
    for (const SCase& c : cases) {
        CProbeEvent* pEvent = Probe(c.tag, 0.0, &owner);
        pEvent->m_bMadeByRuby = c.bMadeByRuby;
        m_scheduler.ScheduleEvent(pEvent);
        m_scheduler.CancelEvents(&owner, c.bDispose, {});
        EXPECT_EQ(m_log.destroyed[c.tag], c.bHandedOver ? 0 : 1) << c.tag;
    }
    // A fired script event goes the same way.
    CProbeEvent* pFired = Probe(5, 0.0);
    pFired->m_bMadeByRuby = 1;
    m_scheduler.PostEvent(pFired);
    m_scheduler.PumpPosted();
    EXPECT_EQ(m_log.fired, std::vector<int>{5});

    ASSERT_EQ(handedOver.size(), 2u);
    for (CTimedEventBase* pEvent : handedOver)
        delete pEvent;
    EXPECT_EQ(m_log.destroyed[2], 1);
    EXPECT_EQ(m_log.destroyed[5], 1);
}

TEST_F(SchedulerTest, AnEventQueuedForNowDuringAPassWaitsForTheNextPass)
{
    // Posted: one pass per pump.
    int posted = 0;
    std::function<void()> repost = [&] {
        ++posted;
        auto* pAgain = Probe(1, 0.0);
        pAgain->m_onFire = repost;
        m_scheduler.PostEvent(pAgain);
    };
    CProbeEvent* pFirst = Probe(1, 0.0);
    pFirst->m_onFire = repost;
    m_scheduler.PostEvent(pFirst);
    m_scheduler.PumpPosted();
    EXPECT_EQ(posted, 1);
    m_scheduler.PumpPosted();
    EXPECT_EQ(posted, 2);

    // Scheduled: one pass before each sample.
    int scheduled = 0;
    std::function<void()> reschedule = [&] {
        ++scheduled;
        auto* pAgain = Probe(2, 0.0);
        pAgain->m_onFire = reschedule;
        m_scheduler.ScheduleEvent(pAgain);
    };
    CProbeEvent* pTimed = Probe(2, 0.0);
    pTimed->m_onFire = reschedule;
    m_scheduler.ScheduleEvent(pTimed);
    Render(4);
    EXPECT_EQ(scheduled, 4);
}

TEST_F(SchedulerTest, NestedPumpFiresEachEventOnce)
{
    CProbeEvent* pOuter = Probe(1, 0.0);
    pOuter->m_onFire = [&] { m_scheduler.PumpPosted(); };
    m_scheduler.PostEvent(pOuter);
    m_scheduler.PostEvent(Probe(2, 0.0));
    m_scheduler.PostEvent(Probe(3, 0.0));
    m_scheduler.PumpPosted();
    EXPECT_EQ(m_log.fired, (std::vector<int>{1, 2, 3}));
    for (int tag : {1, 2, 3})
        EXPECT_EQ(m_log.destroyed[tag], 1);
}

TEST_F(SchedulerTest, AThrowingEventDoesNotStopThePump)
{
    for (bool bPosted : {true, false}) {
        SLog log;
        CEventScheduler scheduler;
        auto queue = [&](CTimedEventBase* p) { bPosted ? scheduler.PostEvent(p) : scheduler.ScheduleEvent(p); };
        queue(new CProbeEvent(log, 1, 0.0));
        auto* pThrows = new CProbeEvent(log, 2, 0.0);
        pThrows->m_onFire = [] { throw std::runtime_error("event failed"); };
        queue(pThrows);
        auto* pOdd = new CProbeEvent(log, 3, 0.0);
        pOdd->m_onFire = [] { throw 42; };
        queue(pOdd);
        queue(new CTimedEventCustom(nullptr, "Empty", {}));   // std::bad_function_call
        queue(new CProbeEvent(log, 4, 0.0));

        if (bPosted)
            scheduler.PumpPosted();
        else
            scheduler.RenderBlock(1, nullptr);
        EXPECT_EQ(log.fired, (std::vector<int>{1, 2, 3, 4})) << bPosted;
        for (int tag : {1, 2, 3, 4})
            EXPECT_EQ(log.destroyed[tag], 1) << tag;
        EXPECT_EQ(scheduler.GetPostedCount() + scheduler.GetScheduledCount(), 0u);
    }
}

TEST_F(SchedulerTest, PopUpEventsRunWithoutTheEngineMutex)
{
    auto heldElsewhere = [] {
        bool bFree = false;
        std::thread t([&] {
            bFree = g_engineMutex.try_lock();
            if (bFree)
                g_engineMutex.unlock();
        });
        t.join();
        return !bFree;
    };
    bool bHeldPlain = false, bHeldPopUp = true;
    CProbeEvent* pPlain = Probe(1, 0.0);
    pPlain->m_onFire = [&] { bHeldPlain = heldElsewhere(); };
    CProbeEvent* pPopUp = Probe(2, 0.0);
    pPopUp->m_bPopUp = true;
    pPopUp->m_onFire = [&] { bHeldPopUp = heldElsewhere(); };
    m_scheduler.PostEvent(pPlain);
    m_scheduler.PostEvent(pPopUp);
    m_scheduler.PumpPosted();
    EXPECT_TRUE(bHeldPlain);
    EXPECT_FALSE(bHeldPopUp);

    // The three pop-up classes say so.
    EXPECT_TRUE(CTimedEventMessageBox().ShowsPopUp());
    EXPECT_TRUE(CTimedEventCreateDropList().ShowsPopUp());
    EXPECT_TRUE(CTimedEventCreateEdit().ShowsPopUp());
    EXPECT_FALSE(CTimedEventShowCursor().ShowsPopUp());
}

TEST_F(SchedulerTest, APassOverTheLimitSwitchesTheOwnerOffOnTheMainThread)
{
    static std::vector<CInst*> s_switchedOff;
    s_switchedOff.clear();
    CRubyEventHooks hooks;
    hooks.pfnSwitchInterpreterOff = [](CInst* pOwner) { s_switchedOff.push_back(pOwner); };
    InstallRubyEventHooks(hooks);

    CInst flooder(0, nullptr, nullptr);
    const int total = CEventScheduler::kMaxEventsPerPass + 5;
    for (int i = 0; i < total; ++i)
        m_scheduler.ScheduleEvent(Probe(i, 0.0, &flooder));

    m_scheduler.RenderBlock(1, nullptr);
    EXPECT_EQ(m_log.fired.size(), static_cast<size_t>(CEventScheduler::kMaxEventsPerPass));
    EXPECT_TRUE(s_switchedOff.empty());   // not on the audio thread
    EXPECT_EQ(m_scheduler.GetPostedCount(), 1u);

    m_scheduler.PumpPosted();
    EXPECT_EQ(s_switchedOff, std::vector<CInst*>{&flooder});

    m_scheduler.RenderBlock(1, nullptr);
    EXPECT_EQ(m_log.fired.size(), static_cast<size_t>(total));
}

TEST_F(SchedulerTest, FallbackTimerFiresOnlyAfterASecondWithoutAudio)
{
    ULONGLONG nowMs = 100000;
    m_scheduler.SetMillisecondClock([&] { return nowMs; });
    m_scheduler.ScheduleEvent(Probe(1, 0.005));
    m_scheduler.ScheduleEvent(Probe(2, 0.050));

    // No audio yet: the clock follows the milliseconds.
    m_scheduler.OnFallbackTick();
    EXPECT_TRUE(m_log.fired.empty());
    nowMs += 10;
    m_scheduler.OnFallbackTick();
    EXPECT_EQ(m_log.fired, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(m_scheduler.GetTime(), 0.010);

    // A block arrives: the fallback stays quiet for a second of silence.
    Render(48);   // 1 ms of audio
    const double afterBlock = m_scheduler.GetTime();
    for (int i = 0; i < 99; ++i) {
        nowMs += 10;
        m_scheduler.OnFallbackTick();
    }
    EXPECT_EQ(m_log.fired, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(m_scheduler.GetTime(), afterBlock);

    nowMs += 10;
    m_scheduler.OnFallbackTick();
    EXPECT_EQ(m_log.fired, (std::vector<int>{1, 2}));
    EXPECT_NEAR(m_scheduler.GetTime(), afterBlock + 1.0, 1e-9);
}

TEST_F(SchedulerTest, FallbackThreadStartsAndStops)
{
    m_scheduler.ScheduleEvent(Probe(1, 0.0));
    m_scheduler.StartFallbackTimer();
    EXPECT_TRUE(m_scheduler.IsFallbackTimerRunning());
    for (int i = 0; i < 200 && m_scheduler.GetScheduledCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_scheduler.StopFallbackTimer();
    EXPECT_FALSE(m_scheduler.IsFallbackTimerRunning());
    EXPECT_EQ(m_log.fired, std::vector<int>{1});
}

TEST_F(SchedulerTest, ChangingTheRateKeepsTheClock)
{
    Render(24000);
    m_scheduler.SetSampleRate(96000.0);
    EXPECT_DOUBLE_EQ(m_scheduler.GetTime(), 0.5);
    m_scheduler.ScheduleEvent(Probe(1, 0.75));
    Render(30000);
    ASSERT_EQ(m_log.firedAtSample.size(), 1u);
    EXPECT_EQ(m_log.firedAtSample[0], 24000 + 24000);
}

// ---- what the events do when they fire ---------------------------------------------------------

// Free descriptor slots: a source with outputs Midi, Value, Float, and a receiver with the same
// three inputs. The script component's id gets the source's outputs when its slot is still free.
constexpr WORD kSourceTestId = 1097;
constexpr WORD kReceiverTestId = 1098;
constexpr WORD kScriptTypeId = 1110;

void AddThreeConnectors(CInstSymbol* p, bool bOutputs)
{
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 4, 8));
    for (auto [row, type] : {std::pair{1.0f, kConnectorMidi}, {3.0f, kConnectorValue}, {5.0f, kConnectorFloat}}) {
        if (bOutputs)
            p->AddOutput(row, type, "", "");
        else
            p->AddInput(row, type, "", "");
    }
}

bool EnsureEventSymbols()
{
    static bool s_scriptSlot = [] {
        AddThreeConnectors(CreateInstSymbol(GetInstSymbolTable(), kSourceTestId), true);
        AddThreeConnectors(CreateInstSymbol(GetInstSymbolTable(), kReceiverTestId), false);
        if (GetInstSymbol(kScriptTypeId))
            return false;
        AddThreeConnectors(CreateInstSymbol(GetInstSymbolTable(), kScriptTypeId), true);
        return true;
    }();
    return s_scriptSlot;
}

// Records the events and triggers that reach it.
class CReceiver : public CInst {
public:
    CReceiver(CInstCustom* pParent) : CInst(kReceiverTestId, pParent, nullptr) {}
    void T_Event(CTimedEventBase* pEvent, int index) override
    {
        m_events.push_back({pEvent->GetKind(), index, dynamic_cast<CTimedEventValue*>(pEvent) != nullptr});
    }
    void L2R_TriggerId(DWORD id, int index) override { m_triggers.push_back({id, index}); }

    struct SEvent {
        int kind;
        int index;
        bool bValueEvent;
        bool operator==(const SEvent& o) const { return kind == o.kind && index == o.index && bValueEvent == o.bValueEvent; }
    };
    std::vector<SEvent> m_events;
    std::vector<std::pair<DWORD, int>> m_triggers;
};

struct SHookLog {
    std::vector<std::tuple<CInst*, int, int, RubyValue>> setOutValue;
    std::vector<std::pair<CInst*, int>> removedValues;
};
SHookLog* g_pHookLog = nullptr;

class TimedEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bScriptSlot = EnsureEventSymbols();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
        m_pSource = std::make_unique<CInst>(kSourceTestId, m_pModule.get(), nullptr);
        m_pReceiver = std::make_unique<CReceiver>(m_pModule.get());
        for (int i = 0; i < 3; ++i) {
            auto pLink = std::make_unique<CLink>(m_pModule.get());
            pLink->SetFrom(m_pSource->GetOutput(i));
            pLink->SetTo(m_pReceiver->GetInput(i));
            m_links.push_back(std::move(pLink));
        }
        m_pReceiver->m_triggers.clear();

        g_pHookLog = &m_hooks;
        CRubyEventHooks hooks;
        hooks.pfnSetOutValue = [](CInst* p, int out, int id, RubyValue v) {
            g_pHookLog->setOutValue.emplace_back(p, out, id, v);
        };
        hooks.pfnRemoveGlobalValue = [](CInst* p, int id) { g_pHookLog->removedValues.emplace_back(p, id); };
        InstallRubyEventHooks(hooks);
    }
    void TearDown() override
    {
        ResetRubyEventHooks();
        m_links.clear();
        m_pReceiver.reset();
        m_pSource.reset();
        m_pModule.reset();
        m_pSynth.reset();
    }

    // Fires the event as the scheduler would, then deletes it.
    void Fire(CTimedEventBase* pEvent)
    {
        m_pSynth->ScheduleEvent(pEvent);
        m_pSynth->GetScheduler()->RenderBlock(1, nullptr);
    }

    bool m_bScriptSlot = false;
    SHookLog m_hooks;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::unique_ptr<CInst> m_pSource;
    std::unique_ptr<CReceiver> m_pReceiver;
    std::vector<std::unique_ptr<CLink>> m_links;
};

TEST_F(TimedEventTest, MidiEventGoesToTheLinkedInputsOrToTheOwner)
{
    auto* pLinked = new CTimedEventMIDI(nullptr);
    pLinked->m_pConnector = m_pSource->GetOutput(0);
    pLinked->m_message.FromShort(0x90, 60, 100);
    Fire(pLinked);

    auto* pOwn = new CTimedEventMIDI(m_pReceiver.get());
    pOwn->m_targetIndex = kTimedMidiIndex;
    Fire(pOwn);

    EXPECT_EQ(m_pReceiver->m_events,
              (std::vector<CReceiver::SEvent>{{kTimedEventKindMidi, 0, false}, {kTimedEventKindMidi, kTimedMidiIndex, false}}));
}

TEST_F(TimedEventTest, ValueEventWithoutConnectorGoesToTheOwnersInput)
{
    auto* pEvent = new CTimedEventValue(m_pReceiver.get());
    pEvent->m_inIndex = 2;
    pEvent->m_valueId = 7;
    Fire(pEvent);
    auto* pNoId = new CTimedEventValue(m_pReceiver.get());
    Fire(pNoId);
    Fire(new CTimedEventValue(nullptr));

    EXPECT_EQ(m_pReceiver->m_events,
              (std::vector<CReceiver::SEvent>{{kTimedEventKindValue, 2, true}, {kTimedEventKindValue, 0, true}}));
    EXPECT_EQ(m_hooks.removedValues, (std::vector<std::pair<CInst*, int>>{{m_pReceiver.get(), 7}}));
}

TEST_F(TimedEventTest, ValueEventAtAValueOutputIsHandedToTheLinks)
{
    auto* pEvent = new CTimedEventValue(nullptr);
    pEvent->m_pConnector = m_pSource->GetOutput(1);
    Fire(pEvent);
    EXPECT_EQ(m_pReceiver->m_events, (std::vector<CReceiver::SEvent>{{kTimedEventKindValue, 1, true}}));
    EXPECT_TRUE(m_hooks.setOutValue.empty());   // not a script component
    EXPECT_EQ(m_pSynth->GetScheduler()->GetPostedCount(), 0u);
}

TEST_F(TimedEventTest, ValueEventAtAnotherOutputBecomesAMainThreadTrigger)
{
    auto* pEvent = new CTimedEventValue(nullptr);
    pEvent->m_pConnector = m_pSource->GetOutput(2);
    pEvent->m_value = 42;
    pEvent->m_valueId = 9;
    Fire(pEvent);
    EXPECT_TRUE(m_pReceiver->m_events.empty());
    EXPECT_TRUE(m_pReceiver->m_triggers.empty());
    ASSERT_EQ(m_pSynth->GetScheduler()->GetPostedCount(), 1u);

    // The trigger is marked as the script's, so it goes back through the interpreter.
    std::vector<int> handedKinds;
    static std::vector<int>* s_pHandedKinds;
    s_pHandedKinds = &handedKinds;
    CRubyEventHooks hooks = GetRubyEventHooks();
    hooks.pfnDisposeEvent = [](CTimedEventBase* p) {
        s_pHandedKinds->push_back(p->GetKind());
        return false;   // not taken: deleted at once
    };
    InstallRubyEventHooks(hooks);

    const DWORD before = m_pSynth->m_triggerId;
    m_pSynth->GetScheduler()->PumpPosted();
    ASSERT_EQ(m_pReceiver->m_triggers.size(), 1u);
    EXPECT_EQ(m_pReceiver->m_triggers[0].second, 2);
    EXPECT_GT(m_pReceiver->m_triggers[0].first, before);
    EXPECT_EQ(m_hooks.setOutValue,
              (std::vector<std::tuple<CInst*, int, int, RubyValue>>{{m_pSource.get(), 2, 9, 42}}));
    EXPECT_EQ(handedKinds, std::vector<int>{kTimedEventKindTrigger});
}

TEST_F(TimedEventTest, ValueEventAtAScriptValueOutputSetsItThenHandsItOn)
{
    if (!m_bScriptSlot)
        GTEST_SKIP() << "the script component's descriptor is the catalogue's";
    CInst script(kScriptTypeId, m_pModule.get(), nullptr);
    CLink link(m_pModule.get());
    link.SetFrom(script.GetOutput(1));
    link.SetTo(m_pReceiver->GetInput(1));

    auto* pEvent = new CTimedEventValue(nullptr);
    pEvent->m_pConnector = script.GetOutput(1);
    pEvent->m_outIndex = 1;
    pEvent->m_valueId = 3;
    pEvent->m_value = 5;
    Fire(pEvent);
    EXPECT_EQ(m_hooks.setOutValue, (std::vector<std::tuple<CInst*, int, int, RubyValue>>{{&script, 1, 3, 5}}));
    EXPECT_EQ(m_pReceiver->m_events, (std::vector<CReceiver::SEvent>{{kTimedEventKindValue, 1, true}}));
}

TEST_F(TimedEventTest, EventsAtAConnectorAreCancelledWithItsComponent)
{
    for (int out = 0; out < 3; ++out) {
        auto* pValue = new CTimedEventValue(nullptr);
        pValue->m_pConnector = m_pSource->GetOutput(out);
        m_pSynth->PostEvent(pValue);
    }
    auto* pMidi = new CTimedEventMIDI(nullptr);
    pMidi->m_pConnector = m_pSource->GetOutput(0);
    m_pSynth->ScheduleEvent(pMidi);
    m_pSynth->ScheduleEvent(new CTimedEventMIDI(m_pReceiver.get()));

    m_pSynth->CancelEvents(m_pSource.get(), true, {});
    EXPECT_EQ(m_pSynth->GetScheduler()->GetPostedCount(), 0u);
    EXPECT_EQ(m_pSynth->GetScheduler()->GetScheduledCount(), 1u);
}

}   // namespace
