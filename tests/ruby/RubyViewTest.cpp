#include <gtest/gtest.h>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Region.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawingFixture.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;
using rubydraw::ErrorClass;
using rubydraw::ExpectInspections;
using rubydraw::Inspect;
using rubydraw::WithValue;

namespace {

// The script draws on v, the view of b, a white 8 by 8 unit (64 pixel) bitmap; check reads b.
void WithDrawing(const std::string& script, const std::function<void(Bitmap&)>& check)
{
    WithValue("b = Bitmap.new(8); v = b.view; v.fill([255, 255, 255]); " + script + "; b", [&](RubyValue v) {
        Bitmap* pImage = RubyGetBitmap(v);
        ASSERT_NE(pImage, nullptr);
        check(*pImage);
    });
}

bool Is(const Bitmap& b, INT x, INT y, ARGB expected, int tolerance = 8)
{
    return probe::Near(probe::At(b, x, y), expected, tolerance);
}

constexpr ARGB kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// The first and last rows, in the column x, that are not white.
std::pair<INT, INT> InkRows(const Bitmap& b, INT x)
{
    INT first = -1, last = -1;
    for (INT y = 0; y < static_cast<INT>(b.GetHeight()); ++y) {
        if (!Is(b, x, y, kWhite, 60)) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

}  // namespace

TEST(RubyViewTest, SizesOfABitmapView)
{
    ExpectInspections({
        {"Bitmap.new(4, 2).view.size", "[4.0, 2.0]"},
        {"Bitmap.new(4, 2).view.sizePixels", "[32.0, 16.0]"},
        {"v = Bitmap.new(4, 2).view; [v.gridStep, v.defaultGridStep, v.widthPixels, v.height]", "[8.0, 8.0, 32.0, 2.0]"},
        {"(View.new rescue $!.class)", "TypeError"},
    });
}

TEST(RubyViewTest, RectanglesFillWithColoursAndOutlineWithPens)
{
    WithDrawing("v.drawRectangle([255, 0, 0], [1, 1, 2, 2])", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 16, 16, kRed));
        EXPECT_TRUE(Is(b, 9, 9, kRed));
        EXPECT_TRUE(Is(b, 25, 12, kWhite));
    });
    // A pen one unit wide outlines 8 pixels wide, centred on the edge.
    WithDrawing("v.drawRect(Pen.new([0, 0, 255], 1), [2, 2, 4, 4])", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 32, 13, kBlue));
        EXPECT_TRUE(Is(b, 32, 19, kBlue));
        EXPECT_TRUE(Is(b, 32, 21, kWhite));
        EXPECT_TRUE(Is(b, 32, 32, kWhite));
        EXPECT_TRUE(Is(b, 32, 10, kWhite));
    });
    WithDrawing("v.drawEllipse(:red, [0, 0, 8, 8]); v.drawPie(:blue, [0, 0, 8, 8], 0, 90)", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 20, 20, kRed));
        EXPECT_TRUE(Is(b, 40, 40, kBlue));
        EXPECT_TRUE(Is(b, 2, 2, kWhite));
    });
    // A filled arc is closed by its chord: its corner side stays white.
    WithDrawing("v.drawArc(:red, [0, 0, 8, 8], 0, 90)", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 52, 52, kRed));
        EXPECT_TRUE(Is(b, 36, 36, kWhite));
    });
    WithDrawing("v.drawRoundRect(:red, [0, 0, 8, 8], 4)", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 1, 1, kWhite));
        EXPECT_TRUE(Is(b, 62, 62, kWhite));
        EXPECT_TRUE(Is(b, 32, 1, kRed));
    });
    WithDrawing("v.drawRectangle(:red, [1, 1, 2]); v.drawRectangle(nil, [1, 1, 2, 2])",
                [](Bitmap& b) { EXPECT_TRUE(Is(b, 16, 16, kWhite)); });
}

TEST(RubyViewTest, LinesWithBrushesAreAFifthOfAUnit)
{
    WithDrawing("v.setSmoothingMode('off'); v.drawLine([255, 0, 0], [0, 4], [8, 4])", [](Bitmap& b) {
        const auto rows = InkRows(b, 30);
        EXPECT_GE(rows.first, 31);
        EXPECT_LE(rows.second, 33);
        EXPECT_LE(rows.second - rows.first, 1);
    });
    WithDrawing("v.setSmoothingMode('off'); v.drawLine(Pen.new(:red, 0.5), [0, 4], [8, 4])", [](Bitmap& b) {
        const auto rows = InkRows(b, 30);
        EXPECT_EQ(rows.first, 30);
        EXPECT_EQ(rows.second, 33);
    });
    WithDrawing("v.drawLine(:red, 3, [8, 4])", [](Bitmap& b) { EXPECT_EQ(InkRows(b, 30).first, -1); });
}

TEST(RubyViewTest, FillCoversTheAreaWithoutChangingModes)
{
    WithDrawing("v.fill(Pen.new(:red)); v.fill([0, 0, 255])", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 0, 0, kBlue, 0));
        EXPECT_TRUE(Is(b, 63, 63, kBlue, 0));
    });
    ExpectInspections({{"v = Bitmap.new(1).view; v.fill(:red); v.setSmoothingMode('on')", "1"}});
}

TEST(RubyViewTest, PointListsByPaintAndArgumentCount)
{
    const char* tri = "[[1, 1], [7, 1], 'x', [1, 7]]";
    WithDrawing(std::string("v.drawPolygon(:red, ") + tri + ")", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 16, 16, kRed));
        EXPECT_TRUE(Is(b, 48, 48, kWhite));
    });
    WithDrawing(std::string("v.drawLines(:red, ") + tri + "); v.drawBeziers(:red, [[0, 0], [8, 0], [8, 8], [0, 8]])",
                [](Bitmap& b) { EXPECT_EQ(InkRows(b, 16).first, -1); });
    WithDrawing(std::string("v.drawLines(Pen.new(:red, 0.25), ") + tri + ")",
                [](Bitmap& b) { EXPECT_TRUE(Is(b, 32, 8, kRed, 60)); });
    WithDrawing("v.drawCurve(Pen.new(:red, 0.5), [[0, 4], [4, 4], [8, 4]], 1, 1)",
                [](Bitmap& b) { EXPECT_EQ(InkRows(b, 32).first, -1); });
    // Five arguments draw the given segments only: the second of two.
    WithDrawing("v.drawCurve(Pen.new(:red, 0.5), [[0, 2], [4, 2], [8, 2]], 1, 1, 0.5)", [](Bitmap& b) {
        EXPECT_EQ(InkRows(b, 16).first, -1);
        EXPECT_NE(InkRows(b, 48).first, -1);
    });
    WithDrawing("v.drawClosedCurve(:red, [[1, 1], [7, 1], [7, 7], [1, 7]], 0.5, 'winding')",
                [](Bitmap& b) { EXPECT_TRUE(Is(b, 32, 32, kRed)); });
    WithDrawing("v.drawCurve(:red, [[1, 1], [7, 1], [7, 7], [1, 7]], 0.5, 0)",
                [](Bitmap& b) { EXPECT_TRUE(Is(b, 32, 32, kRed)); });
}

TEST(RubyViewTest, PathsDrawInEitherArgumentOrder)
{
    WithDrawing("p = GraphicsPath.new; p.addPolygon([[1, 1], [7, 1], [1, 7]]); v.drawPath(p, :red); "
                "q = GraphicsPath.new; q.addRectangle([5, 5, 2, 2]); v.drawPath(:blue, q); v.drawPath(:red, :red)",
                [](Bitmap& b) {
                    EXPECT_TRUE(Is(b, 16, 16, kRed));
                    EXPECT_TRUE(Is(b, 48, 48, kBlue));
                    EXPECT_TRUE(Is(b, 36, 60, kWhite));
                });
    // Hit tests read the view's grid step.
    ExpectInspections({
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 2, 2]); v = Bitmap.new(1).view; p.isVisible([1, 1], v)", "true"},
    });
}

TEST(RubyViewTest, BitmapsAtPixelSizeAlphaAndAngle)
{
    const std::string stamp = "s = Bitmap.new(1, 0.5); s.view.fill([0, 0, 255]); ";
    WithDrawing(stamp + "v.drawBitmap(s, [1, 1])", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 8, 8, kBlue));
        EXPECT_TRUE(Is(b, 15, 11, kBlue));
        EXPECT_TRUE(Is(b, 16, 8, kWhite));
        EXPECT_TRUE(Is(b, 8, 12, kWhite));
    });
    WithDrawing(stamp + "v.drawBitmap(s, [0, 0, 8, 8], 128)", [](Bitmap& b) { EXPECT_TRUE(Is(b, 32, 32, 0xFF7F7FFFu, 4)); });
    // A quarter turn about its middle stands the 8 by 4 stamp upright.
    WithDrawing(stamp + "v.drawBitmap(s, [2, 2], 255, 90)", [](Bitmap& b) {
        EXPECT_TRUE(Is(b, 20, 14, kBlue));
        EXPECT_TRUE(Is(b, 20, 24, kWhite));
        EXPECT_TRUE(Is(b, 17, 20, kWhite));
    });
    WithDrawing(stamp + "v.drawBitmapSection(s, [0, 0, 4, 4], [0, 0, 8, 8])",
                [](Bitmap& b) { EXPECT_TRUE(Is(b, 60, 60, kBlue)); });
    WithDrawing("v.drawBitmap(nil, [0, 0]); v.drawBitmap(Brush.new, [0, 0]); v.drawBitmap(Bitmap.new(1), 'x')",
                [](Bitmap& b) { EXPECT_TRUE(Is(b, 0, 0, kWhite, 0)); });
}

TEST(RubyViewTest, TextDrawsInItsColourAndMeasures)
{
    WithDrawing("v.drawString('WWW', Font.new('DejaVu Sans', 2, 'bold'), nil, [0, 0], [255, 0, 0])", [](Bitmap& b) {
        int red = 0;
        for (INT x = 0; x < 64; ++x)
            for (INT y = 0; y < 24; ++y)
                red += Is(b, x, y, kRed, 30);
        EXPECT_GT(red, 20);
        EXPECT_EQ(InkRows(b, 4).second < 30, true);
    });
    ExpectInspections({
        {"v = Bitmap.new(8).view; h = v.measureString('Hi', Font.new('DejaVu Sans', 1, 0), StringFormat.new, [0, 0]); "
         "[h['chars'], h['lines'], h['width'] > 0.5]",
         "[0, 0, true]"},
        {"v = Bitmap.new(8).view; h = v.measureString('Hi', Font.new('DejaVu Sans', 1, 0), StringFormat.new, "
         "[0, 0, 8, 8]); [h['chars'], h['lines']]",
         "[2, 1]"},
        {"Bitmap.new(8).view.measureString('Hi', Font.new('Arial', 1, 0), nil, [0, 0])", "nil"},
        {"Bitmap.new(8).view.drawString('Hi', 'Arial', nil, [0, 0], :red)", "nil"},
    });
}

TEST(RubyViewTest, ModesAndClip)
{
    ExpectInspections({
        {"v = Bitmap.new(1).view; [v.setSmoothingMode('OFF'), v.setSmoothingMode('Off'), v.setTextRenderingHint('aa')]",
         "[1, 0, 0]"},
        {"v = Bitmap.new(1).view; [v.setTextRenderingHint('ClearType'), v.setTextRenderingHint(nil)]", "[4, 5]"},
        {"v = Bitmap.new(1).view; v.setInterpolationMode('HQBicubic'); a = v.getInterpolationMode; "
         "v.setInterpolationMode('x'); [a, v.getInterpolationMode]",
         "[\"hqbicubic\", \"default\"]"},
    });
    WithDrawing("v.setClip([0, 0, 4, 8]); v.fill(:red); v.resetClip; v.drawRectangle(:blue, [6, 0, 2, 2])",
                [](Bitmap& b) {
                    EXPECT_TRUE(Is(b, 20, 40, kRed, 0));
                    EXPECT_TRUE(Is(b, 40, 40, kWhite, 0));
                    EXPECT_TRUE(Is(b, 60, 4, kBlue, 0));
                });
}

namespace {

// What code makes of v, a View of step 8 over the graphics of target whose owner clips it to its
// top-left 32 pixels; bEnded: the owner's drawing call is over before the code runs.
std::string InspectOwnedView(const char* code, Bitmap& target, bool bEnded = false)
{
    Graphics g(&target);
    g.SetClip(RectF(0, 0, 32, 32));
    const auto pLease = std::make_shared<SRubyDrawLease>(&g);
    std::string result;
    WithValue("nil", [&](RubyValue) {
        const RubyValue view = RubyNewView(pLease, 8.0f, RectF(0, 0, 8, 8));
        if (bEnded)
            RubyEndView(view);
        int state = 0;
        const RubyValue f = RubyEvalProtected((std::string("lambda { |v| (") + code + ").inspect }").c_str(), state);
        ASSERT_EQ(state, 0);
        const RubyValue args[] = {view};
        SRubyCallRecord call{f, RubyIntern("call"), 1, args};
        const RubyValue r = RubyCallProtected(call, state);
        result = state == 0 ? RubyValueToText(r).GetString() : "!" + std::string(RubyTakeErrorText().GetString());
        RubyEndView(view);
    });
    return result;
}

}  // namespace

TEST(RubyViewTest, ClipStaysInsideTheOwnersClip)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"v.getClip", "[0.0, 0.0, 4.0, 4.0]"},
        {"v.setClip([1, 1, 2, 2]); v.getClip", "[1.0, 1.0, 2.0, 2.0]"},
        {"v.setClip([1, 1, 1, 1]); v.combineClip([0, 0, 9, 9], 'union'); v.getClip", "[0.0, 0.0, 4.0, 4.0]"},
        {"v.setClip([1, 1, 1, 1]); v.combineClip([0, 0, 9, 9], 'UnIoN'); v.getClip", "[0.0, 0.0, 4.0, 4.0]"},
        {"v.setClip([1, 1, 1, 1]); v.combineClip([1, 1, 2, 2], 'union'); v.getClip", "[1.0, 1.0, 2.0, 2.0]"},
        {"v.setClip([1, 1, 1, 1]); v.setClip(nil); v.getClip", "[0.0, 0.0, 4.0, 4.0]"},
        {"v.setClip([1, 1, 1, 1]); v.resetClip; v.getClip", "[0.0, 0.0, 4.0, 4.0]"},
        {"v.setClip([[0, 0], [2, 0], [2, 2], [0, 2]]); v.getClip", "[0.0, 0.0, 2.0, 2.0]"},
        {"p = GraphicsPath.new; p.addRectangle([1, 0, 1, 3]); v.setClip(p); v.getClip", "[1.0, 0.0, 1.0, 3.0]"},
        {"v.setClip([1, 1, 2, 2]); v.combineClip([2, 2, 2, 2], 'intersect'); v.getClip", "[2.0, 2.0, 1.0, 1.0]"},
        // An empty clip answers with the area.
        {"v.setClip([6, 6, 1, 1]); v.getClip", "[0.0, 0.0, 8.0, 8.0]"},
        {"v.setClip('x'); v.getClip", "[0.0, 0.0, 4.0, 4.0]"},
    };
    for (const Case& c : cases) {
        Bitmap target(64, 64, PixelFormat32bppARGB);
        EXPECT_EQ(InspectOwnedView(c.code, target), c.expected) << c.code;
    }
}

TEST(RubyViewTest, AViewKeptAfterItsDrawingCallDrawsNothing)
{
    Bitmap target(64, 64, PixelFormat32bppARGB);
    EXPECT_EQ(InspectOwnedView("[v.drawRectangle(:red, [0, 0, 4, 4]), v.fill(:red), v.getClip, v.setSmoothingMode('off'), "
                               "v.size, v.gridStep]",
                               target, true),
              "[nil, nil, nil, nil, [8.0, 8.0], 8.0]");
    EXPECT_TRUE(probe::Near(probe::At(target, 8, 8), 0, 0));
}
