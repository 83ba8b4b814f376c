#include <gtest/gtest.h>

#include "core/Wireless.h"
#include "editor/SchematicViewport.h"
#include "editor/support/StyleSet.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/editor/SchematicFixture.h"
#include "tests/support/ImageProbe.h"

using Gdiplus::RectF;
namespace S = SchematicStyle;

namespace {

class CCountingWindow : public ISchematicViewportWindow {
public:
    void OnSelectionChanged() override {}
    bool GetClientRect(CRect&) override { return false; }
    void RedrawWhole() override { ++m_redraws; }
    int m_redraws = 0;
};

// An edit component that counts the edit boxes it was asked to open.
class CEditBox : public CBox {
public:
    CEditBox(CInstCustom* pParent, const RectF& body) : CBox(pParent, 0, 1, body) {}
    bool IsEditComponent() override { return true; }
    void GetEditRect(RectF*) override { ++m_edits; }
    int m_edits = 0;
};

class ViewportFollowTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        LoadSchematicStyles();
        InstallWirelessSeams();
        m_viewport.BindEngine(m_pSynth.get());
        // Tree order A, B (inside P), C.
        m_pA = AddModule(m_pModule);
        m_pP = AddModule(m_pModule);
        m_pB = AddModule(m_pP);
        m_pC = AddModule(m_pModule);
        for (CInstCustom* p : {m_pA, m_pB, m_pC})
            p->SetSyncId(5);
    }
    void TearDown() override
    {
        ResetStylesForTest();
        SchematicFixture::TearDown();
    }
    void Start(CInstCustom* pCopy)
    {
        m_viewport.StopSyncFollow();
        m_viewport.OpenModule(CSchematicItem(pCopy->GetParent()), false);
        m_viewport.SetSelected(CSchematicItem(pCopy), true);
    }
    void ExpectShown(CInstCustom* pCopy, const char* pszCaption)
    {
        EXPECT_EQ(m_pSynth->m_pShownModule, pCopy->GetParent());
        EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{CSchematicItem(pCopy)});
        EXPECT_EQ(m_viewport.GetSyncCaption(), CString(pszCaption));
    }

    CCountingWindow m_window;
    CSchematicViewport m_viewport{&m_window};
    CInstCustom* m_pA = nullptr;
    CInstCustom* m_pP = nullptr;
    CInstCustom* m_pB = nullptr;
    CInstCustom* m_pC = nullptr;
};

} // namespace

TEST_F(ViewportFollowTest, SyncFollowingStepsThroughTheCopiesInTreeOrder)
{
    std::vector<CSchematicItem> copies;
    m_viewport.CollectSyncedModules(CSchematicItem(m_pSynth->m_pRootModule), CSchematicItem(m_pB), copies, true);
    EXPECT_EQ(copies, (std::vector<CSchematicItem>{CSchematicItem(m_pA), CSchematicItem(m_pB), CSchematicItem(m_pC)}));

    Start(m_pB);
    m_viewport.NextItem(CSchematicItem());
    ExpectShown(m_pC, "2 OF 3");
    m_viewport.NextItem(CSchematicItem());
    ExpectShown(m_pA, "3 OF 3");
    m_viewport.NextItem(CSchematicItem());
    ExpectShown(m_pB, "1 OF 3");

    Start(m_pB);
    m_viewport.PreviousItem(CSchematicItem());
    ExpectShown(m_pA, "3 OF 3");
    m_viewport.PreviousItem(CSchematicItem());
    ExpectShown(m_pC, "2 OF 3");
    EXPECT_FALSE(m_pSynth->m_follow.bOutOfSync);
}

TEST_F(ViewportFollowTest, ACopyThatNoLongerMatchesIsOutOfSyncInTheErrorColours)
{
    AddBox(m_pC, 0, 0, RectF(2, 2, 2, 2));
    m_pC->MoveBy(Gdiplus::PointF(20, 20));
    Start(m_pB);
    m_viewport.NextItem(CSchematicItem());
    ASSERT_EQ(m_pSynth->m_follow.pSyncCurrent, m_pC);
    EXPECT_TRUE(m_pSynth->m_follow.bOutOfSync);
    ASSERT_TRUE(m_viewport.IsSyncFollowShown());

    // The built-in error and plain badges look alike: the theme tells them apart here.
    GetSchematicThemeStyles().SetValue(S::ColorFollowSyncErrorBackground, CStyleValue(CString(), DWORD(0xFFC00000)));
    Gdiplus::Bitmap page(400, 400, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&page);
    graphics.Clear(Gdiplus::Color(0x00000000));
    m_viewport.DrawSyncBadge(&graphics);
    const RectF r = m_viewport.ModuleToView(CSchematicItem(m_pC).GetRect(m_viewport.GetZoom()));
    const float radius = std::max(r.Width, r.Height) / 2 + 5 * m_viewport.GetZoom();
    const int x = static_cast<int>(r.X + r.Width / 2 - radius * 0.7f);
    const int y = static_cast<int>(r.Y + r.Height / 2);
    const Gdiplus::ARGB fill = probe::At(page, x, y);
    EXPECT_TRUE(probe::Near(fill, 0xFFC00000, 3)) << std::hex << fill;
}

TEST_F(ViewportFollowTest, ASenderWithoutPartnersStaysOnItselfAsTheSource)
{
    CInstWirelessOut* pSender = AddWirelessOut(m_pModule, 401, "nobody");
    m_viewport.OpenModule(CSchematicItem(m_pModule), false);
    m_viewport.FollowWirelessNext(CSchematicItem(pSender));
    EXPECT_TRUE(m_viewport.IsWirelessFollowing());
    EXPECT_EQ(m_pSynth->m_follow.pWirelessCurrent, pSender);
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{CSchematicItem(pSender)});
    EXPECT_EQ(m_viewport.GetWirelessCaption(), CString("SOURCE"));
    m_viewport.StopWirelessFollow();
    EXPECT_FALSE(m_viewport.IsWirelessFollowing());
    int count = 1;
    bool receiving = true;
    EXPECT_EQ(m_viewport.GetWirelessPosition(count, receiving), -1);
}

TEST_F(ViewportFollowTest, WirelessFollowingOpensEachPartnersModule)
{
    CInstWirelessOut* pSender = AddWirelessOut(m_pModule, 401, "x");
    CInstWirelessIn* pReceiver = AddWirelessIn(m_pP, 402, "x");
    pSender->ReLink();
    m_viewport.OpenModule(CSchematicItem(m_pModule), false);
    m_viewport.FollowWirelessNext(CSchematicItem(pSender));
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pP);
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{CSchematicItem(pReceiver)});
    EXPECT_EQ(m_viewport.GetWirelessCaption(), CString("1 OF 1"));
    m_viewport.FollowWirelessNext(CSchematicItem());
    EXPECT_EQ(m_pSynth->m_pShownModule, m_pModule);
    EXPECT_EQ(m_viewport.GetWirelessCaption(), CString("SOURCE"));
}

TEST_F(ViewportFollowTest, SteppingOpensTheEditBoxOrOnlyRedraws)
{
    m_viewport.OpenModule(CSchematicItem(m_pP), false);
    auto* pOnly = new CEditBox(m_pP, RectF(10, 10, 4, 2));
    m_pP->GetModuleContents().AddInst(pOnly);
    m_viewport.SetSelected(CSchematicItem(pOnly), true);
    m_viewport.NextItem(CSchematicItem());
    EXPECT_EQ(pOnly->m_edits, 1);

    const int redraws = m_window.m_redraws;
    m_viewport.NextItem(CSchematicItem(pOnly));
    EXPECT_EQ(pOnly->m_edits, 1);
    EXPECT_EQ(m_window.m_redraws, redraws + 1);

    auto* pSecond = new CEditBox(m_pP, RectF(10, 20, 4, 2));
    m_pP->GetModuleContents().AddInst(pSecond);
    m_viewport.NextItem(CSchematicItem(pOnly));
    EXPECT_EQ(pSecond->m_edits, 1);
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{CSchematicItem(pSecond)});
    EXPECT_EQ(m_viewport.GetNextByPosition(CSchematicItem(pSecond)), CSchematicItem(m_pB));
}
