#include <gtest/gtest.h>

#include "core/ModuleGui.h"
#include "editor/SchematicViewport.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/editor/SchematicFixture.h"
#include "tests/support/ImageProbe.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
namespace S = SchematicStyle;

namespace {

// What a colour looks like drawn over opaque white.
Gdiplus::ARGB OverWhite(DWORD colour)
{
    const int a = static_cast<int>(colour >> 24);
    Gdiplus::ARGB out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const int c = static_cast<int>((colour >> shift) & 0xFF);
        out |= static_cast<Gdiplus::ARGB>((c * a + 255 * (255 - a)) / 255) << shift;
    }
    return out;
}

class ViewportSelectionTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        LoadSchematicStyles();
        m_viewport.BindEngine(m_pSynth.get());
        Show(m_pModule);
    }
    CSchematicItem Box(float x, float y) { return CSchematicItem(AddBox(m_pModule, 1, 1, RectF(x, y, 4, 4))); }

    CSchematicViewport m_viewport{nullptr};
};

} // namespace

TEST_F(ViewportSelectionTest, ActionsOfferedForTheSelection)
{
    const CSchematicItem a = Box(2, 2);
    const CSchematicItem b = Box(12, 2);
    m_viewport.SetSelected(a, true);
    EXPECT_EQ(m_viewport.GetActions(), (std::vector<int>{0, 1, 3}));
    const float z = m_viewport.GetZoom();
    EXPECT_FLOAT_EQ(m_viewport.GetActionBarRect().Width, 2.5f * z + 6 * z);
    EXPECT_EQ(CSchematicViewport::GetActionName(m_viewport.GetActionAt(1)), CString("Set Name"));
    EXPECT_EQ(CSchematicViewport::GetActionCommand(3), 10060);
    EXPECT_EQ(m_viewport.GetActionAt(3), -1);
    EXPECT_EQ(CSchematicViewport::GetActionName(14), CString());
    m_viewport.SetSelected(b, true);
    EXPECT_EQ(m_viewport.GetActions(), (std::vector<int>{0, 3, 4}));

    // A module with Float connectors is no plug-in; without the executable template no standalone.
    m_viewport.ClearSelection(false);
    CInstCustom* pModule = AddModule(m_pModule);
    CInst* pIn = CreateInstById(kAllInTypeId, pModule, nullptr);
    pModule->GetModuleContents().AddInst(pIn);
    RefreshModuleConnectors(pModule);
    m_viewport.SetSelected(CSchematicItem(pModule), true);
    const std::vector<int> actions = m_viewport.GetActions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 11), 0);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 12), ExeTemplatesPresent() ? 1 : 0);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 2), 1);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 5), 1);
}

TEST_F(ViewportSelectionTest, ButtonsAreHalfOpen)
{
    const CSchematicItem a = Box(2, 2);
    m_viewport.SetSelected(a, true);
    const int count = static_cast<int>(m_viewport.GetActions().size());
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const RectF r = m_viewport.GetActionButtonRect(i);
        EXPECT_EQ(m_viewport.ActionButtonAt(PointF(r.X, r.Y)), i);
        EXPECT_EQ(m_viewport.ActionButtonAt(PointF(r.X + r.Width, r.Y)), i + 1 < count ? i + 1 : -1);
        EXPECT_EQ(m_viewport.ActionButtonAt(PointF(r.X, r.Y + r.Height)), -1);
    }
    m_viewport.ClearSelection(false);
    EXPECT_EQ(m_viewport.ActionButtonAt(PointF(20, 60)), -1);
}

TEST_F(ViewportSelectionTest, SelectionByPointAndRectangle)
{
    const CSchematicItem a = Box(2, 2);
    const CSchematicItem b = Box(12, 2);
    const float z = m_viewport.GetZoom();
    m_viewport.SetSelected(a, true);
    m_viewport.SelectInRect(RectF(0, 0, 20 * z, 10 * z), true, true);
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{b});
    m_viewport.SelectInRect(RectF(0, 0, 8 * z, 10 * z), true, false);
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{a});

    EXPECT_TRUE(m_viewport.SelectAt(PointF(13 * z, 3 * z), true));
    EXPECT_EQ(m_viewport.GetSelection(), (std::vector<CSchematicItem>{a, b}));
    EXPECT_TRUE(m_viewport.SelectAt(PointF(13 * z, 3 * z), true));
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{a});
    EXPECT_TRUE(m_viewport.SelectAt(PointF(13 * z, 3 * z), false));
    EXPECT_EQ(m_viewport.GetSelection(), std::vector<CSchematicItem>{b});
    EXPECT_FALSE(m_viewport.SelectAt(PointF(60 * z, 60 * z), false));
}

TEST_F(ViewportSelectionTest, BarOutlineAndDeleteGlyphByPixels)
{
    const CSchematicItem a = Box(2, 2);
    m_viewport.SetSelected(a, true);
    Gdiplus::Bitmap page(200, 200, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&page);
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    const RectF anchor(20, 20, 120, 40);
    m_viewport.DrawActionBar(&graphics, &anchor);
    const float z = m_viewport.GetZoom();
    const RectF bar = m_viewport.GetActionBarRect(&anchor);
    const RectF first = m_viewport.GetActionButtonRect(0, &anchor);
    const RectF last = m_viewport.GetActionButtonRect(2, &anchor);
    const DWORD panel = GetSchematicStyle(S::ColorActiveSelectionPanelBackground).m_color;
    const DWORD icon = GetSchematicStyle(S::ColorActiveSelectionBtnIcon).m_color;
    // Inside the bar between the buttons' glyphs: the panel; past its right end: nothing.
    EXPECT_TRUE(probe::Near(probe::At(page, static_cast<int>(first.X + 2), static_cast<int>(first.Y + first.Height / 2)),
                            OverWhite(panel), 12));
    EXPECT_EQ(probe::At(page, static_cast<int>(bar.X + bar.Width + 3), static_cast<int>(bar.Y + 4)), 0xFFFFFFFFu);
    EXPECT_EQ(probe::At(page, static_cast<int>(bar.X + 4), static_cast<int>(bar.Y - 3)), 0xFFFFFFFFu);
    // The cross of Delete goes through the centre of the first button; the inset corner stays panel.
    const Gdiplus::ARGB centre = probe::At(page, static_cast<int>(first.X + first.Width / 2), static_cast<int>(first.Y + first.Height / 2));
    EXPECT_TRUE(probe::Near(centre, OverWhite(icon), 40)) << std::hex << centre;
    EXPECT_FALSE(probe::Near(probe::At(page, static_cast<int>(last.X + last.Width + z / 4), static_cast<int>(bar.Y + 2)),
                             0xFFFFFFFFu, 0));
}

TEST_F(ViewportSelectionTest, PanelTogglesActOnTheSelectedModulesTogether)
{
    CInstCustom* pModules[2] = {AddModule(m_pModule), AddModule(m_pModule)};
    for (CInstCustom* p : pModules) {
        auto* pFront = new CInstModuleGui(1191, p, nullptr, true);
        p->GetModuleContents().AddInst(pFront);
        p->SetCurrentGui(pFront);
        p->SetFrontGui(pFront);
        m_viewport.SetSelected(CSchematicItem(p), true);
    }
    ASSERT_TRUE(CSchematicItem(pModules[0]).HasFrontPanel());
    pModules[0]->SetEditPanelOpen(true);
    EXPECT_TRUE(m_viewport.AnyEditPanelClosed());
    m_viewport.ToggleEditPanel();
    EXPECT_TRUE(pModules[0]->IsEditPanelOpen());
    EXPECT_TRUE(pModules[1]->IsEditPanelOpen());
    m_viewport.ToggleEditPanel();
    EXPECT_FALSE(pModules[0]->IsEditPanelOpen());
    EXPECT_FALSE(pModules[1]->IsEditPanelOpen());

    pModules[1]->SetFrontPanelShownInParent(true);
    EXPECT_TRUE(m_viewport.AnyShownInParent());
    m_viewport.ToggleShowInParent();
    EXPECT_FALSE(m_viewport.AnyShownInParent());
    m_viewport.ToggleShowInParent();
    EXPECT_TRUE(pModules[0]->IsFrontPanelShownInParent());
    EXPECT_TRUE(pModules[1]->IsFrontPanelShownInParent());
    EXPECT_TRUE(m_viewport.AllSelectedModules());
}
