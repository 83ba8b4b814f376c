#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"

namespace {

// The boundary components' own descriptors, for runs where the catalogue has not filled them.
void EnsureBoundaryDescriptors()
{
    if (!GetInstSymbol(kAllInTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllInTypeId);
        p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
        p->AddOutput(1, kConnectorTemplate, "", "");
    }
    if (!GetInstSymbol(kAllOutTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllOutTypeId);
        p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
        p->AddInput(1, kConnectorTemplate, "", "");
    }
}

// A component with the connectors it is given, recording what reaches it.
class CNode : public CInst {
public:
    CNode(CInstCustom* pParent, std::vector<int> inTypes, std::vector<int> outTypes) : CInst(0, pParent, nullptr)
    {
        for (size_t i = 0; i < inTypes.size(); ++i) {
            m_inputs.push_back(new CConnectorIn(this, static_cast<int>(i), 0, 0));
            m_inputs.back()->SetType(inTypes[i]);
        }
        for (size_t i = 0; i < outTypes.size(); ++i) {
            m_outputs.push_back(new CConnectorOut(this, static_cast<int>(i), 0, 0));
            m_outputs.back()->SetType(outTypes[i]);
        }
    }

    float R2L_GetFloat(DWORD, int) override { return m_value; }
    void L2R_TriggerId(DWORD, int index) override { m_triggers.push_back(index); }
    void R2L_SetInOutType(DWORD, int type, int) override { m_setTypes.push_back(type); }
    bool L2R_StreamIsActive(DWORD, int) override
    {
        ++m_activeAsks;
        return true;
    }

    float m_value = 0.0f;
    std::vector<int> m_triggers;
    std::vector<int> m_setTypes;
    int m_activeAsks = 0;
};

class ModuleIOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureBoundaryDescriptors();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        ClearMessageBoxes();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = new CInstCustom(kModuleTypeId, m_pSynth->m_pTopModule, nullptr);
        m_pSynth->m_pTopModule->GetModuleContents().AddInst(m_pModule);
    }
    void TearDown() override
    {
        m_pSynth.reset();
        GetPropertyLinkAccess() = SPropertyLinkAccess();
        ResetEngineSeams();
        SetRunMode(m_savedMode);
        ClearMessageBoxes();
    }

    CInstCustom* Top() const { return m_pSynth->m_pTopModule; }

    template <class T> T* AddIo(CInstCustom* pModule, WORD typeId, float x = 0, float y = 0)
    {
        const float position[2] = {x, y};
        T* p = new T(typeId, pModule, position);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }

    CNode* AddNode(CInstCustom* pModule, std::vector<int> inTypes, std::vector<int> outTypes)
    {
        auto* p = new CNode(pModule, std::move(inTypes), std::move(outTypes));
        pModule->GetModuleContents().AddInst(p);
        return p;
    }

    // A link made as the editor makes it: joined, then both ends told.
    static CLink* Connect(CInstCustom* pModule, CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        CLink* pLink = pModule->AddLink(pFrom, pTo);
        pLink->NotifyEnds();
        return pLink;
    }

    static void Unlink(CLink* pLink)
    {
        pLink->Disconnect(true);
        delete pLink;
    }

    int m_savedMode = 0;
    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pModule = nullptr;
};

// ---- creation and legacy ids ----------------------------------------------------------------------------

TEST_F(ModuleIOTest, LegacyIdsFixTheirConnectorType)
{
    struct SCase {
        WORD typeId;
        bool input;
        int type;
    };
    const SCase cases[] = {
        {2, true, kConnectorString},   {75, true, kConnectorMono},    {122, true, kConnectorNone},
        {135, true, kConnectorBus},    {4, false, kConnectorString},  {9, false, kConnectorMono},
        {10, false, kConnectorMono},   {76, false, kConnectorMono},   {123, false, kConnectorNone},
        {136, false, kConnectorBus},   {113, false, kConnectorTrigger},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        if (c.input) {
            CInstAllIn in(c.typeId, nullptr, nullptr);
            EXPECT_EQ(in.GetTypeId(), kAllInTypeId);
            EXPECT_EQ(in.GetCreatedTypeId(), c.typeId);
            ASSERT_NE(in.GetOutput(0), nullptr);
            EXPECT_EQ(in.GetOutput(0)->GetType(), c.type);
            EXPECT_EQ(in.GetTypeFlags(), kIoFlagFixed);
            EXPECT_FALSE(in.IsOutputTemplate(0));
        } else {
            CInstAllOut out(c.typeId, nullptr, nullptr);
            EXPECT_EQ(out.GetTypeId(), kAllOutTypeId);
            ASSERT_NE(out.GetInput(0), nullptr);
            EXPECT_EQ(out.GetInput(0)->GetType(), c.type);
            EXPECT_EQ(out.GetTypeFlags(), kIoFlagFixed);
            EXPECT_FALSE(out.IsInputTemplate(0));
        }
    }
    CInstAllIn current(kAllInTypeId, nullptr, nullptr);
    EXPECT_EQ(current.GetTypeFlags(), 0);
    EXPECT_TRUE(current.IsOutputTemplate(0));
    EXPECT_EQ(current.GetInIndex(), -1);
}

TEST_F(ModuleIOTest, CreationInAModuleTakesTheNextFreeConnector)
{
    CInstAllIn* pIn0 = AddIo<CInstAllIn>(m_pModule, 3);
    CInstAllIn* pIn1 = AddIo<CInstAllIn>(m_pModule, kAllInTypeId);
    CInstAllOut* pOut0 = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    EXPECT_EQ(pIn0->GetInIndex(), 0);
    EXPECT_EQ(pIn1->GetInIndex(), 1);
    EXPECT_EQ(pOut0->GetOutIndex(), 0);
    ASSERT_EQ(m_pModule->GetInputCount(), 2);
    ASSERT_EQ(m_pModule->GetOutputCount(), 1);
    EXPECT_EQ(m_pModule->GetAllIns(), (std::vector<CInstAllIn*>{pIn0, pIn1}));
    EXPECT_EQ(m_pModule->GetInput(0)->GetType(), kConnectorFloat);
    EXPECT_EQ(m_pModule->GetInput(1)->GetType(), kConnectorTemplate);
    EXPECT_EQ(m_pModule->GetInput(1)->GetIndex(), 1);
    EXPECT_EQ(m_pModule->GetInput(1)->GetPinY(), 4);
    EXPECT_EQ(m_pModule->GetInput(1)->GetPinX(), -1);
    EXPECT_EQ(m_pModule->GetOutput(0)->GetPinX(), 5);
    EXPECT_EQ(m_pModule->GetOuterInput(pIn1), m_pModule->GetInput(1));
    EXPECT_EQ(pOut0->GetOuterConnector(), m_pModule->GetOutput(0));
}

// ---- labels ------------------------------------------------------------------------------------------------

TEST_F(ModuleIOTest, LabelTextSplitsIntoLabelAndPinLabel)
{
    struct SCase {
        const char* text;
        const char* label;
        const char* pinLabel;
    };
    const SCase cases[] = {
        {"Gain\\nIn", "Gain", "In"},
        {"Gain\\n", "Gain", "<0>"},
        {"Gain", "Gain", ""},
        {"\\nPin", "", "Pin"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CInstAllIn in(kAllInTypeId, nullptr, nullptr);
        in.SetLabel(c.text);
        EXPECT_STREQ(in.GetLabel(), c.label);
        EXPECT_STREQ(in.GetPinLabel(), c.pinLabel);
        EXPECT_STREQ(JoinPinLabel(in.GetLabel(), in.GetPinLabel()), c.text);
        CInstAllOut out(kAllOutTypeId, nullptr, nullptr);
        out.SetLabel(c.text);
        EXPECT_STREQ(out.GetLabel(), c.label);
        EXPECT_STREQ(out.GetPinLabel(), c.pinLabel);
    }
}

// ---- unassigned forwarders --------------------------------------------------------------------------------

TEST_F(ModuleIOTest, UnassignedIndexIsReportedAndAnswersEmpty)
{
    CInstAllIn in(kAllInTypeId, nullptr, nullptr);
    CInstAllOut out(kAllOutTypeId, nullptr, nullptr);
    struct SCase {
        const char* text;
        std::function<bool()> call; // true when the answer is the empty one
    };
    const SCase cases[] = {
        {"CInstAllIn::R2L_GetFloat> m_inIndex==-1", [&] { return in.R2L_GetFloat(1, 0) == 0.0f; }},
        {"CInstAllIn::R2L_GetString> m_inIndex==-1", [&] { return in.R2L_GetString(1, 0).IsEmpty(); }},
        {"CInstAllIn::R2L_GetBoolean> m_inIndex==-1", [&] { return !in.R2L_GetBoolean(1, 0); }},
        {"CInstAllIn::R2L_GetFloatArray> m_inIndex==-1", [&] { return in.R2L_GetFloatArray(1, 0) == nullptr; }},
        {"CInstAllIn::R2L_InitSound> m_inIndex==-1", [&] { in.R2L_InitSound(1, nullptr, 0); return true; }},
        {"CInstAllIn::R2L_BusGetFloat> m_inIndex==-1", [&] { return in.R2L_BusGetFloat("a", 1, 0) == 0.0f; }},
        {"CInstAllOut::L2R_TriggerId> m_outIndex==-1", [&] { out.L2R_TriggerId(1, 0); return true; }},
        {"CInstAllOut::T_Event> m_outIndex==-1", [&] { out.T_Event(nullptr, 0); return true; }},
        {"CInstAllOut::L2R_GetRule> m_outIndex==-1", [&] { return out.L2R_GetRule(1, 0) == nullptr; }},
        {"CInstAllOut::L2R_StreamIsActive> m_outIndex==-1", [&] { return !out.L2R_StreamIsActive(1, 0); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        ClearMessageBoxes();
        EXPECT_TRUE(c.call());
        const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    }
    ClearMessageBoxes();
    CMonoSoundProcess* pProcess = reinterpret_cast<CMonoSoundProcess*>(0x10);
    in.R2L_InitData(1, pProcess, 0);
    EXPECT_EQ(in.GetMonoSoundProcess(), nullptr);
    EXPECT_EQ(TakeMessageBoxes().size(), 1u);
    EXPECT_EQ(in.R2L_GetModuleGui(1, 0), nullptr);
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

// ---- type negotiation --------------------------------------------------------------------------------------

TEST_F(ModuleIOTest, SetInOutTypeAtAnInputFollowsItsStreamKind)
{
    struct SCase {
        int outputType;
        BYTE flags;
        int arriving;
        int expected; // -1: nothing changes
    };
    const SCase cases[] = {
        {kConnectorStream, 0, kConnectorMono, kConnectorMono},
        {kConnectorFloat, kIoFlagStream, kConnectorPoly, kConnectorPoly},
        {kConnectorStreamBoolean, 0, kConnectorMono, kConnectorMonoBoolean},
        {kConnectorStreamBoolean, 0, kConnectorPoly, kConnectorPolyBoolean},
        {kConnectorStreamBoolean, 0, kConnectorPolyBoolean, kConnectorPolyBoolean},
        {kConnectorStreamBoolean, 0, kConnectorMono4, kConnectorStreamBoolean},
        {kConnectorStreamDouble, 0, kConnectorMono4, kConnectorStreamDouble},
        {kConnectorStreamDouble, 0, kConnectorMono, kConnectorMonoDouble},
        {kConnectorStreamDouble, 0, kConnectorMono4Double, kConnectorMono4Double},
        {kConnectorPoly, kIoFlagStreamDouble, kConnectorPoly, kConnectorPolyDouble},
        {kConnectorFloat, kIoFlagFixed, kConnectorMono, -1},
    };
    CNode* pProducer = AddNode(Top(), {}, {kConnectorStream});
    CInstAllIn* pIn = AddIo<CInstAllIn>(m_pModule, kAllInTypeId);
    Connect(Top(), pProducer->GetOutput(0), m_pModule->GetInput(0));
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputType << "/" << int(c.flags) << " <- " << c.arriving);
        pIn->GetOutput(0)->SetType(c.outputType);
        pIn->SetTypeFlags(c.flags);
        pProducer->m_setTypes.clear();
        pIn->R2L_SetInOutType(100, c.arriving, 0);
        if (c.expected < 0) {
            EXPECT_EQ(pIn->GetOutput(0)->GetType(), c.outputType);
            EXPECT_TRUE(pProducer->m_setTypes.empty());
        } else {
            EXPECT_EQ(pIn->GetOutput(0)->GetType(), c.expected);
            EXPECT_EQ(m_pModule->GetInput(0)->GetType(), c.expected);
            EXPECT_EQ(pProducer->m_setTypes, std::vector<int>{c.expected});
        }
    }
}

TEST_F(ModuleIOTest, InputFallsBackToItsStreamKindWhenItsSoundLinkGoes)
{
    CNode* pOutside = AddNode(Top(), {}, {kConnectorPoly});
    CInstAllIn* pIn = AddIo<CInstAllIn>(m_pModule, kAllInTypeId);
    CNode* pInside = AddNode(m_pModule, {kConnectorPoly}, {});
    Connect(Top(), pOutside->GetOutput(0), m_pModule->GetInput(0));
    CLink* pInner = Connect(m_pModule, pIn->GetOutput(0), pInside->GetInput(0));
    EXPECT_EQ(pIn->GetOutput(0)->GetType(), kConnectorPoly);
    EXPECT_EQ(pIn->GetTypeFlags() & kIoFlagStream, kIoFlagStream);
    EXPECT_EQ(pIn->GetTypeFlags() & kIoFlagFixed, 0);

    pOutside->m_setTypes.clear();
    Unlink(pInner);
    EXPECT_EQ(pIn->GetOutput(0)->GetType(), kConnectorStream);
    EXPECT_EQ(m_pModule->GetInput(0)->GetType(), kConnectorStream);
    EXPECT_FALSE(pOutside->m_setTypes.empty());
    EXPECT_EQ(pOutside->m_setTypes.front(), kConnectorStream);
}

TEST_F(ModuleIOTest, AdoptedTypeStaysWhileEitherSideIsLinked)
{
    struct SCase {
        bool chosen; // the type was set with SetOutputType instead of adopted
        bool outerLinked;
        int expected;
    };
    const SCase cases[] = {
        {false, true, kConnectorFloat},
        {false, false, kConnectorTemplate},
        {true, false, kConnectorFloat},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << c.outerLinked);
        auto* pModule = new CInstCustom(kModuleTypeId, Top(), nullptr);
        Top()->GetModuleContents().AddInst(pModule);
        CInstAllIn* pIn = AddIo<CInstAllIn>(pModule, kAllInTypeId);
        CNode* pInside = AddNode(pModule, {kConnectorFloat}, {});
        CNode* pOutside = AddNode(Top(), {}, {kConnectorFloat});
        if (c.outerLinked)
            Connect(Top(), pOutside->GetOutput(0), pModule->GetInput(0));
        if (c.chosen)
            pIn->SetOutputType(0, kConnectorFloat);
        CLink* pInner = Connect(pModule, pIn->GetOutput(0), pInside->GetInput(0));
        ASSERT_EQ(pIn->GetOutput(0)->GetType(), kConnectorFloat);
        EXPECT_EQ(pIn->GetTypeFlags(), c.chosen ? kIoFlagFixed : 0);
        Unlink(pInner);
        EXPECT_EQ(pIn->GetOutput(0)->GetType(), c.expected);
        EXPECT_EQ(pModule->GetInput(0)->GetType(), c.expected);
    }
}

TEST_F(ModuleIOTest, OutputRepeatsNoAnswerForTheSameTriggerId)
{
    CInstAllOut* pOut = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    CNode* pInside = AddNode(m_pModule, {}, {kConnectorStream});
    CNode* pOutside = AddNode(Top(), {kConnectorStream}, {});
    m_pModule->AddLink(pInside->GetOutput(0), pOut->GetInput(0));
    Top()->AddLink(m_pModule->GetOutput(0), pOutside->GetInput(0));
    pOut->GetInput(0)->SetType(kConnectorStream);

    EXPECT_TRUE(pOut->L2R_StreamIsActive(500, 0));
    EXPECT_TRUE(pOut->L2R_StreamIsActive(500, 0));
    EXPECT_EQ(pOutside->m_activeAsks, 1);
    EXPECT_TRUE(pOut->L2R_StreamIsActive(501, 0));
    EXPECT_EQ(pOutside->m_activeAsks, 2);

    pOut->R2L_SetInOutType(600, kConnectorPoly, 0);
    pOut->R2L_SetInOutType(600, kConnectorMono, 0);
    EXPECT_EQ(pInside->m_setTypes, std::vector<int>{kConnectorPoly});
    EXPECT_EQ(pOut->GetInput(0)->GetType(), kConnectorPoly);
    EXPECT_EQ(m_pModule->GetOutput(0)->GetType(), kConnectorPoly);
}

TEST_F(ModuleIOTest, FixedSoundOutputTurnsTheWaveBackOncePerId)
{
    CInstAllOut* pOut = AddIo<CInstAllOut>(m_pModule, 24);
    CNode* pInside = AddNode(m_pModule, {}, {kConnectorPoly});
    CNode* pOutside = AddNode(Top(), {kConnectorPoly}, {});
    m_pModule->AddLink(pInside->GetOutput(0), pOut->GetInput(0));
    Top()->AddLink(m_pModule->GetOutput(0), pOutside->GetInput(0));
    ASSERT_TRUE(pOut->IsFixedPolyMono());

    pOut->L2R_ReLinkType(77, 0);
    pOut->L2R_ReLinkType(77, 0);
    EXPECT_EQ(pInside->m_setTypes, std::vector<int>{kConnectorPoly});
    // Init starts the same turned-back wave so that the producers learn the type.
    pOut->Init();
    EXPECT_EQ(pInside->m_setTypes.size(), 2u);
}

// ---- records -------------------------------------------------------------------------------------------------

struct SRecord {
    short version;
    bool input;
    WORD createdId;
    std::function<void(CArchive&)> write; // the class data after the base record
    const char* storedLabel;
    const char* label;
    const char* pinLabel;
    int type;
    BYTE flags;
};

TEST_F(ModuleIOTest, RecordsReadByVersion)
{
    const SRecord cases[] = {
        {171, true, kAllInTypeId, [](CArchive& ar) { ar << int(kConnectorFloat) << BYTE(1) << CString("Pin"); },
         "Lbl", "Lbl", "Pin", kConnectorFloat, 1},
        {171, true, kAllInTypeId, [](CArchive& ar) { ar << int(10) << BYTE(0) << CString(""); }, "L", "L", "",
         kConnectorFloatArray, 0},
        {144, true, kAllInTypeId, [](CArchive& ar) { ar << BYTE(kConnectorInt) << BYTE(9) << CString("P"); }, "L",
         "L", "P", kConnectorInt, 9},
        {59, true, kAllInTypeId, [](CArchive& ar) { ar << BYTE(kConnectorInt) << BYTE(9) << CString("P"); }, "L",
         "P", "L", kConnectorInt, 1},
        {126, true, kAllInTypeId, [](CArchive& ar) { ar << BYTE(26) << BYTE(0) << CString("A"); }, "B", "A", "B",
         kConnectorPoly, 0},
        {10, true, kAllInTypeId, [](CArchive& ar) { ar << BYTE(kConnectorFloat) << BYTE(0); }, "L", "L", "",
         kConnectorFloat, 0},
        {5, true, kAllInTypeId, [](CArchive& ar) { ar << BYTE(kConnectorFloat); }, "L", "L", "", kConnectorFloat, 0},
        {140, true, 75, [](CArchive&) {}, "L", "L", "", kConnectorMono, 1},
        {144, false, kAllOutTypeId, [](CArchive& ar) { ar << int(kConnectorString) << BYTE(1); }, "Out{$ss$}Pin",
         "Out", "Pin", kConnectorString, 1},
        {145, false, kAllOutTypeId,
         [](CArchive& ar) { ar << int(kConnectorString) << BYTE(1) << CString(""); }, "Out{$ss$}Pin",
         "Out{$ss$}Pin", "", kConnectorString, 1},
        {100, false, 5, [](CArchive&) {}, "A{$ss$}B", "A", "B", kConnectorFloat, 1},
    };
    for (const SRecord& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.createdId << " " << c.storedLabel);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            if (c.version < 121)
                ar << BYTE(3) << BYTE(4);
            else
                ar << WORD(3) << WORD(4);
            ar << CString(c.storedLabel);
            c.write(ar);
            ar << BYTE(0xA5);
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        std::unique_ptr<CInst> pInst;
        int type = -1;
        BYTE flags = 0;
        CString pinLabel;
        if (c.input) {
            auto* p = new CInstAllIn(c.createdId, nullptr, nullptr);
            pInst.reset(p);
            p->Load(ar, c.version);
            type = p->GetOutput(0)->GetType();
            flags = p->GetTypeFlags();
            pinLabel = p->GetPinLabel();
        } else {
            auto* p = new CInstAllOut(c.createdId, nullptr, nullptr);
            pInst.reset(p);
            p->Load(ar, c.version);
            type = p->GetInput(0)->GetType();
            flags = p->GetTypeFlags();
            pinLabel = p->GetPinLabel();
        }
        EXPECT_STREQ(pInst->GetLabel(), c.label);
        EXPECT_STREQ(pinLabel, c.pinLabel);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(flags, c.flags);
        BYTE sentinel = 0;
        ar >> sentinel;
        EXPECT_EQ(sentinel, 0xA5) << "the record was not read to its end";
    }
}

TEST_F(ModuleIOTest, RecordRoundTripsAtTheCurrentVersion)
{
    CInstAllIn in(kAllInTypeId, nullptr, nullptr);
    in.SetLabel("Gain\\nIn");
    in.SetOutputType(0, kConnectorStreamDouble);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        in.Save(ar);
        ar.Close();
    }
    const ULONGLONG length = file.GetLength();
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    WORD typeId = 0;
    ar >> typeId;
    EXPECT_EQ(typeId, kAllInTypeId);
    CInstAllIn back(typeId, nullptr, nullptr);
    back.Load(ar, 171);
    EXPECT_STREQ(back.GetLabel(), "Gain");
    EXPECT_STREQ(back.GetPinLabel(), "In");
    EXPECT_EQ(back.GetOutput(0)->GetType(), kConnectorStreamDouble);
    EXPECT_EQ(back.GetTypeFlags(), kIoFlagFixed | kIoFlagStreamDouble);
    ar.Close();

    CMemFile again;
    {
        CArchive store(&again, CArchive::store);
        back.Save(store);
        store.Close();
    }
    ASSERT_EQ(again.GetLength(), length);
    EXPECT_EQ(std::memcmp(again.GetData(), file.GetData(), static_cast<size_t>(length)), 0);
}

TEST_F(ModuleIOTest, BrokenRecordsRaiseLoadErrors)
{
    struct SCase {
        const char* what;
        std::function<void(CArchive&)> write;
    };
    const SCase cases[] = {
        {"type outside the table", [](CArchive& ar) { ar << int(4000) << BYTE(0) << CString(""); }},
        {"negative type", [](CArchive& ar) { ar << int(-3) << BYTE(0) << CString(""); }},
        {"record cut short", [](CArchive& ar) { ar << int(kConnectorFloat); }},
        {"pin label longer than the data", [](CArchive& ar) { ar << int(kConnectorFloat) << BYTE(0) << BYTE(40); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            c.write(ar);
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CInstAllIn in(kAllInTypeId, nullptr, nullptr);
        // Every load fault is a std::exception with a text the caller can show.
        bool raised = false;
        try {
            in.LoadData(ar, 171);
        } catch (const std::exception& e) {
            raised = std::strlen(e.what()) > 0;
        }
        EXPECT_TRUE(raised);
    }
}

TEST_F(ModuleIOTest, FailedRecordLeavesTheModuleListsAsTheyWere)
{
    AddIo<CInstAllIn>(m_pModule, kAllInTypeId);
    AddIo<CInstAllOut>(m_pModule, kAllOutTypeId);
    for (WORD typeId : {kAllInTypeId, kAllOutTypeId}) {
        SCOPED_TRACE(typeId);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << typeId << WORD(1) << WORD(1) << CString("cut") << int(kConnectorFloat);
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        EXPECT_THROW(ReadInstFromArchive(ar, 171, m_pModule), std::exception);
        EXPECT_EQ(m_pModule->GetInputCount(), 1);
        EXPECT_EQ(m_pModule->GetAllIns().size(), 1u);
        EXPECT_EQ(m_pModule->GetOutputCount(), 1);
        EXPECT_EQ(m_pModule->GetAllOuts().size(), 1u);
    }
}

// ---- detach and attach ---------------------------------------------------------------------------------------

TEST_F(ModuleIOTest, DetachingAnInputRenumbersAndUndoRestoresItsLinks)
{
    CInstAllIn* pIns[3];
    CNode* pSources[3];
    for (int i = 0; i < 3; ++i) {
        pIns[i] = AddIo<CInstAllIn>(m_pModule, kAllInTypeId, 2, static_cast<float>(4 * i));
        pSources[i] = AddNode(Top(), {}, {kConnectorFloat});
        Connect(Top(), pSources[i]->GetOutput(0), m_pModule->GetInput(i));
    }
    CConnectorIn* pSecond = m_pModule->GetInput(1);
    ASSERT_EQ(pSecond->GetLinkCount(), 1);

    pIns[1]->MarkRemoved();
    EXPECT_EQ(pIns[1]->GetParkedConnector(), pSecond);
    ASSERT_EQ(m_pModule->GetInputCount(), 2);
    EXPECT_EQ(m_pModule->GetInput(1), pIns[2]->GetOuterConnector());
    EXPECT_EQ(pIns[2]->GetInIndex(), 1);
    EXPECT_EQ(m_pModule->GetInput(1)->GetIndex(), 1);
    EXPECT_EQ(m_pModule->GetInput(1)->GetPinY(), 4);
    EXPECT_EQ(pSources[1]->GetOutput(0)->GetLinkCount(), 0);

    pIns[1]->Restore();
    EXPECT_EQ(pIns[1]->GetParkedConnector(), nullptr);
    ASSERT_EQ(m_pModule->GetInputCount(), 3);
    EXPECT_EQ(m_pModule->GetInput(1), pSecond);
    EXPECT_EQ(pIns[2]->GetInIndex(), 2);
    EXPECT_EQ(m_pModule->GetAllIns(), (std::vector<CInstAllIn*>{pIns[0], pIns[1], pIns[2]}));
    EXPECT_EQ(pSources[1]->GetOutput(0)->GetLinkCount(), 1);
    EXPECT_EQ(pSecond->GetLinkCount(), 1);
}

TEST_F(ModuleIOTest, DetachingAnOutputParksItsConnector)
{
    CInstAllOut* pA = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 0, 0);
    CInstAllOut* pB = AddIo<CInstAllOut>(m_pModule, kAllOutTypeId, 0, 4);
    CNode* pSink = AddNode(Top(), {kConnectorFloat}, {});
    Connect(Top(), m_pModule->GetOutput(0), pSink->GetInput(0));
    CConnectorOut* pFirst = m_pModule->GetOutput(0);

    pA->MarkRemoved();
    EXPECT_EQ(pA->GetParkedConnector(), pFirst);
    EXPECT_EQ(m_pModule->GetOutputCount(), 1);
    EXPECT_EQ(pB->GetOutIndex(), 0);
    EXPECT_EQ(pSink->GetInput(0)->GetLinkCount(), 0);
    pA->Restore();
    EXPECT_EQ(m_pModule->GetOutput(0), pFirst);
    EXPECT_EQ(pB->GetOutIndex(), 1);
    EXPECT_EQ(pSink->GetInput(0)->GetLinkCount(), 1);

    // A component destroyed while removed takes its parked connector and links with it.
    pB->MarkRemoved();
    std::erase(m_pModule->GetContents(), static_cast<CInst*>(pB));
    delete pB;
    EXPECT_EQ(m_pModule->GetOutputCount(), 1);
}

// ---- property variants ----------------------------------------------------------------------------------------

struct SOwnerLog {
    std::vector<int> asked;
    std::vector<int> changed;
};
SOwnerLog* g_pOwnerLog = nullptr;

TEST_F(ModuleIOTest, PropertyVariantsAskTheirLink)
{
    SOwnerLog log;
    g_pOwnerLog = &log;
    SPropertyLinkAccess& access = GetPropertyLinkAccess();
    access.pfnGetOwnerFloat = [](CPropertyLink*, DWORD, WORD index) {
        g_pOwnerLog->asked.push_back(index);
        return index == 65535 ? 0.0f : 2.5f;
    };
    access.pfnGetOwnerLabel = [](CPropertyLink*) { return CString("Owner"); };
    access.pfnGetOwnerString = [](CPropertyLink*, DWORD, WORD) { return CString("value"); };
    access.pfnNotifyOwnerValueChanged = [](CPropertyLink*, DWORD, int index) { g_pOwnerLog->changed.push_back(index); };
    auto* pLink = reinterpret_cast<CPropertyLink*>(0x20);

    const size_t inputs = m_pModule->GetAllIns().size();
    CInstAllInProp in0(kAllInTypeId, m_pModule, nullptr, pLink);
    CInstAllInProp in3(kAllInTypeId, m_pModule, nullptr, pLink);
    EXPECT_EQ(m_pModule->GetAllIns().size(), inputs) << "variants take over connectors, they make none";
    in0.SetInIndex(0);
    in3.SetInIndex(3);
    EXPECT_TRUE(in0.IsPropertyVariant());
    EXPECT_STREQ(in0.R2L_GetString(1, 0), "Owner");
    EXPECT_EQ(in0.R2L_GetFloat(1, 0), 0.0f);
    EXPECT_STREQ(in3.R2L_GetString(1, 0), "value");
    EXPECT_EQ(in3.R2L_GetFloat(1, 0), 2.5f);
    EXPECT_EQ(log.asked, (std::vector<int>{65535, 2}));
    EXPECT_EQ(in3.R2L_GetInt(1, 0), 0) << "no getter installed answers empty";

    CInstAllOutProp out(kAllOutTypeId, m_pModule, nullptr, pLink);
    out.SetOutIndex(4);
    out.L2R_TriggerId(9, 0);
    EXPECT_EQ(log.changed, std::vector<int>{4});
    EXPECT_TRUE(TakeMessageBoxes().empty());
    g_pOwnerLog = nullptr;
}

} // namespace
