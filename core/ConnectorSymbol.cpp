#include "core/ConnectorSymbol.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingFunctions.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Graphics.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

struct SSymbolStyle {
    int typeId;
    const char* pszStem;     // the style keys are "ColorConnector" + stem + role and "ColorLink" + stem + role
    int shape;
    CConnectorStyleKeys keys;
};

// Types not listed (none, Invisible and the empty slots) have no shape and no colours.
constexpr SSymbolStyle kSymbolStyles[] = {
    {1, "String", kShapeCircle, {763, 808, 898, 853, 614, 659, 704}},
    {2, "Float", kShapeCircle, {766, 811, 901, 856, 617, 662, 707}},
    {3, "Int", kShapeCircle, {768, 813, 903, 858, 620, 665, 710}},
    {4, "Midi", kShapeCircle, {788, 833, 923, 878, 639, 684, 729}},
    {5, "Poly", kShapeCircle, {796, 841, 931, 886, 647, 692, 737}},
    {6, "Mono", kShapeCircle, {790, 835, 925, 880, 641, 686, 731}},
    {7, "View", kShapeCircle, {777, 822, 912, 867, 628, 673, 718}},
    {8, "Area", kShapeCircle, {778, 823, 913, 868, 629, 674, 719}},
    {9, "Trigger", kShapeCircle, {771, 816, 906, 861, 624, 669, 714}},
    {12, "Mouse", kShapeCircle, {779, 824, 914, 869, 630, 675, 720}},
    {13, "Colour", kShapeCircle, {780, 825, 915, 870, 631, 676, 721}},
    {14, "PaintTool", kShapeCircle, {782, 827, 917, 872, 633, 678, 723}},
    {15, "Boolean", kShapeCircle, {770, 815, 905, 860, 622, 667, 712}},
    {16, "Bitmap", kShapeCircle, {783, 828, 918, 873, 634, 679, 724}},
    {17, "Font", kShapeCircle, {784, 829, 919, 874, 635, 680, 725}},
    {18, "StringFormat", kShapeCircle, {785, 830, 920, 875, 636, 681, 726}},
    {20, "All", kShapeCircle, {799, 844, 934, 889, 650, 695, 740}},
    {21, "Bus", kShapeCircle, {807, 852, 942, 897, 658, 703, 748}},
    {23, "FloatArray", kShapeArray, {767, 812, 902, 857, 619, 664, 709}},
    {24, "IntArray", kShapeArray, {769, 814, 904, 859, 621, 666, 711}},
    {25, "PolyBoolean", kShapeCircle, {797, 842, 932, 887, 648, 693, 738}},
    {27, "Preset", kShapeCircle, {765, 810, 900, 855, 616, 661, 706}},
    {28, "Mono4", kShapeCircle, {791, 836, 926, 881, 642, 687, 732}},
    {29, "PointArray", kShapeArray, {773, 818, 908, 863, 626, 671, 716}},
    {30, "Rule", kShapeCircle, {787, 832, 922, 877, 638, 683, 728}},
    {31, "MonoBoolean", kShapeCircle, {792, 837, 927, 882, 643, 688, 733}},
    {32, "BitmapArray", kShapeArray, {776, 821, 911, 866, 627, 672, 717}},
    {33, "StringArray", kShapeArray, {764, 809, 899, 854, 615, 660, 705}},
    {34, "MonoInt", kShapeCircle, {793, 838, 928, 883, 644, 689, 734}},
    {35, "Mem", kShapeRectangle, {803, 848, 938, 893, 654, 699, 744}},
    {36, "MemArray", kShapeDoubleRectangle, {804, 849, 939, 894, 655, 700, 745}},
    {37, "MemStereo", kShapeRectangle, {805, 850, 940, 895, 656, 701, 746}},
    {38, "MemMono", kShapeRectangle, {806, 851, 941, 896, 657, 702, 747}},
    {39, "Stream", kShapeCircle, {800, 845, 935, 890, 651, 696, 741}},
    {42, "Voices", kShapeCircle, {789, 834, 924, 879, 640, 685, 730}},
    {43, "ColourMatrix", kShapeCircle, {781, 826, 916, 871, 632, 677, 722}},
    {44, "StreamBoolean", kShapeCircle, {801, 846, 936, 891, 652, 697, 742}},
    {45, "StreamDouble", kShapeD, {802, 847, 937, 892, 653, 698, 743}},
    {46, "PolyDouble", kShapeD, {798, 843, 933, 888, 649, 694, 739}},
    {47, "MonoDouble", kShapeD, {794, 839, 929, 884, 645, 690, 735}},
    {48, "Mono4Double", kShapeD, {795, 840, 930, 885, 646, 691, 736}},
    {49, "FloatDisabled", kShapeCircle, {775, 820, 910, 865, 618, 663, 708}},
    {50, "BooleanDisabled", kShapeCircle, {774, 819, 909, 864, 623, 668, 713}},
    {51, "Value", kShapeCircle, {786, 831, 921, 876, 637, 682, 727}},
    {52, "Point", kShapeCircle, {772, 817, 907, 862, 625, 670, 715}},
};

const SSymbolStyle* FindSymbolStyle(int typeId)
{
    for (const SSymbolStyle& style : kSymbolStyles)
        if (style.typeId == typeId)
            return &style;
    return nullptr;
}

Gdiplus::Color StyleColor(int entry)
{
    if (entry == 0)
        return Gdiplus::Color(ARGB{0});
    return Gdiplus::Color(GetSchematicStyle(entry).m_color);
}

// Icon steps in grid units relative to the glyph's top-left corner (the glyph is 2 x 2).
enum IconOp : uint8_t {
    kIconLine,              // x1, y1, x2, y2
    kIconPolyline,          // five points
    kIconArc,               // box x, y, w, h, start, sweep
    kIconFillEllipse,       // box
    kIconStrokeEllipse,     // box
    kIconStrokeRect,        // box
    kIconFillRectBackground, // box, painted in the background colour
};

struct SIconStep {
    IconOp op;
    float v[10];
};

constexpr SIconStep kIconS[] = {{kIconArc, {0.8f, 0.6f, 0.4f, 0.4f, 90, 230}},
                                {kIconArc, {0.8f, 1.0f, 0.4f, 0.4f, -90, 230}}};
constexpr SIconStep kIconF[] = {{kIconLine, {0.9f, 0.5f, 0.9f, 1.5f}},
                                {kIconLine, {0.9f, 0.5f, 1.3f, 0.5f}},
                                {kIconLine, {0.9f, 1.0f, 1.2f, 1.0f}}};
constexpr SIconStep kIconI[] = {{kIconLine, {1.0f, 0.5f, 1.0f, 1.5f}},
                                {kIconLine, {0.8f, 0.5f, 1.2f, 0.5f}},
                                {kIconLine, {0.8f, 1.5f, 1.2f, 1.5f}}};
constexpr SIconStep kIconM[] = {{kIconPolyline, {0.7f, 1.3f, 0.7f, 0.7f, 1.0f, 1.0f, 1.3f, 0.7f, 1.3f, 1.3f}}};
constexpr SIconStep kIconWave[] = {{kIconArc, {0.5f, 0.7f, 0.5f, 0.5f, 180, 180}},
                                   {kIconArc, {1.0f, 0.7f, 0.5f, 0.5f, 0, 180}}};
constexpr SIconStep kIconDot[] = {{kIconFillEllipse, {0.8f, 0.8f, 0.4f, 0.4f}}};
constexpr SIconStep kIconV[] = {{kIconLine, {0.6f, 0.6f, 1.0f, 1.4f}}, {kIconLine, {1.4f, 0.6f, 1.0f, 1.4f}}};
constexpr SIconStep kIconA[] = {{kIconLine, {0.7f, 1.4f, 1.0f, 0.6f}},
                                {kIconLine, {1.3f, 1.4f, 1.0f, 0.6f}},
                                {kIconLine, {0.9f, 1.15f, 1.1f, 1.15f}}};
constexpr SIconStep kIconInvertedT[] = {{kIconLine, {0.5f, 1.3f, 1.5f, 1.3f}}, {kIconLine, {1.0f, 1.3f, 1.0f, 0.7f}}};
constexpr SIconStep kIconMouse[] = {{kIconLine, {0.5f, 1.2f, 1.5f, 1.2f}},
                                    {kIconArc, {0.5f, 0.5f, 1.0f, 1.5f, -170, 160}}};
constexpr SIconStep kIconC[] = {{kIconArc, {0.6f, 0.6f, 0.8f, 0.8f, 45, 270}}};
constexpr SIconStep kIconPencil[] = {{kIconLine, {0.8f, 0.5f, 0.8f, 1.3f}},
                                     {kIconLine, {1.2f, 0.5f, 1.2f, 1.3f}},
                                     {kIconLine, {0.8f, 0.5f, 1.2f, 0.5f}},
                                     {kIconLine, {0.8f, 1.3f, 1.0f, 1.5f}},
                                     {kIconLine, {1.2f, 1.3f, 1.0f, 1.5f}}};
constexpr SIconStep kIconPulse[] = {{kIconLine, {0.5f, 1.3f, 0.8f, 1.3f}},
                                    {kIconLine, {0.8f, 1.3f, 0.8f, 0.7f}},
                                    {kIconLine, {0.8f, 0.7f, 1.2f, 0.7f}},
                                    {kIconLine, {1.2f, 0.7f, 1.2f, 1.3f}},
                                    {kIconLine, {1.2f, 1.3f, 1.5f, 1.3f}}};
constexpr SIconStep kIconSquare[] = {{kIconStrokeRect, {0.6f, 0.6f, 0.8f, 0.8f}}};
constexpr SIconStep kIconSmallF[] = {{kIconLine, {0.8f, 1.4f, 1.2f, 1.4f}},
                                     {kIconLine, {0.8f, 0.9f, 1.2f, 0.9f}},
                                     {kIconLine, {1.0f, 0.7f, 1.0f, 1.4f}},
                                     {kIconArc, {1.0f, 0.5f, 0.3f, 0.3f, 180, 180}}};
constexpr SIconStep kIconPilcrow[] = {{kIconLine, {0.9f, 0.6f, 0.9f, 1.4f}},
                                      {kIconLine, {1.2f, 0.6f, 1.2f, 1.4f}},
                                      {kIconLine, {0.9f, 0.6f, 1.3f, 0.6f}},
                                      {kIconArc, {0.55f, 0.6f, 0.7f, 0.5f, 100, 170}}};
constexpr SIconStep kIconB[] = {{kIconLine, {0.85f, 0.5f, 0.85f, 1.5f}},
                                {kIconArc, {0.55f, 0.5f, 0.7f, 0.5f, -90, 170}},
                                {kIconArc, {0.55f, 1.0f, 0.7f, 0.5f, -80, 170}}};
constexpr SIconStep kIconP[] = {{kIconLine, {0.9f, 0.5f, 0.9f, 1.5f}}, {kIconArc, {0.6f, 0.5f, 0.7f, 0.6f, -90, 180}}};
constexpr SIconStep kIconFourDots[] = {{kIconFillEllipse, {0.55f, 0.55f, 0.4f, 0.4f}},
                                       {kIconFillEllipse, {0.55f, 1.05f, 0.4f, 0.4f}},
                                       {kIconFillEllipse, {1.05f, 0.55f, 0.4f, 0.4f}},
                                       {kIconFillEllipse, {1.05f, 1.05f, 0.4f, 0.4f}}};
constexpr SIconStep kIconRing[] = {{kIconStrokeEllipse, {0.8f, 0.8f, 0.4f, 0.4f}}};
constexpr SIconStep kIconMemArray[] = {{kIconFillRectBackground, {0.65f, 0.95f, 1.1f, 0.5f}}};
constexpr SIconStep kIconTwoDots[] = {{kIconFillEllipse, {0.5f, 0.8f, 0.4f, 0.4f}},
                                      {kIconFillEllipse, {1.1f, 0.8f, 0.4f, 0.4f}}};
constexpr SIconStep kIconTwoBars[] = {{kIconLine, {0.65f, 0.7f, 0.65f, 1.3f}}, {kIconLine, {1.35f, 0.7f, 1.35f, 1.3f}}};

std::span<const SIconStep> IconSteps(int typeId)
{
    switch (typeId) {
    case 1: case 33: return kIconS;
    case 2: case 23: return kIconF;
    case 3: case 24: case 34: return kIconI;
    case 4: return kIconM;
    case 5: case 39: case 45: case 46: return kIconWave;
    case 6: case 38: case 47: return kIconDot;
    case 7: case 42: case 51: return kIconV;
    case 8: return kIconA;
    case 9: return kIconInvertedT;
    case 12: return kIconMouse;
    case 13: return kIconC;
    case 14: return kIconPencil;
    case 15: case 25: case 31: case 44: return kIconPulse;
    case 16: case 32: return kIconSquare;
    case 17: return kIconSmallF;
    case 18: return kIconPilcrow;
    case 21: return kIconB;
    case 27: return kIconP;
    case 28: case 48: return kIconFourDots;
    case 29: case 52: return kIconRing;
    case 36: return kIconMemArray;
    case 37: return kIconTwoDots;
    case 43: return kIconTwoBars;
    default: return {};
    }
}

} // namespace

CGOConnectorSymbol::CGOConnectorSymbol(int typeId, const CString& name) : m_typeId(typeId), m_name(name)
{
    m_rect = RectF(-1, -1, 2, 2);
    if (const SSymbolStyle* pStyle = FindSymbolStyle(typeId)) {
        m_shape = pStyle->shape;
        m_keys = pStyle->keys;
    }
}

Gdiplus::Color CGOConnectorSymbol::GetBackgroundColor() const { return StyleColor(m_keys.background); }
Gdiplus::Color CGOConnectorSymbol::GetBorderColor() const { return StyleColor(m_keys.border); }
Gdiplus::Color CGOConnectorSymbol::GetShadowColor() const { return StyleColor(m_keys.shadow); }
Gdiplus::Color CGOConnectorSymbol::GetIconColor() const { return StyleColor(m_keys.icon); }

Gdiplus::Color CGOConnectorSymbol::GetLinkColor(float t) const
{
    if (t <= 0)
        return StyleColor(m_keys.link);
    if (t >= 1)
        return StyleColor(m_keys.linkHighlight);
    return Gdiplus::Color(
        BlendColors(StyleColor(m_keys.link).GetValue(), StyleColor(m_keys.linkHighlight).GetValue(), t));
}

Gdiplus::Color CGOConnectorSymbol::GetLinkContrastColor(float t) const
{
    if (t <= 0)
        return StyleColor(m_keys.link);
    if (t >= 1)
        return StyleColor(m_keys.linkContrast);
    return Gdiplus::Color(
        BlendColors(StyleColor(m_keys.link).GetValue(), StyleColor(m_keys.linkContrast).GetValue(), t));
}

PointF CGOConnectorSymbol::TopLeft(const PointF& position) const
{
    return PointF(m_rect.X + position.X, m_rect.Y + position.Y);
}

namespace {

// A pen with round caps and joins, as every stroke of a glyph has.
void MakeRound(Gdiplus::Pen& pen)
{
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
}

void AddItemsToPath(Gdiplus::GraphicsPath& path, const CGlyphOutline& outline)
{
    for (const CGlyphPathItem& item : outline.items) {
        switch (item.kind) {
        case CGlyphPathItem::Ellipse:
            path.AddEllipse(item.rect);
            break;
        case CGlyphPathItem::Rectangle:
            path.AddRectangle(item.rect);
            break;
        case CGlyphPathItem::RoundRect:
            path.StartFigure();
            AddRoundRectToPath(&path, item.rect, item.cornerSize, item.cornerSize, item.cornerSize, item.cornerSize);
            break;
        case CGlyphPathItem::Arc:
            path.AddArc(item.rect, item.startAngle, item.sweepAngle);
            break;
        case CGlyphPathItem::Line:
            path.AddLine(item.from, item.to);
            break;
        case CGlyphPathItem::CloseFigure:
            path.CloseFigure();
            break;
        }
    }
}

} // namespace

bool CGOConnectorSymbol::AddOutlineToPath(Gdiplus::GraphicsPath* pPath, int shape, float z, const PointF& position,
                                          bool bShadow) const
{
    CGlyphOutline outline;
    if (!pPath || !BuildOutline(shape, z, position, bShadow, outline))
        return false;
    if (!outline.bMergeToOutline) {
        if (outline.bAlternateFill)
            pPath->SetFillMode(Gdiplus::FillModeAlternate);
        AddItemsToPath(*pPath, outline);
        return true;
    }
    // The overlapping figures become one shape before they join the path.
    Gdiplus::GraphicsPath merged(Gdiplus::FillModeWinding);
    AddItemsToPath(merged, outline);
    merged.Outline(nullptr, kOutlineFlatness);
    pPath->AddPath(&merged, FALSE);
    return true;
}

void CGOConnectorSymbol::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& position)
{
    if (!pGraphics || m_shape == kShapeNone)
        return;
    if (!DrawCached(pGraphics, z, position, false))
        DrawGlyph(pGraphics, z, position);
}

void CGOConnectorSymbol::DrawGlyph(Gdiplus::Graphics* pGraphics, float z, const PointF& position) const
{
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    if (AddOutlineToPath(&path, m_shape, z, position, false)) {
        Gdiplus::SolidBrush background(GetBackgroundColor());
        pGraphics->FillPath(&background, &path);
        Gdiplus::Pen border(GetBorderColor(), kBorderPenWidth * z);
        MakeRound(border);
        pGraphics->DrawPath(&border, &path);
    }

    const Gdiplus::Color iconColor = GetIconColor();
    Gdiplus::Pen pen(iconColor, kIconPenWidth * z);
    MakeRound(pen);
    Gdiplus::SolidBrush brush(iconColor);
    for (const CGlyphIconItem& item : BuildIcon(m_typeId, TopLeft(position), z)) {
        switch (item.kind) {
        case CGlyphIconItem::Line:
            pGraphics->DrawLine(&pen, item.points[0], item.points[1]);
            break;
        case CGlyphIconItem::Polyline:
            pGraphics->DrawLines(&pen, item.points.data(), static_cast<INT>(item.points.size()));
            break;
        case CGlyphIconItem::Arc:
            pGraphics->DrawArc(&pen, item.rect, item.startAngle, item.sweepAngle);
            break;
        case CGlyphIconItem::Ellipse:
            if (item.paint == CGlyphIconItem::Fill)
                pGraphics->FillEllipse(&brush, item.rect);
            else
                pGraphics->DrawEllipse(&pen, item.rect);
            break;
        case CGlyphIconItem::Rectangle:
            if (item.paint == CGlyphIconItem::FillInBackground) {
                Gdiplus::SolidBrush background(GetBackgroundColor());
                pGraphics->FillRectangle(&background, item.rect);
            } else if (item.paint == CGlyphIconItem::Fill) {
                pGraphics->FillRectangle(&brush, item.rect);
            } else {
                pGraphics->DrawRectangle(&pen, item.rect);
            }
            break;
        }
    }
}

void CGOConnectorSymbol::DrawShadow(Gdiplus::Graphics* pGraphics, float z, const PointF& position)
{
    if (!pGraphics || !IsVisible() || m_shape == kShapeNone)
        return;
    if (!DrawCached(pGraphics, z, position, true))
        DrawShadowGlyph(pGraphics, z, position);
}

void CGOConnectorSymbol::DrawShadowGlyph(Gdiplus::Graphics* pGraphics, float z, const PointF& position) const
{
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    if (!AddOutlineToPath(&path, m_shape, z, position, true))
        return;
    Gdiplus::SolidBrush shadow(GetShadowColor());
    pGraphics->FillPath(&shadow, &path);
}

namespace {

// A page of schematic draws the same few glyphs hundreds of times, and rasterising each one's fill,
// border and icon strokes was most of a redraw. So a glyph's picture is kept per type, zoom,
// colours, drawing modes and place within the pixel (to 1/256, cairo's own precision): a change of
// zoom, style or mode looks up another picture and none goes stale. Every draw that can use a
// picture does, the first one too, so that a glyph drawn again gives the same pixels.
struct SGlyphKey {
    int typeId = 0;
    bool bShadow = false;
    float z = 0;
    int fx = 0, fy = 0;   // the glyph corner's place within its pixel, in 1/256
    int smoothing = 0, pixelOffset = 0;
    ARGB colors[3] = {};
    float shadowX = 0, shadowY = 0;
    bool operator==(const SGlyphKey&) const = default;
};

struct SGlyphKeyHash {
    size_t operator()(const SGlyphKey& k) const
    {
        size_t h = 0;
        auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<int>()(k.typeId * 2 + k.bShadow));
        mix(std::hash<float>()(k.z));
        mix(std::hash<int>()(k.fx * 256 + k.fy));
        mix(std::hash<int>()(k.smoothing * 16 + k.pixelOffset));
        for (ARGB c : k.colors)
            mix(std::hash<ARGB>()(c));
        mix(std::hash<float>()(k.shadowX));
        mix(std::hash<float>()(k.shadowY));
        return h;
    }
};

// All pictures are dropped when they come to hold more pixels than this.
constexpr size_t kMaxGlyphPixels = size_t(4) << 20;
constexpr int kMaxGlyphPictureSide = 512;

std::atomic<bool> g_bGlyphPictures{true};
std::mutex g_glyphMutex;
std::unordered_map<SGlyphKey, std::shared_ptr<Gdiplus::Bitmap>, SGlyphKeyHash> g_glyphPictures;
size_t g_glyphPixels = 0;

long long FloorDiv256(long long v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

} // namespace

void CGOConnectorSymbol::UseGlyphPictures(bool bUse) { g_bGlyphPictures = bUse; }

void CGOConnectorSymbol::DropGlyphPictures()
{
    const std::lock_guard<std::mutex> lock(g_glyphMutex);
    g_glyphPictures.clear();
    g_glyphPixels = 0;
}

bool CGOConnectorSymbol::DrawCached(Gdiplus::Graphics* pGraphics, float z, const PointF& position, bool bShadow) const
{
    // Pictures are placed on whole pixels: only a world transform that merely moves will do.
    Gdiplus::Matrix world;
    Gdiplus::REAL e[6];
    if (!g_bGlyphPictures || !std::isfinite(z) || !(z > 0) || pGraphics->GetCompositingMode() != Gdiplus::CompositingModeSourceOver ||
        pGraphics->GetTransform(&world) != Gdiplus::Ok || world.GetElements(e) != Gdiplus::Ok || e[0] != 1 ||
        e[1] != 0 || e[2] != 0 || e[3] != 1)
        return false;
    const PointF topLeft = TopLeft(position);
    const double gx = (double(e[4]) + double(topLeft.X * z)) * 256, gy = (double(e[5]) + double(topLeft.Y * z)) * 256;
    constexpr double kFar = double(1 << 22) * 256;
    if (!(std::fabs(gx) < kFar && std::fabs(gy) < kFar))
        return false;
    const long long qx = std::llround(gx), qy = std::llround(gy);
    const long long ix = FloorDiv256(qx), iy = FloorDiv256(qy);

    SGlyphKey key;
    key.typeId = m_typeId;
    key.bShadow = bShadow;
    key.z = z;
    key.fx = static_cast<int>(qx - ix * 256);
    key.fy = static_cast<int>(qy - iy * 256);
    key.smoothing = pGraphics->GetSmoothingMode();
    key.pixelOffset = pGraphics->GetPixelOffsetMode();
    if (bShadow) {
        key.colors[0] = GetShadowColor().GetValue();
        key.shadowX = GetSchematicStyle(SchematicStyle::FloatPrimitiveShadowX).m_float;
        key.shadowY = GetSchematicStyle(SchematicStyle::FloatPrimitiveShadowY).m_float;
    } else {
        key.colors[0] = GetBackgroundColor().GetValue();
        key.colors[1] = GetBorderColor().GetValue();
        key.colors[2] = GetIconColor().GetValue();
    }
    // The picture's reach from the glyph's corner in whole pixels: the 2 x 2 square moved by the
    // shadow offsets, with half a unit for pens and shadow growth and two pixels of edge.
    const float reach[4] = {(std::max(0.0f, -key.shadowX) + 0.5f) * z, (std::max(0.0f, -key.shadowY) + 0.5f) * z,
                            (2.5f + std::max(0.0f, key.shadowX)) * z, (2.5f + std::max(0.0f, key.shadowY)) * z};
    for (float r : reach)
        if (!(r < kMaxGlyphPictureSide / 2))
            return false;
    const int left = static_cast<int>(std::ceil(reach[0])) + 2, top = static_cast<int>(std::ceil(reach[1])) + 2;
    const int width = left + static_cast<int>(std::ceil(reach[2])) + 2;
    const int height = top + static_cast<int>(std::ceil(reach[3])) + 2;

    std::shared_ptr<Gdiplus::Bitmap> picture;
    {
        const std::lock_guard<std::mutex> lock(g_glyphMutex);
        if (auto found = g_glyphPictures.find(key); found != g_glyphPictures.end())
            picture = found->second;
    }
    if (!picture) {
        picture = std::make_shared<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
        if (picture->GetLastStatus() != Gdiplus::Ok)
            return false;
        {
            Gdiplus::Graphics graphics(picture.get());
            graphics.SetSmoothingMode(pGraphics->GetSmoothingMode());
            graphics.SetPixelOffsetMode(pGraphics->GetPixelOffsetMode());
            // The corner falls at the same place within its pixel as on the target.
            graphics.TranslateTransform(static_cast<Gdiplus::REAL>(double(e[4]) - double(ix - left)),
                                        static_cast<Gdiplus::REAL>(double(e[5]) - double(iy - top)));
            if (bShadow)
                DrawShadowGlyph(&graphics, z, position);
            else
                DrawGlyph(&graphics, z, position);
            if (graphics.GetLastStatus() != Gdiplus::Ok)
                return false;
        }
        const std::lock_guard<std::mutex> lock(g_glyphMutex);
        const size_t pixels = size_t(width) * size_t(height);
        if (g_glyphPixels + pixels > kMaxGlyphPixels) {
            g_glyphPictures.clear();
            g_glyphPixels = 0;
        }
        if (g_glyphPictures.emplace(key, picture).second)
            g_glyphPixels += pixels;
    }
    pGraphics->ResetTransform();
    const Gdiplus::Status status = pGraphics->DrawImage(picture.get(), static_cast<Gdiplus::REAL>(ix - left),
                                                        static_cast<Gdiplus::REAL>(iy - top));
    pGraphics->SetTransform(&world);
    return status == Gdiplus::Ok;
}

bool CGOConnectorSymbol::BuildOutline(int shape, float z, const PointF& position, bool bShadow,
                                      CGlyphOutline& outline) const
{
    const PointF offset(GetSchematicStyle(SchematicStyle::FloatPrimitiveShadowX).m_float,
                        GetSchematicStyle(SchematicStyle::FloatPrimitiveShadowY).m_float);
    return BuildOutlineAt(shape, TopLeft(position), z, bShadow ? &offset : nullptr, outline);
}

bool CGOConnectorSymbol::BuildOutlineAt(int shape, const PointF& topLeft, float z, const PointF* pShadowOffset,
                                        CGlyphOutline& outline)
{
    outline = CGlyphOutline{};
    if (shape < kShapeCircle || shape >= kShapeNone)
        return false;
    float x = topLeft.X;
    float y = topLeft.Y;
    float m = 0;
    const bool bShadow = pShadowOffset != nullptr;
    if (bShadow) {
        if (pShadowOffset->X == 0 && pShadowOffset->Y == 0)
            return false;
        // The shadow is the outline moved by the offsets and grown by m on every side.
        x += pShadowOffset->X;
        y += pShadowOffset->Y;
        m = 0.15f;
    }

    auto box = [&](float dx, float dy, float w, float h) { return RectF((x + dx) * z, (y + dy) * z, w * z, h * z); };
    auto point = [&](float dx, float dy) { return PointF((x + dx) * z, (y + dy) * z); };
    auto add = [&](CGlyphPathItem::Kind kind, const RectF& rect) {
        CGlyphPathItem item;
        item.kind = kind;
        item.rect = rect;
        outline.items.push_back(item);
    };
    auto addArc = [&](const RectF& rect, float start, float sweep) {
        CGlyphPathItem item;
        item.kind = CGlyphPathItem::Arc;
        item.rect = rect;
        item.startAngle = start;
        item.sweepAngle = sweep;
        outline.items.push_back(item);
    };
    auto addLine = [&](const PointF& from, const PointF& to) {
        CGlyphPathItem item;
        item.kind = CGlyphPathItem::Line;
        item.from = from;
        item.to = to;
        outline.items.push_back(item);
    };
    auto addRoundRect = [&](const RectF& rect) {
        CGlyphPathItem item;
        item.kind = CGlyphPathItem::RoundRect;
        item.rect = rect;
        item.cornerSize = 0.3f * z;
        outline.items.push_back(item);
    };
    auto close = [&] {
        CGlyphPathItem item;
        item.kind = CGlyphPathItem::CloseFigure;
        outline.items.push_back(item);
    };

    switch (shape) {
    case kShapeCircle:
        add(CGlyphPathItem::Ellipse, box(0.1f - m, 0.1f - m, 1.8f + 2 * m, 1.8f + 2 * m));
        break;
    case kShapeArray: {
        const float d = 1 + 2 * m;
        add(CGlyphPathItem::Ellipse, box(-m, -m, d, d));
        add(CGlyphPathItem::Ellipse, box(1 - m, -m, d, d));
        add(CGlyphPathItem::Ellipse, box(1 - m, 1 - m, d, d));
        add(CGlyphPathItem::Ellipse, box(-m, 1 - m, d, d));
        add(CGlyphPathItem::Ellipse, box(0.15f - m, 0.15f - m, 1.7f + 2 * m, 1.7f + 2 * m));
        outline.bMergeToOutline = true;
        break;
    }
    case kShapeD:
        if (!bShadow) {
            addArc(box(0.1f, 0.1f, 1.8f, 1.8f), -90, 180);
            addLine(point(0.1f, 1.9f), point(0.1f, 0.1f));
        } else {
            // Right half round, left side straight with small rounded corners.
            addArc(box(-0.05f, -0.05f, 2.1f, 2.1f), -90, 180);
            addArc(box(-0.05f, 1.75f, 0.3f, 0.3f), 90, 90);
            addLine(point(-0.05f, 1.9f), point(-0.05f, 0.1f));
            addArc(box(-0.05f, -0.05f, 0.3f, 0.3f), 180, 90);
        }
        close();
        break;
    case kShapeRectangle:
        if (!bShadow)
            add(CGlyphPathItem::Rectangle, box(0.1f, 0.5f, 1.8f, 1.0f));
        else
            addRoundRect(box(-0.05f, 0.35f, 2.1f, 1.3f));
        break;
    case kShapeDoubleRectangle:
        if (!bShadow) {
            add(CGlyphPathItem::Rectangle, box(0.1f, 0.4f, 1.4f, 0.8f));
            add(CGlyphPathItem::Rectangle, box(0.5f, 0.8f, 1.4f, 0.8f));
            outline.bAlternateFill = true;
        } else {
            addRoundRect(box(0.1f - m, 0.4f - m, 1.4f + 2 * m, 0.8f + 2 * m));
            addRoundRect(box(0.5f - m, 0.8f - m, 1.4f + 2 * m, 0.8f + 2 * m));
            outline.bMergeToOutline = true;
        }
        break;
    }
    return true;
}

std::vector<CGlyphIconItem> CGOConnectorSymbol::BuildIcon(int typeId, const PointF& topLeft, float z)
{
    std::vector<CGlyphIconItem> items;
    auto point = [&](float dx, float dy) { return PointF((topLeft.X + dx) * z, (topLeft.Y + dy) * z); };
    auto box = [&](const float* v) {
        return RectF((topLeft.X + v[0]) * z, (topLeft.Y + v[1]) * z, v[2] * z, v[3] * z);
    };
    for (const SIconStep& step : IconSteps(typeId)) {
        CGlyphIconItem item;
        const float* v = step.v;
        switch (step.op) {
        case kIconLine:
            item.kind = CGlyphIconItem::Line;
            item.points = {point(v[0], v[1]), point(v[2], v[3])};
            break;
        case kIconPolyline:
            item.kind = CGlyphIconItem::Polyline;
            for (int i = 0; i < 10; i += 2)
                item.points.push_back(point(v[i], v[i + 1]));
            break;
        case kIconArc:
            item.kind = CGlyphIconItem::Arc;
            item.rect = box(v);
            item.startAngle = v[4];
            item.sweepAngle = v[5];
            break;
        case kIconFillEllipse:
            item.kind = CGlyphIconItem::Ellipse;
            item.paint = CGlyphIconItem::Fill;
            item.rect = box(v);
            break;
        case kIconStrokeEllipse:
            item.kind = CGlyphIconItem::Ellipse;
            item.rect = box(v);
            break;
        case kIconStrokeRect:
            item.kind = CGlyphIconItem::Rectangle;
            item.rect = box(v);
            break;
        case kIconFillRectBackground:
            item.kind = CGlyphIconItem::Rectangle;
            item.paint = CGlyphIconItem::FillInBackground;
            item.rect = box(v);
            break;
        }
        items.push_back(std::move(item));
    }
    return items;
}
