#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "components/gui/MouseComponents.h"
#include "components/system/RetiredModule.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/ModuleRecord.h"
#include "plugin/AppInfo.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr short kVersion = static_cast<short>(kCurrentFileVersion);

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
        EXPECT_EQ(typeid(*pAgain), typeid(CInstCustom));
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

} // namespace
