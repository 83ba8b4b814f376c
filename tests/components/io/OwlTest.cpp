#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/io/Owl.h"
#include "core/ConnectorTypes.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/components/io/RecordRoundTrip.h"

namespace {

// A monitor behind the bridge: its answers, the method that fails, and every call made.
struct SFakeMonitor {
    int init = 1;
    int available = 1;
    std::string query;
    std::string failing;
    EOwlBridgeFailure createFailure = EOwlBridgeFailure::kNone;
    int created = 0;
    std::vector<std::string> calls;
};
SFakeMonitor* g_pMonitor = nullptr;

class CFakeBridge : public IOwlBridge {
public:
    bool CallInt(const char* pszMethod, int& result) override
    {
        g_pMonitor->calls.push_back(pszMethod);
        result = std::string(pszMethod) == "init" ? g_pMonitor->init : g_pMonitor->available;
        return g_pMonitor->failing != pszMethod;
    }
    bool CallText(const char* pszMethod, CString& result) override
    {
        g_pMonitor->calls.push_back(pszMethod);
        result = g_pMonitor->query.c_str();
        return g_pMonitor->failing != pszMethod;
    }
};

std::unique_ptr<IOwlBridge> MakeFakeBridge(EOwlBridgeFailure& failure)
{
    failure = g_pMonitor->createFailure;
    if (failure != EOwlBridgeFailure::kNone)
        return nullptr;
    ++g_pMonitor->created;
    return std::make_unique<CFakeBridge>();
}

enum { kStart = 0, kRead = 1, kSensor = 2 };

class OwlTest : public ArrayFixture {
protected:
    void SetUp() override
    {
        ArrayFixture::SetUp();
        g_pMonitor = &m_monitor;
        SetOwlBridgeOverride(&MakeFakeBridge);
        m_pOwl = Make<CInstOWL>(1032);
        m_pSensor = Feed(m_pOwl, kSensor, kConnectorInt);
        m_pOut = Watch(m_pOwl);
        m_saved = GetRunMode();
        SetRunMode(kRunModeEditor);
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        SetRunMode(m_saved);
        ArrayFixture::TearDown();
        SetOwlBridgeOverride(nullptr);
        g_pMonitor = nullptr;
    }
    std::string Status() { return m_pOwl->R2L_GetString(NewId(), 1).str(); }
    std::vector<float> Values() { return *m_pOwl->R2L_GetFloatArray(NewId(), 3); }

    SFakeMonitor m_monitor;
    CInstOWL* m_pOwl = nullptr;
    CArraySource* m_pSensor = nullptr;
    CArrayRecorder* m_pOut = nullptr;
    int m_saved = 0;
};

TEST_F(OwlTest, ReadSplitsTheQueryIntoSensorsAndFollowsOne)
{
    struct SCase {
        const char* query;
        int sensor;
        std::vector<int> ids;
        std::vector<float> values;
        float followed;
        const char* status;
    };
    const SCase cases[] = {
        {"2,10,1.5,20,2.25", 20, {10, 20}, {1.5f, 2.25f}, 2.25f, "Connected - Data read successfully"},
        {"2,10,1.5,20,2.25", 0, {10, 20}, {1.5f, 2.25f}, 1.5f, "Connected - Data read successfully"},
        {"2,10,1.5,20,2.25", 99, {10, 20}, {1.5f, 2.25f}, 0, "Connected - Data read successfully"},
        {"3,10,1.5,20", 0, {10}, {1.5f}, 1.5f, "Connected - Data read successfully"},
        {"1,7,3,8,4", 0, {7}, {3}, 3, "Connected - Data read successfully"},
        {"0", 0, {}, {}, 0, "Connected - Waiting for OWL data"},
        {"", 0, {}, {}, 0, "Connected - Waiting for OWL data"},
    };
    Fire(m_pOwl, kStart);
    EXPECT_EQ(Status(), "Started");
    EXPECT_TRUE(m_pOwl->R2L_GetBoolean(NewId(), 0));
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " following " + std::to_string(c.sensor));
        m_monitor.query = c.query;
        m_pSensor->m_i = c.sensor;
        Fire(m_pOwl, kRead);
        EXPECT_TRUE(m_pOwl->IsConnected());
        EXPECT_EQ(Ints(m_pOwl->R2L_GetIntArray(NewId(), 2)), c.ids);
        EXPECT_EQ(Values(), c.values);
        EXPECT_FLOAT_EQ(m_pOwl->R2L_GetFloat(NewId(), 4), c.followed);
        EXPECT_EQ(Status(), c.status);
    }
    EXPECT_EQ(m_monitor.created, 1);
}

TEST_F(OwlTest, OutputsFiredByEachTrigger)
{
    // A read before any start asks the bridge nothing.
    Fire(m_pOwl, kRead);
    EXPECT_TRUE(m_monitor.calls.empty());
    EXPECT_FALSE(m_pOwl->IsConnected());
    EXPECT_EQ(m_pOut->Fired(), (std::vector<int>{1, 2, 3, 4}));

    m_pOut->m_triggers.clear();
    Fire(m_pOwl, kStart);
    EXPECT_EQ(m_pOut->Fired(), (std::vector<int>{0, 1, 2, 3, 4}));

    // Becoming connected, and losing the monitor again, also fire output 0.
    struct SCase {
        int available;
        std::vector<int> fired;
        const char* status;
    };
    const SCase cases[] = {
        {1, {0, 1, 2, 3, 4}, "Connected - Waiting for OWL data"},
        {1, {1, 2, 3, 4}, "Connected - Waiting for OWL data"},
        {0, {0, 1, 2, 3, 4}, "Not Connected"},
        {0, {1, 2, 3, 4}, "Not Connected"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.available);
        m_pOut->m_triggers.clear();
        m_monitor.available = c.available;
        Fire(m_pOwl, kSensor);
        EXPECT_EQ(m_pOut->Fired(), c.fired);
        EXPECT_EQ(Status(), c.status);
    }
}

TEST_F(OwlTest, FailingCallReleasesTheBridgeAndTheNextCallMakesANewOne)
{
    m_monitor.failing = "init";
    Fire(m_pOwl, kStart);
    EXPECT_EQ(Status(), "Not Started");
    EXPECT_FALSE(m_pOwl->R2L_GetBoolean(NewId(), 0));
    EXPECT_FALSE(m_pOwl->HasBridge());

    m_monitor.failing.clear();
    m_monitor.init = 0;
    Fire(m_pOwl, kStart);
    EXPECT_EQ(Status(), "Not Started");
    m_monitor.init = 1;
    Fire(m_pOwl, kStart);
    EXPECT_EQ(Status(), "Started");
    EXPECT_EQ(m_monitor.created, 2);

    struct SCase {
        const char* failing;
        const char* status;
    };
    for (const SCase& c : {SCase{"available", "Not Connected"}, SCase{"query", "Not Connected"}}) {
        SCOPED_TRACE(c.failing);
        m_monitor.failing = c.failing;
        m_monitor.query = "1,5,2";
        m_monitor.calls.clear();
        Fire(m_pOwl, kRead);
        EXPECT_EQ(Status(), c.status);
        EXPECT_FALSE(m_pOwl->HasBridge());
        EXPECT_TRUE(Values().empty());
        // A failed availability check does not go on to the query.
        EXPECT_EQ(m_monitor.calls.back(), c.failing);
    }
    m_monitor.failing.clear();
    Fire(m_pOwl, kRead);
    EXPECT_EQ(Values(), std::vector<float>{2});
    EXPECT_EQ(m_monitor.created, 4);
}

TEST_F(OwlTest, MissingBridgeClassIsShownEachTime)
{
    m_monitor.createFailure = EOwlBridgeFailure::kClassMissing;
    Fire(m_pOwl, kStart);
    Fire(m_pOwl, kStart);
    EXPECT_EQ(Status(), "Not Started");
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.str(), "OWL DLLs Missing");

    // A runtime host that does not start fails quietly.
    m_monitor.createFailure = EOwlBridgeFailure::kHost;
    Fire(m_pOwl, kStart);
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_FALSE(m_pOwl->R2L_GetBoolean(NewId(), 0));
}

TEST_F(OwlTest, InitFiresEveryOutputWithItsOwnId)
{
    m_pOwl->Init();
    EXPECT_EQ(m_pOut->Fired(), (std::vector<int>{0, 1, 2, 3, 4}));
    std::set<DWORD> ids;
    for (const auto& t : m_pOut->m_triggers)
        ids.insert(t.first);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(Status(), "Not Started");
}

TEST(OwlWithoutLibrary, ShowsTheNoticeOnceAndStaysNotStarted)
{
    const int savedMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    ClearMessageBoxes();
    CSynth synth;
    CInstCustom module{0, nullptr, nullptr, &synth};
    std::unique_ptr<CInst> p(CreateInstById(1032, &module, nullptr));
    for (int trigger : {int(kStart), int(kStart), int(kRead)})
        p->L2R_TriggerId(1, trigger);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.str(), "To interface to an OWL energy monitor you need theowl.dll, theowl_api.dll and "
                                   "tenxhid.dll installed on your system.");
    EXPECT_EQ(p->R2L_GetString(1, 1), "Not Started");
    EXPECT_FALSE(p->R2L_GetBoolean(1, 0));
    p.reset();
    module.GetContents().clear();
    SetRunMode(savedMode);
}

TEST(OwlRecord, RoundTrip)
{
    const float at[2] = {5, 6};
    std::unique_ptr<CInst> p(CreateInstById(1032, nullptr, at));
    ASSERT_NE(p, nullptr);
    const CInst& inst = *p;
    EXPECT_EQ(typeid(inst), typeid(CInstOWL));
    EXPECT_EQ(p->GetInputCount(), 3);
    EXPECT_EQ(p->GetOutputCount(), 5);
    EXPECT_EQ(p->GetDeviceQuery(), 128);
    EXPECT_TRUE(p->IsHardwareIO());
    EXPECT_EQ(p->GetName(), "OWL Energy Monitor");
    ExpectRecordRoundTrip(*p, "owl");
}

} // namespace
