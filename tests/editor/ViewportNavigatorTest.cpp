#include <gtest/gtest.h>

#include "editor/SchematicViewport.h"
#include "editor/support/graphics/ItemLists.h"
#include "tests/editor/SchematicFixture.h"

namespace {

class ViewportNavigatorTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        m_viewport.BindEngine(m_pSynth.get());
        m_pA = AddModule(m_pModule);
        m_pB = AddModule(m_pModule);
        m_pInner = AddModule(m_pA);
        m_viewport.OpenModule(CSchematicItem(m_pSynth->m_pRootModule), false);
    }
    std::vector<CInstCustom*> Chain()
    {
        std::vector<CInstCustom*> chain;
        for (CGOViewportItem* pItem : m_viewport.GetNavigator().GetItems())
            chain.push_back(pItem->GetModule());
        return chain;
    }
    bool Open(CInstCustom* pModule) { return m_viewport.OpenModule(CSchematicItem(pModule), true); }

    CSchematicViewport m_viewport{nullptr};
    CInstCustom* m_pA = nullptr;
    CInstCustom* m_pB = nullptr;
    CInstCustom* m_pInner = nullptr;
};

} // namespace

TEST_F(ViewportNavigatorTest, ChainKeepsForwardHistoryUntilAnotherChildIsOpened)
{
    CInstCustom* pRoot = m_pSynth->m_pRootModule;
    EXPECT_EQ(Chain(), std::vector<CInstCustom*>{pRoot});
    Open(m_pModule);
    Open(m_pA);
    Open(m_pInner);
    EXPECT_EQ(Chain(), (std::vector<CInstCustom*>{pRoot, m_pModule, m_pA, m_pInner}));
    Open(m_pA);
    EXPECT_EQ(Chain(), (std::vector<CInstCustom*>{pRoot, m_pModule, m_pA, m_pInner}));
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{CSchematicItem(m_pInner)});
    EXPECT_EQ(m_viewport.GetNavigatorModule(1, true), CSchematicItem(m_pInner));
    EXPECT_EQ(m_viewport.GetNavigatorModule(0, false), CSchematicItem(pRoot));
    EXPECT_TRUE(m_viewport.GetNavigatorModule(2, true).IsEmpty());
    Open(m_pModule);
    Open(m_pB);
    EXPECT_EQ(Chain(), (std::vector<CInstCustom*>{pRoot, m_pModule, m_pB}));

    m_viewport.TrimNavigatorAt(CSchematicItem(m_pModule));
    EXPECT_EQ(Chain(), std::vector<CInstCustom*>{pRoot});
}

TEST_F(ViewportNavigatorTest, StaysEmptyInARuntimeMode)
{
    m_viewport.GetNavigator().DeleteAllItems();
    SetRunMode(kRunModeVst3);
    Open(m_pA);
    EXPECT_TRUE(m_viewport.GetNavigator().GetItems().empty());
}

TEST_F(ViewportNavigatorTest, ANumberBelongsToOneModule)
{
    const CSchematicItem a(m_pA), b(m_pB);
    EXPECT_TRUE(m_viewport.SetBookmark(a, 2));
    EXPECT_EQ(m_viewport.GetBookmarkLabel(a), CString("F3"));
    EXPECT_TRUE(m_viewport.SetBookmark(b, 2));
    EXPECT_EQ(m_viewport.GetBookmarkLabel(a), CString());
    EXPECT_EQ(m_viewport.GetBookmarkLabel(b), CString("F3"));
    EXPECT_FALSE(m_viewport.SetBookmark(b, 2));
    EXPECT_TRUE(m_viewport.SetBookmark(b, 0));
    EXPECT_EQ(m_viewport.GetBookmarkLabel(b), CString("F1"));
    EXPECT_EQ(m_viewport.GetBookmarks().GetItems().size(), 1u);
    EXPECT_FALSE(m_viewport.SetBookmark(CSchematicItem(AddBox(m_pModule, 0, 0, Gdiplus::RectF(2, 2, 2, 2))), 5));
}

TEST_F(ViewportNavigatorTest, JumpingToTheShownModulesBookmarkGoesBackAndForth)
{
    Open(m_pModule);
    m_viewport.SetBookmark(CSchematicItem(m_pA), 0);
    EXPECT_FALSE(m_viewport.JumpToBookmark(1));
    ASSERT_TRUE(m_viewport.JumpToBookmark(0));
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pA);
    ASSERT_TRUE(m_viewport.JumpToBookmark(0));
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pModule);
    ASSERT_TRUE(m_viewport.JumpToBookmark(0));
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pA);
}

TEST_F(ViewportNavigatorTest, RemovingAModuleTakesTheBookmarksInsideIt)
{
    Open(m_pModule);
    Open(m_pA);
    m_viewport.SetBookmark(CSchematicItem(m_pInner), 0);
    m_viewport.SetBookmark(CSchematicItem(m_pA), 1);
    m_viewport.SetBookmark(CSchematicItem(m_pB), 2);
    Open(m_pModule);
    m_viewport.RemoveItems({CSchematicItem(m_pA)});
    ASSERT_EQ(m_viewport.GetBookmarks().GetItems().size(), 1u);
    EXPECT_EQ(m_viewport.GetBookmarks().GetItems()[0]->GetModule(), m_pB);
    EXPECT_EQ(Chain(), (std::vector<CInstCustom*>{m_pSynth->m_pRootModule, m_pModule}));
}
