#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "plugin/BundleWriter.h"
#include "plugin/Export.h"
#include "tests/components/system/SdkTestFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The fixture module's instance record.
struct SFixtureInstance {
    int events;
    int lastEvent;
    int sameAddress;
    int blocks;
    unsigned lastCounter;
    float firstSample;
    float rate;
};

class CSource : public CInst {
public:
    CSource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 4, 1);
        m_outputs.push_back(pOut);
        pOut->SetType(type);
    }
    CString R2L_GetString(DWORD, int) override
    {
        ++m_nAsked;
        return m_text;
    }
    float R2L_GetFloat(DWORD, int) override
    {
        ++m_nAsked;
        return m_float;
    }
    CString m_text;
    float m_float = 0.0f;
    int m_nAsked = 0;
};

using SRecord = SSdkRecord;

class SdkTest : public CSdkTestFixture {
protected:
    SdkTest() : CSdkTestFixture(QUARNEL_SDK_FIXTURE, "FixtureSdkReset") {}

    void SetUp() override
    {
        CSdkTestFixture::SetUp();
        m_pfnCalls = Proc<int (*)(int)>("FixtureSdkCalls");
        m_pfnFail = Proc<void (*)(int)>("FixtureSdkSetFail");
    }
    static const SFixtureInstance& Instance(const CInstSdk* p)
    {
        return *static_cast<const SFixtureInstance*>(p->GetInstanceHandle());
    }

    int (*m_pfnCalls)(int) = nullptr;
    void (*m_pfnFail)(int) = nullptr;
};

}  // namespace

TEST_F(SdkTest, LoadBindsTheModuleAndRestoresItsState)
{
    SRecord rec;
    rec.state = {5, 0, 0, 0};
    CInstSdk* p = Loaded(rec.Make());
    ASSERT_NE(p->GetModule(), nullptr);
    EXPECT_FALSE(p->HasError());
    EXPECT_EQ(p->GetName(), "Fixture Sdk");
    EXPECT_EQ(p->GetDescription(), "Doubles, echoes and counts");
    EXPECT_EQ(p->GetInputCount(), 3);
    EXPECT_EQ(p->GetOutputCount(), 4);
    EXPECT_EQ(p->GetTypeId(), kSdkModuleTypeId);
    EXPECT_TRUE(p->IsInputLinked(0));
    EXPECT_FALSE(p->IsInputLinked(1));
    EXPECT_FALSE(p->IsInputLinked(7));
    ASSERT_TRUE(p->HasInstance());
    EXPECT_EQ(Instance(p).events, 5);
    EXPECT_EQ(p->GetHostInfo().sampleRate, m_pSynth->GetSampleRate());
    EXPECT_THROW(p->SetModule(p->GetModule()), std::runtime_error);

    // Fewer saved connectors than the module now declares still bind, with all of the module's.
    SRecord older;
    older.inputs = {kConnectorFloat};
    older.outputs = {};
    CInstSdk* pOlder = Loaded(older.Make());
    ASSERT_NE(pOlder->GetModule(), nullptr);
    EXPECT_EQ(pOlder->GetInputCount(), 3);
    EXPECT_EQ(pOlder->GetOutputCount(), 4);
}

TEST_F(SdkTest, EventsReadInputsOnceAndSetOutputs)
{
    CInstSdk* p = Loaded(SRecord().Make());
    auto* pFloat = Source<CSource>(p, 0, kConnectorFloat);
    auto* pText = Source<CSource>(p, 1, kConnectorString);
    pFloat->m_float = 1.5f;
    pText->m_text = "hi";

    p->L2R_TriggerId(1000, 0);
    EXPECT_EQ(pFloat->m_nAsked, 1);            // the second request came from the cache
    EXPECT_EQ(Instance(p).sameAddress, 1);     // and gave the same address; past the ends gave null
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(0, 0), 3.0f);
    EXPECT_EQ(p->R2L_GetInt(0, 2), 1);
    // Getters answer only for their own type.
    EXPECT_EQ(p->R2L_GetFloat(0, 2), 0.0f);
    EXPECT_EQ(p->R2L_GetString(0, 0), "");
    EXPECT_EQ(p->R2L_GetFloat(0, 9), 0.0f);
    EXPECT_EQ(p->R2L_GetFloat(0, -1), 0.0f);

    pFloat->m_float = 4.0f;
    p->L2R_TriggerId(1000, 0);                 // same id: the cached value stands
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(0, 0), 3.0f);
    p->L2R_TriggerId(1001, 0);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(0, 0), 8.0f);

    p->L2R_TriggerId(1002, 1);
    EXPECT_EQ(p->R2L_GetString(0, 1), "hi!");
    EXPECT_EQ(p->R2L_GetInt(0, 2), 4);
}

TEST_F(SdkTest, StartAndInitSendTheirEventsEveryTime)
{
    CInstSdk* p = Loaded(SRecord().Make());
    struct Step {
        void (CInstSdk::*call)();
        int events;
    } steps[] = {{&CInstSdk::Start, 2}, {&CInstSdk::Start, 4}, {&CInstSdk::Init, 6}};
    for (const Step& s : steps) {
        (p->*s.call)();
        EXPECT_EQ(Instance(p).events, s.events);
        EXPECT_EQ(Instance(p).lastEvent, kSdkEventHostInfo);
    }
}

TEST_F(SdkTest, MissingOrUnfittingModuleKeepsItsRecord)
{
    SRecord missing;
    missing.module = "NoSuchModule";
    missing.inputs = {kConnectorFloat, kConnectorTrigger};
    missing.outputs = {kConnectorFloat};
    missing.state = {1, 2, 3};
    missing.savedFloat = 2.5f;
    SRecord tooMany;   // the module declares fewer inputs than were saved
    tooMany.inputs.push_back(kConnectorFloat);
    tooMany.state = {9};
    SRecord badName;
    badName.module = "../FixtureSdk";

    for (const SRecord* pRec : {&missing, &tooMany, &badName}) {
        const Bytes bytes = pRec->Make();
        CInstSdk* p = Loaded(bytes);
        EXPECT_EQ(p->GetModule(), nullptr);
        EXPECT_TRUE(p->HasError());
        EXPECT_EQ(p->GetName(), "Unknown SDK Module");
        EXPECT_EQ(p->GetInputCount(), static_cast<int>(pRec->inputs.size()));
        EXPECT_EQ(p->GetOutputCount(), static_cast<int>(pRec->outputs.size()));
        EXPECT_EQ(p->GetTypeId(), kSdkModuleTypeId);
        EXPECT_EQ(p->R2L_GetFloat(0, 0), pRec->savedFloat);
        EXPECT_EQ(Write([&](CArchive& ar) { p->SaveData(ar); }), bytes);
        p->L2R_TriggerId(5, 0);   // nothing to send to
        p->BlockDone(64);
    }
}

TEST_F(SdkTest, RejectedModulesLoadUnboundAndARefusedInstanceIsNoError)
{
    for (int code : {0, 2, 3}) {
        SCOPED_TRACE(code);
        GetSdkModuleRegistry().Clear();
        m_pfnFail(code);
        CInstSdk* p = Loaded(SRecord().Make());
        EXPECT_EQ(p->GetModule(), nullptr);
        EXPECT_TRUE(p->HasError());
    }
    GetSdkModuleRegistry().Clear();
    m_pfnFail(kSdkCreateInstance);
    CInstSdk* p = Loaded(SRecord().Make());
    ASSERT_NE(p->GetModule(), nullptr);
    EXPECT_FALSE(p->HasInstance());
    EXPECT_FALSE(p->HasError());
    const int before = m_pfnCalls(kSdkEvent);
    p->Start();
    p->L2R_TriggerId(3, 0);
    EXPECT_EQ(m_pfnCalls(kSdkEvent), before);
    // Block calls still go out, with no instance.
    p->BlockDone(32);
    EXPECT_EQ(m_pfnCalls(kSdkBlock), 1);
}

TEST_F(SdkTest, SaveCapturesTheInstanceAndReloadsIt)
{
    CInstSdk* p = Loaded(SRecord().Make());
    auto* pFloat = Source<CSource>(p, 0, kConnectorFloat);
    pFloat->m_float = 0.5f;
    p->L2R_TriggerId(77, 0);
    p->L2R_TriggerId(78, 0);
    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(p->GetTitle(), "Fix");
    EXPECT_EQ(p->GetState(), (std::vector<BYTE>{2, 0, 0, 0}));

    CInstSdk* pBack = Loaded(saved);
    ASSERT_TRUE(pBack->HasInstance());
    EXPECT_EQ(Instance(pBack).events, 2);
    // The last values come back without any output firing.
    EXPECT_FLOAT_EQ(pBack->R2L_GetFloat(0, 0), 1.0f);
    EXPECT_EQ(pBack->R2L_GetInt(0, 2), 2);
    EXPECT_EQ(Write([&](CArchive& ar) { pBack->SaveData(ar); }), saved);
}

TEST_F(SdkTest, DetachAndAttachRecreateTheInstanceFromItsState)
{
    CInstSdk* p = Loaded(SRecord().Make());
    p->Start();
    p->Detach(nullptr);
    EXPECT_FALSE(p->HasInstance());
    EXPECT_EQ(m_pfnCalls(kSdkDeleteInstance), 1);
    p->Attach(nullptr);
    ASSERT_TRUE(p->HasInstance());
    EXPECT_EQ(m_pfnCalls(kSdkCreateInstance), 2);
    EXPECT_EQ(Instance(p).events, 2);
}

TEST_F(SdkTest, BlockCallSeesTheStreamBuffersAndResetsTheCounter)
{
    CInstSdk* p = Loaded(SRecord().Make());
    const QnSdkBlock& block = p->GetBlockRecord();
    ASSERT_NE(block.ppInputs, nullptr);
    ASSERT_NE(block.ppOutputs, nullptr);
    // Buffers are 16-byte aligned and start silent.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(block.ppInputs[0]) % 16, 0u);
    block.ppInputs[0][0] = 0.75f;
    p->BlockDone(128);
    EXPECT_EQ(Instance(p).blocks, 1);
    EXPECT_EQ(Instance(p).firstSample, 0.75f);
    EXPECT_EQ(block.ppOutputs[0][0], 0.25f);
    EXPECT_EQ(block.nCounter, 0u);
}

TEST_F(SdkTest, ExportFindsTheModulesOfSdkComponents)
{
    TempDir dir;
    CInstSdk* pBound = Loaded(SRecord().Make());
    SRecord missing;
    missing.module = "NoSuchModule";
    Loaded(missing.Make());
    ASSERT_NE(pBound->GetModule(), nullptr);

    CBundleWriter writer(CString(dir.file("template").c_str()), CString(dir.path().string().c_str()));
    AddSdkModuleEntries(m_pModule.get(), writer, true);
    ASSERT_EQ(writer.GetEntries().size(), 1u);
    EXPECT_EQ(writer.GetEntries()[0].m_name, "FixtureSdk.qn64");
}
