#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ItemPath.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/PlaceholderInsts.h"
#include "core/StreamForwarding.h"
#include "core/StubCodeRun.h"
#include "core/Wireless.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppInfo.h"
#include "plugin/RunMode.h"
#include "tests/support/ArchiveBytes.h"

namespace {


constexpr WORD kIntOutId = 401;
constexpr WORD kExtOutId = 419;
constexpr WORD kInId = 402;

struct STriggerLog {
    std::vector<std::pair<const CInst*, DWORD>> entries;
};

// A component with one input and one output of a type: answers values, logs triggers.
class CNode : public CInst {
public:
    CNode(CInstCustom* pParent, int type, STriggerLog* pLog = nullptr) : CInst(0, pParent, nullptr), m_pLog(pLog)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(type);
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(type);
    }

    float R2L_GetFloat(DWORD, int) override { return m_value; }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    bool R2L_GetBoolean(DWORD, int) override { return m_value != 0.0f; }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    std::vector<int>* R2L_GetIntArray(DWORD, int) override { return m_bNullArray ? nullptr : &m_ints; }
    void L2R_TriggerId(DWORD id, int) override
    {
        if (m_pLog)
            m_pLog->entries.push_back({this, id});
    }

    float m_value = 0.0f;
    int m_int = 0;
    CString m_text;
    std::vector<int> m_ints;
    bool m_bNullArray = false;
    STriggerLog* m_pLog;
};

class WirelessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        InstallWirelessSeams();
        m_pSynth = std::make_unique<CSynth>();
        TakeMessageBoxes();
    }
    void TearDown() override
    {
        m_pSynth.reset();
        ResetEngineSeams();
        GetModuleContentsServices().pfnCountWirelessConnections = nullptr;
        GetModuleServices().pfnRelinkPropertiesOuts = nullptr;
        TakeMessageBoxes();
        SetRunMode(m_savedMode);
    }

    CInstCustom* Top() const { return m_pSynth->m_pTopModule; }

    static CInstCustom* AddModule(CInstCustom* pParent)
    {
        auto* p = new CInstCustom(kModuleTypeId, pParent, nullptr);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }

    static CInstWirelessOut* AddOut(CInstCustom* pModule, const char* pszName, int type = kConnectorFloat,
                                    WORD typeId = kIntOutId)
    {
        auto* p = dynamic_cast<CInstWirelessOut*>(CreateInstById(typeId, pModule, nullptr));
        pModule->GetModuleContents().AddInst(p);
        p->SetInputType(0, type);
        p->SetWirelessName(pszName);
        return p;
    }

    static CInstWirelessIn* AddIn(CInstCustom* pModule, const char* pszName, int type = kConnectorFloat)
    {
        auto* p = dynamic_cast<CInstWirelessIn*>(CreateInstById(kInId, pModule, nullptr));
        pModule->GetModuleContents().AddInst(p);
        p->SetOutputType(0, type);
        p->SetWirelessName(pszName);
        return p;
    }

    static CNode* AddNode(CInstCustom* pModule, int type, STriggerLog* pLog = nullptr)
    {
        auto* p = new CNode(pModule, type, pLog);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }

    static void Connect(CInstCustom* pModule, CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        pModule->AddLink(pFrom, pTo)->NotifyEnds();
    }

    DWORD NewId() { return ++m_pSynth->m_triggerId; }

    static Bytes SaveData(CInst& inst)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            inst.SaveData(ar);
            ar.Close();
        }
        const BYTE* p = file.GetData();
        return Bytes(p, p + file.GetLength());
    }

    static void LoadData(CInst& inst, const Bytes& data, short version)
    {
        CMemFile file;
        file.Write(data.data(), static_cast<UINT>(data.size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        inst.LoadData(ar, version);
    }

    int m_savedMode = 0;
    std::unique_ptr<CSynth> m_pSynth;
};

bool Linked(CInstWirelessOut* pOut, CInstWirelessIn* pIn)
{
    const auto& ins = pOut->GetLinkedIns();
    const auto& outs = pIn->GetLinkedOuts();
    const bool there = std::find(ins.begin(), ins.end(), pIn) != ins.end();
    EXPECT_EQ(there, std::find(outs.begin(), outs.end(), pOut) != outs.end()) << "links not kept both ways";
    return there;
}

// A hidden front-panel set: a View receiver and sender of the empty name, held outside the contents.
class CFakePanelSet : public CImplicitPanelSet {
public:
    explicit CFakePanelSet(CInstCustom* pModule)
        : m_pIn(CreateInstById(kInId, pModule, nullptr)), m_pOut(CreateInstById(kIntOutId, pModule, nullptr))
    {
        m_pIn->SetOutputType(0, kConnectorView);
        m_pOut->SetInputType(0, kConnectorView);
    }
    bool IsEnabled() const override { return true; }
    bool IsReEnablePending() const override { return false; }
    void Enable(bool) override {}
    void Displace() override {}
    void Load(CArchive&, short) override {}
    void Save(CArchive&) override {}
    CInstModuleGui* GetGui() const override { return nullptr; }
    CInst* GetWirelessIn() const override { return m_pIn.get(); }
    CInst* GetWirelessOut() const override { return m_pOut.get(); }
    void RaiseReceiverOrder(int) override {}

    std::unique_ptr<CInst> m_pIn;
    std::unique_ptr<CInst> m_pOut;
};

} // namespace

// Where the scope search reaches: down from the sender's scope, never beside it in one module.
TEST_F(WirelessTest, ScopeSearchReachesDownAndStopsAtNearerSenders)
{
    CInstCustom* pM = AddModule(Top());
    CInstCustom* pN = AddModule(pM);
    CInstCustom* pDeep = AddModule(pN);
    CInstCustom* pSide = AddModule(pM);
    CInstCustom* pSideInner = AddModule(pSide);

    CInstWirelessOut* pA = AddOut(pM, "Gain");
    CInstWirelessIn* pBeside = AddIn(pM, "Gain");
    CInstWirelessIn* pInN = AddIn(pN, "Gain");
    CInstWirelessIn* pInDeep = AddIn(pDeep, "Gain");
    CInstWirelessIn* pLower = AddIn(pSide, "gain");
    CInstWirelessIn* pBlank = AddIn(pSide, "Gain ");
    CInstWirelessIn* pInt = AddIn(pSide, "Gain", kConnectorInt);
    CInstWirelessIn* pSideDeep = AddIn(pSideInner, "Gain");
    // A nearer sender of the same type and name in N takes over below N.
    CInstWirelessOut* pB = AddOut(pN, "Gain");
    // An external sender in Side reaches beside Side, never into Side.
    CInstWirelessOut* pExt = AddOut(pSide, "Gain", kConnectorFloat, kExtOutId);

    m_pSynth->ReLinkAllWireless();

    struct SCase {
        const char* what;
        CInstWirelessOut* pOut;
        CInstWirelessIn* pIn;
        bool linked;
    };
    const SCase cases[] = {
        {"receiver beside the sender", pA, pBeside, false},
        {"receiver in a sub-module", pA, pInN, true},
        {"receiver below a nearer sender", pA, pInDeep, false},
        {"nearer sender reaches below itself", pB, pInDeep, true},
        {"nearer sender does not reach its own module", pB, pInN, false},
        {"name differs in case", pA, pLower, false},
        {"name differs by a trailing blank", pA, pBlank, false},
        {"type differs", pA, pInt, false},
        {"deeper in a side module", pA, pSideDeep, true},
        {"external sender beside its module", pExt, pInN, true},
        {"external sender into its own module", pExt, pSideDeep, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Linked(c.pOut, c.pIn), c.linked);
    }

    // Moving the receiver beside A into a sub-module links it.
    pM->GetModuleContents().RemoveInst(pBeside);
    pBeside->SetParent(pSide);
    pSide->GetModuleContents().AddInst(pBeside);
    pA->ReLink();
    EXPECT_TRUE(Linked(pA, pBeside));
}

TEST_F(WirelessTest, ExternalSenderInTheRootModuleHasNoReceivers)
{
    CInstWirelessOut* pExt = AddOut(Top(), "X", kConnectorFloat, kExtOutId);
    AddIn(AddModule(Top()), "X");
    pExt->ReLink();
    EXPECT_TRUE(pExt->GetLinkedIns().empty());
    EXPECT_EQ(GetModuleWirelessFlags(Top()), kWirelessFlagsModuleWithExternal);
}

// A receiver merges the answers of several senders as an input merges its links.
TEST_F(WirelessTest, ReceiverMergesValuesOfSeveralSenders)
{
    CInstCustom* pM = AddModule(Top());
    CInstCustom* pN = AddModule(pM);
    CInstWirelessIn* pIn = AddIn(pN, "Sum");
    EXPECT_EQ(pIn->R2L_GetFloat(NewId(), 0), 0.0f);

    for (float value : {1.0f, 2.0f, 4.0f}) {
        CNode* pNode = AddNode(pM, kConnectorFloat);
        pNode->m_value = value;
        CInstWirelessOut* pOut = AddOut(pM, "Sum");
        Connect(pM, pNode->GetOutput(0), pOut->GetInput(0));
    }
    m_pSynth->ReLinkAllWireless();
    ASSERT_EQ(pIn->GetLinkedOuts().size(), 3u);
    EXPECT_EQ(pIn->R2L_GetFloat(NewId(), 0), 7.0f);
}

TEST_F(WirelessTest, ArrayMergeGrowsToTheLongestAndSkipsNullAnswers)
{
    CInstCustom* pM = AddModule(Top());
    CInstWirelessIn* pIn = AddIn(AddModule(pM), "A", kConnectorIntArray);
    const std::vector<std::vector<int>> answers = {{1, 2}, {}, {10, 20, 30, 40}};
    for (size_t i = 0; i < answers.size(); ++i) {
        CNode* pNode = AddNode(pM, kConnectorIntArray);
        pNode->m_ints = answers[i];
        pNode->m_bNullArray = answers[i].empty();
        CInstWirelessOut* pOut = AddOut(pM, "A", kConnectorIntArray);
        Connect(pM, pNode->GetOutput(0), pOut->GetInput(0));
    }
    m_pSynth->ReLinkAllWireless();
    std::vector<int>* pSum = pIn->R2L_GetIntArray(NewId(), 0);
    ASSERT_NE(pSum, nullptr);
    EXPECT_EQ(*pSum, (std::vector<int>{11, 22, 30, 40}));
}

TEST_F(WirelessTest, TriggerAtASenderFiresEveryReceiverWithOneIdInListOrder)
{
    STriggerLog log;
    CInstCustom* pM = AddModule(Top());
    CInstWirelessOut* pOut = AddOut(pM, "T", kConnectorTrigger);
    std::vector<CNode*> nodes;
    for (int i = 0; i < 2; ++i) {
        CInstCustom* pSub = AddModule(pM);
        CInstWirelessIn* pIn = AddIn(pSub, "T", kConnectorTrigger);
        nodes.push_back(AddNode(pSub, kConnectorTrigger, &log));
        Connect(pSub, pIn->GetOutput(0), nodes.back()->GetInput(0));
    }
    pOut->ReLink();
    ASSERT_EQ(pOut->GetLinkedIns().size(), 2u);

    // Linking fired the new links once; only the trigger counts.
    log.entries.clear();
    const DWORD id = NewId();
    pOut->L2R_TriggerId(id, 0);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0], std::make_pair(static_cast<const CInst*>(nodes[0]), id));
    EXPECT_EQ(log.entries[1], std::make_pair(static_cast<const CInst*>(nodes[1]), id));

    // The same wave asked twice lists the sender once.
    std::vector<CInstWirelessOut*> outs;
    const DWORD wave = NewId();
    pOut->L2R_GetWirelessOuts(wave, outs, 0);
    pOut->L2R_GetWirelessOuts(wave, outs, 0);
    EXPECT_EQ(outs.size(), 1u);
}

TEST_F(WirelessTest, StartFiresValueReceiversButNotTriggersOrViews)
{
    struct SCase {
        int type;
        size_t fired;
    };
    const SCase cases[] = {{kConnectorFloat, 1}, {kConnectorTrigger, 0}, {kConnectorView, 0}, {kConnectorPoly, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        STriggerLog log;
        CInstCustom* pM = AddModule(Top());
        CInstCustom* pSub = AddModule(pM);
        CInstWirelessOut* pOut = AddOut(pM, "S", c.type);
        CInstWirelessIn* pIn = AddIn(pSub, "S", c.type);
        Connect(pSub, pIn->GetOutput(0), AddNode(pSub, c.type, &log)->GetInput(0));
        pOut->ReLink();
        log.entries.clear();
        pOut->Start();
        EXPECT_EQ(log.entries.size(), c.fired);
    }
}

TEST_F(WirelessTest, ViewReceiversAreOrderedAndRenumbered)
{
    CInstCustom* pM = AddModule(Top());
    CInstWirelessOut* pOut = AddOut(pM, "", kConnectorView);
    CInstWirelessIn* pFirst = AddIn(AddModule(pM), "", kConnectorView);
    CInstWirelessIn* pSecond = AddIn(AddModule(pM), "", kConnectorView);
    pFirst->SetOrder(10005);
    pSecond->SetOrder(3);
    pOut->ReLink();
    ASSERT_EQ(pOut->GetLinkedIns(), (std::vector<CInstWirelessIn*>{pSecond, pFirst}));
    EXPECT_EQ(pSecond->GetOrder(), 0);
    EXPECT_EQ(pFirst->GetOrder(), 1);

    // Detached and back, a View receiver returns to its place.
    pSecond->Detach(nullptr);
    EXPECT_EQ(pOut->GetLinkedIns(), (std::vector<CInstWirelessIn*>{pFirst}));
    pSecond->Attach(nullptr);
    EXPECT_EQ(pOut->GetLinkedIns(), (std::vector<CInstWirelessIn*>{pSecond, pFirst}));
}

// Stored links resolve from the scope module; a bad path falls back to a fresh search.
TEST_F(WirelessTest, StoredPathsResolveOrFallBackToReLink)
{
    CInstCustom* pM = AddModule(Top());
    CInstCustom* pN = AddModule(pM);
    CInstWirelessOut* pOut = AddOut(pM, "P");
    CInstWirelessIn* pIn = AddIn(pN, "P");
    CNode* pNode = AddNode(pN, kConnectorFloat);
    pOut->ReLink();
    const Bytes data = SaveData(*pOut);

    struct SCase {
        const char* what;
        std::vector<CWirelessPath> paths;
        size_t messages;
    };
    CWirelessPath good, toNode;
    ASSERT_TRUE(MakeItemPath(pIn, pM, good));
    ASSERT_TRUE(MakeItemPath(pNode, pM, toNode));
    const SCase cases[] = {
        {"stored path", {good}, 0},
        {"index out of range", {{0, 99}}, 0},
        {"negative index", {{-1}}, 0},
        {"empty path", {{}}, 0},
        {"path to a component that is not a receiver", {toNode}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        pOut->UnlinkAll();
        pOut->SetPendingPaths(c.paths);
        pOut->ResolveLoadedLinks();
        EXPECT_FALSE(pOut->HasPendingPaths());
        EXPECT_EQ(pOut->GetLinkedIns(), (std::vector<CInstWirelessIn*>{pIn}));
        EXPECT_EQ(pIn->GetLinkedOuts(), (std::vector<CInstWirelessOut*>{pOut}));
        EXPECT_EQ(TakeMessageBoxes().size(), c.messages);
    }

    // In a plug-in the message stays away.
    SetRunMode(kRunModeVst3);
    pOut->UnlinkAll();
    pOut->SetPendingPaths({toNode});
    pOut->ResolveLoadedLinks();
    EXPECT_TRUE(TakeMessageBoxes().empty());

    // The saved record carries the path and reads back pending.
    CInstWirelessOut* pCopy = AddOut(pM, "P");
    LoadData(*pCopy, data, static_cast<short>(kCurrentFileVersion));
    EXPECT_TRUE(pCopy->HasPendingPaths());
    EXPECT_EQ(pCopy->GetInput(0)->GetType(), kConnectorFloat);
    pCopy->ResolveLoadedLinks();
    EXPECT_EQ(pCopy->GetLinkedIns(), (std::vector<CInstWirelessIn*>{pIn}));
}

TEST_F(WirelessTest, TruncatedSenderRecordIsAnArchiveError)
{
    CInstCustom* pM = AddModule(Top());
    CInstWirelessOut* pOut = AddOut(pM, "P");
    // Type, flags, then a count of a million paths and nothing behind it.
    Bytes data = {2, 0, 0, 0, 1, 0x40, 0x42, 0x0F, 0x00};
    EXPECT_THROW(LoadData(*pOut, data, static_cast<short>(kCurrentFileVersion)), CArchiveException);
}

TEST_F(WirelessTest, ReceiverRecordReadsOrderAndPastedOnesSortLast)
{
    CInstCustom* pM = AddModule(Top());
    CInstWirelessIn* pIn = AddIn(AddModule(pM), "", kConnectorView);
    pIn->SetOrder(4);
    const Bytes data = SaveData(*pIn);
    struct SCase {
        short version;
        BYTE loading;
        short order;
    };
    const SCase cases[] = {{60, 1, 4}, {60, 0, 10004}, {57, 1, kWirelessNewOrder}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " loading " << int(c.loading));
        CInstWirelessIn* pRead = AddIn(AddModule(pM), "");
        m_pSynth->m_loading = c.loading;
        LoadData(*pRead, data, c.version);
        m_pSynth->m_loading = 0;
        EXPECT_EQ(pRead->GetOutput(0)->GetType(), kConnectorView);
        EXPECT_EQ(pRead->GetOrder(), c.order);
    }
}

TEST_F(WirelessTest, ReceiverTypeNegotiationFollowsItsStreamKind)
{
    struct SCase {
        int outputType;
        int offered;
        int result;
    };
    const SCase cases[] = {
        {kConnectorStreamDouble, kConnectorMono4, kConnectorMono4Double},
        {kConnectorStreamDouble, kConnectorPoly, kConnectorPolyDouble},
        {kConnectorStreamBoolean, kConnectorMono, kConnectorMonoBoolean},
        {kConnectorStreamBoolean, kConnectorFloat, kConnectorStreamBoolean},
        {kConnectorStream, kConnectorNone, kConnectorStream},
        {kConnectorStream, kConnectorMono4, kConnectorMono4},
        {kConnectorFloat, kConnectorMono, kConnectorFloat},
    };
    CInstCustom* pM = AddModule(Top());
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputType << " offered " << c.offered);
        CInstWirelessIn* pIn = AddIn(AddModule(pM), "N", c.outputType);
        pIn->R2L_SetInOutType(NewId(), c.offered, 0);
        EXPECT_EQ(pIn->GetOutput(0)->GetType(), c.result);
    }
}

// A receiver with several senders holds the merged stream in its own slot, wide enough for its lanes.
TEST_F(WirelessTest, MergedStreamSlotFitsFourLanesOfTheSampleWidth)
{
    struct SCase {
        int type;
        int slot;
    };
    const SCase cases[] = {{kConnectorPoly, 16}, {kConnectorMono, 16}, {kConnectorMonoDouble, 32}, {kConnectorStreamDouble, 32}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        CInstCustom* pM = AddModule(Top());
        CInstWirelessIn* pIn = AddIn(AddModule(pM), "S", c.type);
        AddOut(pM, "S", c.type);
        AddOut(pM, "S", c.type);
        RelinkWirelessOuts(pM);
        ASSERT_EQ(pIn->GetLinkedOuts().size(), 2u);
        int offset = 100;
        const DWORD id = NewId();
        pIn->R2L_AllocateOffsets(id, offset, 0);
        const int afterFirst = offset;
        pIn->R2L_AllocateOffsets(id, offset, 0);
        EXPECT_EQ(offset, afterFirst) << "allocated twice in one pass";
        EXPECT_EQ(pIn->R2L_GetOffset(id, 0), 100);
        EXPECT_GE(afterFirst - 100, c.slot);
        EXPECT_EQ(pIn->GetStreamSlotSize(), c.slot);
    }
}

TEST_F(WirelessTest, RemovedSenderLeavesItsReceiversAndTheRegistry)
{
    CInstCustom* pM = AddModule(Top());
    CInstWirelessOut* pOut = AddOut(pM, "R");
    CInstWirelessIn* pIn = AddIn(AddModule(pM), "R");
    pOut->ReLink();
    ASSERT_TRUE(Linked(pOut, pIn));
    pOut->Detach(nullptr);
    EXPECT_TRUE(pIn->GetLinkedOuts().empty());
    EXPECT_TRUE(std::find(m_pSynth->GetWirelessOuts().begin(), m_pSynth->GetWirelessOuts().end(), pOut) ==
                m_pSynth->GetWirelessOuts().end());
    pOut->Attach(nullptr);
    pOut->ReLink();
    EXPECT_TRUE(Linked(pOut, pIn));
    pM->GetModuleContents().RemoveInst(pOut);
    delete pOut;
    EXPECT_TRUE(pIn->GetLinkedOuts().empty());
}

// A module outside any engine, as the toolbox loads one, links its senders and receivers too; a
// sender that goes first leaves its receivers unlinked, so that they do not reach it when they go.
TEST_F(WirelessTest, SenderOutsideAnEngineLeavesItsReceivers)
{
    auto pModule = std::make_unique<CInstCustom>(kModuleTypeId, nullptr, nullptr);
    CInstWirelessOut* pOut = AddOut(pModule.get(), "R");
    CInstWirelessIn* pIn = AddIn(AddModule(pModule.get()), "R");
    pModule->RelinkWirelessOuts();
    ASSERT_TRUE(Linked(pOut, pIn));
    // Destroyed as the module's contents are destroyed, without being detached first.
    std::erase(pModule->GetContents(), pOut);
    delete pOut;
    EXPECT_TRUE(pIn->GetLinkedOuts().empty());
}

// After an edit only the senders that could be concerned are relinked, and they end as a full relink would.
TEST_F(WirelessTest, EditsRelinkTheSendersConcerned)
{
    CInstCustom* pM = AddModule(Top());
    CInstCustom* pN = AddModule(pM);
    CInstCustom* pDeep = AddModule(pN);
    CInstWirelessOut* pA = AddOut(pM, "Gain");
    CInstWirelessOut* pB = AddOut(pN, "Gain");
    CInstWirelessIn* pInDeep = AddIn(pDeep, "Gain");
    CInstWirelessIn* pInN = AddIn(pN, "Level");
    m_pSynth->ReLinkAllWireless();
    ASSERT_TRUE(Linked(pB, pInDeep));

    // The nearer sender renamed: the farther one now reaches below N.
    pB->SetWirelessName("Other");
    UpdateWirelessLinks(pN, pB, kConnectorFloat, "Gain");
    EXPECT_TRUE(Linked(pA, pInDeep));
    EXPECT_FALSE(Linked(pB, pInDeep));

    // A receiver renamed to a sender's name joins it, and leaves it when renamed away.
    pInN->SetWirelessName("Gain");
    UpdateWirelessLinks(pN, pInN, kConnectorFloat, "Level");
    EXPECT_TRUE(Linked(pA, pInN));
    pInN->SetWirelessName("Level");
    UpdateWirelessLinks(pN, pInN, kConnectorFloat, "Gain");
    EXPECT_FALSE(Linked(pA, pInN));
    EXPECT_TRUE(pInN->GetLinkedOuts().empty());

    // A module added with an unlinked receiver inside gets it linked.
    CInstCustom* pNew = AddModule(pM);
    CInstWirelessIn* pInNew = AddIn(pNew, "Gain");
    UpdateWirelessLinks(pM, pNew, kConnectorNone, CString());
    EXPECT_TRUE(Linked(pA, pInNew));
}

// An unnamed end linked to a module properties panel (or the superseded panel) takes the name "Properties".
TEST_F(WirelessTest, EndsLinkedToAPropertiesPanelAreNamedProperties)
{
    struct SCase {
        WORD panelId;
        const char* name;
        const char* expected;
    };
    const SCase cases[] = {
        {1192, "", "Properties"},
        {400, "", "Properties"},
        {1191, "", ""},
        {1192, "Kept", "Kept"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panelId << " name '" << c.name << "'");
        CInstCustom* pM = AddModule(Top());
        CInst* pPanel = CreateInstById(c.panelId, pM, nullptr);
        ASSERT_NE(pPanel, nullptr);
        pM->GetModuleContents().AddInst(pPanel);
        ASSERT_GT(pPanel->GetInputCount(), 0);
        ASSERT_GT(pPanel->GetOutputCount(), 0);

        CInstWirelessIn* pIn = AddIn(pM, c.name, kConnectorView);
        Connect(pM, pIn->GetOutput(0), pPanel->GetInput(0));
        EXPECT_EQ(pIn->GetWirelessName(), c.expected);

        CInstWirelessOut* pOut = AddOut(pM, c.name, kConnectorView);
        Connect(pM, pPanel->GetOutput(0), pOut->GetInput(0));
        EXPECT_EQ(pOut->GetWirelessName(), c.expected);
    }
}

TEST_F(WirelessTest, EngineLoopsReachEverySender)
{
    CInstCustom* pM = AddModule(Top());
    CInstWirelessOut* pOut = AddOut(pM, "E");
    CInstWirelessIn* pIn = AddIn(AddModule(pM), "E");
    m_pSynth->ReLinkAllWireless();
    EXPECT_TRUE(Linked(pOut, pIn));
    m_pSynth->UnlinkAllWireless();
    EXPECT_FALSE(Linked(pOut, pIn));
    // Without stored paths resolving is a full search.
    m_pSynth->ResolveAllWireless();
    EXPECT_TRUE(Linked(pOut, pIn));

    // The module's "Properties" relink reaches only senders of that label.
    CInstWirelessOut* pProps = AddOut(pM, "Properties");
    CInstWirelessIn* pPropsIn = AddIn(AddModule(pM), "Properties");
    pOut->UnlinkAll();
    pM->RelinkPropertiesOuts();
    EXPECT_TRUE(Linked(pProps, pPropsIn));
    EXPECT_FALSE(Linked(pOut, pIn));
}

// Several senders compile once per pass: load the first, merge the rest, store into the own slot.
TEST_F(WirelessTest, ReceiverWithSeveralSendersCompilesItsMergeOncePerPass)
{
    struct SCase {
        const char* name;
        int type;
        bool bDouble;
    };
    const SCase cases[] = {{"poly", kConnectorPoly, false}, {"mono double", kConnectorMonoDouble, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstCustom* pM = AddModule(Top());
        CInstWirelessIn* pIn = AddIn(AddModule(pM), "C", c.type);
        CInstWirelessOut* pFirst = AddOut(pM, "C", c.type);
        CInstWirelessOut* pSecond = AddOut(pM, "C", c.type);
        RelinkWirelessOuts(pM);
        int offset = 64;
        const DWORD id = NewId();
        pIn->R2L_AllocateOffsets(id, offset, 0);
        const int first = pFirst->GetInput(0)->GetOffset(id);
        const int second = pSecond->GetInput(0)->GetOffset(id);

        CStubCodeRun run;
        // Only section 1 holds code; the passes of the other sections write nothing.
        pIn->R2L_Compile(id, 0, run.Sink(), 0);
        EXPECT_EQ(run.Sink().GetSize(), 0);
        pIn->R2L_Compile(id, 1, run.Sink(), 0);
        const int size = run.Sink().GetSize();
        EXPECT_GT(size, 0);
        pIn->R2L_Compile(id, 1, run.Sink(), 0);
        EXPECT_EQ(run.Sink().GetSize(), size);

        if (c.bDouble) {
            run.WriteDoubles(first, {1.5, -2, 1e100, 0});
            run.WriteDoubles(second, {0.25, 2, 1, 7});
        } else {
            run.WriteFloats(first, {1.5f, -2, 100, 0});
            run.WriteFloats(second, {0.25f, 2, 1, 7});
        }
        ASSERT_TRUE(run.Run());
        if (c.bDouble) {
            EXPECT_EQ(run.ReadDoubles(64, 4), (std::vector<double>{1.75, 0, 1e100, 7}));
        } else {
            EXPECT_EQ(run.ReadFloats(64, 4), (std::vector<float>{1.75f, 0, 101, 7}));
        }
    }
}

// A module with its hidden panel set takes over a View sender of the empty name at that module.
TEST_F(WirelessTest, HiddenPanelSetStopsTheSearchAtItsModule)
{
    GetImplicitPanelFactory().pfnCreateGuiSet = [](CInstCustom* pModule, bool) -> CImplicitPanelSet* {
        return new CFakePanelSet(pModule);
    };
    CInstCustom* pM = AddModule(Top());
    CInstCustom* pH = AddModule(pM);
    CInstCustom* pK = AddModule(pH);
    CInstWirelessOut* pA = AddOut(pM, "", kConnectorView);
    CInstWirelessIn* pInH = AddIn(pH, "", kConnectorView);
    CInstWirelessIn* pInK = AddIn(pK, "", kConnectorView);
    pH->EnableImplicitGui();
    GetImplicitPanelFactory() = SImplicitPanelFactory();
    ASSERT_TRUE(pH->IsImplicitGuiEnabled());
    auto* pHiddenIn = dynamic_cast<CInstWirelessIn*>(pH->GetImplicitGuiWirelessIn());
    auto* pHiddenOut = dynamic_cast<CInstWirelessOut*>(pH->GetImplicitGuiWirelessOut());
    ASSERT_NE(pHiddenIn, nullptr);
    ASSERT_NE(pHiddenOut, nullptr);

    RelinkWirelessOuts(pM);
    EXPECT_TRUE(Linked(pA, pHiddenIn));
    EXPECT_TRUE(Linked(pA, pInH));
    EXPECT_FALSE(Linked(pA, pInK));
    EXPECT_TRUE(Linked(pHiddenOut, pInK));
}

TEST_F(WirelessTest, ScalarMergesFollowTheirKind)
{
    struct SSender {
        float value;
        int number;
        const char* text;
    };
    const SSender senders[] = {{0.0f, 0x7FFFFFFF, "ab"}, {1.0f, 2, ""}, {0.0f, 0, "c"}};
    const int types[] = {kConnectorBoolean, kConnectorInt, kConnectorString};
    CInstCustom* pM = AddModule(Top());
    CInstCustom* pSub = AddModule(pM);
    std::vector<CInstWirelessIn*> ins;
    for (int type : types) {
        ins.push_back(AddIn(pSub, "V", type));
        for (const SSender& sender : senders) {
            CNode* pNode = AddNode(pM, type);
            pNode->m_value = sender.value;
            pNode->m_int = sender.number;
            pNode->m_text = sender.text;
            Connect(pM, pNode->GetOutput(0), AddOut(pM, "V", type)->GetInput(0));
        }
    }
    RelinkWirelessOuts(pM);
    EXPECT_TRUE(ins[0]->R2L_GetBoolean(NewId(), 0));
    // 32-bit wrapping, as the engine's integers do.
    EXPECT_EQ(ins[1]->R2L_GetInt(NewId(), 0), static_cast<int>(0x80000001u));
    EXPECT_EQ(ins[2]->R2L_GetString(NewId(), 0), "abc");
}

// A link stored with the schematic is the receiver's item path from the scope, leaf first, and a
// load of the whole module links the copies again.
TEST_F(WirelessTest, LinksSavedInNestedModulesLoadLinked)
{
    CInstCustom* pM = AddModule(Top());
    CInstWirelessOut* pOut = AddOut(pM, "Deep");
    AddModule(pM);
    CInstCustom* pA = AddModule(pM);
    AddModule(pA);
    AddModule(pA);
    CInstCustom* pB = AddModule(pA);
    AddIn(pB, "Deep");
    pOut->ReLink();
    ASSERT_EQ(pOut->GetLinkedIns().size(), 1u);

    const Bytes data = SaveData(*pOut);
    // Type, flags, one link of three entries: the receiver in B, B in A, A in M.
    const Bytes tail = {1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    ASSERT_GE(data.size(), tail.size());
    EXPECT_EQ(Bytes(data.end() - tail.size(), data.end()), tail);

    const Bytes record = Write([&](CArchive& ar) { pM->Save(ar); });
    m_pSynth->m_loading = 1;
    CInst* pCopy = nullptr;
    Read(record, [&](CArchive& ar) { pCopy = ReadInstFromArchive(ar, static_cast<WORD>(kCurrentFileVersion), Top()); });
    ASSERT_NE(pCopy, nullptr);
    Top()->GetModuleContents().AddInst(pCopy);
    pOut->UnlinkAll();
    auto* pOutCopy = dynamic_cast<CInstWirelessOut*>(static_cast<CInstCustom*>(pCopy)->GetContents().at(0));
    ASSERT_NE(pOutCopy, nullptr);
    ASSERT_TRUE(pOutCopy->HasPendingPaths());
    pOutCopy->ResolveLoadedLinks();
    m_pSynth->m_loading = 0;
    CInst* pInCopy = nullptr;
    ASSERT_TRUE(ResolveItemPath(pInCopy, pCopy, CItemPath{0, 2, 2}, false));
    EXPECT_EQ(pOutCopy->GetLinkedIns(), (std::vector<CInstWirelessIn*>{dynamic_cast<CInstWirelessIn*>(pInCopy)}));
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

// Names that arrive at run time: a sender renamed moves its receivers, telling those it left and
// those it found with one new trigger id; a receiver renamed finds the other sender.
TEST_F(WirelessTest, DynamicNamesMoveTheLinksAtRunTime)
{
    constexpr WORD kDynamicOutId = 701, kDynamicInId = 703;
    CInstCustom* pM = AddModule(Top());
    const auto sender = [&](const char* pszName, float value) {
        auto* p = dynamic_cast<CInstWirelessOut*>(CreateInstById(kDynamicOutId, pM, nullptr));
        pM->GetModuleContents().AddInst(p);
        p->SetInputType(0, kConnectorFloat);
        p->SetWirelessName(pszName);
        CNode* pValue = AddNode(pM, kConnectorFloat);
        pValue->m_value = value;
        Connect(pM, pValue->GetOutput(0), p->GetInput(0));
        CNode* pName = AddNode(pM, kConnectorString);
        pName->m_text = pszName;   // linking the name triggers its input
        Connect(pM, pName->GetOutput(0), p->GetInput(1));
        return std::make_pair(p, pName);
    };
    auto [pA, pNameA] = sender("A", 1.5f);
    auto [pB, pNameB] = sender("B", 2.5f);
    STriggerLog log;
    struct SReceiver {
        CInstWirelessIn* pIn;
        CNode* pName;
        CNode* pConsumer;
    };
    std::vector<SReceiver> receivers;
    for (const char* pszName : {"A", "A", "B"}) {
        CInstCustom* pInner = AddModule(pM);
        auto* pIn = dynamic_cast<CInstWirelessIn*>(CreateInstById(kDynamicInId, pInner, nullptr));
        pInner->GetModuleContents().AddInst(pIn);
        pIn->SetOutputType(0, kConnectorFloat);
        pIn->SetWirelessName(pszName);
        CNode* pName = AddNode(pInner, kConnectorString);
        pName->m_text = pszName;
        Connect(pInner, pName->GetOutput(0), pIn->GetInput(0));
        CNode* pConsumer = AddNode(pInner, kConnectorFloat, &log);
        Connect(pInner, pIn->GetOutput(0), pConsumer->GetInput(0));
        receivers.push_back({pIn, pName, pConsumer});
    }
    pA->ReLink();
    pB->ReLink();
    ASSERT_EQ(pA->GetLinkedIns().size(), 2u);

    const auto rename = [&](CNode* pName, const char* pszText, CInst* pOwner, int input) {
        pName->m_text = pszText;
        log.entries.clear();
        pOwner->GetInput(input)->Trigger(NewId());
    };
    const auto consumers = [&](std::initializer_list<int> which) {
        std::vector<const CInst*> out;
        for (int k : which)
            out.push_back(receivers[k].pConsumer);
        return out;
    };
    const auto fired = [&] {
        std::vector<const CInst*> out;
        for (const auto& [pWho, id] : log.entries)
            out.push_back(pWho);
        return out;
    };

    // An unchanged name does nothing.
    rename(pNameA, "A", pA, 1);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(pA->GetLinkedIns().size(), 2u);

    // A to B: the two A receivers lose it, the B receiver gains it; all fire with one new id.
    rename(pNameA, "B", pA, 1);
    EXPECT_EQ(fired(), consumers({0, 1, 2}));
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].second, log.entries[2].second);
    EXPECT_EQ(pA->GetLinkedIns(), std::vector<CInstWirelessIn*>{receivers[2].pIn});
    EXPECT_TRUE(receivers[0].pIn->GetLinkedOuts().empty());

    // A receiver renamed to the other sender's name reads that sender's value.
    rename(receivers[0].pName, "B", receivers[0].pIn, 0);
    EXPECT_EQ(fired(), consumers({0}));
    EXPECT_EQ(receivers[0].pIn->R2L_GetFloat(NewId(), 0), 1.5f + 2.5f) << "both senders are named B now";
    rename(pNameB, "C", pB, 1);
    rename(receivers[0].pName, "C", receivers[0].pIn, 0);
    EXPECT_EQ(fired(), consumers({0}));
    EXPECT_EQ(receivers[0].pIn->GetLinkedOuts(), std::vector<CInstWirelessOut*>{pB});
    EXPECT_EQ(receivers[0].pIn->R2L_GetFloat(NewId(), 0), 2.5f);
    // The same name again at a receiver does nothing.
    rename(receivers[0].pName, "C", receivers[0].pIn, 0);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(receivers[0].pIn->GetLinkedOuts(), std::vector<CInstWirelessOut*>{pB});

    // A sender renamed to a name nobody has still tells the receivers it left.
    rename(pNameB, "Z", pB, 1);
    EXPECT_EQ(fired(), consumers({0}));
    EXPECT_TRUE(pB->GetLinkedIns().empty());
    EXPECT_TRUE(receivers[0].pIn->GetLinkedOuts().empty());
}
