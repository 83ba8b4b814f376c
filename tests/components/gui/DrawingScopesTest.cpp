#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/gui/DrawingScopes.h"
#include "platform/gdiplus/Graphics.h"
#include "support/ImageProbe.h"

using Gdiplus::RectF;

namespace {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000;
constexpr Gdiplus::ARGB kBlue = 0xFF0000FF;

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
    // Fills the whole image through the clip.
    void FillAll(Gdiplus::ARGB argb)
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
        graphics.FillRectangle(&brush, 0.0f, 0.0f, 40.0f, 40.0f);
    }
    // Every pixel transparent again, whatever the clip.
    void Clear()
    {
        for (INT y = 0; y < 40; ++y)
            for (INT x = 0; x < 40; ++x)
                image.SetPixel(x, y, Gdiplus::Color(0));
    }
    // The pixel is argb; the image is written beside the test output when it is not.
    void Expect(int x, int y, Gdiplus::ARGB argb)
    {
        const Gdiplus::ARGB seen = probe::At(image, x, y);
        EXPECT_EQ(seen, argb) << "at " << x << "," << y;
        if (seen != argb)
            probe::WritePng(image, probe::OutputFolder() / probe::TestFileName(".png"));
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

TEST(DrawingScopesTest, ClipScopesCombineEveryShapeInEveryMode)
{
    // A is the clip before the scope, B the shape the scope combines; a fill of the whole bitmap is
    // probed in A only, B only, both and neither.
    enum Shape { kRect, kPath, kRegion };
    const RectF a(0, 0, 20, 20);
    const RectF b(10, 10, 20, 20);
    const struct {
        int x, y;
    } probes[] = {{5, 5}, {25, 25}, {15, 15}, {35, 5}};
    struct Mode {
        Gdiplus::CombineMode mode;
        bool paints[4];   // A only, B only, both, neither
    };
    const Mode modes[] = {
        {Gdiplus::CombineModeReplace, {false, true, true, false}},
        {Gdiplus::CombineModeIntersect, {false, false, true, false}},
        {Gdiplus::CombineModeUnion, {true, true, true, false}},
        {Gdiplus::CombineModeXor, {true, true, false, false}},
        {Gdiplus::CombineModeExclude, {true, false, false, false}},
        {Gdiplus::CombineModeComplement, {false, true, false, false}},
    };
    const bool afterwards[4] = {true, false, true, false};
    for (const Mode& m : modes) {
        for (Shape shape : {kRect, kPath, kRegion}) {
            SCOPED_TRACE(testing::Message() << "mode " << m.mode << ", shape " << shape);
            SCanvas canvas;
            canvas.graphics.SetClip(a);
            {
                Gdiplus::GraphicsPath path;
                path.AddRectangle(b);
                const Gdiplus::Region region(b);
                std::unique_ptr<CClipScope> pScope;
                if (shape == kRect)
                    pScope = std::make_unique<CClipScope>(&canvas.graphics, b, m.mode);
                else if (shape == kPath)
                    pScope = std::make_unique<CClipScope>(&canvas.graphics, path, m.mode);
                else
                    pScope = std::make_unique<CClipScope>(&canvas.graphics, region, m.mode);
                canvas.FillAll(kRed);
                for (int i = 0; i < 4; ++i)
                    canvas.Expect(probes[i].x, probes[i].y, m.paints[i] ? kRed : 0);
            }
            canvas.Clear();
            canvas.FillAll(kBlue);
            for (int i = 0; i < 4; ++i)
                canvas.Expect(probes[i].x, probes[i].y, afterwards[i] ? kBlue : 0);
        }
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

TEST(DrawingScopesTest, ScopesOnNoGraphicsLeaveARealGraphicsAsItWas)
{
    SCanvas canvas;
    canvas.graphics.SetClip(RectF(5, 5, 10, 10));
    CAntiAliasScope outerModes(&canvas.graphics, false);
    CClipScope outerClip(&canvas.graphics, RectF(0, 0, 12, 12), Gdiplus::CombineModeIntersect);
    {
        Gdiplus::GraphicsPath path;
        path.AddRectangle(RectF(0, 0, 1, 1));
        CNoAntiAliasScope noAntiAlias(nullptr, true);
        CClipScope rect(nullptr, RectF(0, 0, 1, 1), Gdiplus::CombineModeReplace);
        CClipScope shape(nullptr, path, Gdiplus::CombineModeReplace);
        CClipScope region(nullptr, Gdiplus::Region(), Gdiplus::CombineModeReplace);
        EXPECT_TRUE(canvas.ClipBounds().Equals(RectF(5, 5, 7, 7)));
    }
    EXPECT_EQ(canvas.graphics.GetSmoothingMode(), Gdiplus::SmoothingModeHighQuality);
    EXPECT_EQ(canvas.graphics.GetTextRenderingHint(), Gdiplus::TextRenderingHintAntiAlias);
    EXPECT_TRUE(canvas.ClipBounds().Equals(RectF(5, 5, 7, 7)));
    canvas.FillAll(kRed);
    canvas.Expect(6, 6, kRed);
    canvas.Expect(2, 2, 0);
    canvas.Expect(13, 13, 0);
}

TEST(DrawingScopesTest, TheClipComesBackInDevicePixelsAfterATransformChange)
{
    SCanvas canvas;
    CClipScope outer(&canvas.graphics, RectF(0, 0, 10, 10), Gdiplus::CombineModeReplace);
    {
        CClipScope inner(&canvas.graphics, RectF(0, 0, 40, 40), Gdiplus::CombineModeReplace);
        canvas.graphics.TranslateTransform(20, 0);
    }
    canvas.graphics.ResetTransform();
    canvas.FillAll(kRed);
    canvas.Expect(5, 5, kRed);
    canvas.Expect(25, 5, 0);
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
