#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/ItemPath.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "tests/support/ArchiveBytes.h"
#include "ModuleGuiFixture.h"

namespace {

// A property component in property mode whose panel module holds its property port and one part.
class CPanelOwner : public CInstProperty {
public:
    explicit CPanelOwner(CInstCustom* pParent) : CInstProperty(0, pParent, nullptr)
    {
        m_propertyMode = 1;
        CreatePropertyLink();
    }
    void CreatePropertyModule() override
    {
        auto* pPanel = new CInstCustom(kModuleTypeId, nullptr, nullptr);
        pPanel->GetModuleContents().AddInst(new CInstAllIn(kAllInTypeId, pPanel, nullptr));
        m_pPart = new CInst(0, pPanel, nullptr);
        pPanel->GetModuleContents().AddInst(m_pPart);
        m_propertyLink->SetModule(pPanel);
    }
    CInst* m_pPart = nullptr;
};

class ItemPathTest : public ModuleGuiFixture {
protected:
    void SetUp() override
    {
        ModuleGuiFixture::SetUp();
        // The root R holds [A, X, M]; M holds [B, N] and both hidden sets; N holds the owner P.
        m_pA = Add(m_pModule);
        m_pX = AddModule(m_pModule);
        m_pX->SetPurgeable(true);
        m_pInX = Add(m_pX);
        m_pM = AddModule(m_pModule);
        m_pB = Add(m_pM);
        m_pN = AddModule(m_pM);
        m_pM->EnableImplicitGui();
        m_pM->EnableImplicitProperties();
        m_pP = new CPanelOwner(m_pN);
        m_pN->GetModuleContents().AddInst(m_pP);
        m_pP->CreatePropertyModule();
    }
    CInst* Add(CInstCustom* pParent)
    {
        auto* p = new CInst(0, pParent, nullptr);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }
    CPropertyLink* Link() { return m_pP->GetPropertyLink(); }

    CInst* m_pA = nullptr;
    CInstCustom* m_pX = nullptr;
    CInst* m_pInX = nullptr;
    CInstCustom* m_pM = nullptr;
    CInst* m_pB = nullptr;
    CInstCustom* m_pN = nullptr;
    CPanelOwner* m_pP = nullptr;
};

} // namespace

TEST_F(ItemPathTest, PathsAreLeafFirstAndResolveToTheSameItem)
{
    struct Case {
        const char* pszWhat;
        std::function<CInst*()> item;
        bool exporting;
        bool made;
        CItemPath path;
    };
    const Case cases[] = {
        {"the root itself", [&] { return m_pModule; }, false, true, {}},
        {"a direct child", [&] { return m_pA; }, false, true, {0}},
        {"nested, after an excluded module", [&] { return m_pB; }, false, true, {0, 2}},
        {"nested, excluded module not counted", [&] { return m_pB; }, true, true, {0, 1}},
        {"the property component", [&] { return m_pP; }, false, true, {0, 1, 2}},
        {"inside the property panel", [&] { return m_pP->m_pPart; }, false, true, {0, 0, 1, 2}},
        {"hidden front-panel GUI (c)", [&] { return CInstCustom::GuiAsInst(m_pM->GetImplicitGui()); }, false, true,
         {2, 2}},
        {"hidden properties GUI (c + 1)", [&] { return CInstCustom::GuiAsInst(m_pM->GetImplicitPropertiesGui()); },
         false, true, {3, 2}},
        {"front-panel receiver (c + 2)", [&] { return m_pM->GetImplicitGuiWirelessIn(); }, false, true, {4, 2}},
        {"front-panel sender (c + 3)", [&] { return m_pM->GetImplicitGuiWirelessOut(); }, false, true, {5, 2}},
        {"properties sender (c + 4)", [&] { return m_pM->GetImplicitPropertiesWirelessOut(); }, false, true, {6, 2}},
        {"properties sender while exporting", [&] { return m_pM->GetImplicitPropertiesWirelessOut(); }, true, true,
         {6, 1}},
        {"the excluded module outside export", [&] { return m_pX; }, false, true, {1}},
        {"inside the excluded module outside export", [&] { return m_pInX; }, false, true, {0, 1}},
        {"the excluded module while exporting", [&] { return m_pX; }, true, false, {}},
        {"inside the excluded module while exporting", [&] { return m_pInX; }, true, false, {}},
        {"outside the root", [&] { return m_pSynth->m_pTopModule; }, false, false, {}},
        {"beside the root", [&] { return Add(m_pSynth->m_pTopModule); }, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CInst* pItem = c.item();
        m_pSynth->m_export = c.exporting ? 1 : 0;
        CItemPath path = {99};
        EXPECT_EQ(MakeItemPath(pItem, m_pModule, path), c.made);
        m_pSynth->m_export = 0;
        EXPECT_EQ(path, c.path);
        if (!c.made || c.exporting)
            continue;
        CInst* pFound = nullptr;
        EXPECT_TRUE(ResolveItemPath(pFound, m_pModule, path, false));
        EXPECT_EQ(pFound, pItem);
    }
    EXPECT_TRUE(Link()->IsKeep()) << "a path through the panel keeps it";
}

TEST_F(ItemPathTest, ResolvingFailsWhereThePathLeadsNowhere)
{
    struct Case {
        const char* pszWhat;
        std::vector<int> counted;
    };
    const Case cases[] = {
        {"child index past the end", {1, 3}},
        {"negative index", {1, -1}},
        {"past the hidden sets", {2, 7, 2}},
        {"below a component", {2, 0, 0}},
        {"inside the panel past its end", {4, 2, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CInst* pFound = m_pA;
        EXPECT_FALSE(ResolveItemPath(pFound, m_pModule, c.counted.data(), false));
        EXPECT_EQ(pFound, m_pA) << "the out item is left alone";
    }
    CInst* pFound = nullptr;
    EXPECT_FALSE(ResolveItemPath(pFound, m_pModule, nullptr, false)) << "no array";
    const int none[] = {0};
    EXPECT_TRUE(ResolveItemPath(pFound, m_pModule, none, false));
    EXPECT_EQ(pFound, m_pModule) << "count 0 in memory is the root";

    // A disabled hidden set's parts are not found, though their index is still c and above.
    m_pM->DisableImplicitProperties();
    EXPECT_FALSE(ResolveItemPath(pFound, m_pModule, CItemPath{3, 2}, false));
    EXPECT_FALSE(ResolveItemPath(pFound, m_pModule, CItemPath{6, 2}, false));
    EXPECT_TRUE(ResolveItemPath(pFound, m_pModule, CItemPath{2, 2}, false));
}

TEST_F(ItemPathTest, ReleasedPanelIsBuiltAgainOnlyWhenAskedAndThenKept)
{
    const CItemPath toPart = {0, 0, 1, 2};
    m_pP->ReleasePropertyModule();
    ASSERT_EQ(Link()->GetModule(), nullptr) << "an unkept panel is released";

    CInst* pFound = nullptr;
    EXPECT_FALSE(ResolveItemPath(pFound, m_pModule, toPart, false));
    ASSERT_TRUE(ResolveItemPath(pFound, m_pModule, toPart, true));
    EXPECT_EQ(pFound, m_pP->m_pPart);
    EXPECT_TRUE(Link()->IsKeep());

    m_pP->ReleasePropertyModule();
    EXPECT_NE(Link()->GetModule(), nullptr) << "a kept panel stays";
}

TEST_F(ItemPathTest, StoredFormRoundTripsAndBadCountsAreRefused)
{
    for (const CItemPath& path : {CItemPath{}, CItemPath{0}, CItemPath{3, 0, 17}}) {
        const Bytes bytes = Write([&](CArchive& ar) { WriteItemPath(ar, path); });
        EXPECT_EQ(bytes.size(), 4 * (path.size() + 1));
        Read(bytes, [&](CArchive& ar) { EXPECT_EQ(ReadItemPath(ar), path); });
    }
    struct Case {
        const char* pszWhat;
        Bytes bytes;
    };
    const Case cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"count beyond the data", {0x02, 0, 0, 0, 1, 0, 0, 0}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}},
        {"no count", {1, 0}},
    };
    for (const Case& c : cases)
        Read(c.bytes, [&](CArchive& ar) { EXPECT_THROW(ReadItemPath(ar), CArchiveException) << c.pszWhat; });
}
