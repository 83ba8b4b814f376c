// SVG images: the reader's data model and one small file per feature rendered and probed, the
// placement of the mode cases, the component's loading, triggers and record, and hostile texts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "components/gui/SvgComponent.h"
#include "platform/gdiplus/Bitmap.h"
#include "tests/components/gui/InteractionFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"

namespace {

std::unique_ptr<SSvgImage> Parse(const std::string& text) { return ParseSvg(text.data(), text.size()); }

// The image drawn at its own size; null when the text gives none.
std::unique_ptr<Gdiplus::Bitmap> Render(const std::string& text)
{
    std::unique_ptr<SSvgImage> image = Parse(text);
    if (!image || image->width <= 0 || image->height <= 0)
        return nullptr;
    return DrawSvgImage(*image, PlaceSvg(image->width, image->height, image->width, image->height, "", ""));
}

std::string Svg(const std::string& body, const char* size = "width='40' height='40'")
{
    return std::string("<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' ") + size + ">" + body +
           "</svg>";
}

constexpr Gdiplus::ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kNone = 0;

TEST(SvgReaderTest, ShapesFollowTheDataModel)
{
    const std::unique_ptr<SSvgImage> image = Parse(Svg(
        "<defs><linearGradient id='g'><stop offset='0' stop-color='red'/></linearGradient></defs>"
        "<path d='M0 0 L10 0 L10 10 Z M20 20 L30 20 L30 30 Z' fill='#102030' opacity='0.5'/>"
        "<rect x='1' y='1' width='5' height='5' fill='url(#g)' stroke='#00f' stroke-width='3'/>"
        "<circle cx='5' cy='5' r='2' style='display:none'/>"
        "<radialGradient id='late'/><ellipse cx='5' cy='5' rx='2' ry='1' fill='url(#late)' stroke='url(#nowhere)'/>"));
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->width, 40);
    ASSERT_EQ(image->shapes.size(), 4u);

    const SSvgShape& path = image->shapes[0];
    ASSERT_EQ(path.paths.size(), 2u);
    EXPECT_FLOAT_EQ(path.paths[0].points[0], 20) << "sub-paths from the last to the first";
    EXPECT_FLOAT_EQ(path.paths[1].points[0], 0);
    EXPECT_TRUE(path.paths[1].closed);
    EXPECT_EQ(path.paths[1].PointCount(), 1 + 3 * 3) << "three lines, the closing one included, as cubics";
    EXPECT_EQ(path.fill.type, SSvgPaint::Colour);
    EXPECT_EQ(path.fill.colour, 0x80302010u) << "red lowest, the opacity in alpha";
    EXPECT_EQ(path.stroke.type, SSvgPaint::None);

    EXPECT_EQ(image->shapes[1].fill.type, SSvgPaint::LinearGradient);
    EXPECT_EQ(image->shapes[1].stroke.colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(image->shapes[1].strokeWidth, 3);
    EXPECT_FALSE(image->shapes[2].visible);
    EXPECT_TRUE(image->shapes[1].visible);
    EXPECT_EQ(image->shapes[3].fill.type, SSvgPaint::RadialGradient) << "a gradient defined after its use";
    EXPECT_EQ(image->shapes[3].stroke.type, SSvgPaint::None) << "a reference to nothing paints nothing";
}

TEST(SvgReaderTest, SizesFromUnitsAndTheViewBox)
{
    struct Case {
        const char* size;
        float width, height;
    };
    const Case cases[] = {
        {"width='1in' height='2.54cm'", 96, 96},   {"width='72pt' height='6pc'", 96, 96},
        {"width='25.4mm' height='10'", 96, 10},    {"width='10px' height='5'", 10, 5},
        {"viewBox='0 0 30 20'", 30, 20},           {"width='60' viewBox='0 0 30 20'", 60, 20},
        {"width='2em' height='1ex'", 24, 12 * 0.52f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::unique_ptr<SSvgImage> image = Parse(Svg("<rect width='1' height='1'/>", c.size));
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(image->width, c.width, 1e-3);
        EXPECT_NEAR(image->height, c.height, 1e-3);
    }
    // no size and no shapes: nothing to draw at all
    const std::unique_ptr<SSvgImage> empty = Parse(Svg("", ""));
    ASSERT_NE(empty, nullptr);
    EXPECT_FLOAT_EQ(empty->width, 0);
    EXPECT_EQ(Parse("<html/>"), nullptr);
}

// One feature per file, drawn at its own size: a probe that must show a colour and one that must not.
TEST(SvgReaderTest, FeaturesRenderWhereTheyShould)
{
    struct Case {
        const char* what;
        std::string svg;
        int x, y;
        Gdiplus::ARGB inside;
        int ox, oy;   // a probe left clear
    };
    const std::string square = "width='10' height='10'";
    const Case cases[] = {
        {"M L Z", Svg("<path d='M10 10 L30 10 L30 30 L10 30 Z' fill='red'/>"), 20, 20, kRed, 5, 5},
        {"relative m l h v z", Svg("<path d='m10 10 l20 0 v20 h-20 z' fill='red'/>"), 20, 20, kRed, 35, 35},
        {"H V", Svg("<path d='M10 10 H30 V30 H10 Z' fill='red'/>"), 25, 25, kRed, 35, 20},
        {"implicit lines after M", Svg("<path d='M10 10 30 10 30 30 10 30z' fill='red'/>"), 20, 20, kRed, 5, 20},
        {"C bulges", Svg("<path d='M0 20 C0 0 40 0 40 20 Z' fill='red'/>"), 20, 10, kRed, 20, 30},
        {"S mirrors", Svg("<path d='M0 20 C0 10 10 10 20 10 S40 20 40 20 Z' fill='red'/>"), 20, 14, kRed, 20, 5},
        {"Q bulges", Svg("<path d='M0 20 Q20 -10 40 20 Z' fill='red'/>"), 20, 10, kRed, 20, 2},
        {"T continues", Svg("<path d='M0 20 Q10 0 20 20 T40 20 Z' fill='red'/>"), 30, 26, kRed, 30, 14},
        {"A half disc", Svg("<path d='M0 20 A20 20 0 0 1 40 20 Z' fill='red'/>"), 20, 5, kRed, 20, 30},
        {"a relative, sweep 0", Svg("<path d='M0 20 a20 20 0 0 0 40 0 z' fill='red'/>"), 20, 35, kRed, 20, 5},
        {"A packed flags", Svg("<path d='M0 20A20 20 0 0140 20Z' fill='red'/>"), 20, 5, kRed, 20, 30},
        {"rounded rect", Svg("<rect x='0' y='0' width='40' height='40' rx='15' fill='red'/>"), 20, 20, kRed, 1, 1},
        {"circle", Svg("<circle cx='20' cy='20' r='10' fill='red'/>"), 20, 20, kRed, 12, 12},
        {"ellipse", Svg("<ellipse cx='20' cy='20' rx='18' ry='5' fill='red'/>"), 35, 20, kRed, 20, 27},
        {"line stroked", Svg("<line x1='0' y1='20' x2='40' y2='20' stroke='red' stroke-width='4'/>"), 20, 20, kRed, 20, 25},
        {"polyline", Svg("<polyline points='0,0 40,0 40,40' fill='red'/>"), 35, 5, kRed, 5, 35},
        {"polygon", Svg("<polygon points='0 0, 40 0, 0 40' fill='red'/>"), 5, 5, kRed, 35, 35},
        {"#rgb", Svg("<rect width='40' height='40' fill='#0f0'/>"), 20, 20, kGreen, -1, -1},
        {"#rrggbb", Svg("<rect width='40' height='40' fill='#0000ff'/>"), 20, 20, kBlue, -1, -1},
        {"rgb()", Svg("<rect width='40' height='40' fill='rgb(0, 255, 0)'/>"), 20, 20, kGreen, -1, -1},
        {"rgb(%)", Svg("<rect width='40' height='40' fill='rgb(0%,0%,100%)'/>"), 20, 20, kBlue, -1, -1},
        {"a name", Svg("<rect width='40' height='40' fill='Lime'/>"), 20, 20, kGreen, -1, -1},
        {"fill none", Svg("<rect width='40' height='40' fill='none'/>"), 20, 20, kNone, -1, -1},
        {"opacities", Svg("<rect width='40' height='40' fill='red' opacity='0.5' fill-opacity='0.5'/>"), 20, 20,
         0x40FF0000, -1, -1},
        {"units in the shape", Svg("<rect x='0.25in' width='1pc' height='40' fill='red'/>", "width='50' height='40'"),
         30, 20, kRed, 20, 20},
        {"percentages", Svg("<rect x='50%' width='50%' height='100%' fill='red'/>"), 30, 20, kRed, 10, 20},
        {"translate", Svg("<rect width='10' height='10' fill='red' transform='translate(20,20)'/>"), 25, 25, kRed, 5, 5},
        {"scale", Svg("<rect width='10' height='10' fill='red' transform='scale(3)'/>"), 25, 25, kRed, 35, 35},
        {"rotate about a point",
         Svg("<rect x='20' y='10' width='20' height='4' fill='red' transform='rotate(90 20 10)'/>"), 17, 25, kRed, 30,
         12},
        {"skewX", Svg("<rect x='0' y='0' width='10' height='40' fill='red' transform='skewX(45)'/>"), 35, 30, kRed, 5,
         30},
        {"skewY", Svg("<rect x='0' y='0' width='40' height='10' fill='red' transform='skewY(45)'/>"), 30, 35, kRed, 30,
         5},
        {"matrix", Svg("<rect width='10' height='10' fill='red' transform='matrix(1 0 0 1 25 25)'/>"), 30, 30, kRed, 5,
         5},
        {"transforms in a list", Svg("<rect width='10' height='10' fill='red' transform='translate(20) scale(2)'/>"), 30,
         10, kRed, 10, 10},
        {"group inheritance", Svg("<g fill='blue' transform='translate(20 0)'><rect width='10' height='40'/></g>"), 25,
         20, kBlue, 5, 20},
        {"style over attribute", Svg("<rect width='40' height='40' fill='red' style='fill: #0f0'/>"), 20, 20, kGreen,
         -1, -1},
        {"style inherited", Svg("<g style='fill:blue'><g><rect width='40' height='40'/></g></g>"), 20, 20, kBlue, -1,
         -1},
        {"display none on a group", Svg("<g display='none'><rect width='40' height='40' fill='red'/></g>"), 20, 20,
         kNone, -1, -1},
        {"defs draw nothing", Svg("<defs><rect width='40' height='40' fill='red'/></defs>"), 20, 20, kNone, -1, -1},
        {"a view box scales", Svg("<rect width='10' height='10' fill='red'/>", "width='40' height='40' viewBox='0 0 20 20'"),
         15, 15, kRed, 25, 25},
        {"preserveAspectRatio centres",
         Svg("<rect width='10' height='10' fill='red'/>", "width='40' height='20' viewBox='0 0 10 10'"), 20, 10, kRed,
         5, 10},
        {"preserveAspectRatio none stretches",
         Svg("<rect width='10' height='10' fill='red'/>",
             "width='40' height='20' viewBox='0 0 10 10' preserveAspectRatio='none'"),
         5, 10, kRed, -1, -1},
        {"xMinYMin", Svg("<rect width='10' height='10' fill='red'/>",
                         "width='40' height='20' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin meet'"),
         5, 10, kRed, 30, 10},
        {"comments and CDATA", Svg("<!-- <rect width='40' height='40' fill='blue'/> --><rect width='40' height='40' fill='red'/>"),
         20, 20, kRed, -1, -1},
    };
    (void)square;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Gdiplus::Bitmap> bitmap = Render(c.svg);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(probe::Near(probe::At(*bitmap, c.x, c.y), c.inside, 8))
            << std::hex << probe::At(*bitmap, c.x, c.y) << " at " << std::dec << c.x << "," << c.y;
        if (c.ox >= 0) {
            EXPECT_EQ(probe::At(*bitmap, c.ox, c.oy) >> 24, 0u) << "clear at " << c.ox << "," << c.oy;
        }
    }
}

TEST(SvgReaderTest, EachSubPathIsFilledByItselfAndGradientsAreNotDrawn)
{
    // a ring of two sub-paths shows as a filled disc
    const std::unique_ptr<Gdiplus::Bitmap> ring =
        Render(Svg("<path fill='red' fill-rule='evenodd' d='M20 2 A18 18 0 1 1 19.99 2 Z M20 12 A8 8 0 1 0 20.01 12 Z'/>"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(probe::Near(probe::At(*ring, 20, 20), kRed, 8)) << "the hole is filled";
    EXPECT_TRUE(probe::Near(probe::At(*ring, 20, 6), kRed, 8));

    // a gradient fill with a colour stroke shows the outline only
    const std::unique_ptr<Gdiplus::Bitmap> outline =
        Render(Svg("<defs><linearGradient id='g'/></defs>"
                   "<rect x='5' y='5' width='30' height='30' fill='url(#g)' stroke='blue' stroke-width='2'/>"));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(probe::At(*outline, 20, 20) >> 24, 0u);
    EXPECT_TRUE(probe::Near(probe::At(*outline, 5, 20), kBlue, 40));
}

TEST(SvgReaderTest, BrokenAndHostileTextsEndQuietly)
{
    std::string deep = "<svg width='10' height='10'>";
    for (int i = 0; i < 10000; ++i)
        deep += "<g>";
    deep += "<rect width='10' height='10'/>";
    std::string bigNumber = "<svg width='10' height='10'><path d='M0 0 L" + std::string(5000, '9') + " 5 L 1e99999 3'/></svg>";
    const std::string cases[] = {
        "",
        "<",
        "<svg",
        "<svg width='10' height='10'><path d='M0 0 L10",
        "<svg width='10' height='10'><path d='M0 0 L10 10 Q' fill='red'/><rect width='",
        "<!DOCTYPE svg [<!ENTITY big SYSTEM 'file:///etc/passwd'>]><svg width='10' height='10'>&big;</svg>",
        "<svg width='1e40' height='-5'><circle r='1e38'/></svg>",
        "<svg width='10' height='10'><path d='M 0 0 A 0 0 0 0 0 5 5 A 1e-30 1 0 1 1 9 9 A 1 1 0 1 1 1 1 Z'/></svg>",
        "<svg width='10' height='10'><path d='M0 0 x 5 5 L 10 10'/><path d='12 12'/><path d='M0 0 0'/></svg>",
        "<svg width='10' height='10' viewBox='0 0 0 0'><rect width='nan' height='inf'/></svg>",
        "<svg width='10' height='10'><rect transform='rotate(' style=';;:;fill' fill='rgb(1,'/></svg>",
        deep,
        bigNumber,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        const std::unique_ptr<SSvgImage> image = Parse(text);
        if (image && image->width > 0 && image->height > 0 && image->width < 4096 && image->height < 4096)
            DrawSvgImage(*image, PlaceSvg(image->width, image->height, image->width, image->height, "", ""));
    }
    // what stood before a break is kept
    const std::unique_ptr<SSvgImage> partial = Parse(cases[4]);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->shapes.size(), 1u);
    // nesting past the limit stops the reading: the deep rect is not there
    const std::unique_ptr<SSvgImage> nested = Parse(deep);
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->shapes.empty());
    // an entity is never expanded, and a number too long to be one ends the path there
    const std::unique_ptr<SSvgImage> big = Parse(bigNumber);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->shapes.empty());
}

TEST(SvgReaderTest, DrawingReadsOnlyWholeSegments)
{
    SSvgImage image;
    image.width = image.height = 20;
    SSvgShape shape;
    shape.fill = {SSvgPaint::Colour, 0xFF0000FFu};
    SSvgPath path;
    // a start, one whole segment, then two points of a cut one
    path.points = {0, 0, 20, 0, 20, 20, 0, 20, 10, 10, 5, 5};
    shape.paths.push_back(path);
    image.shapes.push_back(shape);
    const std::unique_ptr<Gdiplus::Bitmap> bitmap = DrawSvgImage(image, PlaceSvg(20, 20, 20, 20, "", ""));
    EXPECT_TRUE(probe::Near(probe::At(*bitmap, 8, 10), kRed, 40)) << "red lowest becomes GDI+ red";
}

TEST(SvgPlacementTest, ModesGiveScalesAndOffsets)
{
    struct Case {
        const char* x;
        const char* y;
        float Tw, Th;
        float sx, sy, ox, oy;
    };
    // a 100 x 50 image
    const Case cases[] = {
        {"fit", "fit", 200, 100, 2, 2, 0, 0},
        {"FIT", "Fit", 300, 100, 3, 2, 0, 0},
        {"fit", "aspect", 200, 200, 2, 2, 0, 50},
        {"fit", "other", 200, 100, 2, 1, 0, 25},
        {"aspect", "fit", 200, 200, 4, 4, -100, 0},
        {"aspect", "aspect", 200, 100, 1, 1, 50, 25},
        {"ASPECT", "", 200, 100, 1, 1, 50, 25},
        {"x", "fit", 200, 100, 1, 2, 50, 0},
        {"", "aspect", 200, 100, 1, 1, 50, 25},
        {"", "", 50, 20, 1, 1, -25, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "/" + c.y);
        const SSvgPlacement p = PlaceSvg(100, 50, c.Tw, c.Th, c.x, c.y);
        EXPECT_FLOAT_EQ(p.scaleX, c.sx);
        EXPECT_FLOAT_EQ(p.scaleY, c.sy);
        EXPECT_FLOAT_EQ(p.offsetX, c.ox);
        EXPECT_FLOAT_EQ(p.offsetY, c.oy);
        EXPECT_FLOAT_EQ(p.strokeFactor, (c.sx + c.sy) / 2);
    }
    // fit and aspect, 200 x 100 for a 100 x 100 image
    const SSvgPlacement square = PlaceSvg(100, 100, 200, 100, "fit", "aspect");
    EXPECT_FLOAT_EQ(square.scaleX, 2);
    EXPECT_FLOAT_EQ(square.scaleY, 2);
    EXPECT_FLOAT_EQ(square.offsetY, -50);
    // targets of 1 or less, and not numbers, are 1
    for (float t : {0.5f, -3.0f, std::nanf("")})
        EXPECT_FLOAT_EQ(PlaceSvg(10, 10, t, t, "", "").targetWidth, 1) << t;
}

// ---- the component ------------------------------------------------------------------------------

enum { kInPath, kInWidth, kInHeight, kInModeX, kInModeY, kInLoad };

class SvgComponentTest : public InteractionFixture {
protected:
    void SetUp() override
    {
        InteractionFixture::SetUp();
        m_pSvg = static_cast<CInstSvg*>(Make(1185));
        m_path = Feed(m_pSvg, kInPath, kConnectorString);
        m_mx = Feed(m_pSvg, kInModeX, kConnectorString);
        m_my = Feed(m_pSvg, kInModeY, kConnectorString);
        for (int out = 0; out < 3; ++out)
            m_watch[out] = Watch(m_pSvg, out);
        m_pLog->m_log.clear();
    }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void LoadFile(const std::string& path)
    {
        m_pValues->At(m_path).s = path.c_str();
        m_pLog->m_log.clear();
        m_pSvg->L2R_TriggerId(m_pSvg->NewTriggerId(), kInLoad);
    }
    std::vector<int> Fired() const
    {
        std::vector<int> outs;
        for (const auto& e : m_pLog->m_log)
            for (int out = 0; out < 3; ++out)
                if (e.first == m_watch[out])
                    outs.push_back(out);
        return outs;
    }

    TempDir m_dir;
    CInstSvg* m_pSvg = nullptr;
    int m_path = 0, m_mx = 0, m_my = 0;
    int m_watch[3] = {0, 0, 0};
};

const std::string kRedSquare = Svg("<rect x='5' y='5' width='10' height='10' fill='red'/>", "width='20' height='20'");

TEST_F(SvgComponentTest, LoadingFiresBitmapThenLoaded)
{
    EXPECT_EQ(m_pSvg->R2L_GetBitmap(0, 0), nullptr) << "nothing loaded";
    LoadFile(WriteFile("a.svg", kRedSquare));
    EXPECT_EQ(Fired(), (std::vector<int>{0, 1}));
    Gdiplus::Bitmap* pBitmap = m_pSvg->R2L_GetBitmap(0, 0);
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(pBitmap->GetWidth(), 20u);
    EXPECT_TRUE(probe::Near(probe::At(*pBitmap, 10, 10), kRed, 8));
    EXPECT_EQ(probe::At(*pBitmap, 2, 2) >> 24, 0u);
    EXPECT_EQ(m_pSvg->GetStoredText().size(), kRedSquare.size() + 1);
    EXPECT_EQ(m_pSvg->GetStoredText().back(), 0);

    // failures keep the image and fire only the missing-file output, or nothing
    struct Case {
        const char* what;
        std::string path;
        std::vector<int> fired;
    };
    const Case cases[] = {
        {"missing file", m_dir.file("none.svg"), {2}},
        {"a folder", m_dir.path().string(), {2}},
        {"an empty file", WriteFile("empty.svg", ""), {}},
        {"no shapes and no size", WriteFile("bare.svg", "<svg></svg>"), {}},
        {"not svg", WriteFile("text.svg", "hello"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFile(c.path);
        EXPECT_EQ(Fired(), c.fired);
        EXPECT_EQ(m_pSvg->R2L_GetBitmap(0, 0), pBitmap);
        EXPECT_EQ(m_pSvg->GetStoredText().size(), kRedSquare.size() + 1);
    }
    // a trigger at the path input does nothing
    m_pValues->At(m_path).s = WriteFile("b.svg", Svg("", "width='5' height='5'")).c_str();
    m_pLog->m_log.clear();
    m_pSvg->L2R_TriggerId(m_pSvg->NewTriggerId(), kInPath);
    EXPECT_TRUE(m_pLog->m_log.empty());
    EXPECT_EQ(m_pSvg->R2L_GetBitmap(0, 0), pBitmap);
}

TEST_F(SvgComponentTest, SizeAndModeTriggersDropTheBitmap)
{
    LoadFile(WriteFile("a.svg", kRedSquare));
    const int width = Feed(m_pSvg, kInWidth, kConnectorFloat);
    const int height = Feed(m_pSvg, kInHeight, kConnectorFloat);
    struct Case {
        float w, h;
        const char* mx;
        const char* my;
        UINT bw, bh;
        int px, py;   // a probe that shows red
    };
    const Case cases[] = {
        {100.2f, 50, "fit", "fit", 101, 50, 50, 25},
        {0.5f, 40, "", "fit", 1, 40, -1, -1},
        {40, 40, "", "", 40, 40, 20, 20},
        {40, 40, "FIT", "aspect", 40, 40, 25, 25},
    };
    for (int input : {kInWidth, kInHeight, kInModeX, kInModeY}) {
        const Case& c = cases[static_cast<size_t>(input - kInWidth)];
        SCOPED_TRACE(input);
        m_pValues->At(width).f = c.w;
        m_pValues->At(height).f = c.h;
        m_pValues->At(m_mx).s = c.mx;
        m_pValues->At(m_my).s = c.my;
        m_pLog->m_log.clear();
        m_pSvg->L2R_TriggerId(m_pSvg->NewTriggerId(), input);
        EXPECT_EQ(Fired(), (std::vector<int>{0}));
        Gdiplus::Bitmap* pBitmap = m_pSvg->R2L_GetBitmap(0, 0);
        ASSERT_NE(pBitmap, nullptr);
        EXPECT_EQ(pBitmap->GetWidth(), c.bw);
        EXPECT_EQ(pBitmap->GetHeight(), c.bh);
        if (c.px >= 0) {
            EXPECT_TRUE(probe::Near(probe::At(*pBitmap, c.px, c.py), kRed, 8));
        }
    }
}

TEST_F(SvgComponentTest, ASavedTextDrawsWithoutItsFile)
{
    const std::string path = WriteFile("a.svg", kRedSquare);
    LoadFile(path);
    Gdiplus::Bitmap* pBefore = m_pSvg->R2L_GetBitmap(0, 0);
    const Bytes bytes = Write([&](CArchive& ar) { m_pSvg->SaveData(ar); });
    std::filesystem::remove(path);

    CInstSvg* pCopy = static_cast<CInstSvg*>(Make(1185));
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 0); }), 0u);
    EXPECT_EQ(pCopy->GetImage(), nullptr) << "parsing waits for the first pull";
    Gdiplus::Bitmap* pAfter = pCopy->R2L_GetBitmap(0, 0);
    ASSERT_NE(pAfter, nullptr);
    ASSERT_EQ(pAfter->GetWidth(), pBefore->GetWidth());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(probe::At(*pAfter, x, y), probe::At(*pBefore, x, y)) << x << "," << y;
}

TEST_F(SvgComponentTest, FilesAreReadUpToOneMebibyte)
{
    std::string text = kRedSquare;
    text += std::string(static_cast<size_t>(kSvgMaxFileBytes) + 1 - text.size(), ' ');
    ASSERT_EQ(text.size(), 1048577u);
    text.back() = '!';
    LoadFile(WriteFile("big.svg", text));
    EXPECT_EQ(Fired(), (std::vector<int>{0, 1}));
    const std::vector<char>& stored = m_pSvg->GetStoredText();
    ASSERT_EQ(stored.size(), 1048577u);
    EXPECT_EQ(stored[1048575], ' ') << "the last byte read";
    EXPECT_EQ(stored.back(), 0);
}

TEST_F(SvgComponentTest, StoredLengthsAreChecked)
{
    const std::string text = kRedSquare;
    auto record = [&](int length, size_t bytes, char last) {
        return Write([&](CArchive& ar) {
            ar << length;
            std::string body = text + std::string(bytes > text.size() ? bytes - text.size() : 0, ' ');
            body.resize(bytes);
            if (!body.empty())
                body.back() = last;
            ar.Write(body.data(), static_cast<UINT>(body.size()));
        });
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool throws;
        size_t stored;
        bool draws;
    };
    const Case cases[] = {
        {"a terminator not stored is forced", record(static_cast<int>(text.size()) + 1, text.size() + 1, '>'), false,
         text.size() + 1, true},
        {"zero gives no text", record(0, 0, 0), false, 0, false},
        {"one byte", record(1, 1, 'x'), false, 1, false},
        {"too long for a file: skipped", record(kSvgMaxFileBytes + 2, static_cast<size_t>(kSvgMaxFileBytes) + 2, 0),
         false, 0, false},
        {"negative", record(-1, 4, 0), true, 0, false},
        {"past the bytes left", record(100, 10, 0), true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstSvg svg(1185, nullptr, nullptr);
        bool threw = false;
        try {
            EXPECT_EQ(Read(c.bytes, [&](CArchive& ar) { svg.LoadData(ar, 0); }), 0u);
        } catch (const CArchiveException&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        if (c.throws)
            continue;
        ASSERT_EQ(svg.GetStoredText().size(), c.stored);
        if (c.stored) {
            EXPECT_EQ(svg.GetStoredText().back(), 0);
        }
        EXPECT_EQ(svg.R2L_GetBitmap(0, 0) != nullptr, c.draws);
    }
}

} // namespace
