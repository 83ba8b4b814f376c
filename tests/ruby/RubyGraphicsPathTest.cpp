#include <gtest/gtest.h>

#include "platform/gdiplus/GraphicsPath.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawingFixture.h"

using namespace Gdiplus;
using rubydraw::ErrorClass;
using rubydraw::ExpectInspections;
using rubydraw::WithValue;

TEST(RubyGraphicsPathTest, FiguresPointsAndBounds)
{
    ExpectInspections({
        {"GraphicsPath.new.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addRectangle([1, 2, 3, 4]); p.getBounds", "[1.0, 2.0, 3.0, 4.0]"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [2, 1]); p.getPathData", "[[0.0, 0.0], [2.0, 1.0]]"},
        {"p = GraphicsPath.new; p.addLine(3, [2, 1]); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addRectangle([1, 2, 3]); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addLines([[0, 0], 'x', [1, 1], [2, 0]]); p.getPathData.size", "3"},
        {"p = GraphicsPath.new; p.addLines('x'); p.addPolygon([]); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0]], 0, 1); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0], [3, 1]]); p.getPathData.size", "10"},
        {"p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0], [3, 1]], 1, 1, 0.5); p.getPathData.size", "4"},
        {"p = GraphicsPath.new; p.addBeziers([[0, 0], [1, 1], [2, 1], [3, 0]], 9); p.getPathData.size", "4"},
        {"p = GraphicsPath.new; p.addEllipse([0, 0, 4, 2]); p.getBounds", "[0.0, 0.0, 4.0, 2.0]"},
        {"p = GraphicsPath.new; p.addPie([0, 0, 4, 4], 0, 90); p.getBounds", "[2.0, 2.0, 2.0, 2.0]"},
        {"p = GraphicsPath.new; p.addArc([0, 0, 4, 4], 0, 90); p.flatten(0.01); p.getPathData.size > 4", "true"},
        {"p = GraphicsPath.new; p.addClosedCurve([[0, 0], [2, 0], [1, 2]], 0.5); p.getBounds[3] > 1.9", "true"},
        {"GraphicsPath.new.addRectangle([0, 0, 1, 1])", "nil"},
        {"GraphicsPath.new.closeFigure", "nil"},
    });
    EXPECT_EQ(ErrorClass("GraphicsPath.new.addLine([0, 0])"), "ArgumentError");
    EXPECT_EQ(ErrorClass("GraphicsPath.new(1)"), "ArgumentError");
}

TEST(RubyGraphicsPathTest, AddPathConnectsOnlyForTrue)
{
    struct Case {
        const char* connect;
        int figures;
    };
    for (const Case& c : {Case{"1", 2}, Case{"true", 1}, Case{"nil", 2}}) {
        WithValue(std::string("a = GraphicsPath.new; a.addLine([0, 0], [1, 0]); b = GraphicsPath.new; "
                              "b.addLine([2, 0], [3, 0]); a.addPath(b, ") + c.connect + "); a.addPath(7, true); a",
                  [&](RubyValue v) {
                      GraphicsPath* p = RubyGetPath(v);
                      ASSERT_NE(p, nullptr);
                      EXPECT_EQ(p->GetPointCount(), 4);
                      std::vector<BYTE> types(4);
                      p->GetPathTypes(types.data(), 4);
                      int starts = 0;
                      for (BYTE t : types)
                          starts += (t & 7) == 0;
                      EXPECT_EQ(starts, c.figures) << c.connect;
                  });
    }
}

TEST(RubyGraphicsPathTest, HitTestsInPixelsOfTheScale)
{
    ExpectInspections({
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 2, 2]); p.isVisible([1, 1])", "true"},
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 2, 2]); p.isVisible([3, 1])", "false"},
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 2, 2]); p.isVisible('x')", "false"},
        {"GraphicsPath.new.isVisible", "false"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [4, 0]); p.isOutlineVisible([2, 0.2], Pen.new(:red, 0.5))", "true"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [4, 0]); p.isOutlineVisible([2, 0.3], Pen.new(:red, 0.5))", "false"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [4, 0]); p.isOutlineVisible([2, 0], Brush.new)", "false"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [4, 0]); p.isOutlineVisible([2, 0], :red)", "false"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [4, 0]); p.isOutlineVisible([2, 0])", "false"},
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 2, 2]); p.isVisible([1, 1], 5)",
         "!TypeError: wrong argument type Integer (expected Data)"},
        // A data object that is no view is not read as one: the scale stays 8.
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 2, 2]); p.isVisible([1, 1], Brush.new)", "true"},
    });
}

TEST(RubyGraphicsPathTest, WidenWorksInPixelsAndKeepsUnits)
{
    ExpectInspections({
        {"p = GraphicsPath.new; p.addLine([0, 0], [10, 0]); p.widen(Pen.new(:red, 1)); b = p.getBounds; "
         "[b[0].round(2), b[1].round(2), b[2].round(2), b[3].round(2)]",
         "[0.0, -0.5, 10.0, 1.0]"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [10, 0]); p.widen(:red); p.getBounds[3]", "0.0"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [10, 0]); p.widen; p.getBounds[3]", "0.0"},
    });
}
