#include <vector>

#include <gtest/gtest.h>

#include "components/gui/PaintTool.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawingFixture.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;
using rubydraw::ExpectInspections;
using rubydraw::WithValue;

namespace {

template <class B>
void WithBrush(const std::string& code, const std::function<void(B&)>& check)
{
    WithValue(code, [&](RubyValue v) {
        auto* pBrush = dynamic_cast<B*>(RubyGetBrush(v));
        ASSERT_NE(pBrush, nullptr) << code;
        check(*pBrush);
    });
}

// The script's paint filled over a 64 by 64 bitmap at 8 pixels per unit, as a view fills.
void WithFill(const std::string& code, const std::function<void(Bitmap&)>& check)
{
    WithValue(code, [&](RubyValue v) {
        Bitmap bitmap(64, 64, PixelFormat32bppARGB);
        Graphics g(&bitmap);
        g.Clear(Color(255, 255, 255, 255));
        CPaintTool tool;
        tool.SetFromRuby(v);
        Brush* pBrush = tool.GetScaledBrush(PointF(0, 0), 8.0f);
        ASSERT_NE(pBrush, nullptr) << code;
        ASSERT_EQ(g.FillRectangle(pBrush, 0.0f, 0.0f, 64.0f, 64.0f), Ok);
        check(bitmap);
    });
}

}  // namespace

TEST(RubyBrushTest, SolidBrushColourAndTextForm)
{
    ExpectInspections({
        {"Brush.new._dump(0)", "\"255:0:0:0\""},
        {"Brush.new([128, 1, 2, 3])._dump(0)", "\"128:1:2:3\""},
        {"Brush._load('128:1:2:3')._dump(0)", "\"128:1:2:3\""},
        {"b = Brush.new; b.setColor(:red); b._dump(0)", "\"255:255:0:0\""},
        {"Brush.new(:lime).dup._dump(0)", "\"255:0:255:0\""},
        {"Marshal.load(Marshal.dump(Brush.new([1, 2, 3])))._dump(0)", "\"255:1:2:3\""},
        {"(Brush.new.send(:initialize_copy, 3) rescue $!.class)", "TypeError"},
        {"LinearGradientBrush.new([0, 0, 10], :red, :blue, 0, false)", "nil"},
        {"PathGradientBrush.new([])", "nil"},
        {"PathGradientBrush.new('x')", "nil"},
        {"PathGradientBrush.new(GraphicsPath.new).class", "PathGradientBrush"},
        {"TextureBrush.new(Brush.new)", "nil"},
        {"TextureBrush.new(Bitmap.new(1)).class", "TextureBrush"},
    });
}

TEST(RubyBrushTest, HatchStylesAndColours)
{
    struct Case {
        const char* args;
        int style;
        ARGB fore, back;
    };
    const Case cases[] = {
        {"'cross', :red, :white", 4, 0xFFFF0000u, 0xFFFFFFFFu},
        {"'LargeGrid', :red", 4, 0xFFFF0000u, 0},
        {"'cross'", 0, 0, 0},
        {"31, :red", 31, 0xFFFF0000u, 0},
        {"'21', :red", 21, 0xFFFF0000u, 0},
        {"'cross', :red, :white, :blue", 4, 0xFFFF0000u, 0},
        {"'horizontal', :red", 0, 0xFFFF0000u, 0},
        {"'SolidDiamond', :red", 52, 0xFFFF0000u, 0},
    };
    for (const Case& c : cases) {
        WithBrush<HatchBrush>(std::string("HatchBrush.new(") + c.args + ")", [&](HatchBrush& b) {
            EXPECT_EQ(b.GetHatchStyle(), c.style) << c.args;
            Color fore, back;
            b.GetForegroundColor(&fore);
            b.GetBackgroundColor(&back);
            EXPECT_EQ(fore.GetValue(), c.fore) << c.args;
            EXPECT_EQ(back.GetValue(), c.back) << c.args;
        });
    }
}

TEST(RubyBrushTest, PathGradientPointsAndSurroundColours)
{
    WithBrush<PathGradientBrush>("PathGradientBrush.new([[0, 0], [10, 0], 'x', [5, 5]])",
                                 [](PathGradientBrush& b) { EXPECT_EQ(b.GetPointCount(), 3); });
    WithBrush<PathGradientBrush>("b = PathGradientBrush.new([[0, 0], [10, 0], [5, 5]]); "
                                 "b.setSurroundColors([:red, :red, :red, :red]); b",
                                 [](PathGradientBrush& b) { EXPECT_LE(b.GetSurroundColorCount(), 1); });
    WithBrush<PathGradientBrush>("b = PathGradientBrush.new([[0, 0], [10, 0], [5, 5]]); "
                                 "b.setSurroundColors([:red, :blue]); b",
                                 [](PathGradientBrush& b) {
                                     std::vector<Color> colors(3);
                                     INT n = 3;
                                     b.GetSurroundColors(colors.data(), &n);
                                     EXPECT_EQ(colors[1].GetValue(), 0xFF0000FFu);
                                 });
}

TEST(RubyBrushTest, WrapModesByClass)
{
    struct Case {
        const char* make;
        const char* mode;
        int expected;
    };
    const char* linear = "LinearGradientBrush.new([0, 0, 4, 4], :red, :blue, 0, false)";
    const char* path = "PathGradientBrush.new([[0, 0], [4, 0], [2, 4]])";
    const char* texture = "TextureBrush.new(Bitmap.new(1))";
    const Case cases[] = {
        {linear, "nil", 0}, {path, "nil", 4}, {texture, "nil", 0},
        {linear, "'flipy'", 0}, {path, "'flipy'", 2}, {texture, "'FlipY'", 2},
        {linear, "'flip'", 1}, {path, "'flip'", 0}, {texture, "'flip'", 0},
        {linear, "'flipxy'", 1}, {linear, "3", 0}, {path, "3", 3},
        {linear, "'notile'", 0}, {path, "'notile'", 4}, {texture, "'notile'", 0},
        {texture, "4", 4}, {path, "'clamp'", 4}, {linear, "'flipx'", 1},
    };
    for (const Case& c : cases) {
        WithValue(std::string("b = ") + c.make + "; b.setWrapMode(" + c.mode + "); b", [&](RubyValue v) {
            Brush* pBrush = RubyGetBrush(v);
            ASSERT_NE(pBrush, nullptr);
            int mode = -1;
            if (auto* p = dynamic_cast<LinearGradientBrush*>(pBrush))
                mode = p->GetWrapMode();
            else if (auto* p = dynamic_cast<PathGradientBrush*>(pBrush))
                mode = p->GetWrapMode();
            else if (auto* p = dynamic_cast<TextureBrush*>(pBrush))
                mode = p->GetWrapMode();
            EXPECT_EQ(mode, c.expected) << c.make << " " << c.mode;
        });
    }
}

TEST(RubyBrushTest, BlendSkipsWhatIsNoPair)
{
    WithBrush<LinearGradientBrush>("b = LinearGradientBrush.new([0, 0, 4, 4], :red, :blue, 0, false); "
                                   "b.setBlend([[1.0, 0.0], 'x', [0.5, 1.0]]); b.setBlend([]); b.setBlend(3); b",
                                   [](LinearGradientBrush& b) {
                                       ASSERT_EQ(b.GetBlendCount(), 2);
                                       REAL factors[2], positions[2];
                                       b.GetBlend(factors, positions, 2);
                                       EXPECT_FLOAT_EQ(factors[0], 1.0f);
                                       EXPECT_FLOAT_EQ(factors[1], 0.5f);
                                       EXPECT_FLOAT_EQ(positions[0], 0.0f);
                                       EXPECT_FLOAT_EQ(positions[1], 1.0f);
                                   });
    WithBrush<LinearGradientBrush>("b = LinearGradientBrush.new([0, 0, 4, 4], :red, :blue, 0, false); "
                                   "b.setInterpolationColors([[:red, 0], [:lime, 0.5], 7, [:blue, 1]]); b",
                                   [](LinearGradientBrush& b) { EXPECT_EQ(b.GetInterpolationColorCount(), 3); });
}

TEST(RubyBrushTest, FillsRenderTheirColours)
{
    // Left to right over units 0 to 8: red at the left edge, blue at the right.
    WithFill("LinearGradientBrush.new([0, 0, 8, 8], [255, 0, 0], [0, 0, 255], 0, false)", [](Bitmap& b) {
        EXPECT_TRUE(probe::Near(probe::At(b, 0, 32), 0xFFFF0000u, 12));
        EXPECT_TRUE(probe::Near(probe::At(b, 63, 32), 0xFF0000FFu, 12));
        EXPECT_TRUE(probe::Near(probe::At(b, 32, 32), 0xFF800080u, 24));
    });
    // A quarter turn runs the gradient downwards.
    WithFill("LinearGradientBrush.new([0, 0, 8, 8], [255, 0, 0], [0, 0, 255], 90, false)", [](Bitmap& b) {
        EXPECT_TRUE(probe::Near(probe::At(b, 32, 0), 0xFFFF0000u, 12));
        EXPECT_TRUE(probe::Near(probe::At(b, 32, 63), 0xFF0000FFu, 12));
    });
    WithFill("b = PathGradientBrush.new([[0, 0], [8, 0], [8, 8], [0, 8]]); b.setCenterColor([255, 255, 0]); "
             "b.setSurroundColors([[0, 0, 255]]); b",
             [](Bitmap& b) {
                 EXPECT_TRUE(probe::Near(probe::At(b, 32, 32), 0xFFFFFF00u, 24));
                 EXPECT_TRUE(probe::Near(probe::At(b, 1, 32), 0xFF0000FFu, 40));
             });
    WithFill("HatchBrush.new('cross', [255, 0, 0], [255, 255, 255])", [](Bitmap& b) {
        int red = 0, white = 0;
        for (INT x = 0; x < 8; ++x)
            for (INT y = 0; y < 8; ++y)
                (probe::Near(probe::At(b, x, y), 0xFFFF0000u, 8) ? red : white) += 1;
        EXPECT_GT(red, 0);
        EXPECT_GT(white, red);
    });
    WithFill("Brush.new([0, 128, 0])",
             [](Bitmap& b) { EXPECT_TRUE(probe::Near(probe::At(b, 40, 40), 0xFF008000u, 0)); });
    WithFill("[10, 20, 30]", [](Bitmap& b) { EXPECT_TRUE(probe::Near(probe::At(b, 5, 5), 0xFF0A141Eu, 0)); });
}

TEST(RubyBrushTest, TextureFillsWithTheBitmapPixels)
{
    // A 2 by 2 pixel checker, scaled by the view's step / 8 (1 here), tiles the area.
    WithFill("bm = Bitmap.new(0.25); bm.setPixel(0, 0, [255, 0, 0]); bm.setPixel(1, 1, [255, 0, 0]); "
             "bm.setPixel(1, 0, [0, 0, 255]); bm.setPixel(0, 1, [0, 0, 255]); t = TextureBrush.new(bm); bm = nil; t",
             [](Bitmap& b) {
                 EXPECT_TRUE(probe::Near(probe::At(b, 10, 10), 0xFFFF0000u, 8));
                 EXPECT_TRUE(probe::Near(probe::At(b, 11, 10), 0xFF0000FFu, 8));
             });
}

TEST(RubyBrushTest, PaintToolHandsBackObjectsOfItsKind)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"Pen.new(:red, 2)", "Pen 255:255:0:0:2.000000"},
        {"Brush.new([1, 2, 3])", "Brush 255:1:2:3"},
        {"HatchBrush.new('cross', :red)", "HatchBrush"},
        {"LinearGradientBrush.new([0, 0, 4, 4], :red, :blue, 0, false)", "LinearGradientBrush"},
        {"PathGradientBrush.new([[0, 0], [4, 0], [2, 4]])", "PathGradientBrush"},
        {"TextureBrush.new(Bitmap.new(1))", "TextureBrush"},
        {"[0, 0, 255]", "Brush 255:0:0:255"},
        {"nil", "NilClass"},
    };
    for (const Case& c : cases) {
        WithValue(c.code, [&](RubyValue v) {
            CPaintTool tool;
            tool.SetFromRuby(v);
            const RubyValue back = CPaintTool::ToRuby(tool);
            int state = 0;
            SRubyCallRecord describe{RubyEvalProtected("lambda { |o| ([o.class.name] + (o.respond_to?(:_dump) ? "
                                                       "[o._dump(0)] : [])).join(' ') }",
                                                       state),
                                     RubyIntern("call"), 1, &back};
            EXPECT_STREQ(RubyValueToText(RubyCallProtected(describe, state)).GetString(), c.expected) << c.code;
        });
    }
}
