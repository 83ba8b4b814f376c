#include <gtest/gtest.h>

#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/FaceTextMeasurer.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/EditorStylesFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr float kZoom = 10.0f;
const PointF kOrigin(1, 2);
const RectF kBody(0, 0, 6, 4);
// The body at the origin in pixels: (10, 20, 60, 40).
const RectF kPixels(10, 20, 60, 40);

int Figures(const Gdiplus::GraphicsPath& path)
{
    int figures = 0;
    for (BYTE type : path.Types())
        figures += (type & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeStart;
    return figures;
}

class FaceOutlineTest : public EditorStylesTest {};

} // namespace

TEST_F(FaceOutlineTest, EachBodyAddsItsShape)
{
    struct Case {
        const char* name;
        std::unique_ptr<CGOPrimitiveBackground> pBody;
        bool topLeftCorner, topRightCorner;   // whether the pixel just inside each corner is inside
    };
    Case cases[] = {
        {"standard", std::make_unique<CGOStdPrimitiveBackground>(kBody), false, false},
        {"edit", std::make_unique<CGOEditPrimitiveBackground>(1, kBody), true, true},
        {"inline", std::make_unique<CGOInlinePrimitiveBackground>(1, "1/x", kBody), true, true},
        {"round", std::make_unique<CGORoundPrimitiveBackground>(1, "Add", kBody), false, false},
        {"system in/out", std::make_unique<CGOInOutPrimitiveBackground>(1, "In", kBody), false, true},
        {"module in/out", std::make_unique<CGOInOutPrimitiveBackground>(0, "In", kBody), true, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gdiplus::GraphicsPath path;
        c.pBody->AddOutline(&path, kZoom, kOrigin);
        EXPECT_EQ(Figures(path), 1);
        RectF bounds;
        path.GetBounds(&bounds);
        EXPECT_NEAR(bounds.X, kPixels.X, 0.01);
        EXPECT_NEAR(bounds.Y, kPixels.Y, 0.01);
        EXPECT_NEAR(bounds.Width, kPixels.Width, 0.01);
        EXPECT_NEAR(bounds.Height, kPixels.Height, 0.01);
        EXPECT_TRUE(path.IsVisible(kPixels.X + 30, kPixels.Y + 20));
        EXPECT_EQ(bool(path.IsVisible(kPixels.X + 0.3f, kPixels.Y + 0.3f)), c.topLeftCorner);
        EXPECT_EQ(bool(path.IsVisible(kPixels.X + kPixels.Width - 0.3f, kPixels.Y + 0.3f)), c.topRightCorner);
        EXPECT_EQ(bool(path.IsVisible(kPixels.X + 0.3f, kPixels.Y + kPixels.Height - 0.3f)), c.topLeftCorner);
    }
}

TEST_F(FaceOutlineTest, StandardBodyIsRoundedByTheStyleCorner)
{
    CGOStdPrimitiveBackground body(kBody);
    Gdiplus::GraphicsPath path;
    body.AddOutline(&path, kZoom, kOrigin);
    const float corner = GetSchematicStyle(SchematicStyle::FloatPrimitiveCorner).m_float * kZoom;
    Gdiplus::GraphicsPath expected;
    AddRoundRectToPath(&expected, kPixels, corner, corner, corner, corner);
    ASSERT_EQ(path.GetPointCount(), expected.GetPointCount());
    for (size_t i = 0; i < path.Points().size(); ++i) {
        EXPECT_NEAR(path.Points()[i].X, expected.Points()[i].X, 1e-3);
        EXPECT_NEAR(path.Points()[i].Y, expected.Points()[i].Y, 1e-3);
    }
}

TEST_F(FaceOutlineTest, PropertiesTabJoinsTheStandardAndEditBodies)
{
    std::unique_ptr<CGOPrimitiveBackground> bodies[] = {std::make_unique<CGOStdPrimitiveBackground>(kBody),
                                                        std::make_unique<CGOEditPrimitiveBackground>(2, kBody),
                                                        std::make_unique<CGOInlinePrimitiveBackground>(1, "", kBody)};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        bodies[i]->SetShowProperties(true);
        Gdiplus::GraphicsPath path;
        bodies[i]->AddOutline(&path, kZoom, kOrigin);
        RectF bounds;
        path.GetBounds(&bounds);
        const bool bTab = i < 2;
        // The tab's lower half hangs 1.25 units below the body, near the right edge.
        EXPECT_NEAR(bounds.Y + bounds.Height, kPixels.Y + kPixels.Height + (bTab ? 1.25f * kZoom : 0), 0.2);
        EXPECT_EQ(bool(path.IsVisible(kPixels.X + kPixels.Width - 14, kPixels.Y + kPixels.Height + 10)), bTab);
        EXPECT_EQ(Figures(path), 1) << "body and tab form one shape";
    }
}

TEST_F(FaceOutlineTest, OutlineJoinsThePathItIsGiven)
{
    Gdiplus::GraphicsPath path;
    path.AddRectangle(RectF(200, 200, 5, 5));
    CGOStdPrimitiveBackground body(kBody);
    body.SetShowProperties(true);
    body.AddOutline(&path, kZoom, kOrigin);
    EXPECT_EQ(Figures(path), 2) << "what the path held stays apart";
}

TEST_F(FaceOutlineTest, MeasuredSizesAreGridUnitsAtEightPixelsPerUnit)
{
    CFaceTextMeasurer measurer;
    const Gdiplus::SizeF small = measurer.MeasureString("Sample text", CFaceFont{8, 1.1f});
    const Gdiplus::SizeF large = measurer.MeasureString("Sample text", CFaceFont{8, 2.2f});
    const Gdiplus::SizeF again = measurer.MeasureString("Sample text", CFaceFont{8, 1.1f});
    EXPECT_GT(small.Width, 3.0f);
    EXPECT_LT(small.Width, 12.0f);
    EXPECT_GT(small.Height, 1.0f);
    EXPECT_LT(small.Height, 2.5f);
    EXPECT_NEAR(large.Width / small.Width, 2.0f, 0.25f);
    EXPECT_EQ(small.Width, again.Width);
    EXPECT_EQ(small.Height, again.Height);
    EXPECT_EQ(measurer.MeasureString("", CFaceFont{8, 1.1f}).Width, 0.0f);
    EXPECT_GT(measurer.MeasureString("A much longer sample text", CFaceFont{8, 1.1f}).Width, small.Width);
}
