#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/gui/PaintTool.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "platform/gdiplus/Graphics.h"
#include "support/ArchiveBytes.h"
#include "support/ImageProbe.h"

using Gdiplus::ARGB;
using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr short kVersion = 171;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;

Bytes Record(const std::vector<std::pair<int, int>>& fields)   // (size, value) pairs
{
    Bytes bytes;
    for (const auto& [size, value] : fields) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&value);
        bytes.insert(bytes.end(), p, p + size);
    }
    return bytes;
}

int FloatBits(float f)
{
    int bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A 2 x 2 texture: red on the diagonal, blue elsewhere.
std::unique_ptr<Gdiplus::Bitmap> Checkers()
{
    auto pImage = std::make_unique<Gdiplus::Bitmap>(2, 2, PixelFormat32bppARGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            pImage->SetPixel(x, y, Color(x == y ? kRed : kBlue));
    return pImage;
}

CPaintTool MakeTool(int kind)
{
    CPaintTool tool;
    switch (kind) {
    case 1: {
        auto* pPen = new Gdiplus::Pen(Color(kRed), 2.0f);
        pPen->SetDashStyle(Gdiplus::DashStyleDash);
        tool.SetPen(pPen);
        break;
    }
    case 2: tool.SetBrush(kind, new Gdiplus::SolidBrush(Color(0x80102030))); break;
    case 3: {
        auto* pBrush = new CPtLinearGradientBrush(RectF(1, 2, 10, 5), Color(kRed), Color(kBlue), 30.0f);
        pBrush->SetWrapMode(Gdiplus::WrapModeTileFlipX);
        tool.SetBrush(kind, pBrush);
        break;
    }
    case 4: {
        const PointF points[] = {{0, 0}, {10, 0}, {5, 8}};
        auto* pBrush = new CPtPathGradientBrush(points, 3, Gdiplus::WrapModeClamp);
        const Color surround[] = {Color(kRed), Color(kBlue), Color(0xFF00FF00)};
        INT n = 3;
        pBrush->SetSurroundColors(surround, &n);
        pBrush->SetCenterColor(Color(0xFFFFFF00));
        pBrush->SetFocusScales(0.25f, 0.5f);
        pBrush->SetCenterPoint(PointF(5, 3));
        tool.SetBrush(kind, pBrush);
        break;
    }
    case 5: tool.SetBrush(kind, new Gdiplus::HatchBrush(Gdiplus::HatchStyleCross, Color(kRed), Color(kBlue))); break;
    case 6: {
        auto pImage = Checkers();
        tool.SetBrush(kind, new Gdiplus::TextureBrush(pImage.get(), Gdiplus::WrapModeTileFlipY));
        break;
    }
    case 7: Read(Record({{4, 7}}), [&](CArchive& ar) { tool.Load(ar, kVersion); }); break;
    case 8: {
        // A path gradient made from a path.
        Gdiplus::GraphicsPath path;
        path.AddEllipse(RectF(0, 0, 12, 6));
        auto* pBrush = new CPtPathGradientBrush(path);
        pBrush->SetCenterColor(Color(kBlue));
        tool.SetBrush(CPaintTool::kPathGradient, pBrush);
        break;
    }
    default: break;
    }
    return tool;
}

// Fills a 16 x 16 image with the brush, or strokes a line across its middle with the pen.
std::unique_ptr<Gdiplus::Bitmap> Paint(Gdiplus::Brush* pBrush, Gdiplus::Pen* pPen)
{
    auto pImage = std::make_unique<Gdiplus::Bitmap>(16, 16, PixelFormat32bppARGB);
    Gdiplus::Graphics g(pImage.get());
    if (pBrush)
        g.FillRectangle(pBrush, RectF(0, 0, 16, 16));
    if (pPen)
        g.DrawLine(pPen, PointF(0, 8), PointF(16, 8));
    return pImage;
}

void ExpectPixels(const Gdiplus::Bitmap& image, const std::vector<std::pair<PointF, ARGB>>& probes)
{
    bool bFailed = false;
    for (const auto& [at, argb] : probes) {
        const ARGB seen = probe::At(image, static_cast<INT>(at.X), static_cast<INT>(at.Y));
        EXPECT_EQ(seen, argb) << "at " << at.X << "," << at.Y;
        bFailed |= seen != argb;
    }
    if (bFailed)
        probe::WritePng(image, probe::OutputFolder() / probe::TestFileName(".png"));
}

// A Colour output for a Paint Tool input to pull.
class CColourSource : public CInst {
public:
    explicit CColourSource(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(kConnectorColour);
    }
    ARGB* R2L_GetColor(DWORD, int) override { return m_bHasColour ? &m_argb : nullptr; }
    ARGB m_argb = 0xFF20C040;
    bool m_bHasColour = true;
};

class CPaintUser : public CInst {
public:
    explicit CPaintUser(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorPaintTool);
    }
};

} // namespace

TEST(PaintToolTest, EveryKindCopiesScalesAndRoundTrips)
{
    struct Case {
        int made;   // what MakeTool builds
        int kind;
        bool pen;
        bool brush;
    };
    const Case cases[] = {{0, 0, false, false}, {1, 1, true, false}, {2, 2, false, true}, {3, 3, false, true},
                          {4, 4, false, true},  {8, 4, false, true}, {5, 5, false, true}, {6, 6, false, true},
                          {7, 7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        CPaintTool tool = MakeTool(c.made);
        ASSERT_EQ(tool.GetKind(), c.kind);
        EXPECT_EQ(tool.GetPen() != nullptr, c.pen);
        EXPECT_EQ(tool.GetBrush() != nullptr, c.brush);

        Gdiplus::Brush* pScaledBrush = tool.GetScaledBrush(PointF(3, 4), 8);
        EXPECT_EQ(pScaledBrush != nullptr, c.brush);
        Gdiplus::Pen* pScaledPen = tool.GetScaledPen(PointF(3, 4), 8);
        EXPECT_EQ(pScaledPen != nullptr, c.pen);
        if (pScaledPen) {
            EXPECT_FLOAT_EQ(pScaledPen->GetWidth(), 16.0f);
            EXPECT_FLOAT_EQ(tool.GetPen()->GetWidth(), 2.0f) << "the pen itself keeps its width";
        }

        const CPaintTool copy(tool);
        CPaintTool assigned;
        assigned = tool;
        assigned = assigned;
        for (const CPaintTool* pCopy : {&copy, static_cast<const CPaintTool*>(&assigned)}) {
            EXPECT_EQ(pCopy->GetKind(), c.kind);
            EXPECT_EQ(pCopy->GetPen() != nullptr, c.pen);
            EXPECT_EQ(pCopy->GetBrush() != nullptr, c.brush);
            if (c.pen) {
                EXPECT_NE(pCopy->GetPen(), tool.GetPen()) << "copies share nothing";
            }
            if (c.brush) {
                EXPECT_NE(pCopy->GetBrush(), tool.GetBrush());
            }
        }
        CPaintTool scaledCopy(tool);
        if (c.brush) {
            EXPECT_NE(scaledCopy.GetScaledBrush(PointF(3, 4), 8), pScaledBrush) << "the copy makes its own";
        }

        const Bytes saved = Write([&](CArchive& ar) { tool.Save(ar); });
        CPaintTool loaded;
        EXPECT_EQ(Read(saved, [&](CArchive& ar) { loaded.Load(ar, kVersion); }), 0u);
        EXPECT_EQ(loaded.GetKind(), c.kind);
        EXPECT_EQ(Write([&](CArchive& ar) { loaded.Save(ar); }), saved) << "a loaded record saves the same bytes";
        if (c.kind == CPaintTool::kPathGradient) {
            ASSERT_GT(saved.size(), 4u);
            EXPECT_EQ(saved[4], c.made == 8 ? 1 : 0) << "the held path, or the held points";
        }
        if (c.kind == 7) {
            EXPECT_EQ(saved, Record({{4, 7}})) << "an unknown kind is written back alone";
        }
    }
}

TEST(PaintToolTest, OldAndShortRecords)
{
    // Up to version 166 a record holds a pen without a kind field.
    const Bytes oldPen = Record({{4, FloatBits(2.0f)}, {4, static_cast<int>(kRed)}, {4, 1}});
    ASSERT_EQ(oldPen.size(), 12u);
    CPaintTool pen;
    EXPECT_EQ(Read(oldPen, [&](CArchive& ar) { pen.Load(ar, 166); }), 0u);
    ASSERT_EQ(pen.GetKind(), CPaintTool::kPen);
    Color colour;
    ASSERT_EQ(pen.GetPen()->GetColor(&colour), Gdiplus::Ok);
    EXPECT_EQ(colour.GetValue(), kRed);
    EXPECT_EQ(pen.GetPen()->GetDashStyle(), Gdiplus::DashStyleDash);
    EXPECT_FLOAT_EQ(pen.GetPen()->GetWidth(), 2.0f);
    Bytes expected = Record({{4, 1}});
    expected.insert(expected.end(), oldPen.begin(), oldPen.end());
    EXPECT_EQ(Write([&](CArchive& ar) { pen.Save(ar); }), expected);

    // A path gradient without path and points ends after its count and is no paint tool.
    const Bytes empty = Record({{4, 4}, {1, 0}, {4, 0}});
    ASSERT_EQ(empty.size(), 9u);
    CPaintTool none = MakeTool(2);
    EXPECT_EQ(Read(empty, [&](CArchive& ar) { none.Load(ar, kVersion); }), 0u);
    EXPECT_EQ(none.GetKind(), CPaintTool::kNone);
    EXPECT_EQ(none.GetBrush(), nullptr);

    // A record that stops short raises the archive's end of file.
    for (const Bytes& cut : {Record({{4, 2}}), Record({{4, 4}, {1, 0}, {4, 1000000}}), Record({{4, 6}, {4, 50}})}) {
        CPaintTool tool;
        int cause = CArchiveException::none;
        try {
            Read(cut, [&](CArchive& ar) { tool.Load(ar, kVersion); });
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
        }
        EXPECT_EQ(cause, CArchiveException::endOfFile);
    }
}

// A record may hold any number where a style or wrap mode goes: one the drawing layer would refuse
// leaves a pen solid and a gradient tiled, and makes no hatch brush.
TEST(PaintToolTest, RecordedStylesOutOfRange)
{
    const int one = FloatBits(1.0f), kinds[] = {CPaintTool::kPen, CPaintTool::kLinearGradient, CPaintTool::kHatchBrush};
    for (int value : {-1, 6, 99, static_cast<int>(0xFF000000)}) {
        SCOPED_TRACE(value);
        const Bytes records[] = {
            Record({{4, kinds[0]}, {4, one}, {4, static_cast<int>(kRed)}, {4, value}}),
            Record({{4, kinds[1]}, {4, static_cast<int>(kRed)}, {4, static_cast<int>(kBlue)}, {4, 0}, {4, 0}, {4, one},
                    {4, one}, {4, 0}, {4, value}}),
            Record({{4, kinds[2]}, {4, static_cast<int>(kRed)}, {4, static_cast<int>(kBlue)}, {4, value + 60}}),
        };
        CPaintTool pen, gradient, hatch;
        EXPECT_EQ(Read(records[0], [&](CArchive& ar) { pen.Load(ar, kVersion); }), 0u);
        EXPECT_EQ(Read(records[1], [&](CArchive& ar) { gradient.Load(ar, kVersion); }), 0u);
        EXPECT_EQ(Read(records[2], [&](CArchive& ar) { hatch.Load(ar, kVersion); }), 0u);
        ASSERT_NE(pen.GetPen(), nullptr);
        EXPECT_EQ(pen.GetPen()->GetDashStyle(), Gdiplus::DashStyleSolid);
        const auto* pGradient = dynamic_cast<const Gdiplus::LinearGradientBrush*>(gradient.GetBrush());
        ASSERT_NE(pGradient, nullptr);
        EXPECT_EQ(pGradient->GetWrapMode(), Gdiplus::WrapModeTile);
        EXPECT_EQ(hatch.GetBrush(), nullptr);
    }
}

TEST(PaintToolTest, TexturesFollowTheGridForBrushesAndTheStepForPenFills)
{
    // At step 8 a texture brush shows its image at the image's own pixel size...
    CPaintTool brush = MakeTool(6);
    std::unique_ptr<Gdiplus::Bitmap> pFilled = Paint(brush.GetScaledBrush(PointF(0, 0), 8), nullptr);
    ExpectPixels(*pFilled, {{{0, 0}, kRed}, {{1, 0}, kBlue}, {{0, 1}, kBlue}, {{1, 1}, kRed}, {{2, 0}, kRed}});
    // ... and a pen filled with the texture shows it eight times enlarged.
    auto pImage = Checkers();
    Gdiplus::TextureBrush texture(pImage.get());
    CPaintTool pen;
    pen.SetPen(new Gdiplus::Pen(&texture, 2.0f));
    std::unique_ptr<Gdiplus::Bitmap> pStroked = Paint(nullptr, pen.GetScaledPen(PointF(0, 0), 8));
    ExpectPixels(*pStroked, {{{1, 1}, kRed}, {{6, 6}, kRed}, {{9, 1}, kBlue}, {{1, 9}, kBlue}, {{12, 12}, kRed}});
}

TEST(PaintToolTest, PaintToolsFromText)
{
    struct Case {
        const char* text;
        int kind;
        ARGB argb;
        float width;
        Gdiplus::DashStyle dash;
    };
    const Case cases[] = {
        {"red", 2, kRed, 0, Gdiplus::DashStyleSolid},
        {"red,2,dash", 1, kRed, 2, Gdiplus::DashStyleDash},
        {"255,0,0", 2, kRed, 0, Gdiplus::DashStyleSolid},
        {"(0,0,255),0.5", 1, kBlue, 0.5f, Gdiplus::DashStyleSolid},
        {"", 2, 0xFF000000, 0, Gdiplus::DashStyleSolid},
        {"red,abc", 1, kRed, 0, Gdiplus::DashStyleSolid},
        {" #00F , 3 , DOT ", 1, kBlue, 3, Gdiplus::DashStyleDot},
        {"(255,0,0),2,dash", 1, kRed, 2, Gdiplus::DashStyleDash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<CPaintTool> pTool(PaintToolFromText(c.text));
        ASSERT_TRUE(pTool);
        ASSERT_EQ(pTool->GetKind(), c.kind);
        Color colour;
        if (c.kind == 2) {
            ASSERT_EQ(static_cast<Gdiplus::SolidBrush*>(pTool->GetBrush())->GetColor(&colour), Gdiplus::Ok);
        } else {
            ASSERT_EQ(pTool->GetPen()->GetColor(&colour), Gdiplus::Ok);
            EXPECT_FLOAT_EQ(pTool->GetPen()->GetWidth(), c.width);
            EXPECT_EQ(pTool->GetPen()->GetDashStyle(), c.dash);
        }
        EXPECT_EQ(colour.GetValue(), c.argb);
    }
}

TEST(PaintToolTest, APaintToolInputLinkedToAColourOutputDrawsInThatColour)
{
    InstallPaintToolSeams();
    auto pModule = std::make_unique<CInstCustom>(kModuleTypeId, nullptr, nullptr);
    auto* pSource = new CColourSource(pModule.get());
    auto* pUser = new CPaintUser(pModule.get());
    pModule->GetModuleContents().AddInst(pSource);
    pModule->GetModuleContents().AddInst(pUser);
    pModule->AddLink(pSource->GetOutput(0), pUser->GetInput(0));
    for (bool bHasColour : {true, false}) {
        pSource->m_bHasColour = bHasColour;
        CPaintTool* pTool = pUser->GetInput(0)->GetPaintTool(pUser->NewTriggerId());
        ASSERT_TRUE(pTool);
        std::unique_ptr<Gdiplus::Bitmap> pImage = Paint(pTool->GetScaledBrush(PointF(0, 0), 8), nullptr);
        ExpectPixels(*pImage, {{{5, 5}, bHasColour ? 0xFF20C040 : 0xFF000000}});
    }
    pModule.reset();
    GetGuiRecordAccess() = SGuiRecordAccess();
}
