#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/io/Phidgets.h"
#include "core/ConnectorTypes.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"
#include "tests/components/io/NetworkFixture.h"
#include "tests/components/io/PhidgetsFake.h"
#include "tests/components/io/PhidgetsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

using Calls = std::vector<std::string>;

TEST(PhidgetsRecord, EveryKindIsBuiltAndRoundTrips)
{
    struct SCase {
        WORD typeId;
        int inputs;
        int outputs;
    };
    const SCase cases[] = {
        {566, 6, 1},  {565, 10, 1}, {564, 18, 17}, {1026, 4, 5}, {645, 10, 17}, {568, 2, 4},
        {574, 11, 11}, {575, 9, 17}, {577, 8, 13}, {578, 5, 11},
        {570, 5, 4},   {579, 4, 16}, {1030, 11, 5}, {1028, 10, 7}, {569, 10, 6}, {1027, 2, 7}, {1029, 10, 1},
        {571, 4, 4},   {576, 6, 3},  {580, 6, 4},   {567, 10, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        const float at[2] = {3, 4};
        std::unique_ptr<CInst> p(CreateInstById(c.typeId, nullptr, at));
        ASSERT_NE(p, nullptr);
        EXPECT_NE(dynamic_cast<CInstPhidgets*>(p.get()), nullptr);
        EXPECT_EQ(p->GetInputCount(), c.inputs);
        EXPECT_EQ(p->GetOutputCount(), c.outputs);
        EXPECT_EQ(p->GetDeviceQuery(), 2);
        EXPECT_TRUE(p->IsHardwareIO());
        p->SetLabel("kit");
        const Bytes record = SaveRecord(*p);
        std::unique_ptr<CInst> pRead;
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pRead.reset(ReadInstFromArchive(ar, 171, nullptr)); }), 0u);
        ASSERT_NE(pRead, nullptr);
        const CInst& loaded = *pRead;
        const CInst& original = *p;
        EXPECT_EQ(typeid(loaded), typeid(original));
        EXPECT_EQ(SaveRecord(*pRead), record);
    }
}

TEST(PhidgetsWithoutLibrary, ShowsTheNoticeOnceAndCallsNothing)
{
    const int savedMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    ClearMessageBoxes();
    CSynth synth;
    CInstCustom module(0, nullptr, nullptr, &synth);
    {
        std::unique_ptr<CInst> p(CreateInstById(565, &module, nullptr));
        for (int trigger : {0, 0, 2, 5})
            p->L2R_TriggerId(1, trigger);
        EXPECT_FALSE(p->R2L_GetBoolean(1, 0));
        module.GetContents().clear();
    }
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.str(),
              "To interface to the Phidgets boards you need phidgets21.dll installed on your system");
    SetRunMode(savedMode);
}

class PhidgetsKitTest : public PhidgetsFixture {};

TEST_F(PhidgetsKitTest, DeviceTextChoosesHowToOpen)
{
    struct SCase {
        const char* device;
        const char* call;
    };
    const SCase cases[] = {
        {"", "CPhidget_open(-1)"},
        {"  ", "CPhidget_open(-1)"},
        {"12345", "CPhidget_open(12345)"},
        {"abc", "CPhidget_open(0)"},
        {"77, myserver", "CPhidget_openRemote(77,'myserver','')"},
        {"77, 192.168.1.20, 5001", "CPhidget_openRemoteIP(77,'192.168.1.20',5001,'')"},
        {"77, myserver, secret", "CPhidget_openRemote(77,'myserver','secret')"},
        {"77, a.b.c, secret", "CPhidget_openRemote(77,'a.b.c','secret')"},
        {"77, 10.0.0.1, 80, pw, more", "CPhidget_openRemoteIP(77,'10.0.0.1',80,'pw')"},
    };
    auto* p = Make<CInstPhidgets0_0_8>(565);
    CArraySource* pDevice = Feed(p, 1, kConnectorString);
    Open(p);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.device);
        m_lib.Clear();
        pDevice->m_s = c.device;
        Fire(p, 0);
        EXPECT_EQ(m_lib.Calls(), (Calls{"CPhidget_close()", c.call}));
    }
}

TEST_F(PhidgetsKitTest, FirstOpenMakesTheHandleAndRegistersHandlers)
{
    auto* p = Make<CInstPhidgets8_8_8>(645);
    CArrayRecorder* pOut = Watch(p);
    Fire(p, 0);
    EXPECT_EQ(m_lib.Calls(), (Calls{"CPhidgetInterfaceKit_create()",
                                    "CPhidgetInterfaceKit_set_OnSensorChange_Handler()",
                                    "CPhidgetInterfaceKit_set_OnInputChange_Handler()",
                                    "CPhidget_set_OnDetach_Handler()", "CPhidget_set_OnAttach_Handler()",
                                    "CPhidget_close()", "CPhidget_open(-1)"}));
    EXPECT_EQ(pOut->Fired(), std::vector<int>{0});
    m_lib.Clear();
    Fire(p, 0);
    EXPECT_EQ(m_lib.Calls(), (Calls{"CPhidget_close()", "CPhidget_open(-1)"}));
}

TEST_F(PhidgetsKitTest, AttachAcceptsOnlyItsKind)
{
    struct SCase {
        WORD typeId;
        int deviceId;
        bool accepted;
    };
    const SCase cases[] = {
        {565, 129, true}, {565, 69, false}, {645, 69, true}, {645, 125, true}, {568, 119, true},
        {566, 64, true},  {566, 0, false},  {564, 68, true}, {1026, 54, true}, {1026, 69, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.typeId) + " " + std::to_string(c.deviceId));
        CInstPhidgets* p = Make<CInstPhidgets>(c.typeId);
        CArrayRecorder* pOut = Watch(p);
        Open(p);
        m_lib.Clear();
        pOut->m_triggers.clear();
        Attach(c.deviceId);
        EXPECT_EQ(p->IsAttached(), c.accepted);
        EXPECT_EQ(p->R2L_GetBoolean(NewId(), 0), c.accepted);
        EXPECT_EQ(m_lib.Calls("CPhidget_close").size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(pOut->Fired(), std::vector<int>{0});
        pOut->m_triggers.clear();
        m_lib.Detach();
        DrainSyncEvents();
        EXPECT_EQ(pOut->Fired(), std::vector<int>{0});
        EXPECT_FALSE(p->IsAttached());
    }
}

TEST_F(PhidgetsKitTest, KitsWithSensorsReportEveryChange)
{
    struct SCase {
        WORD typeId;
        int deviceId;
        int sensors;
    };
    for (const SCase& c : {SCase{645, 69, 8}, SCase{1026, 54, 2}, SCase{568, 118, 1}, SCase{564, 68, 0}}) {
        SCOPED_TRACE(c.typeId);
        CInstPhidgets* p = Make<CInstPhidgets>(c.typeId);
        Open(p);
        m_lib.Clear();
        Attach(c.deviceId);
        Calls expected;
        for (int n = 0; n < c.sensors; ++n)
            expected.push_back("CPhidgetInterfaceKit_setSensorChangeTrigger(" + std::to_string(n) + ",1)");
        EXPECT_EQ(m_lib.Calls("setSensorChangeTrigger"), expected);
    }
}

TEST_F(PhidgetsKitTest, InputsReachTheDeviceOnlyWhileAttached)
{
    auto* p = Make<CInstPhidgets0_0_8>(565);
    CArraySource* pIn5 = Feed(p, 5, kConnectorBoolean);
    pIn5->m_b = true;
    Watch(p);
    Open(p);
    Fire(p, 5);
    EXPECT_TRUE(m_lib.Calls("setOutputState").empty());

    Attach(129);
    EXPECT_EQ(m_lib.Calls("setOutputState"), Calls{"CPhidgetInterfaceKit_setOutputState(3,1)"});
    pIn5->m_b = false;
    Fire(p, 5);
    EXPECT_EQ(m_lib.Calls("setOutputState").back(), "CPhidgetInterfaceKit_setOutputState(3,0)");
}

TEST_F(PhidgetsKitTest, EventsFireTheirOutputsEveryTime)
{
    auto* p = Make<CInstPhidgets8_8_8>(645);
    CArrayRecorder* pOut = Watch(p);
    Open(p);
    Attach(69);
    pOut->m_triggers.clear();

    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnSensorChange_Handler", 7, 512);
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnSensorChange_Handler", 8, 1);
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnInputChange_Handler", 2, 1);
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnInputChange_Handler", 2, 1);
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnInputChange_Handler", 8, 1);
    DrainSyncEvents();
    EXPECT_EQ(pOut->Fired(), (std::vector<int>{8, 11, 11}));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 8), 512);
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 11));
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 12));

    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnInputChange_Handler", 2, 0);
    DrainSyncEvents();
    EXPECT_EQ(pOut->m_triggers.size(), 4u);
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 11));
}

TEST_F(PhidgetsKitTest, DestroyedComponentDropsQueuedEventsAndFreesTheHandle)
{
    std::unique_ptr<CInst> p(CreateInstById(564, &m_module, nullptr));
    Open(p.get());
    Attach(68);
    ASSERT_TRUE(static_cast<CInstPhidgets*>(p.get())->IsAttached());
    CSyncToken* pToken = static_cast<CInstPhidgets*>(p.get())->GetSyncToken()->AddRef();
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnInputChange_Handler", 0, 1);
    m_lib.Clear();
    p.reset();
    EXPECT_EQ(pToken->m_pOwner, nullptr);
    EXPECT_EQ(m_lib.Calls(), (Calls{"CPhidget_close()", "CPhidget_delete()"}));
    // A late handler call finds no owner and posts nothing; the queued event is dropped.
    m_lib.Fire<PhidgetIndexIntHandler>("CPhidgetInterfaceKit_set_OnInputChange_Handler", 1, 1);
    EXPECT_EQ(GetQueuedSyncEventCount(), 1u);
    DrainSyncEvents();
    EXPECT_EQ(GetQueuedSyncEventCount(), 0u);
    pToken->Release();
}

TEST_F(PhidgetsKitTest, DetachFromTheSchematicClosesTheDevice)
{
    auto* p = Make<CInstPhidgets0_0_4>(566);
    Open(p);
    Attach(64);
    m_lib.Clear();
    p->Detach(nullptr);
    EXPECT_FALSE(p->IsAttached());
    EXPECT_EQ(m_lib.Calls(), Calls{"CPhidget_close()"});
}

} // namespace
