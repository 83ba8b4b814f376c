// Brush and pen components: what each maker builds from its inputs (and what it leaves unpulled),
// the defaults of missing inputs, the old pen record rebuilt at start, and pen attributes. Brushes
// are drawn to check the pixels they paint.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/gui/BrushComponents.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/components/gui/DrawingValueFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"

using namespace drawingvalues;

namespace {

class BrushTest : public DrawingValueFixture {
protected:
    CPaintTool& ToolOf(CInst* p) { return *p->R2L_GetPaintTool(0, 0); }

    // A w x h canvas filled with the paint tool's brush at step pixels per unit.
    std::unique_ptr<Gdiplus::Bitmap> Fill(CPaintTool& tool, int w, int h, float step = 1.0f)
    {
        auto pCanvas = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
        Gdiplus::Graphics g(pCanvas.get());
        const Gdiplus::Brush* pBrush = tool.GetScaledBrush(Gdiplus::PointF(0, 0), step);
        EXPECT_NE(pBrush, nullptr);
        if (pBrush)
            g.FillRectangle(pBrush, Gdiplus::RectF(0, 0, static_cast<float>(w), static_cast<float>(h)));
        return pCanvas;
    }
    const CPtPathGradientBrush& PathBrush(CInst* p)
    {
        return *dynamic_cast<const CPtPathGradientBrush*>(ToolOf(p).GetBrush());
    }
};

TEST_F(BrushTest, EveryMakerRebuildsOnATriggerAndFiresWithItsId)
{
    const WORD types[] = {351, 352, 353, 354, 369, 214};
    DWORD id = 20;
    for (WORD type : types) {
        CInst* p = Make(type);
        EXPECT_EQ(ToolOf(p).GetKind(), CPaintTool::kNone) << type;
        LinkToSink(p, 0, 0);
        m_pSink->m_triggers.clear();
        p->L2R_TriggerId(++id, 0);
        EXPECT_EQ(m_pSink->IdsAt(0), std::vector<DWORD>{id}) << type;
    }
}

TEST_F(BrushTest, LinearGradientWithoutUsableAreaIsSolidAndPullsNoMore)
{
    CInst* p = Make(352);
    const int inputs[] = {kOutColour, kOutColour2, kOutArea, kOutFloat, kOutString};
    for (int i = 0; i < 5; ++i)
        LinkSource(inputs[i], p, i);
    m_pSource->SetColour(0, 0xFF0000FF);
    m_pSource->SetColour(1, 0xFFFF0000);

    const Gdiplus::RectF unusable[] = {{0, 0, 0, 5}, {0, 0, 5, 0}};
    for (const Gdiplus::RectF& area : unusable) {
        m_pSource->SetArea(area);
        p->L2R_TriggerId(2, 0);
        EXPECT_EQ(ToolOf(p).GetKind(), CPaintTool::kSolidBrush);
        EXPECT_EQ(probe::At(*Fill(ToolOf(p), 2, 2), 1, 1), 0xFF0000FFu);
    }
    m_pSource->m_hasArea = false;
    p->L2R_TriggerId(3, 0);
    EXPECT_EQ(ToolOf(p).GetKind(), CPaintTool::kSolidBrush);
    EXPECT_EQ(m_pSource->m_pulls[kOutColour2], 0);
    EXPECT_EQ(m_pSource->m_pulls[kOutFloat], 0);
    EXPECT_EQ(m_pSource->m_pulls[kOutString], 0);

    // Across 0..20 at angle 0 from blue to red over the grown rectangle.
    m_pSource->SetArea(Gdiplus::RectF(0.125f, 0.125f, 19.75f, 4));
    m_pSource->m_floats[0] = 0;
    p->L2R_TriggerId(4, 0);
    ASSERT_EQ(ToolOf(p).GetKind(), CPaintTool::kLinearGradient);
    const auto* pBrush = dynamic_cast<const CPtLinearGradientBrush*>(ToolOf(p).GetBrush());
    ASSERT_NE(pBrush, nullptr);
    Gdiplus::RectF rect;
    pBrush->GetRectangle(&rect);
    EXPECT_TRUE(rect.Equals(Gdiplus::RectF(0, 0, 20, 4.25f)));
    EXPECT_EQ(pBrush->GetAngle(), 0.0f);
    EXPECT_EQ(pBrush->GetWrapMode(), Gdiplus::WrapModeTile);
    auto pCanvas = Fill(ToolOf(p), 20, 4);
    EXPECT_TRUE(probe::Near(probe::At(*pCanvas, 0, 2), 0xFF0000FF, 16));
    EXPECT_TRUE(probe::Near(probe::At(*pCanvas, 19, 2), 0xFFFF0000, 16));
    EXPECT_EQ(m_pSource->m_pulls[kOutFloat], 1);
}

TEST_F(BrushTest, RadialGradientShapeAndCentre)
{
    CInst* p = Make(353);
    LinkSource(kOutColour, p, 0);
    LinkSource(kOutColour2, p, 1);
    LinkSource(kOutArea, p, 2);
    LinkSource(kOutString, p, 3);
    m_pSource->SetColour(0, 0xFFFFFFFF);
    m_pSource->SetColour(1, 0xFF000000);
    m_pSource->SetArea(Gdiplus::RectF(2, 4, 10, 6));
    const Gdiplus::RectF grown(1.875f, 3.875f, 10.25f, 6.25f);

    struct Case {
        const char* shape;
        int points;   // a rectangle has 4, an ellipse its 13 Bezier points
    };
    const Case cases[] = {{"Rectangle", 4}, {"my RECT", 4}, {"", 13}, {"oval", 13}};
    for (const Case& c : cases) {
        m_pSource->m_strings[0] = c.shape;
        p->L2R_TriggerId(2, 0);
        ASSERT_EQ(ToolOf(p).GetKind(), CPaintTool::kPathGradient) << c.shape;
        const CPtPathGradientBrush& brush = PathBrush(p);
        ASSERT_NE(brush.GetHeldPath(), nullptr);
        EXPECT_EQ(brush.GetHeldPath()->GetPointCount(), c.points) << c.shape;
        Gdiplus::RectF bounds;
        brush.GetHeldPath()->GetBounds(&bounds);
        EXPECT_NEAR(bounds.X, grown.X, 1e-4) << c.shape;
        EXPECT_NEAR(bounds.Width, grown.Width, 1e-4) << c.shape;
        Gdiplus::PointF centre;
        brush.GetCenterPoint(&centre);
        EXPECT_NEAR(centre.X, 7.0f, 1e-4) << c.shape;
        EXPECT_NEAR(centre.Y, 7.0f, 1e-4) << c.shape;
    }
    // Light in the middle, dark at the corner of the rectangle.
    m_pSource->m_strings[0] = "rect";
    p->L2R_TriggerId(3, 0);
    auto pCanvas = Fill(ToolOf(p), 14, 12);
    EXPECT_GT(probe::Channel(probe::At(*pCanvas, 6, 6), 0), 0xC0);
    EXPECT_LT(probe::Channel(probe::At(*pCanvas, 2, 4), 0), 0x40);

    // One linked centre input moves the centre.
    LinkSource(kOutFloat, p, 4);
    m_pSource->m_floats[0] = 3;
    p->L2R_TriggerId(4, 0);
    Gdiplus::PointF centre;
    PathBrush(p).GetCenterPoint(&centre);
    EXPECT_EQ(centre.X, 3.0f);
    EXPECT_EQ(centre.Y, 0.0f);
}

TEST_F(BrushTest, HatchDefaultsToStyleZeroBlackOnTransparentWhite)
{
    CInst* p = Make(354);
    p->L2R_TriggerId(2, 0);
    ASSERT_EQ(ToolOf(p).GetKind(), CPaintTool::kHatchBrush);
    const auto* pBrush = dynamic_cast<const Gdiplus::HatchBrush*>(ToolOf(p).GetBrush());
    ASSERT_NE(pBrush, nullptr);
    EXPECT_EQ(pBrush->GetHatchStyle(), 0);
    Gdiplus::Color fore, back;
    pBrush->GetForegroundColor(&fore);
    pBrush->GetBackgroundColor(&back);
    EXPECT_EQ(fore.GetValue(), 0xFF000000u);
    EXPECT_EQ(back.GetValue(), 0x00FFFFFFu);
    // Horizontal lines: one opaque black row in eight, the rest transparent.
    auto pCanvas = Fill(ToolOf(p), 8, 8);
    int black = 0, clear = 0;
    for (int y = 0; y < 8; ++y) {
        const Gdiplus::ARGB v = probe::At(*pCanvas, 3, y);
        black += v == 0xFF000000u;
        clear += (v >> 24) == 0;
    }
    EXPECT_EQ(black, 1);
    EXPECT_EQ(clear, 7);
}

TEST_F(BrushTest, TextureWithoutBitmapIsNoPaintTool)
{
    CInst* p = Make(369);
    LinkSource(kOutBitmap, p, 0);
    LinkSource(kOutString, p, 1);
    p->L2R_TriggerId(2, 0);
    EXPECT_EQ(ToolOf(p).GetKind(), CPaintTool::kNone);
    EXPECT_EQ(m_pSource->m_pulls[kOutString], 0);

    // Left half green, right half blue.
    m_pSource->m_pBitmap = std::make_unique<Gdiplus::Bitmap>(8, 8, PixelFormat32bppARGB);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            m_pSource->m_pBitmap->SetPixel(x, y, Gdiplus::Color(x < 4 ? 0xFF00FF00 : 0xFF0000FF));
    p->L2R_TriggerId(3, 0);
    ASSERT_EQ(ToolOf(p).GetKind(), CPaintTool::kTextureBrush);
    // The brush has its own copy: the source may change its image.
    m_pSource->m_pBitmap.reset();
    // Tiled, one image pixel to a canvas pixel at zoom 1: the second tile repeats the first.
    auto pCanvas = Fill(ToolOf(p), 16, 8, 8.0f);
    EXPECT_TRUE(probe::Near(probe::At(*pCanvas, 10, 4), 0xFF00FF00u, 8)) << std::hex << probe::At(*pCanvas, 10, 4);
    EXPECT_TRUE(probe::Near(probe::At(*pCanvas, 14, 4), 0xFF0000FFu, 8)) << std::hex << probe::At(*pCanvas, 14, 4);
}

TEST_F(BrushTest, PenWidthAndDashStyle)
{
    CInst* p = Make(214);
    LinkSource(kOutColour, p, 0);
    LinkSource(kOutFloat, p, 1);
    LinkSource(kOutString, p, 2);
    m_pSource->SetColour(0, 0xFF336699);
    struct Case {
        float width;
        const char* dash;
        float expectedWidth;
        Gdiplus::DashStyle expectedDash;
    };
    const Case cases[] = {{0, "", 0.2f, Gdiplus::DashStyleSolid},
                          {-3, "dot", 0.2f, Gdiplus::DashStyleDot},
                          {2.5f, "nonsense", 2.5f, Gdiplus::DashStyleSolid}};
    for (const Case& c : cases) {
        m_pSource->m_floats[0] = c.width;
        m_pSource->m_strings[0] = c.dash;
        p->L2R_TriggerId(2, 1);
        const Gdiplus::Pen* pPen = ToolOf(p).GetPen();
        ASSERT_NE(pPen, nullptr);
        EXPECT_EQ(pPen->GetWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ(pPen->GetDashStyle(), c.expectedDash) << c.dash;
        Gdiplus::Color colour;
        pPen->GetColor(&colour);
        EXPECT_EQ(colour.GetValue(), 0xFF336699u);
    }
}

TEST_F(BrushTest, PenOfAnOldFileIsBuiltFromTheInputsAtStartWithoutFiring)
{
    CInst* p = Make(214);
    LinkSource(kOutFloat, p, 1);
    LinkToSink(p, 0, 0);
    m_pSource->m_floats[0] = 3;
    EXPECT_EQ(Read(Bytes{0xAB}, [&](CArchive& ar) { p->LoadData(ar, 158); }), 1u);
    EXPECT_EQ(ToolOf(p).GetKind(), CPaintTool::kNone);
    p->Init();
    ASSERT_NE(ToolOf(p).GetPen(), nullptr);
    EXPECT_EQ(ToolOf(p).GetPen()->GetWidth(), 3.0f);
    EXPECT_TRUE(m_pSink->m_triggers.empty());

    // A current record is read whole and Init leaves it alone.
    CInst* pNew = Make(214);
    const Bytes record = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(Read(record, [&](CArchive& ar) { pNew->LoadData(ar, 171); }), 0u);
    m_pSource->m_floats[0] = 7;
    pNew->Init();
    ASSERT_NE(ToolOf(pNew).GetPen(), nullptr);
    EXPECT_EQ(ToolOf(pNew).GetPen()->GetWidth(), 3.0f);
}

TEST_F(BrushTest, PenAttributesOfAPenAndOfABrush)
{
    CInst* pPen = Make(214);
    LinkSource(kOutColour, pPen, 0);
    LinkSource(kOutFloat, pPen, 1);
    LinkSource(kOutString, pPen, 2);
    m_pSource->SetColour(0, 0xFF102030);
    m_pSource->m_floats[0] = 1.5f;
    m_pSource->m_strings[0] = "dot";
    pPen->L2R_TriggerId(2, 0);

    CInst* pAttributes = Make(382);
    Link(pPen, 0, pAttributes, 0);
    for (int i = 0; i < 3; ++i)
        LinkToSink(pAttributes, i, i);
    // Init takes the pen without firing.
    pAttributes->Init();
    EXPECT_TRUE(m_pSink->m_triggers.empty());
    ASSERT_NE(pAttributes->R2L_GetColor(3, 0), nullptr);
    EXPECT_EQ(*pAttributes->R2L_GetColor(3, 0), 0xFF102030u);
    EXPECT_EQ(pAttributes->R2L_GetColor(3, 1), nullptr);
    EXPECT_EQ(pAttributes->R2L_GetFloat(3, 1), 1.5f);
    EXPECT_EQ(pAttributes->R2L_GetString(3, 2), CString("dot"));

    CInst* pBrush = Make(351);
    CInst* pOfBrush = Make(382);
    Link(pBrush, 0, pOfBrush, 0);
    pBrush->L2R_TriggerId(4, 0);
    pOfBrush->L2R_TriggerId(5, 0);
    EXPECT_EQ(pOfBrush->R2L_GetColor(5, 0), nullptr);
    EXPECT_EQ(pOfBrush->R2L_GetFloat(5, 1), 0.0f);
    EXPECT_EQ(pOfBrush->R2L_GetString(5, 2), CString());

    pAttributes->L2R_TriggerId(6, 0);
    EXPECT_EQ(m_pSink->m_triggers, (std::vector<std::pair<int, DWORD>>{{0, 6}, {1, 6}, {2, 6}}));
}

TEST_F(BrushTest, LoadedBrushDrawsBeforeAnyTrigger)
{
    CInst* p = Make(351);
    LinkSource(kOutColour, p, 0);
    m_pSource->SetColour(0, 0xFF20A040);
    p->L2R_TriggerId(2, 0);
    const Bytes record = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInst* pLoaded = Make(351);
    EXPECT_EQ(Read(record, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    ASSERT_EQ(ToolOf(pLoaded).GetKind(), CPaintTool::kSolidBrush);
    EXPECT_EQ(probe::At(*Fill(ToolOf(pLoaded), 3, 3), 1, 1), 0xFF20A040u);
}

} // namespace
