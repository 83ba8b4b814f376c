// The background-colour component: its record, the colour it takes from its input, and the depth-first
// search that the engine and the export use.
#include <gtest/gtest.h>

#include <vector>

#include "components/gui/ColorComponents.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/SymbolTable.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kBackgroundId = 1055;
constexpr WORD kSourceId = 896;   // a free id for the test's colour source

// A colour output answering whatever the test sets; null while unset.
class CColourSource : public CInst {
public:
    explicit CColourSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    Gdiplus::ARGB* R2L_GetColor(DWORD, int) override { return m_bSet ? &m_colour : nullptr; }
    Gdiplus::ARGB m_colour = 0;
    bool m_bSet = false;
};

void RegisterSource()
{
    if (GetInstSymbol(kSourceId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
    p->AddOutput(1, kConnectorColour, "", "");
}

class ColorComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterSource(); }

    template <class T> T* Add(CInstCustom* pModule, T* p)
    {
        p->SetContentsIndex(static_cast<short>(pModule->GetContents().size()));
        pModule->GetContents().push_back(p);
        return p;
    }
    CInstBackgroundColor* AddBackground(CInstCustom* pModule)
    {
        return Add(pModule, dynamic_cast<CInstBackgroundColor*>(CreateInstById(kBackgroundId, pModule, nullptr)));
    }

    CInstCustom m_root{1, nullptr, nullptr};
};

TEST_F(ColorComponentsTest, RecordIsThreeColourBytesAndLoadsOpaque)
{
    CInstBackgroundColor* p = AddBackground(&m_root);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetColour(), 0xFFFFFFFFu);
    ASSERT_EQ(p->GetInputCount(), 1);
    EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorColour);

    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(saved, (Bytes{0xFF, 0xFF, 0xFF}));

    CInstBackgroundColor* pLoaded = AddBackground(&m_root);
    Read(Bytes{0x12, 0x34, 0x56}, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); });
    EXPECT_EQ(pLoaded->GetColour(), 0xFF123456u);
    EXPECT_ANY_THROW(Read(Bytes{0x12, 0x34}, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }));
}

TEST_F(ColorComponentsTest, ATriggerKeepsTheLinkedColourAndIgnoresNone)
{
    CInstBackgroundColor* p = AddBackground(&m_root);
    auto* pSource = Add(&m_root, new CColourSource(&m_root));
    m_root.AddLink(pSource->GetOutput(0), p->GetInput(0));

    p->L2R_TriggerId(5, 0);
    EXPECT_EQ(p->GetColour(), 0xFFFFFFFFu);   // no colour yet
    pSource->m_bSet = true;
    pSource->m_colour = 0x80102030;
    p->L2R_TriggerId(6, 0);
    EXPECT_EQ(p->GetColour(), 0x80102030u);
}

TEST_F(ColorComponentsTest, SearchTakesTheFirstDepthFirst)
{
    EXPECT_EQ(FindBackgroundColour(&m_root, 0x00FFFFFF), 0x00FFFFFFu);
    EXPECT_EQ(FindBackgroundColour(nullptr, 7), 7u);

    auto* pInner = Add(&m_root, static_cast<CInstCustom*>(CreateInstById(1, &m_root, nullptr)));
    CInstBackgroundColor* pNested = AddBackground(pInner);
    CInstBackgroundColor* pLater = AddBackground(&m_root);
    Read(Bytes{1, 2, 3}, [&](CArchive& ar) { pNested->LoadData(ar, 171); });
    Read(Bytes{4, 5, 6}, [&](CArchive& ar) { pLater->LoadData(ar, 171); });
    // The nested module comes first in the contents, so its component is found first.
    EXPECT_EQ(FindBackgroundColour(&m_root, 0), 0xFF010203u);
}

} // namespace
