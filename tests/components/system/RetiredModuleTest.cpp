#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "components/gui/MouseComponents.h"
#include "components/system/RetiredModule.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/ModuleRecord.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppInfo.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/RunModeScope.h"
#include "tests/support/TempDir.h"

namespace {

constexpr short kVersion = static_cast<short>(kCurrentFileVersion);
constexpr WORD kFloatBoxId = 11;

// A float output that answers what the test sets.
class CFloatSource : public CInst {
public:
    CFloatSource(CInstCustom* pParent, float value) : CInst(0, pParent, nullptr), m_value(value)
    {
        auto* p = new CConnectorOut(this, 0, 0, 0);
        p->SetType(kConnectorFloat);
        GetOutputs().push_back(p);
    }
    float R2L_GetFloat(DWORD, int) override { return m_value; }
    float m_value;
};

// An old record: the type id, the base record (16-bit position, label), then the old data.
Bytes OldRecord(WORD typeId, WORD x, WORD y, const char* pszLabel, const std::function<void(CArchive&)>& rest)
{
    return Write([&](CArchive& ar) {
        ar << typeId << x << y << CString(pszLabel);
        if (rest)
            rest(ar);
    });
}

class RetiredModuleTest : public ::testing::Test {
protected:
    // Reads the record as a schematic load does; fails the test when bytes are left over.
    CInst* ReadBack(const Bytes& record) { return ReadBack(record, m_root); }
    static CInst* ReadBack(const Bytes& record, CInstCustom& parent)
    {
        CInst* pInst = nullptr;
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pInst = ReadInstFromArchive(ar, kVersion, &parent); }), 0u);
        return pInst;
    }

    CInstCustom m_root{kModuleTypeId, nullptr, nullptr};
};

TEST_F(RetiredModuleTest, OldRecordsLoadAsAModuleThatSavesAndReloadsAsItself)
{
    struct SCase {
        WORD typeId;
        std::function<void(CArchive&)> rest;
    };
    const SCase cases[] = {
        {7, nullptr},
        {26, [](CArchive& ar) { ar << 1.0f << 2.0f; }},
        {50, [](CArchive& ar) { ar << 1.0 << 2.0 << 3.0; }},
        {120, [](CArchive& ar) { ar << DWORD(2) << 1 << 2 << DWORD(1) << 3; }},
        {156, [](CArchive& ar) { ar << DWORD(1) << 4.0; }},
        {526, [](CArchive& ar) { ar << BYTE(1); }},
        {1190, nullptr},
        {1069, [](CArchive& ar) { ar << CString("a") << CString("b") << DWORD(1) << 9; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        std::unique_ptr<CInst> pLoaded(ReadBack(OldRecord(c.typeId, 12, 30, "Old name", c.rest)));
        auto* pRetired = dynamic_cast<CInstDeprecated*>(pLoaded.get());
        ASSERT_NE(pRetired, nullptr);
        EXPECT_EQ(pRetired->GetDeprecatedTypeId(), c.typeId);
        EXPECT_EQ(pRetired->GetTypeId(), kModuleTypeId);
        EXPECT_EQ(pRetired->GetX(), 12);
        EXPECT_EQ(pRetired->GetY(), 30);
        EXPECT_EQ(pRetired->GetLabel(), CString("Old name"));

        const Bytes saved = SaveRecord(*pRetired);
        std::unique_ptr<CInst> pAgain(ReadBack(saved));
        ASSERT_TRUE(pAgain);
        const CInst& inst = *pAgain;
        EXPECT_EQ(typeid(inst), typeid(CInstCustom));
        EXPECT_EQ(pAgain->GetLabel(), CString("Old name"));
        EXPECT_EQ(pAgain->GetX(), 12);
        EXPECT_EQ(SaveRecord(*pAgain), saved);
    }
}

TEST_F(RetiredModuleTest, AnEmptyOldLabelKeepsTheReplacementsLabel)
{
    std::unique_ptr<CInst> pLoaded(ReadBack(OldRecord(7, 1, 1, "", nullptr)));
    ASSERT_TRUE(pLoaded);
    EXPECT_FALSE(pLoaded->GetLabel().IsEmpty());
}

TEST_F(RetiredModuleTest, ReplacementResourcesFollowTheRetiredId)
{
    EXPECT_EQ(CInstDeprecated::GetReplacementResource(7), 4549);
    EXPECT_EQ(CInstDeprecated::GetReplacementResource(1190), 4555);
    EXPECT_EQ(CInstDeprecated::GetReplacementResource(31), 4500);
    EXPECT_EQ(CInstDeprecated::GetReplacementResource(201), 4500);
    EXPECT_EQ(CInstDeprecated::GetReplacementResource(9999), 4500);
}

TEST_F(RetiredModuleTest, OldSlidersPlaceTheDragPositionInTheirRange)
{
    struct SCase {
        WORD typeId;
        float storedX, storedY;
        float low, high;
        Gdiplus::PointF expected;
    };
    const SCase cases[] = {
        {108, 0, 5, 0, 10, {0, 0.5f}},
        {108, 0, 5, 3, 3, {0, 0}},
        {110, 7.5f, 0, 5, 10, {0.5f, 0}},
        {110, 20, 0, 0, 10, {1, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        const Bytes record = OldRecord(c.typeId, 4, 4, "Slider", [&](CArchive& ar) {
            if (c.typeId == 108)
                ar << c.storedY;
            else
                ar << c.storedX;
        });
        // The root owns the parts and their links and tears them down together.
        CInstCustom root(kModuleTypeId, nullptr, nullptr);
        CInst* pLoaded = ReadBack(record, root);
        ASSERT_TRUE(pLoaded);
        root.GetModuleContents().AddInst(pLoaded);
        auto* pRetired = dynamic_cast<CInstDeprecated*>(pLoaded);
        ASSERT_NE(pRetired, nullptr);
        auto* pLow = new CFloatSource(&root, c.low);
        auto* pHigh = new CFloatSource(&root, c.high);
        root.GetModuleContents().AddInst(pLow);
        root.GetModuleContents().AddInst(pHigh);
        root.AddLink(pLow->GetOutput(0), pRetired->GetInput(1));
        root.AddLink(pHigh->GetOutput(0), pRetired->GetInput(2));
        pRetired->Init();

        CInstMouseDragAccu* pDrag = nullptr;
        for (CInst* pInst : pRetired->GetModuleContents().GetInsts())
            if (!pDrag)
                pDrag = dynamic_cast<CInstMouseDragAccu*>(pInst);
        ASSERT_NE(pDrag, nullptr);
        EXPECT_FLOAT_EQ(pDrag->GetValue().X, c.expected.X);
        EXPECT_FLOAT_EQ(pDrag->GetValue().Y, c.expected.Y);
    }
}

// An area output that answers what the test sets.
class CAreaSource : public CInst {
public:
    CAreaSource(CInstCustom* pParent, const Gdiplus::RectF& area) : CInst(0, pParent, nullptr), m_area(area)
    {
        auto* p = new CConnectorOut(this, 0, 0, 0);
        p->SetType(kConnectorArea);
        GetOutputs().push_back(p);
    }
    Gdiplus::RectF* R2L_GetArea(DWORD, int) override { return &m_area; }
    Gdiplus::RectF m_area;
};

TEST_F(RetiredModuleTest, OldPanelTakesItsAreaAsThePanelRectangle)
{
    CInstCustom root(kModuleTypeId, nullptr, nullptr);
    CInst* pLoaded = CreateInstById(146, &root, nullptr);
    ASSERT_TRUE(pLoaded);
    root.GetModuleContents().AddInst(pLoaded);
    auto* pRetired = dynamic_cast<CInstDeprecated*>(pLoaded);
    ASSERT_NE(pRetired, nullptr);
    // The module panel is made as big as the area with its framed margins around it, and takes the
    // area as its rectangle; where the panel sits in its module stays.
    auto* pArea = new CAreaSource(&root, Gdiplus::RectF(1, 1, 10, 6));
    root.GetModuleContents().AddInst(pArea);
    root.AddLink(pArea->GetOutput(0), pRetired->GetInput(1));
    CInstModuleGui* pGui = nullptr;
    for (CInst* pInst : pRetired->GetModuleContents().GetInsts())
        if (!pGui)
            pGui = dynamic_cast<CInstModuleGui*>(pInst);
    ASSERT_NE(pGui, nullptr);
    const Gdiplus::RectF before = pGui->GetPanelArea();
    pRetired->Init();

    const Gdiplus::RectF r = pGui->GetPanelRect();
    EXPECT_TRUE(r.Equals(Gdiplus::RectF(1, 1, 10, 6))) << r.X << ", " << r.Y << ", " << r.Width << ", " << r.Height;
    const Gdiplus::RectF after = pGui->GetPanelArea();
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Y, before.Y);
}

TEST_F(RetiredModuleTest, BoundaryEntriesBecomeModuleInputsAndOutputs)
{
    struct SEntry {
        SHORT type;
        const char* pszLabel;
    };
    const SEntry entries[] = {{kConnectorFloat, "Gain"}, {kConnectorTrigger, "Go"}, {kConnectorArea, "Area"}};
    const Bytes record = OldRecord(1070, 2, 3, "Box", [&](CArchive& ar) {
        ar << CString("dropped") << CString("dropped") << DWORD(3);
        for (const SEntry& e : entries)
            ar << e.type << CString(e.pszLabel);
        ar << BYTE(1) << DWORD(2) << BYTE(7) << BYTE(8);
    });
    std::unique_ptr<CInst> pLoaded(ReadBack(record));
    auto* pRetired = dynamic_cast<CInstDeprecated*>(pLoaded.get());
    ASSERT_NE(pRetired, nullptr);
    ASSERT_EQ(pRetired->GetInputCount(), 3);
    ASSERT_EQ(pRetired->GetOutputCount(), 3);

    int ins = 0, outs = 0;
    for (CInst* pInst : pRetired->GetModuleContents().GetInsts()) {
        if (auto* pIn = dynamic_cast<CInstAllIn*>(pInst)) {
            ASSERT_LT(ins, 3);
            EXPECT_EQ(pIn->GetOutput(0)->GetType(), entries[ins].type);
            EXPECT_EQ(pIn->GetLabel(), CString(entries[ins].pszLabel));
            EXPECT_EQ(pIn->GetY(), 44 + 4 * ins);
            ++ins;
        } else if (auto* pOut = dynamic_cast<CInstAllOut*>(pInst)) {
            ASSERT_LT(outs, 3);
            EXPECT_EQ(pOut->GetInput(0)->GetType(), entries[outs].type);
            EXPECT_EQ(pOut->GetLabel(), CString(entries[outs].pszLabel));
            ++outs;
        }
    }
    EXPECT_EQ(ins, 3);
    EXPECT_EQ(outs, 3);

    std::unique_ptr<CInst> pAgain(ReadBack(SaveRecord(*pRetired)));
    ASSERT_TRUE(pAgain);
    EXPECT_EQ(pAgain->GetInputCount(), 3);
    EXPECT_EQ(pAgain->GetOutputCount(), 3);
}

TEST_F(RetiredModuleTest, ATruncatedOldRecordIsAnArchiveErrorNotACrash)
{
    // Claims a million entries but holds none.
    const Bytes record = OldRecord(120, 1, 1, "Cut", [](CArchive& ar) { ar << DWORD(1000000); });
    EXPECT_THROW(ReadBack(record), CArchiveException);
}

// A component of retired type 7 as an old file holds it: the type id and the base record, with the
// connectors the old type had.
class COldRetiredComponent : public CInst {
public:
    COldRetiredComponent(CInstCustom* pParent, int inputs, int outputs) : CInst(7, pParent, nullptr)
    {
        for (int i = 0; i < inputs; ++i) {
            auto* p = new CConnectorIn(this, i, 0, static_cast<SHORT>(i));
            p->SetType(kConnectorFloat);
            GetInputs().push_back(p);
        }
        for (int i = 0; i < outputs; ++i) {
            auto* p = new CConnectorOut(this, i, 0, static_cast<SHORT>(i));
            p->SetType(kConnectorFloat);
            GetOutputs().push_back(p);
        }
    }
};

CInst* FindByType(CInstCustom* pModule, WORD typeId)
{
    for (CInst* p : pModule->GetContents())
        if (p->GetTypeId() == typeId)
            return p;
    return nullptr;
}

TEST(RetiredModuleFileTest, LinksToARetiredComponentSurviveLoadAndSaveAndAreReported)
{
    InstallSchematicFileSeams();
    CRunModeScope mode(kRunModeEditor);
    TempDir dir;
    const std::string oldPath = dir.file("old.qnm");
    {
        CSchematicDocument old;
        CInstCustom* pRoot = old.GetRoot();
        CInst* pFloat = CreateInstById(kFloatBoxId, pRoot, nullptr);
        pRoot->GetModuleContents().AddInst(pFloat);
        auto* pRetired = new COldRetiredComponent(pRoot, 3, 2);
        pRetired->SetLabel("Old knob");
        pRoot->GetModuleContents().AddInst(pRetired);
        // Into input 2 and out of output 1: the replacement has neither of its own.
        pRoot->AddLink(pFloat->GetOutput(0), pRetired->GetInput(2));
        pRoot->AddLink(pRetired->GetOutput(1), pFloat->GetInput(0));
        CString error;
        ASSERT_TRUE(old.Save(oldPath.c_str(), error)) << error.GetString();
    }

    struct SExpectedLink {
        WORD fromType;
        int fromIndex;
        WORD toType;
        int toIndex;
    };
    // What each load holds: the replacement loads as a module (type 1) with the old type's places.
    auto expectLinks = [](CInstCustom* pRoot) {
        const SExpectedLink expected[] = {{kFloatBoxId, 0, kModuleTypeId, 2}, {kModuleTypeId, 1, kFloatBoxId, 0}};
        ASSERT_EQ(pRoot->GetLinks().size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            const CLink* pLink = pRoot->GetLinks()[i];
            EXPECT_EQ(pLink->GetFrom()->GetOwner()->GetTypeId(), expected[i].fromType);
            EXPECT_EQ(pLink->GetFrom()->GetIndex(), expected[i].fromIndex);
            EXPECT_EQ(pLink->GetTo()->GetOwner()->GetTypeId(), expected[i].toType);
            EXPECT_EQ(pLink->GetTo()->GetIndex(), expected[i].toIndex);
        }
    };

    // The editor tells the user in a box; the other run modes write to the debugger output.
    for (const int runMode : {kRunModeEditor, kRunModeExe}) {
        SCOPED_TRACE(runMode);
        CRunModeScope loadMode(runMode);
        ClearMessageBoxes();
        ClearDebugOutput();
        CString error;
        std::unique_ptr<CSchematicDocument> pLoaded = CSchematicDocument::Load(oldPath.c_str(), error);
        ASSERT_TRUE(pLoaded) << error.GetString();
        ASSERT_TRUE(dynamic_cast<CInstDeprecated*>(FindByType(pLoaded->GetRoot(), kModuleTypeId)));
        expectLinks(pLoaded->GetRoot());
        std::vector<std::string> notices;
        for (const MessageBoxRecord& box : TakeMessageBoxes())
            notices.push_back(box.text.GetString());
        const size_t boxes = notices.size();
        for (const CString& entry : TakeDebugOutput())
            if (entry.Find("retired") >= 0)
                notices.push_back(entry.GetString());
        EXPECT_EQ(boxes, runMode == kRunModeEditor ? 1u : 0u);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("'Old knob' (type 7)"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("2 kept, 0 dropped"), std::string::npos) << notices[0];

        const std::string savedPath = dir.file("saved.qnm");
        ASSERT_TRUE(pLoaded->Save(savedPath.c_str(), error)) << error.GetString();
        std::unique_ptr<CSchematicDocument> pAgain = CSchematicDocument::Load(savedPath.c_str(), error);
        ASSERT_TRUE(pAgain) << error.GetString();
        EXPECT_FALSE(dynamic_cast<CInstDeprecated*>(FindByType(pAgain->GetRoot(), kModuleTypeId)));
        expectLinks(pAgain->GetRoot());
        // An ordinary module now: nothing more to tell.
        EXPECT_TRUE(TakeMessageBoxes().empty());
    }
}

} // namespace
