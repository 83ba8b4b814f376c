#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "core/Connector.h"
#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "core/DrawSwitches.h"
#include "core/Inst.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/ImageProbe.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Free slots of the descriptor table.
constexpr WORD kRecordedId = 863;   // a recording body, one float input, one float output
constexpr WORD kPlainId = 864;      // no primitive, no connectors
constexpr WORD kStdBodyId = 865;    // the standard body, no connectors
constexpr WORD kFlatId = 866;       // a face without height, one float input
constexpr float kZoom = 16.0f;
constexpr ARGB kBodyShadow = 0xFF00C000;
constexpr ARGB kBodyFace = 0xFF2040FF;

std::vector<std::string> g_passes;

// Paints its shadow (a wide green square) and its face (a blue body) and notes each pass.
class CRecordingBody : public CGOPrimitiveBackground {
public:
    explicit CRecordingBody(const RectF& rect) { m_rect = rect; }
    int GetKind() const override { return kKindStdPrimitiveBackground; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin) override
    {
        g_passes.push_back("face");
        Fill(pGraphics, z, origin, kBodyFace, 0);
    }
    void DrawShadow(Gdiplus::Graphics* pGraphics, float z, const PointF& origin) override
    {
        g_passes.push_back("face shadow");
        Fill(pGraphics, z, origin, kBodyShadow, 2);
    }
    void AddOutline(Gdiplus::GraphicsPath* pPath, float z, const PointF& origin) override
    {
        pPath->AddEllipse((m_rect.X + origin.X) * z, (m_rect.Y + origin.Y) * z, m_rect.Width * z, m_rect.Height * z);
    }

private:
    void Fill(Gdiplus::Graphics* pGraphics, float z, const PointF& origin, ARGB colour, float grow)
    {
        if (!pGraphics)
            return;
        Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
        pGraphics->FillRectangle(&brush, RectF((m_rect.X + origin.X - grow) * z, (m_rect.Y + origin.Y - grow) * z,
                                               (m_rect.Width + 2 * grow) * z, (m_rect.Height + 2 * grow) * z));
    }
};

void RegisterDescriptors()
{
    if (GetInstSymbol(kRecordedId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kRecordedId);
    p->SetFaceRect(RectF(0, 0, 6, 4));
    p->AddInput(2, kConnectorFloat, "", "");
    p->AddOutput(2, kConnectorFloat, "", "");
    p->AddPrimitive(std::make_unique<CRecordingBody>(RectF(0, 0, 6, 4)));

    CInstSymbol* pPlain = CreateInstSymbol(GetInstSymbolTable(), kPlainId);
    pPlain->SetFaceRect(RectF(-1, 0, 6, 4));

    CInstSymbol* pStd = CreateInstSymbol(GetInstSymbolTable(), kStdBodyId);
    pStd->SetFaceRect(RectF(-1, 0, 6, 4));
    pStd->AddPrimitive(std::make_unique<CGOStdPrimitiveBackground>(RectF(-1, 0, 6, 4)));

    CInstSymbol* pFlat = CreateInstSymbol(GetInstSymbolTable(), kFlatId);
    pFlat->SetFaceRect(RectF(0, 0, 4, 0));
    pFlat->AddInput(0, kConnectorFloat, "", "");
}

// A component whose error and superseded states the test sets, and which notes its own drawing.
class CFlaggedInst : public CInst {
public:
    CFlaggedInst(WORD typeId, float x, float y) : CInst(typeId, nullptr, nullptr) { MoveBy(PointF(x, y)); }
    bool HasError() override { return m_error; }
    bool IsSuperseded() override { return m_superseded; }
    void DrawCustom(Gdiplus::Graphics*, const PointF&, float, const RectF*, int) override
    {
        g_passes.push_back("custom");
    }
    bool m_error = false;
    bool m_superseded = false;
};

struct SCanvas {
    SCanvas() { graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality); }
    Gdiplus::Bitmap image{200, 160, PixelFormat32bppARGB};
    Gdiplus::Graphics graphics{&image};
};

class InstDrawTest : public EditorStylesTest {
protected:
    void SetUp() override
    {
        EditorStylesTest::SetUp();
        RegisterDescriptors();
        g_passes.clear();
        m_shadow = GetInstShadowSwitch();
        m_label = GetInstLabelSwitch();
    }
    void TearDown() override
    {
        SetInstShadowSwitch(m_shadow);
        SetInstLabelSwitch(m_label);
        EditorStylesTest::TearDown();
    }
    bool m_shadow = true, m_label = true;
};

} // namespace

TEST_F(InstDrawTest, ClipThatOnlyTouchesTheBodyDrawsNothing)
{
    CFlaggedInst inst(kRecordedId, 2, 2);
    const RectF body = inst.GetBodyRect(kZoom);
    struct Case {
        const char* name;
        RectF clip;
        bool drawn;
    };
    const Case cases[] = {
        {"touches the left edge", RectF(body.X - 10, body.Y, 10, 10), false},
        {"touches the bottom edge", RectF(body.X, body.Y + body.Height, 10, 10), false},
        {"overlaps by a pixel", RectF(body.X - 9, body.Y, 10, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCanvas canvas;
        inst.DrawInArea(&canvas.graphics, kZoom, &c.clip, 0);
        EXPECT_EQ(probe::PaintedBounds(canvas.image).found, c.drawn);
    }
}

TEST_F(InstDrawTest, PassesComeInOrderFaceShadowsFirst)
{
    // Connector shadows a grid unit below their glyphs, so that they show beside the body.
    SetTheme(SchematicStyle::FloatPrimitiveShadowX, CStyleValue("FloatPrimitiveShadowX", 0.0f));
    SetTheme(SchematicStyle::FloatPrimitiveShadowY, CStyleValue("FloatPrimitiveShadowY", 1.0f));
    CFlaggedInst inst(kRecordedId, 2, 2);
    ASSERT_NE(inst.GetInput(0), nullptr);
    SCanvas canvas;
    inst.Draw(&canvas.graphics, PointF(2, 2), kZoom, nullptr, 0);
    EXPECT_EQ(g_passes, (std::vector<std::string>{"face shadow", "face", "custom"}));

    const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(kConnectorFloat);
    const PointF pin = inst.GetInput(0)->GetPosition();   // on the body's left edge
    auto at = [&](float dx, float dy) {
        return probe::At(canvas.image, INT((pin.X + dx) * kZoom), INT((pin.Y + dy) * kZoom));
    };
    // The body's face lies over its own shadow.
    EXPECT_EQ(probe::At(canvas.image, INT(5 * kZoom), INT(3 * kZoom)), kBodyFace);
    // Left of the body the connector's shadow darkens the body's shadow, so it came later.
    const ARGB shadowed = at(-0.5f, 1.6f);
    EXPECT_EQ(shadowed >> 24, 0xFFu);
    EXPECT_LT(probe::Channel(shadowed, 8), probe::Channel(kBodyShadow, 8) - 0x20) << std::hex << shadowed;
    EXPECT_EQ(at(-1.5f, 2.5f), kBodyShadow);
    // The glyph lies over the face and the shadows.
    EXPECT_TRUE(probe::Near(at(-0.5f, 0), pSymbol->GetBackgroundColor().GetValue(), 4));
    EXPECT_TRUE(probe::Near(at(0.5f, 0), pSymbol->GetBackgroundColor().GetValue(), 4));

    // Without the shadow switch neither shadow is drawn.
    SetInstShadowSwitch(false);
    g_passes.clear();
    SCanvas plain;
    inst.Draw(&plain.graphics, PointF(2, 2), kZoom, nullptr, 0);
    EXPECT_EQ(g_passes, (std::vector<std::string>{"face", "custom"}));
    EXPECT_FALSE(probe::InkBounds(plain.image, kBodyShadow).found);
}

TEST_F(InstDrawTest, ErrorAndSupersededOutlinesAreStripedInsideTheBody)
{
    struct Case {
        const char* name;
        bool error, superseded;
        int colour1, colour2;   // 0: no outline
    };
    const Case cases[] = {
        {"neither", false, false, 0, 0},
        {"error", true, false, SchematicStyle::ColorPrimitiveErrorOutline1, SchematicStyle::ColorPrimitiveErrorOutline2},
        {"superseded wins over error", true, true, SchematicStyle::ColorPrimitiveSupercededOutline1,
         SchematicStyle::ColorPrimitiveSupercededOutline2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFlaggedInst inst(kPlainId, 2, 2);
        inst.m_error = c.error;
        inst.m_superseded = c.superseded;
        SCanvas canvas;
        canvas.graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        inst.Draw(&canvas.graphics, PointF(2, 2), kZoom, nullptr, 0);
        const probe::Box painted = probe::PaintedBounds(canvas.image);
        if (!c.colour1) {
            EXPECT_FALSE(painted.found);
            continue;
        }
        const RectF body = inst.GetBodyRect(kZoom);
        ASSERT_TRUE(painted.found);
        EXPECT_GE(painted.left, INT(body.X));
        EXPECT_GE(painted.top, INT(body.Y));
        EXPECT_LE(painted.right, INT(body.X + body.Width));
        EXPECT_LE(painted.bottom, INT(body.Y + body.Height));
        const ARGB first = GetSchematicStyle(c.colour1).m_color, second = GetSchematicStyle(c.colour2).m_color;
        // Both stripe colours along the top edge.
        int firsts = 0, seconds = 0;
        const INT row = INT(body.Y + 1);
        for (INT x = INT(body.X + kZoom); x < INT(body.X + body.Width - kZoom); ++x) {
            firsts += probe::Near(probe::At(canvas.image, x, row), first, 24);
            seconds += probe::Near(probe::At(canvas.image, x, row), second, 24);
        }
        EXPECT_GT(firsts, 4);
        EXPECT_GT(seconds, 4);
        // The pen is FloatPrimitiveOutlineSize wide, drawn inside: the middle stays clear.
        const float width = GetSchematicStyle(SchematicStyle::FloatPrimitiveOutlineSize).m_float * kZoom;
        EXPECT_EQ(probe::At(canvas.image, INT(body.X + body.Width / 2), INT(body.Y + width + 2)) >> 24, 0u);
        EXPECT_NE(probe::At(canvas.image, INT(body.X + body.Width / 2), INT(body.Y + width - 1.5f)) >> 24, 0u);
    }
}

TEST_F(InstDrawTest, OutlineIsTheBodysOrTheRoundedFace)
{
    const PointF position(3, 5);
    struct Case {
        WORD typeId;
        float corner;
    };
    const float stdCorner = GetSchematicStyle(SchematicStyle::FloatPrimitiveCorner).m_float * kZoom;
    for (const Case& c : {Case{kStdBodyId, stdCorner}, Case{kPlainId, kZoom}}) {
        SCOPED_TRACE(c.typeId);
        CFlaggedInst inst(c.typeId, 0, 0);
        Gdiplus::GraphicsPath path;
        inst.AddOutlineToPath(&path, position, kZoom);
        Gdiplus::GraphicsPath expected;
        const RectF face = GetInstSymbol(c.typeId)->GetFaceRect();
        AddRoundRectToPath(&expected,
                           RectF((face.X + position.X) * kZoom, (face.Y + position.Y) * kZoom, face.Width * kZoom,
                                 face.Height * kZoom),
                           c.corner, c.corner, c.corner, c.corner);
        ASSERT_EQ(path.GetPointCount(), expected.GetPointCount());
        for (INT i = 0; i < path.GetPointCount(); ++i) {
            EXPECT_NEAR(path.Points()[size_t(i)].X, expected.Points()[size_t(i)].X, 1e-3) << i;
            EXPECT_NEAR(path.Points()[size_t(i)].Y, expected.Points()[size_t(i)].Y, 1e-3) << i;
        }
        EXPECT_EQ(path.Types(), expected.Types());
    }
}

TEST_F(InstDrawTest, ScalesThatCannotDrawDrawNothing)
{
    CFlaggedInst inst(kRecordedId, 2, 2);
    for (float scale : {0.0f, -4.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        g_passes.clear();
        SCanvas canvas;
        inst.Draw(&canvas.graphics, PointF(2, 2), scale, nullptr, 0);
        EXPECT_TRUE(g_passes.empty());
        EXPECT_FALSE(probe::PaintedBounds(canvas.image).found);
    }
    // DrawFitted of a rectangle without size, and of a body without height.
    g_passes.clear();
    SCanvas fitted;
    inst.DrawFitted(&fitted.graphics, RectF(10, 10, 0, 0), 3);
    EXPECT_TRUE(g_passes.empty());
    CFlaggedInst flat(kFlatId, 0, 0);
    flat.DrawFitted(&fitted.graphics, RectF(10, 10, 50, 50), 3);
    EXPECT_FALSE(probe::PaintedBounds(fitted.image).found);
    // A fitting rectangle draws.
    inst.DrawFitted(&fitted.graphics, RectF(10, 10, 60, 40), 3);
    EXPECT_EQ(g_passes.size(), 3u);
}

TEST_F(InstDrawTest, LabelIsTheCaptionAboveTheBodyUnlessTheSwitchIsOff)
{
    CFlaggedInst inst(kPlainId, 2, 4);
    inst.SetLabel("Gain");
    const RectF strip = inst.GetLabelRect(PointF(2, 4));
    const ARGB text = GetSchematicStyle(SchematicStyle::ColorCaptionText).m_color;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetInstLabelSwitch(on);
        SCanvas canvas;
        inst.Draw(&canvas.graphics, PointF(2, 4), kZoom, nullptr, 0);
        const probe::Box painted = probe::PaintedBounds(canvas.image);
        ASSERT_EQ(painted.found, on);
        EXPECT_EQ(probe::InkBounds(canvas.image, text, 40).found, on);
        if (!on)
            continue;
        EXPECT_GE(painted.left, INT(strip.X * kZoom) - 1) << "starts at the strip's left edge";
        EXPECT_LE(painted.left, INT(strip.X * kZoom) + 1);
        EXPECT_GE(painted.top, INT((strip.Y - 0.6f) * kZoom));
        EXPECT_LE(painted.bottom, INT((strip.Y + strip.Height) * kZoom));
    }
    // An empty label draws nothing.
    inst.SetLabel("");
    SetInstLabelSwitch(true);
    SCanvas empty;
    inst.Draw(&empty.graphics, PointF(2, 4), kZoom, nullptr, 0);
    EXPECT_FALSE(probe::PaintedBounds(empty.image).found);
}

TEST_F(InstDrawTest, ConnectorsAreLeftOutWhileTheirSwitchIsOff)
{
    CFlaggedInst flat(kFlatId, 2, 4);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        g_drawConnectors = on;
        SCanvas canvas;
        flat.Draw(&canvas.graphics, PointF(2, 4), kZoom, nullptr, 0);
        EXPECT_EQ(probe::PaintedBounds(canvas.image).found, on);
    }
    g_drawConnectors = true;
}
