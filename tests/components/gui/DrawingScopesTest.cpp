#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/gui/DrawingScopes.h"
#include "platform/gdiplus/Graphics.h"

using Gdiplus::RectF;

namespace {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000;

// A 40 x 40 transparent image and a graphics on it.
struct SCanvas {
    Gdiplus::Bitmap image{40, 40, PixelFormat32bppARGB};
    Gdiplus::Graphics graphics{&image};

    RectF ClipBounds()
    {
        RectF r;
        graphics.GetClipBounds(&r);
        return r;
    }
    // Paints everything the clip lets through, then reports whether (x, y) was painted.
    bool Paints(int x, int y)
    {
        Gdiplus::Bitmap probe(40, 40, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&probe);
        g.SetClip(&graphics, Gdiplus::CombineModeReplace);
        Gdiplus::SolidBrush brush{Gdiplus::Color(kRed)};
        g.FillRectangle(&brush, 0.0f, 0.0f, 40.0f, 40.0f);
        Gdiplus::Color c;
        probe.GetPixel(x, y, &c);
        return c.GetValue() == kRed;
    }
};

} // namespace

TEST(DrawingScopesTest, RenderModeScopesSetAndRestoreSmoothingAndTextHint)
{
    struct Case {
        bool antiAlias;
        bool clearType;
        Gdiplus::SmoothingMode inside;
        Gdiplus::TextRenderingHint hint;
    };
    const Case cases[] = {
        {true, false, Gdiplus::SmoothingModeHighQuality, Gdiplus::TextRenderingHintAntiAlias},
        {true, true, Gdiplus::SmoothingModeHighQuality, Gdiplus::TextRenderingHintClearTypeGridFit},
        {false, false, Gdiplus::SmoothingModeNone, Gdiplus::TextRenderingHintSystemDefault},
        {false, true, Gdiplus::SmoothingModeNone, Gdiplus::TextRenderingHintClearTypeGridFit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.antiAlias);
        SCOPED_TRACE(c.clearType);
        SCanvas canvas;
        canvas.graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias8x8);
        canvas.graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintSingleBitPerPixel);
        {
            std::unique_ptr<CRenderModeScope> pScope;
            if (c.antiAlias)
                pScope = std::make_unique<CAntiAliasScope>(&canvas.graphics, c.clearType);
            else
                pScope = std::make_unique<CNoAntiAliasScope>(&canvas.graphics, c.clearType);
            EXPECT_EQ(canvas.graphics.GetSmoothingMode(), c.inside);
            EXPECT_EQ(canvas.graphics.GetTextRenderingHint(), c.hint);
            {
                CAntiAliasScope inner(&canvas.graphics, !c.clearType);
                EXPECT_EQ(canvas.graphics.GetSmoothingMode(), Gdiplus::SmoothingModeHighQuality);
            }
            EXPECT_EQ(canvas.graphics.GetSmoothingMode(), c.inside) << "the inner scope restores the outer's modes";
            EXPECT_EQ(canvas.graphics.GetTextRenderingHint(), c.hint);
        }
        EXPECT_EQ(canvas.graphics.GetSmoothingMode(), Gdiplus::SmoothingModeAntiAlias8x8);
        EXPECT_EQ(canvas.graphics.GetTextRenderingHint(), Gdiplus::TextRenderingHintSingleBitPerPixel);
    }
}

TEST(DrawingScopesTest, NestedClipScopesRestoreExactlyTheOuterClip)
{
    SCanvas canvas;
    {
        CClipScope outer(&canvas.graphics, RectF(5, 5, 20, 20), Gdiplus::CombineModeReplace);
        {
            CClipScope inner(&canvas.graphics, RectF(15, 0, 20, 40), Gdiplus::CombineModeIntersect);
            EXPECT_TRUE(canvas.ClipBounds().Equals(RectF(15, 5, 10, 20)));
            EXPECT_FALSE(canvas.Paints(10, 10));
            EXPECT_TRUE(canvas.Paints(20, 10));
        }
        EXPECT_TRUE(canvas.ClipBounds().Equals(RectF(5, 5, 20, 20)));
        EXPECT_TRUE(canvas.Paints(10, 10));
        EXPECT_FALSE(canvas.Paints(30, 10));
        {
            // Replace widens the clip for its block only.
            CClipScope replace(&canvas.graphics, RectF(0, 0, 40, 40), Gdiplus::CombineModeReplace);
            EXPECT_TRUE(canvas.Paints(30, 30));
        }
        EXPECT_FALSE(canvas.Paints(30, 30));
    }
    EXPECT_TRUE(canvas.ClipBounds().Equals(RectF(0, 0, 40, 40)));
    EXPECT_TRUE(canvas.Paints(35, 35));
}

TEST(DrawingScopesTest, ClipScopesCombineRectanglesPathsAndRegionsByMode)
{
    enum Shape { kRect, kPath, kRegion };
    struct Case {
        const char* name;
        Shape shape;
        Gdiplus::CombineMode mode;
        bool paintsInside;    // (12, 12), inside the shape (10, 10, 10, 10)
        bool paintsOutside;   // (30, 30), inside the starting clip (0, 0, 35, 35) only
    };
    const Case cases[] = {
        {"rect replace", kRect, Gdiplus::CombineModeReplace, true, false},
        {"rect intersect", kRect, Gdiplus::CombineModeIntersect, true, false},
        {"rect exclude", kRect, Gdiplus::CombineModeExclude, false, true},
        {"path intersect", kPath, Gdiplus::CombineModeIntersect, true, false},
        {"path exclude", kPath, Gdiplus::CombineModeExclude, false, true},
        {"region replace", kRegion, Gdiplus::CombineModeReplace, true, false},
        {"region intersect", kRegion, Gdiplus::CombineModeIntersect, true, false},
        {"region xor", kRegion, Gdiplus::CombineModeXor, false, true},
        {"rect union", kRect, Gdiplus::CombineModeUnion, true, true},
        {"path complement", kPath, Gdiplus::CombineModeComplement, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCanvas canvas;
        canvas.graphics.SetClip(RectF(0, 0, 35, 35));
        {
            const RectF shape(10, 10, 10, 10);
            Gdiplus::GraphicsPath path;
            path.AddRectangle(shape);
            const Gdiplus::Region region(shape);
            std::unique_ptr<CClipScope> pScope;
            if (c.shape == kRect)
                pScope = std::make_unique<CClipScope>(&canvas.graphics, shape, c.mode);
            else if (c.shape == kPath)
                pScope = std::make_unique<CClipScope>(&canvas.graphics, path, c.mode);
            else
                pScope = std::make_unique<CClipScope>(&canvas.graphics, region, c.mode);
            EXPECT_EQ(canvas.Paints(12, 12), c.paintsInside);
            EXPECT_EQ(canvas.Paints(30, 30), c.paintsOutside);
        }
        EXPECT_TRUE(canvas.Paints(12, 12));
        EXPECT_TRUE(canvas.Paints(30, 30));
        EXPECT_FALSE(canvas.Paints(37, 37));
    }
}

TEST(DrawingScopesTest, RegionClipReplacesEvenAWiderClip)
{
    // A region with a hole replaces the clip: outside the region nothing paints, in the hole neither.
    SCanvas canvas;
    canvas.graphics.SetClip(RectF(0, 0, 20, 20));
    Gdiplus::Region region(RectF(5, 5, 30, 30));
    region.Exclude(RectF(10, 10, 5, 5));
    {
        CClipScope scope(&canvas.graphics, region, Gdiplus::CombineModeReplace);
        EXPECT_TRUE(canvas.Paints(30, 30)) << "replace is not bounded by the old clip";
        EXPECT_FALSE(canvas.Paints(12, 12));
        EXPECT_FALSE(canvas.Paints(2, 2));
    }
    EXPECT_FALSE(canvas.Paints(30, 30));
    EXPECT_TRUE(canvas.Paints(12, 12));
}

TEST(DrawingScopesTest, UnionScopeInsideAnotherRestoresTheOuterClipExactly)
{
    auto paintAll = [](SCanvas& canvas) {
        Gdiplus::Bitmap probe(40, 40, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&probe);
        g.SetClip(&canvas.graphics, Gdiplus::CombineModeReplace);
        Gdiplus::SolidBrush brush{Gdiplus::Color(kRed)};
        g.FillRectangle(&brush, 0.0f, 0.0f, 40.0f, 40.0f);
        std::vector<Gdiplus::ARGB> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                Gdiplus::Color c;
                probe.GetPixel(x, y, &c);
                pixels.push_back(c.GetValue());
            }
        return pixels;
    };
    SCanvas canvas;
    Gdiplus::GraphicsPath ellipse;
    ellipse.AddEllipse(RectF(3, 3, 20, 14));
    CClipScope outer(&canvas.graphics, ellipse, Gdiplus::CombineModeReplace);
    const std::vector<Gdiplus::ARGB> before = paintAll(canvas);
    {
        Gdiplus::GraphicsPath circle;
        circle.AddEllipse(RectF(15, 15, 20, 20));
        CClipScope inner(&canvas.graphics, circle, Gdiplus::CombineModeUnion);
        EXPECT_TRUE(canvas.Paints(30, 30));
        EXPECT_TRUE(canvas.Paints(10, 10));
    }
    EXPECT_FALSE(canvas.Paints(30, 30));
    EXPECT_EQ(paintAll(canvas), before);
}

TEST(DrawingScopesTest, ScopesOnNoGraphicsDoNothing)
{
    Gdiplus::GraphicsPath path;
    CAntiAliasScope antiAlias(nullptr, true);
    CNoAntiAliasScope noAntiAlias(nullptr, false);
    CClipScope rect(nullptr, RectF(0, 0, 1, 1), Gdiplus::CombineModeIntersect);
    CClipScope shape(nullptr, path, Gdiplus::CombineModeReplace);
    CClipScope region(nullptr, Gdiplus::Region(), Gdiplus::CombineModeIntersect);
}

TEST(DrawingScopesTest, LayerStartAndStopPair)
{
    EXPECT_EQ(StartGdiplus(), Gdiplus::Ok);
    EXPECT_TRUE(IsGdiplusStarted());
    StopGdiplus();
    EXPECT_FALSE(IsGdiplusStarted());
    StopGdiplus();   // an extra stop does no harm
    EXPECT_FALSE(IsGdiplusStarted());
}
