#include <gtest/gtest.h>

#include "editor/GuiEditOverlay.h"
#include "editor/support/Styles.h"
#include "editor/support/StyleIds.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Window.h"
#include "plugin/AppSettings.h"
#include "tests/editor/FrontPanelFixture.h"
#include "tests/support/ImageProbe.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
namespace S = SchematicStyle;

namespace {

constexpr float kZ = 8.0f;

class GuiEditOverlayTest : public FrontPanelFixture {
protected:
    void SetUp() override
    {
        FrontPanelFixture::SetUp();
        m_savedSettings = GetAppSettings();
        m_overlay.Attach(CSchematicItem(m_pHost));
    }
    void TearDown() override
    {
        HoldKeys(false, false);
        GetAppSettings() = m_savedSettings;
        FrontPanelFixture::TearDown();
    }
    // Module pixels of a point given in grid units of the edited panel.
    PointF At(float x, float y) const
    {
        const PointF o = m_overlay.GetPanelOrigin(kZ);
        return PointF(o.X + x * kZ, o.Y + y * kZ);
    }
    void Select(std::initializer_list<CInstModuleGui*> guis)
    {
        CGuiItemRefList selection;
        for (CInstModuleGui* p : guis)
            selection.push_back(GuiItemRefOf(p));
        m_overlay.SetSelection(selection);
    }
    std::vector<CInstModuleGui*> Selected() const
    {
        std::vector<CInstModuleGui*> out;
        for (const CGuiItemRef& ref : m_overlay.GetSelection())
            out.push_back(ref.GetGui());
        return out;
    }
    static CGuiItemRef GuiItemRefOf(CInstModuleGui* p)
    {
        std::vector<CGuiItemRef> items;
        p->GetInput(0)->R2L_GetModuleGui(p->NewTriggerId())->GetGuiItems(items);
        for (const CGuiItemRef& ref : items)
            if (ref.GetGui() == p)
                return ref;
        return CGuiItemRef(p);
    }

    CGuiEditOverlay m_overlay;
    CAppSettings m_savedSettings;
};

using Guis = std::vector<CInstModuleGui*>;

} // namespace

TEST_F(GuiEditOverlayTest, AttachCollectsThePanelItemsAndReturnsToTheSelectionByComponent)
{
    EXPECT_EQ(m_overlay.GetHost(), CSchematicItem(m_pHost));
    EXPECT_TRUE(m_overlay.IsEditingHost());
    ASSERT_EQ(m_overlay.GetItems().size(), 4u);
    EXPECT_EQ(m_overlay.GetItems()[2].GetGui(), m_pCGui);
    // C lies behind the doubling view: its rectangle is in the host panel's units.
    const RectF c = m_overlay.GetItems()[2].GetViewRect();
    EXPECT_FLOAT_EQ(c.X, 2);
    EXPECT_FLOAT_EQ(c.Width, 4);

    Select({m_pBGui, m_pAGui});
    m_overlay.SetEditedModule(CSchematicItem(m_pHost));
    EXPECT_EQ(Selected(), (Guis{m_pAGui, m_pBGui}));
    m_overlay.SetEditedModule(CSchematicItem(m_pN));
    EXPECT_TRUE(m_overlay.GetSelection().empty());
    ASSERT_EQ(m_overlay.GetItems().size(), 1u);
    EXPECT_EQ(m_overlay.GetItems()[0].GetGui(), m_pGGui);
    // The nested panel's origin is N's place in the host panel.
    const PointF o = m_overlay.GetPanelOrigin(kZ);
    m_overlay.GoUp();
    const PointF host = m_overlay.GetPanelOrigin(kZ);
    EXPECT_FLOAT_EQ(o.X - host.X, 12 * kZ);
    EXPECT_FLOAT_EQ(o.Y - host.Y, 6 * kZ);
}

TEST_F(GuiEditOverlayTest, GoUpStepsOutOneLevelAndStaysAtTheHost)
{
    m_overlay.GoUp();
    EXPECT_EQ(m_overlay.GetEdited(), CSchematicItem(m_pHost));
    // Two levels down and back out.
    m_overlay.SetEditedModule(CSchematicItem(m_pN));
    m_overlay.SetEditedModule(CSchematicItem(m_pG));
    ASSERT_EQ(m_overlay.GetChain().size(), 2u);
    m_overlay.GoUp();
    EXPECT_EQ(m_overlay.GetEdited(), CSchematicItem(m_pN));
    EXPECT_EQ(m_overlay.GetChain().size(), 1u);
    m_overlay.GoUp();
    EXPECT_EQ(m_overlay.GetEdited(), CSchematicItem(m_pHost));
    EXPECT_TRUE(m_overlay.GetChain().empty());
}

TEST_F(GuiEditOverlayTest, AlignmentHandlesNeedASingleItemRoomyEnoughForThem)
{
    Select({m_pAGui, m_pBGui});
    const RectF a = m_overlay.GetItems()[0].GetViewRect();
    const PointF onLeft = At(a.X, a.Y + a.Height / 2);
    EXPECT_EQ(m_overlay.GetAlignHandleAt(onLeft, kZ), 0);
    EXPECT_EQ(m_overlay.GetResizeCornerAt(At(a.X, a.Y), kZ), 0);

    struct Case {
        RectF area;
        bool sides, ends;
    };
    // Units at z 8: more than 2 units wide for the top and bottom handles, high for the side ones.
    const Case cases[] = {
        {RectF(2, 2, 4, 3), true, true},
        {RectF(2, 2, 4, 2), false, true},
        {RectF(2, 2, 2, 3), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.Width << "x" << c.area.Height);
        m_pAGui->SetPanelArea(true, c.area);
        m_overlay.SetEditedModule(CSchematicItem(m_pHost));
        Select({m_pAGui});
        const RectF& r = c.area;
        EXPECT_EQ(m_overlay.GetAlignHandleAt(At(r.X, r.Y + r.Height / 2), kZ), c.sides ? 1 : 0);
        EXPECT_EQ(m_overlay.GetAlignHandleAt(At(r.GetRight(), r.Y + r.Height / 2), kZ), c.sides ? 4 : 0);
        EXPECT_EQ(m_overlay.GetAlignHandleAt(At(r.X + r.Width / 2, r.Y), kZ), c.ends ? 2 : 0);
        EXPECT_EQ(m_overlay.GetAlignHandleAt(At(r.X + r.Width / 2, r.GetBottom()), kZ), c.ends ? 8 : 0);
        EXPECT_EQ(m_overlay.GetResizeCornerAt(At(r.GetRight(), r.GetBottom()), kZ), 8);
        EXPECT_EQ(m_overlay.GetResizeCornerAt(At(r.X, r.Y), kZ), 1);
    }
}

TEST_F(GuiEditOverlayTest, PanelEdgesPreferTopThenBottomThenLeftThenRight)
{
    const RectF panel = m_pHostGui->GetPanelRect();
    struct Case {
        PointF at;   // units from the panel's corner
        int edge;
    };
    const Case cases[] = {
        {PointF(0, 0), 2},
        {PointF(panel.Width, panel.Height), 8},
        {PointF(0, 3), 1},
        {PointF(panel.Width, 3), 4},
        {PointF(3, 3), 0},
        {PointF(-1, 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.X << "," << c.at.Y);
        EXPECT_EQ(m_overlay.GetPanelEdgeAt(At(c.at.X, c.at.Y), kZ), c.edge);
    }
    m_overlay.SetEditedModule(CSchematicItem(m_pN));
    EXPECT_EQ(m_overlay.GetPanelEdgeAt(At(0, 0), kZ), 0);
}

TEST_F(GuiEditOverlayTest, CoordinateReadOutInPixelsOrSquares)
{
    m_pModule->SetZoom(16);
    m_pAGui->SetPanelArea(true, RectF(1, 2.5f, 4, 3));
    m_overlay.SetEditedModule(CSchematicItem(m_pHost));
    Select({m_pAGui});
    GetAppSettings().m_bShowMeasurementsInPixels = 1;
    EXPECT_EQ(m_overlay.GetCoordText(16), CString("A (8,20) pxl"));
    GetAppSettings().m_bShowMeasurementsInPixels = 0;
    EXPECT_EQ(m_overlay.GetCoordText(16), CString("A (1,2.5) sqr"));
    Select({m_pAGui, m_pBGui});
    EXPECT_EQ(m_overlay.GetCoordText(16), CString("A, B (1,2) sqr"));
    // Two decimals, half away from zero.
    m_pAGui->SetPanelArea(true, RectF(1.0f / 3, 2.5f, 4, 3));
    Select({m_pAGui});
    EXPECT_EQ(m_overlay.GetCoordText(16), CString("A (0.33,2.5) sqr"));
}

TEST_F(GuiEditOverlayTest, CtrlClicksAlternateBetweenTheTopTwoOfAStack)
{
    // Items in list order B, C, N: N is on top. Their common point is (10, 4).
    m_pCGui->SetPanelArea(true, RectF(4, 1.5f, 2, 2));
    m_pNGui->SetPanelArea(true, RectF(9, 3, 6, 6));
    m_overlay.SetEditedModule(CSchematicItem(m_pHost));
    const PointF common = At(10, 4);
    ASSERT_TRUE(m_overlay.ClickSelect(common, kZ));
    EXPECT_EQ(Selected(), (Guis{m_pNGui}));
    HoldKeys(false, true);
    const Guis expected[] = {{m_pCGui}, {m_pNGui}, {m_pCGui}};
    for (const Guis& e : expected) {
        ASSERT_TRUE(m_overlay.ClickSelect(common, kZ));
        EXPECT_EQ(Selected(), e);
    }
    HoldKeys(true, false);
    m_overlay.ClickSelect(At(3, 3), kZ);
    EXPECT_EQ(Selected(), (Guis{m_pCGui, m_pAGui}));
    EXPECT_FALSE(m_overlay.ClickSelect(At(0.5f, 13), kZ));
}

TEST_F(GuiEditOverlayTest, RectangleSelectsEnclosedOrTouchedAndExtendSwaps)
{
    // From inside A to inside B: A is enclosed only with B's part cut off.
    const RectF band(At(1, 1).X, At(1, 1).Y, 9 * kZ, 3 * kZ);
    m_overlay.SelectInRect(band, kZ, true, false);
    EXPECT_TRUE(Selected().empty());
    const RectF wide(At(1, 1).X, At(1, 1).Y, 6 * kZ, 5 * kZ);
    m_overlay.SelectInRect(wide, kZ, true, false);
    EXPECT_EQ(Selected(), (Guis{m_pAGui}));
    m_overlay.SelectInRect(band, kZ, false, false);
    EXPECT_EQ(Selected(), (Guis{m_pAGui, m_pBGui}));
    // Drawn leftwards the rectangle is normalised first.
    const RectF leftwards(band.GetRight(), band.GetBottom(), -band.Width, -band.Height);
    Select({m_pAGui});
    m_overlay.SelectInRect(leftwards, kZ, false, true);
    EXPECT_EQ(Selected(), (Guis{m_pBGui}));
}

TEST_F(GuiEditOverlayTest, InvalidRectCoversTheSelectionAndItsReadOut)
{
    EXPECT_TRUE(m_overlay.GetInvalidRect(PointF(0, 0), kZ).IsEmptyArea());
    Select({m_pAGui});
    const RectF r = m_overlay.GetInvalidRect(PointF(5, 7), kZ);
    const RectF s = m_overlay.GetSelectionViewRect(kZ);
    EXPECT_LE(r.X, s.X - 5 - kZ);
    EXPECT_LE(r.Y, s.Y - 7 - 1.9f * kZ - kZ);
    EXPECT_GE(r.GetBottom(), s.GetBottom() - 7 + kZ);
    // An item out of the panel on the right reaches back to the panel's edge, where its marker is.
    m_pAGui->SetPanelArea(true, RectF(40, 2, 4, 3));
    const RectF out = m_overlay.GetInvalidRect(PointF(0, 0), kZ);
    const RectF panel = m_overlay.GetPanelRect(kZ, true);
    EXPECT_LE(out.X, panel.GetRight());
}

TEST_F(GuiEditOverlayTest, EdgeBandsShowSnappedAndMovedEdges)
{
    LoadSchematicStyles();
    constexpr Gdiplus::ARGB kSnapped = 0xFF00A000, kMoved = 0xFFC00000;
    GetSchematicThemeStyles().SetValue(S::ColorGuiEditorEdgeSnapped, CStyleValue(CString(), DWORD(kSnapped)));
    GetSchematicThemeStyles().SetValue(S::ColorGuiEditorEdgeMoved, CStyleValue(CString(), DWORD(kMoved)));
    GetSchematicThemeStyles().SetValue(S::FloatGuiEditorEdge, CStyleValue(CString(), 0.5f));
    m_pHostGui->SetAttachFlags(1);   // the left edge is snapped
    const RectF panel = m_overlay.GetPanelRect(kZ, true);
    Gdiplus::Bitmap bitmap(static_cast<INT>(panel.GetRight() + 40), static_cast<INT>(panel.GetBottom() + 40),
                           PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        m_overlay.Draw(&g, kZ, PointF(0, 0));
    }
    GetSchematicThemeStyles().Clear();
    const float e = 0.5f * kZ;
    const INT quarterY = static_cast<INT>(panel.Y + panel.Height / 4);
    const INT quarterX = static_cast<INT>(panel.X + panel.Width / 4);
    EXPECT_EQ(probe::At(bitmap, static_cast<INT>(panel.X - e / 2), quarterY), kSnapped);
    EXPECT_EQ(probe::At(bitmap, static_cast<INT>(panel.GetRight() + e / 2), quarterY), kMoved);
    EXPECT_EQ(probe::At(bitmap, quarterX, static_cast<INT>(panel.Y - e / 2)), kMoved);
    // Where the snapped left band meets the moved top band, the moved colour shows.
    EXPECT_EQ(probe::At(bitmap, static_cast<INT>(panel.X - e / 2), static_cast<INT>(panel.Y - e / 2)), kMoved);
}
