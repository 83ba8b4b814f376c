#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <future>
#include <limits>
#include <thread>

#include "components/logic/CounterComponents.h"
#include "engine/EngineMutex.h"
#include "platform/win32/MessageSink.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class CountersTest : public AllMathsFixture {
protected:
    // Pumps the process timer table for ms milliseconds from its current time.
    void PumpFor(int ms)
    {
        ULONGLONG now = CThreadTimerTable::Get().GetNow();
        for (int i = 0; i < ms; ++i)
            CThreadTimerTable::Get().Pump(++now);
    }
    CMathsSink* SinkOn(CInst* p, int output)
    {
        CMathsSink* pSink = Sink(p->GetOutput(output)->GetType());
        Connect(p, output, pSink, 0);
        pSink->m_triggers.clear();
        return pSink;
    }
};

TEST_F(CountersTest, CounterWrapsToZeroAndResetAlwaysFires)
{
    auto* p = Make<CInstCounter>(326);
    CMathsSink* pOut = SinkOn(p, 0);
    p->m_count = INT_MAX;
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 0);
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(p->m_count, 0);
    EXPECT_EQ(pOut->m_triggers.size(), 2u);
    EXPECT_FALSE(p->IsInputLinked(0));

    p->m_count = 41;
    CInstCounter copy(326, &m_module, nullptr);
    EXPECT_EQ(Read(Write([&](CArchive& ar) { p->SaveData(ar); }),
                   [&](CArchive& ar) { copy.LoadData(ar, 10); }),
              0u);
    EXPECT_EQ(copy.m_count, 41);
}

class UpDownTest : public CountersTest {
protected:
    void SetUp() override
    {
        m_p = Make<CInstCounterUpDown>(257);
        m_pMax = Feed(m_p, 2, kConnectorInt);
        m_pMin = Feed(m_p, 3, kConnectorInt);
        m_pMode = Feed(m_p, 4, kConnectorInt);
        m_pCount = SinkOn(m_p, 0);
        m_pAtMax = SinkOn(m_p, 1);
        m_pAtMin = SinkOn(m_p, 2);
    }
    void Set(int min, int max, int mode)
    {
        m_pMin->m_i = min;
        m_pMax->m_i = max;
        m_pMode->m_i = mode;
        m_p->L2R_TriggerId(NewId(), 3);
        m_p->L2R_TriggerId(NewId(), 2);
        m_p->L2R_TriggerId(NewId(), 4);
        Clear();
    }
    void Clear()
    {
        m_pCount->m_triggers.clear();
        m_pAtMax->m_triggers.clear();
        m_pAtMin->m_triggers.clear();
    }
    // The count after a step and which of outputs 0, 1, 2 fired.
    std::string Step()
    {
        Clear();
        m_p->L2R_TriggerId(NewId(), 0);
        std::string s = std::to_string(m_p->m_count);
        s += m_pCount->m_triggers.empty() ? "" : " c";
        s += m_pAtMax->m_triggers.empty() ? "" : " max";
        s += m_pAtMin->m_triggers.empty() ? "" : " min";
        return s;
    }

    CInstCounterUpDown* m_p = nullptr;
    CMathsSource* m_pMax = nullptr;
    CMathsSource* m_pMin = nullptr;
    CMathsSource* m_pMode = nullptr;
    CMathsSink* m_pCount = nullptr;
    CMathsSink* m_pAtMax = nullptr;
    CMathsSink* m_pAtMin = nullptr;
};

TEST_F(UpDownTest, ModesStepBetweenTheLimits)
{
    Set(0, 2, 0);
    EXPECT_EQ(Step(), "1 c");
    EXPECT_EQ(Step(), "2 c max");
    EXPECT_EQ(Step(), "2");

    Set(0, 2, 2);
    m_p->m_count = 0;
    std::vector<std::string> steps;
    for (int i = 0; i < 5; ++i)
        steps.push_back(Step());
    EXPECT_EQ(steps, (std::vector<std::string>{"1 c", "2 c max", "1 c", "0 c min", "1 c"}));

    Set(0, 3, 1);
    m_p->m_count = 1;
    EXPECT_EQ(Step(), "0 c min");
    EXPECT_EQ(Step(), "0");
}

TEST_F(UpDownTest, LimitsAtTheEdgesOfTheRangeDoNotOverflow)
{
    Set(INT_MIN, INT_MAX, 0);
    m_p->m_count = INT_MAX;
    EXPECT_EQ(Step(), std::to_string(INT_MAX));
    m_pMode->m_i = 1;
    m_p->L2R_TriggerId(NewId(), 4);
    m_p->m_count = INT_MIN;
    EXPECT_EQ(Step(), std::to_string(INT_MIN));
}

TEST_F(UpDownTest, MinimumAboveMaximum)
{
    Set(5, 3, 0);
    // The limit change clamps with the maximum winning; a step with the minimum winning.
    EXPECT_EQ(m_p->m_count, 3);
    EXPECT_EQ(Step(), "5 c");
}

TEST_F(UpDownTest, ResetAndUnlinkedMaximum)
{
    Set(0, 4, 0);
    m_p->m_count = 2;
    m_p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(m_p->m_count, 0);
    EXPECT_EQ(m_pAtMin->m_triggers.size(), 1u);
    EXPECT_EQ(m_pCount->m_triggers.size(), 1u);

    Disconnect(m_pMax->GetOutput(0)->GetLink(0));
    EXPECT_EQ(m_p->m_max, INT_MAX - 1);
}

TEST_F(UpDownTest, RecordsOldAndNew)
{
    Set(1, 9, 2);
    m_p->m_count = 4;
    m_p->m_resetValue = 3;
    m_p->m_bGoingUp = 0;
    const Bytes bytes = Write([&](CArchive& ar) { m_p->SaveData(ar); });
    CInstCounterUpDown copy(257, &m_module, nullptr);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { copy.LoadData(ar, 102); }), 0u);
    EXPECT_EQ(std::vector<int>({copy.m_count, copy.m_bGoingUp, copy.m_max, copy.m_min, copy.m_mode,
                                copy.m_resetValue}),
              std::vector<int>({4, 0, 9, 1, 2, 3}));
    EXPECT_FALSE(copy.m_bReadInputsAtInit);

    // An old record: count and direction, the parameters read from the inputs at Init.
    CInstCounterUpDown old(257, &m_module, nullptr);
    EXPECT_EQ(Read(Bytes{7, 0, 0, 0, 1}, [&](CArchive& ar) { old.LoadData(ar, 101); }), 0u);
    EXPECT_EQ(old.m_count, 7);
    EXPECT_TRUE(old.m_bReadInputsAtInit);
    m_p->m_bReadInputsAtInit = 1;
    m_pMax->m_i = 20;
    m_pMin->m_i = 10;
    m_p->m_resetValue = 0;
    m_p->Init();
    EXPECT_EQ(m_p->m_max, 20);
    EXPECT_EQ(m_p->m_min, 10);
    EXPECT_EQ(m_p->m_resetValue, 10);
}

TEST_F(CountersTest, TimerTicksWhileStartedAtItsPeriod)
{
    auto* p = Make<CInstCustomTimer>(327);
    CMathsSource* pPeriod = Feed(p, 0, kConnectorInt);
    CMathsSink* pTicks = SinkOn(p, 0);
    pPeriod->m_i = 0;
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_TRUE(p->m_bActive);
    EXPECT_FALSE(p->IsTimerRunning());
    PumpFor(50);
    EXPECT_TRUE(pTicks->m_triggers.empty());

    pPeriod->m_i = 100;
    p->L2R_TriggerId(NewId(), 0);
    ASSERT_TRUE(p->IsTimerRunning());
    EXPECT_EQ(p->GetTimer()->GetPeriod(), 100u);
    PumpFor(350);
    EXPECT_EQ(pTicks->m_triggers.size(), 3u);

    p->L2R_TriggerId(NewId(), 2);
    EXPECT_FALSE(p->IsTimerRunning());
    PumpFor(200);
    EXPECT_EQ(pTicks->m_triggers.size(), 3u);
    // A period change while stopped starts nothing.
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_FALSE(p->IsTimerRunning());

    p->L2R_TriggerId(NewId(), 1);
    p->OnAboutToClose();
    EXPECT_FALSE(p->IsTimerRunning());
}

TEST_F(CountersTest, TickWithoutATimerShowsTheErrorAndFiresNothing)
{
    SetMessageSinkHeadless(true);
    ClearMessageBoxes();
    auto* p = Make<CInstCustomTimer>(327);
    CMathsSink* pTicks = SinkOn(p, 0);
    p->OnTimer(nullptr);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString("Error: Timer trigger when inactive"));
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_OK));
    EXPECT_TRUE(pTicks->m_triggers.empty());
}

// Takes the global engine mutex on each trigger, as a consumer that changes the schematic does.
class CLockingSink : public CMathsSink {
public:
    using CMathsSink::CMathsSink;
    void L2R_TriggerId(DWORD id, int index) override
    {
        CEngineLock lock(g_engineMutex);
        CMathsSink::L2R_TriggerId(id, index);
    }
};

TEST_F(CountersTest, TickTakesTheEngineMutexBeforeTheRedrawLock)
{
    auto* p = Make<CInstCustomTimer>(327);
    CMathsSource* pPeriod = Feed(p, 0, kConnectorInt);
    auto* pSink = Adopt(std::make_unique<CLockingSink>(&m_module, kConnectorTrigger));
    Connect(p, 0, pSink, 0);
    pPeriod->m_i = 1;
    p->L2R_TriggerId(NewId(), 1);

    // Another thread holds the engine mutex and then waits for the view mutex.
    std::promise<void> holding;
    std::thread other([&] {
        CEngineLock lock(g_engineMutex);
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::recursive_mutex> view(m_synth.m_viewMutex);
    });
    holding.get_future().wait();
    auto done = std::async(std::launch::async, [&] { PumpFor(2); });
    const bool finished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    other.join();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(pSink->m_triggers.empty());
    p->L2R_TriggerId(NewId(), 2);
}

TEST_F(CountersTest, FloatSlideStepsTowardsTheTarget)
{
    auto* p = Make<CInstFloatSlide>(328);
    CMathsSink* pOut = SinkOn(p, 0);
    // The first target without Init (here the one the new link delivers) is taken at once and fires.
    CMathsSource* pTarget = Feed(p, 0, kConnectorFloat);
    EXPECT_TRUE(p->m_bHasValue);
    EXPECT_EQ(pOut->m_triggers.size(), 1u);
    CMathsSource* pPeriod = Feed(p, 1, kConnectorInt);
    CMathsSource* pStep = Feed(p, 2, kConnectorFloat);

    struct Case {
        float step;
    };
    for (const Case c : {Case{0.3f}, Case{-0.3f}}) {
        SCOPED_TRACE(c.step);
        p->m_value = 0;
        pOut->m_triggers.clear();
        pPeriod->m_i = 10;
        p->L2R_TriggerId(NewId(), 1);
        pStep->m_f = c.step;
        p->L2R_TriggerId(NewId(), 2);
        pTarget->m_f = 1;
        p->L2R_TriggerId(NewId(), 0);
        ASSERT_TRUE(p->IsTimerRunning());
        std::vector<float> values;
        for (int i = 0; i < 6 && p->IsTimerRunning(); ++i) {
            PumpFor(10);
            values.push_back(p->R2L_GetFloat(NewId(), 0));
        }
        ASSERT_EQ(values.size(), 4u);
        EXPECT_FLOAT_EQ(values[0], 0.3f);
        EXPECT_FLOAT_EQ(values[1], 0.6f);
        EXPECT_FLOAT_EQ(values[2], 0.9f);
        EXPECT_EQ(values[3], 1.0f);
        EXPECT_FALSE(p->IsTimerRunning());
        EXPECT_EQ(pOut->m_triggers.size(), 4u);
        pTarget->m_f = 0;
        p->L2R_TriggerId(NewId(), 0);
        p->L2R_TriggerId(NewId(), 1);
        PumpFor(100);
        ASSERT_EQ(p->m_value, 0.0f);
    }

    // Setting the value moves neither timer nor output; unlinking the step stops the slide.
    pOut->m_triggers.clear();
    CMathsSource* pSet = Feed(p, 3, kConnectorFloat);
    pSet->m_f = 0.5f;
    pOut->m_triggers.clear();
    p->L2R_TriggerId(NewId(), 3);
    EXPECT_EQ(p->m_value, 0.5f);
    EXPECT_TRUE(pOut->m_triggers.empty());
    p->L2R_TriggerId(NewId(), 2);
    EXPECT_TRUE(p->IsTimerRunning());
    Disconnect(pStep->GetOutput(0)->GetLink(0));
    EXPECT_FALSE(p->IsTimerRunning());
}

TEST_F(CountersTest, FloatSlideWithANaNEndsOnTheFirstTick)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float before; // a finite value set first
        float value;
        float target;
        float expected;
    };
    const Case cases[] = {
        {"NaN target keeps the value", 0.5f, 0.5f, nan, 0.5f},
        {"NaN value lands on the target", 0.5f, nan, 2.0f, 2.0f},
        {"both NaN keep the last finite value", 0.25f, nan, nan, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = Make<CInstFloatSlide>(328);
        CMathsSource* pTarget = Feed(p, 0, kConnectorFloat);
        CMathsSource* pPeriod = Feed(p, 1, kConnectorInt);
        CMathsSource* pStep = Feed(p, 2, kConnectorFloat);
        CMathsSource* pSet = Feed(p, 3, kConnectorFloat);
        CMathsSink* pOut = SinkOn(p, 0);
        pPeriod->m_i = 10;
        pStep->m_f = 0.1f;
        p->L2R_TriggerId(NewId(), 1);
        p->L2R_TriggerId(NewId(), 2);
        for (float v : {c.before, c.value}) {
            pSet->m_f = v;
            p->L2R_TriggerId(NewId(), 3);
        }
        pTarget->m_f = c.target;
        p->L2R_TriggerId(NewId(), 0);
        ASSERT_TRUE(p->IsTimerRunning());
        PumpFor(100);
        EXPECT_FALSE(p->IsTimerRunning());
        EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), c.expected);
        EXPECT_EQ(pOut->m_triggers.size(), 1u);
    }
}

TEST_F(CountersTest, FloatSlideInitTakesTheInputsWithoutFiring)
{
    auto* p = Make<CInstFloatSlide>(328);
    CMathsSource* pTarget = Feed(p, 0, kConnectorFloat);
    CMathsSource* pPeriod = Feed(p, 1, kConnectorInt);
    CMathsSink* pOut = SinkOn(p, 0);
    pTarget->m_f = 2.5f;
    pPeriod->m_i = -4;
    p->Init();
    EXPECT_EQ(p->m_value, 2.5f);
    EXPECT_EQ(p->m_target, 2.5f);
    EXPECT_EQ(p->m_periodMs, 0);
    EXPECT_TRUE(pOut->m_triggers.empty());
    EXPECT_FALSE(p->IsTimerRunning());
}

TEST_F(CountersTest, IntTransitionFiresOnceOnTheChange)
{
    auto* p = Make<CInstIntTransition>(266);
    CMathsSource* pValue = Feed(p, 0, kConnectorInt);
    CMathsSource* pFrom = Feed(p, 1, kConnectorInt);
    CMathsSource* pTo = Feed(p, 2, kConnectorInt);
    CMathsSink* pOut = SinkOn(p, 0);
    pFrom->m_i = 3;
    pTo->m_i = 5;
    pValue->m_i = 3;
    p->Init();
    pValue->m_i = 5;
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    p->L2R_TriggerId(NewId(), 0);
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(pOut->m_triggers, std::vector<DWORD>{id});
}

} // namespace
