#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "platform/gdiplus/Graphics.h"
#include "support/ImageProbe.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr Gdiplus::ARGB kInk = 0xFF000000;
constexpr Gdiplus::ARGB kRed = 0xFFFF0000;

struct SSegment {
    PointF from, to;
};

// The Bezier segments of the path (start and end point each) and its other points.
struct SPathParts {
    std::vector<SSegment> curves;
    std::vector<PointF> linePoints;
};

SPathParts Split(const Gdiplus::GraphicsPath& path)
{
    SPathParts parts;
    const auto& points = path.Points();
    const auto& types = path.Types();
    for (size_t i = 0; i < points.size(); ++i) {
        if ((types[i] & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeBezier) {
            parts.curves.push_back({points[i - 1], points[i + 2]});
            i += 2;
        } else {
            parts.linePoints.push_back(points[i]);
        }
    }
    return parts;
}

bool Near(const PointF& a, const PointF& b) { return std::fabs(a.X - b.X) < 1e-3f && std::fabs(a.Y - b.Y) < 1e-3f; }

bool HasPoint(const std::vector<PointF>& points, const PointF& p)
{
    for (const PointF& q : points)
        if (Near(q, p))
            return true;
    return false;
}

struct SCanvas {
    explicit SCanvas(INT w = 100, INT h = 40) : image(w, h, PixelFormat32bppARGB), graphics(&image) {}
    Gdiplus::Bitmap image;
    Gdiplus::Graphics graphics;
};

const Gdiplus::Font& TestFont()
{
    static const Gdiplus::Font font(u"DejaVu Sans", 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    return font;
}

} // namespace

TEST(DrawingFunctionsTest, RoundRectCornerSizesFollowTheCornerBeforeAndTheSmallerSide)
{
    struct Case {
        const char* name;
        float c1, c2, c3, c4;
        std::vector<SSegment> arcs;        // in the order added
        std::vector<PointF> squareCorners; // corners the outline passes through
    };
    const Case cases[] = {
        {"negative sizes take 30, limited to the height 20", 30, -1, -1, -1,
         {{{0, 10}, {10, 0}}, {{30, 0}, {40, 10}}, {{40, 10}, {30, 20}}, {{10, 20}, {0, 10}}},
         {}},
        {"arcs only above 1", 10, 0, 10, 0.5f,
         {{{0, 5}, {5, 0}}, {{40, 15}, {35, 20}}},
         {{40, 0}, {0, 20}}},
        {"every corner square", 1, 0, -1, 1, {}, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gdiplus::GraphicsPath path;
        AddRoundRectToPath(&path, RectF(0, 0, 40, 20), c.c1, c.c2, c.c3, c.c4);
        const SPathParts parts = Split(path);
        ASSERT_EQ(parts.curves.size(), c.arcs.size());
        for (size_t i = 0; i < c.arcs.size(); ++i) {
            EXPECT_TRUE(Near(parts.curves[i].from, c.arcs[i].from)) << "arc " << i;
            EXPECT_TRUE(Near(parts.curves[i].to, c.arcs[i].to)) << "arc " << i;
        }
        for (const PointF& corner : c.squareCorners)
            EXPECT_TRUE(HasPoint(parts.linePoints, corner)) << corner.X << "," << corner.Y;
        ASSERT_FALSE(path.Types().empty());
        EXPECT_TRUE(path.Types().back() & Gdiplus::PathPointTypeCloseSubpath) << "the figure is closed";
        RectF bounds;
        path.GetBounds(&bounds);
        EXPECT_NEAR(bounds.Width, 40, 1e-3);
        EXPECT_NEAR(bounds.Height, 20, 1e-3);
    }
}

TEST(DrawingFunctionsTest, OneSizeFormsKeepTheBottomLeftCornerSquare)
{
    SCanvas canvas(40, 20);
    canvas.graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::SolidBrush brush{Gdiplus::Color(kInk)};
    FillRoundRect(&canvas.graphics, &brush, RectF(0, 0, 40, 20), 8);
    EXPECT_EQ(probe::At(canvas.image, 0, 19), kInk) << "bottom-left square";
    EXPECT_EQ(probe::At(canvas.image, 0, 0), 0u);
    EXPECT_EQ(probe::At(canvas.image, 39, 0), 0u);
    EXPECT_EQ(probe::At(canvas.image, 39, 19), 0u);
    EXPECT_EQ(probe::At(canvas.image, 20, 10), kInk);

    SCanvas outline(40, 20);
    Gdiplus::Pen pen(Gdiplus::Color(kInk), 1);
    DrawRoundRect(&outline.graphics, &pen, RectF(0.5f, 0.5f, 39, 19), 8);
    EXPECT_EQ(probe::At(outline.image, 0, 19), kInk) << "bottom-left corner on the outline";
    EXPECT_EQ(probe::At(outline.image, 39, 19), 0u) << "bottom-right rounded";
    EXPECT_EQ(probe::At(outline.image, 20, 10), 0u) << "outline only";
}

TEST(DrawingFunctionsTest, MissingPenBrushOrGraphicsDrawNothing)
{
    SCanvas canvas(40, 20);
    DrawRoundRect(&canvas.graphics, nullptr, RectF(0, 0, 40, 20), 8);
    FillRoundRect(&canvas.graphics, nullptr, RectF(0, 0, 40, 20), 8, 8, 8, 8);
    Gdiplus::SolidBrush brush{Gdiplus::Color(kInk)};
    FillRoundRect(nullptr, &brush, RectF(0, 0, 40, 20), 8);
    ClearRect(nullptr, RectF(0, 0, 40, 20));
    DrawStringAt(nullptr, PointF(0, 0), "x", &TestFont(), Gdiplus::Color(kInk), 0, 0);
    EXPECT_EQ(MeasureStringBounds(nullptr, "x", &TestFont(), 0).Width, 0.0f);
    EXPECT_FALSE(probe::PaintedBounds(canvas.image).found);
}

TEST(DrawingFunctionsTest, ClearRectMakesPixelsTransparentAndKeepsTheCompositingMode)
{
    SCanvas canvas(20, 20);
    Gdiplus::SolidBrush red{Gdiplus::Color(kRed)};
    canvas.graphics.FillRectangle(&red, RectF(0, 0, 20, 20));
    canvas.graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    ClearRect(&canvas.graphics, RectF(5, 5, 10, 10));
    EXPECT_EQ(probe::At(canvas.image, 5, 5) >> 24, 0u);
    EXPECT_EQ(probe::At(canvas.image, 14, 14) >> 24, 0u);
    EXPECT_EQ(probe::At(canvas.image, 4, 4), kRed);
    EXPECT_EQ(probe::At(canvas.image, 15, 15), kRed);
    EXPECT_EQ(canvas.graphics.GetCompositingMode(), Gdiplus::CompositingModeSourceOver);
}

TEST(DrawingFunctionsTest, StringInRectDrawsNothingForEmptyRectTextOrFont)
{
    struct Case {
        const char* name;
        RectF rect;
        const char* text;
        bool font;
        bool ink;
    };
    const Case cases[] = {
        {"drawn", RectF(0, 0, 100, 40), "Hello", true, true},
        {"no width", RectF(0, 0, 0, 40), "Hello", true, false},
        {"width 2^-23", RectF(0, 0, 1.1920929e-7f, 40), "Hello", true, false},
        {"no height", RectF(0, 0, 100, 0), "Hello", true, false},
        {"empty text", RectF(0, 0, 100, 40), "", true, false},
        {"no font", RectF(0, 0, 100, 40), "Hello", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCanvas canvas;
        DrawStringInRect(&canvas.graphics, c.rect, c.text, c.font ? &TestFont() : nullptr, Gdiplus::Color(kInk), 0,
                         0, true);
        EXPECT_EQ(probe::PaintedBounds(canvas.image).found, c.ink);
    }
}

TEST(DrawingFunctionsTest, StringInRectWrapsOnlyWithWordWrap)
{
    const CString text = "one two three four";
    probe::Box boxes[2];
    for (int wrap = 0; wrap < 2; ++wrap) {
        SCanvas canvas(100, 100);
        DrawStringInRect(&canvas.graphics, RectF(0, 0, 50, 100), text, &TestFont(), Gdiplus::Color(kInk), 0, 0,
                         wrap == 1);
        boxes[wrap] = probe::PaintedBounds(canvas.image);
        ASSERT_TRUE(boxes[wrap].found);
    }
    EXPECT_LT(boxes[0].Height(), 18) << "one line without word wrap";
    EXPECT_GT(boxes[1].Height(), 30) << "several lines with it";
    EXPECT_LE(boxes[0].right, 50) << "clipped to the rectangle";
}

TEST(DrawingFunctionsTest, StringAtAlignsAtThePoint)
{
    struct Case {
        int alignment;
        int lineAlignment;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.alignment);
        SCanvas canvas(120, 60);
        DrawStringAt(&canvas.graphics, PointF(60, 30), "Hello", &TestFont(), Gdiplus::Color(kInk), c.alignment,
                     c.lineAlignment);
        const probe::Box box = probe::PaintedBounds(canvas.image);
        ASSERT_TRUE(box.found);
        switch (c.alignment) {
        case 0:
            EXPECT_GE(box.left, 60);
            EXPECT_GE(box.top, 30);
            break;
        case 1:
            EXPECT_NEAR((box.left + box.right) / 2.0, 60, 2.5);
            EXPECT_LT(box.top, 30);
            EXPECT_GT(box.bottom, 30);
            break;
        default:
            EXPECT_LE(box.right, 61);
            EXPECT_LE(box.bottom, 31);
            break;
        }
    }
    SCanvas none;
    DrawStringAt(&none.graphics, PointF(10, 10), "Hello", nullptr, Gdiplus::Color(kInk), 0, 0);
    EXPECT_FALSE(probe::PaintedBounds(none.image).found);
}

TEST(DrawingFunctionsTest, MeasureStringBoundsFromTheOriginWrappingAtTheLayoutWidth)
{
    SCanvas canvas;
    const RectF empty = MeasureStringBounds(&canvas.graphics, "", &TestFont(), 100);
    EXPECT_EQ(empty.X, 0.0f);
    EXPECT_EQ(empty.Y, 0.0f);
    EXPECT_EQ(empty.Width, 0.0f);
    EXPECT_EQ(empty.Height, 0.0f);

    const CString text = "one two three four";
    const RectF line = MeasureStringBounds(&canvas.graphics, text, &TestFont(), 0);
    const RectF wrapped = MeasureStringBounds(&canvas.graphics, text, &TestFont(), 50);
    EXPECT_EQ(line.X, 0.0f);
    EXPECT_EQ(line.Y, 0.0f);
    EXPECT_GT(line.Width, 60.0f) << "width 0 does not wrap";
    EXPECT_LE(wrapped.Width, 50.0f);
    EXPECT_GT(wrapped.Height, 2 * line.Height);
    const RectF noFont = MeasureStringBounds(&canvas.graphics, text, nullptr, 0);
    EXPECT_EQ(noFont.Width, 0.0f);
}

TEST(DrawingFunctionsTest, TabStopsAreNFontSizesWide)
{
    Gdiplus::StringFormat format;
    SetTabStopsFromFont(&format, &TestFont(), 4);
    ASSERT_EQ(format.GetTabStopCount(), 1);
    Gdiplus::REAL first = -1, stop = 0;
    format.GetTabStops(1, &first, &stop);
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(stop, 48.0f);
}

TEST(DrawingFunctionsTest, ArrowsHaveSevenPointsAndTurnHalfAroundForLeftAndUp)
{
    struct Case {
        int direction;
        std::vector<PointF> points;
    };
    const RectF rect(0, 0, 100, 20);
    const Case cases[] = {
        {kArrowRight, {{0, 5}, {75, 5}, {75, 0}, {100, 10}, {75, 20}, {75, 15}, {0, 15}}},
        {kArrowLeft, {{100, 15}, {25, 15}, {25, 20}, {0, 10}, {25, 0}, {25, 5}, {100, 5}}},
        {kArrowDown, {{25, 0}, {25, 15}, {0, 15}, {50, 20}, {100, 15}, {75, 15}, {75, 0}}},
        {kArrowUp, {{75, 20}, {75, 5}, {100, 5}, {50, 0}, {0, 5}, {25, 5}, {25, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Gdiplus::GraphicsPath path;
        AddArrowToPath(&path, RectF(10, 30, 100, 20), c.direction, 0.25f, 0.5f);
        ASSERT_EQ(path.GetPointCount(), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(Near(path.Points()[i], PointF(c.points[i].X + 10, c.points[i].Y + 30))) << i;
        EXPECT_TRUE(path.Types().back() & Gdiplus::PathPointTypeCloseSubpath);
    }
    Gdiplus::GraphicsPath none;
    AddArrowToPath(&none, rect, 0, 0.25f, 0.5f);
    AddArrowToPath(&none, rect, 5, 0.25f, 0.5f);
    EXPECT_EQ(none.GetPointCount(), 0);

    SCanvas canvas(100, 20);
    const Gdiplus::SolidBrush red{Gdiplus::Color(kRed)};
    FillArrow(&canvas.graphics, &red, rect, kArrowRight, 0.25f, 0.5f);
    const std::pair<PointF, bool> probes[] = {
        {{50, 10}, true}, {{50, 2}, false}, {{50, 17}, false}, {{80, 3}, true}, {{97, 10}, true}, {{97, 2}, false},
    };
    for (const auto& [at, painted] : probes)
        EXPECT_EQ(probe::At(canvas.image, INT(at.X), INT(at.Y)) == kRed, painted) << at.X << "," << at.Y;
    if (HasFailure())
        probe::WritePng(canvas.image, probe::OutputFolder() / probe::TestFileName(".png"));
}

TEST(DrawingFunctionsTest, FadedBitmapsTakeOpacityAndGrey)
{
    Gdiplus::Bitmap bitmap(4, 4, PixelFormat32bppARGB);
    for (INT y = 0; y < 4; ++y)
        for (INT x = 0; x < 4; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, 240, 60, 0));
    struct Case {
        const char* what;
        float opacity;
        float grey;
        bool drawn;
        int alpha;
        int r, g, b;
    };
    const Case cases[] = {
        {"unchanged", 1, 0, true, 255, 240, 60, 0},
        {"half alpha in its own colours", 0.5f, 0, true, 128, 240, 60, 0},
        {"grey: the mean of the three", 1, 1, true, 255, 100, 100, 100},
        {"half way to grey", 2, 0.5f, true, 255, 135, 90, 75},
        {"opacity 0 draws nothing", 0, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCanvas canvas(10, 10);
        DrawBitmapFaded(&canvas.graphics, &bitmap, 3, 2, c.opacity, c.grey);
        const Gdiplus::ARGB at = probe::At(canvas.image, 4, 3);
        if (!c.drawn) {
            EXPECT_EQ(at, 0u);
            continue;
        }
        EXPECT_NEAR(probe::Channel(at, 24), c.alpha, 2);
        EXPECT_NEAR(probe::Channel(at, 16), c.r, 2);
        EXPECT_NEAR(probe::Channel(at, 8), c.g, 2);
        EXPECT_NEAR(probe::Channel(at, 0), c.b, 2);
        EXPECT_EQ(probe::At(canvas.image, 2, 3), 0u) << "drawn at (3, 2) at its own size";
        EXPECT_EQ(probe::At(canvas.image, 7, 3), 0u);
        if (HasFailure())
            probe::WritePng(canvas.image, probe::OutputFolder() / probe::TestFileName(".png"));
    }
    SCanvas canvas(10, 10);
    DrawBitmapFaded(&canvas.graphics, nullptr, 0, 0, 1, 0);
    EXPECT_FALSE(probe::PaintedBounds(canvas.image).found);
}

TEST(DrawingFunctionsTest, TextsWithAFontMadeFromAFamilyName)
{
    const probe::Box reference = [] {
        SCanvas canvas(120, 60);
        DrawStringAt(&canvas.graphics, PointF(10, 10), "Hello", &TestFont(), Gdiplus::Color(kInk), 0, 0);
        return probe::PaintedBounds(canvas.image);
    }();
    ASSERT_TRUE(reference.found);
    struct Case {
        const char* what;
        std::function<void(Gdiplus::Graphics*)> draw;
        bool drawn;
    };
    const Case cases[] = {
        {"narrow name",
         [](Gdiplus::Graphics* g) {
             DrawStringAtFontName(g, PointF(10, 10), "Hello", "DejaVu Sans", 12, 0, Gdiplus::Color(kInk), 0, 0);
         },
         true},
        {"wide name",
         [](Gdiplus::Graphics* g) {
             DrawStringAtFontNameW(g, PointF(10, 10), "Hello", u"DejaVu Sans", 12, 0, Gdiplus::Color(kInk), 0, 0);
         },
         true},
        {"no such family",
         [](Gdiplus::Graphics* g) {
             DrawStringAtFontName(g, PointF(10, 10), "Hello", "No Such Family Here", 12, 0, Gdiplus::Color(kInk), 0,
                                  0);
         },
         false},
        {"a resource id without text",
         [](Gdiplus::Graphics* g) {
             DrawStringAtFontName(g, PointF(10, 10), "Hello", reinterpret_cast<const char*>(uintptr_t{65000}), 12, 0,
                                  Gdiplus::Color(kInk), 0, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCanvas canvas(120, 60);
        c.draw(&canvas.graphics);
        const probe::Box box = probe::PaintedBounds(canvas.image);
        ASSERT_EQ(box.found, c.drawn);
        if (c.drawn) {
            EXPECT_NEAR(box.left, reference.left, 1);
            EXPECT_NEAR(box.right, reference.right, 1);
            EXPECT_NEAR(box.bottom, reference.bottom, 1);
        }
    }

    SCanvas canvas;
    const RectF byFont = MeasureStringBounds(&canvas.graphics, "Hello there", &TestFont(), 0);
    const RectF byName = MeasureStringWithFontName(&canvas.graphics, "Hello there", u"DejaVu Sans", 12, 0, 0);
    const Gdiplus::FontFamily family(u"DejaVu Sans");
    const RectF byFamily = MeasureStringWithFamily(&canvas.graphics, "Hello there", &family, 12, 0, 0);
    EXPECT_GT(byFont.Width, 30.0f);
    EXPECT_NEAR(byName.Width, byFont.Width, 0.5f);
    EXPECT_NEAR(byFamily.Height, byFont.Height, 0.5f);
    EXPECT_EQ(MeasureStringWithFamily(&canvas.graphics, "Hello", nullptr, 12, 0, 0).Width, 0.0f);
    EXPECT_EQ(MeasureStringWithFontName(&canvas.graphics, "Hello", nullptr, 12, 0, 0).Width, 0.0f);
}
