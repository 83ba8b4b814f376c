// The brushes that paint from pixels: textures, hatches and path gradients.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GraphicsPath.h"

namespace Gdiplus {

namespace {

bool ValidWrap(WrapMode mode) { return mode >= WrapModeTile && mode <= WrapModeClamp; }

inline DWORD Premultiplied(const Color& c)
{
    const DWORD a = c.GetA();
    auto mul = [a](DWORD v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul(c.GetR()) << 16) | (mul(c.GetG()) << 8) | mul(c.GetB());
}

// A premultiplied copy of the image's pixels in rect as a cairo surface.
cairo_surface_t* SurfaceOf(const Bitmap& image)
{
    return image.CreateCairoSurface();
}

} // namespace

// ---------------------------------------------------------------- TextureBrush

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : Brush(BrushTypeTextureFill), m_wrap(wrapMode)
{
    const Bitmap* pBitmap = dynamic_cast<const Bitmap*>(image);
    if (!pBitmap || !image->GetPixelData() || !ValidWrap(wrapMode)) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    Bitmap* pCopy = pBitmap->Clone(0, 0, INT(image->GetWidth()), INT(image->GetHeight()), PixelFormat32bppPARGB);
    if (!pCopy) {
        m_initStatus = SetStatus(OutOfMemory);
        return;
    }
    m_pImage.reset(pCopy);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect)
    : Brush(BrushTypeTextureFill), m_wrap(wrapMode)
{
    const Bitmap* pBitmap = dynamic_cast<const Bitmap*>(image);
    if (!pBitmap || !image->GetPixelData() || !ValidWrap(wrapMode) || !std::isfinite(dstRect.X) ||
        !std::isfinite(dstRect.Y) || !std::isfinite(dstRect.Width) || !std::isfinite(dstRect.Height)) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    const Rect r(INT(std::floor(dstRect.X)), INT(std::floor(dstRect.Y)), INT(std::lround(dstRect.Width)),
                 INT(std::lround(dstRect.Height)));
    Bitmap* pCopy = pBitmap->Clone(r, PixelFormat32bppPARGB);
    if (!pCopy) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    m_pImage.reset(pCopy);
}

TextureBrush::TextureBrush(Image* image, const RectF& dstRect, const ImageAttributes*)
    : TextureBrush(image, WrapModeTile, dstRect)
{
}

Image* TextureBrush::GetImage() const
{
    return m_pImage ? m_pImage->Clone() : nullptr;
}

Status TextureBrush::SetWrapMode(WrapMode wrapMode)
{
    if (!ValidWrap(wrapMode))
        return SetStatus(InvalidParameter);
    m_wrap = wrapMode;
    return Ok;
}

cairo_pattern_t* TextureBrush::CreatePattern() const
{
    if (m_initStatus != Ok || !m_pImage)
        return nullptr;
    cairo_surface_t* pTile = SurfaceOf(*m_pImage);
    if (!pTile)
        return nullptr;
    const int w = int(m_pImage->GetWidth()), h = int(m_pImage->GetHeight());
    // Mirroring on one axis only: a tile twice as long holding the image and its mirror image.
    if (m_wrap == WrapModeTileFlipX || m_wrap == WrapModeTileFlipY) {
        const bool bX = m_wrap == WrapModeTileFlipX;
        cairo_surface_t* pDouble = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bX ? 2 * w : w, bX ? h : 2 * h);
        cairo_t* cr = cairo_create(pDouble);
        cairo_set_source_surface(cr, pTile, 0, 0);
        cairo_paint(cr);
        cairo_matrix_t mirror;
        if (bX)
            cairo_matrix_init(&mirror, -1, 0, 0, 1, 2 * w, 0);
        else
            cairo_matrix_init(&mirror, 1, 0, 0, -1, 0, 2 * h);
        cairo_transform(cr, &mirror);
        cairo_set_source_surface(cr, pTile, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(pTile);
        pTile = pDouble;
    }
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pTile);
    cairo_surface_destroy(pTile);
    cairo_pattern_set_extend(pPattern, m_wrap == WrapModeClamp        ? CAIRO_EXTEND_NONE
                                       : m_wrap == WrapModeTileFlipXY ? CAIRO_EXTEND_REFLECT
                                                                      : CAIRO_EXTEND_REPEAT);
    // Texture pixels stay crisp unless the transform turns or scales them.
    REAL e[6];
    m_transform.GetElements(e);
    const bool bPlain = e[1] == 0 && e[2] == 0 && std::fabs(e[0]) >= 1 && std::fabs(e[3]) >= 1;
    cairo_pattern_set_filter(pPattern, bPlain ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    ApplyTo(pPattern);
    return pPattern;
}

// ---------------------------------------------------------------- HatchBrush

namespace {

// Rows of the 8 x 8 patterns, the top bit the left pixel; drawn from each style's name.
constexpr BYTE Ror(BYTE v, int n) { return BYTE((v >> (n & 7)) | (v << ((8 - n) & 7))); }
constexpr BYTE Rol(BYTE v, int n) { return BYTE((v << (n & 7)) | (v >> ((8 - n) & 7))); }

struct Pattern {
    BYTE rows[8];
};

constexpr Pattern Rows(BYTE a, BYTE b, BYTE c, BYTE d, BYTE e, BYTE f, BYTE g, BYTE h) { return {{a, b, c, d, e, f, g, h}}; }
constexpr Pattern Same(BYTE v) { return Rows(v, v, v, v, v, v, v, v); }
constexpr Pattern Down(BYTE v) { return Rows(v, Ror(v, 1), Ror(v, 2), Ror(v, 3), Ror(v, 4), Ror(v, 5), Ror(v, 6), Ror(v, 7)); }
constexpr Pattern Up(BYTE v) { return Rows(v, Rol(v, 1), Rol(v, 2), Rol(v, 3), Rol(v, 4), Rol(v, 5), Rol(v, 6), Rol(v, 7)); }
constexpr Pattern Invert(Pattern p)
{
    return Rows(BYTE(~p.rows[0]), BYTE(~p.rows[1]), BYTE(~p.rows[2]), BYTE(~p.rows[3]), BYTE(~p.rows[4]),
                BYTE(~p.rows[5]), BYTE(~p.rows[6]), BYTE(~p.rows[7]));
}

constexpr Pattern k10 = Rows(0x80, 0, 0x08, 0, 0x80, 0, 0x08, 0);
constexpr Pattern k20 = Rows(0x88, 0, 0x22, 0, 0x88, 0, 0x22, 0);
constexpr Pattern k25 = Rows(0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22);
constexpr Pattern k30 = Rows(0xAA, 0x44, 0xAA, 0x00, 0xAA, 0x44, 0xAA, 0x00);
constexpr Pattern k40 = Rows(0xAA, 0x55, 0xAA, 0x44, 0xAA, 0x55, 0xAA, 0x11);

constexpr Pattern kHatches[] = {
    Rows(0xFF, 0, 0, 0, 0, 0, 0, 0),                                      // horizontal
    Same(0x80),                                                           // vertical
    Down(0x80),                                                           // forward diagonal
    Up(0x01),                                                             // backward diagonal
    Rows(0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80),                 // cross
    Rows(0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81),                 // diagonal cross
    Rows(0x80, 0, 0, 0, 0x08, 0, 0, 0),                                   // 5 %
    k10, k20, k25, k30, k40,                                              // 10 .. 40 %
    Rows(0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55),                 // 50 %
    Invert(k40), Invert(k30), Invert(k25), Invert(k20), Invert(k10),      // 60 .. 90 %
    Down(0x88),                                                           // light downward diagonal
    Up(0x11),                                                             // light upward diagonal
    Down(0xCC),                                                           // dark downward diagonal
    Up(0x33),                                                             // dark upward diagonal
    Down(0xE0),                                                           // wide downward diagonal
    Up(0x07),                                                             // wide upward diagonal
    Same(0x88),                                                           // light vertical
    Rows(0xFF, 0, 0, 0, 0xFF, 0, 0, 0),                                   // light horizontal
    Same(0xAA),                                                           // narrow vertical
    Rows(0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0),                             // narrow horizontal
    Same(0xCC),                                                           // dark vertical
    Rows(0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0),                             // dark horizontal
    Rows(0x88, 0x44, 0x22, 0x11, 0, 0, 0, 0),                             // dashed downward diagonal
    Rows(0x11, 0x22, 0x44, 0x88, 0, 0, 0, 0),                             // dashed upward diagonal
    Rows(0xF0, 0, 0, 0, 0x0F, 0, 0, 0),                                   // dashed horizontal
    Rows(0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08),                 // dashed vertical
    Rows(0x80, 0x10, 0x02, 0x40, 0x04, 0x20, 0x01, 0x08),                 // small confetti
    Rows(0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D),                 // large confetti
    Rows(0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18),                 // zigzag
    Rows(0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03),                 // wave
    Rows(0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81),                 // diagonal brick
    Rows(0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08),                 // horizontal brick
    Rows(0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51),                 // weave
    Rows(0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0),                 // plaid
    Rows(0x00, 0x20, 0x10, 0x20, 0x00, 0x04, 0x08, 0x04),                 // divot
    Rows(0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00),                 // dotted grid
    Rows(0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00),                 // dotted diamond
    Rows(0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01),                 // shingle
    Rows(0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99),                 // trellis
    Rows(0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8),                 // sphere
    Rows(0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88),                 // small grid
    Rows(0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33),                 // small checker board
    Rows(0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F),                 // large checker board
    Rows(0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01),                 // outlined diamond
    Rows(0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00),                 // solid diamond
};
static_assert(sizeof(kHatches) / sizeof(kHatches[0]) == 53);

} // namespace

HatchBrush::HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor)
    : Brush(BrushTypeHatchFill), m_style(hatchStyle), m_fore(foreColor), m_back(backColor)
{
    if (hatchStyle < HatchStyleHorizontal || hatchStyle > HatchStyleSolidDiamond) {
        m_style = HatchStyleHorizontal;
        m_initStatus = SetStatus(InvalidParameter);
    }
}

Status HatchBrush::GetForegroundColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_fore;
    return Ok;
}

Status HatchBrush::GetBackgroundColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_back;
    return Ok;
}

cairo_pattern_t* HatchBrush::CreatePattern() const
{
    if (m_initStatus != Ok)
        return nullptr;
    cairo_surface_t* pTile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    BYTE* pData = cairo_image_surface_get_data(pTile);
    const int stride = cairo_image_surface_get_stride(pTile);
    const DWORD fore = Premultiplied(m_fore), back = Premultiplied(m_back);
    const Pattern& pattern = kHatches[m_style];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<DWORD*>(pData + y * stride)[x] = (pattern.rows[y] & (0x80 >> x)) ? fore : back;
    cairo_surface_mark_dirty(pTile);
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pTile);
    cairo_surface_destroy(pTile);
    cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pPattern, CAIRO_FILTER_NEAREST);
    return pPattern;
}

cairo_pattern_t* HatchBrush::CreatePatternFor(cairo_t* cr) const
{
    cairo_pattern_t* pPattern = CreatePattern();
    if (!pPattern || !cr)
        return pPattern;
    // Pattern space is device space: the hatch keeps its size and place whatever the transform.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_pattern_set_matrix(pPattern, &m);
    return pPattern;
}

// ---------------------------------------------------------------- PathGradientBrush

PathGradientBrush::PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode)
    : Brush(BrushTypePathGradient), m_wrap(wrapMode)
{
    if (!points || count < 2 || count > kMaxPathPoints || !ValidWrap(wrapMode)) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    for (INT i = 0; i < count; ++i)
        if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y)) {
            m_initStatus = SetStatus(InvalidParameter);
            return;
        }
    Init(std::vector<PointF>(points, points + count));
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* path) : Brush(BrushTypePathGradient)
{
    if (!path || path->GetPointCount() < 2) {
        m_initStatus = SetStatus(InvalidParameter);
        return;
    }
    GraphicsPath flat = *path;
    flat.Flatten(nullptr, 0.25f);
    Init(flat.Points());
}

void PathGradientBrush::Init(std::vector<PointF> boundary)
{
    m_boundary = std::move(boundary);
    // The centre defaults to the centroid of the boundary's area (of its points when it has none).
    double area = 0, cx = 0, cy = 0;
    const size_t n = m_boundary.size();
    for (size_t i = 0; i < n; ++i) {
        const PointF& a = m_boundary[i];
        const PointF& b = m_boundary[(i + 1) % n];
        const double cross = double(a.X) * b.Y - double(b.X) * a.Y;
        area += cross;
        cx += (a.X + b.X) * cross;
        cy += (a.Y + b.Y) * cross;
    }
    if (std::fabs(area) > 1e-9) {
        m_centerPoint = PointF(REAL(cx / (3 * area)), REAL(cy / (3 * area)));
    } else {
        double sx = 0, sy = 0;
        for (const PointF& p : m_boundary)
            sx += p.X, sy += p.Y;
        m_centerPoint = PointF(REAL(sx / n), REAL(sy / n));
    }
}

Status PathGradientBrush::GetCenterColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_center;
    return Ok;
}

Status PathGradientBrush::SetCenterColor(const Color& color)
{
    m_center = color;
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(PointF* point) const
{
    if (!point)
        return SetStatus(InvalidParameter);
    *point = m_centerPoint;
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const PointF& point)
{
    if (!std::isfinite(point.X) || !std::isfinite(point.Y))
        return SetStatus(InvalidParameter);
    m_centerPoint = point;
    return Ok;
}

Status PathGradientBrush::SetSurroundColors(const Color* colors, INT* count)
{
    if (!colors || !count || *count <= 0 || *count > GetPointCount())
        return SetStatus(InvalidParameter);
    m_surround.assign(colors, colors + *count);
    return Ok;
}

Status PathGradientBrush::GetSurroundColors(Color* colors, INT* count) const
{
    if (!colors || !count || *count < GetSurroundColorCount())
        return SetStatus(InvalidParameter);
    std::copy(m_surround.begin(), m_surround.end(), colors);
    *count = GetSurroundColorCount();
    return Ok;
}

Status PathGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect || m_boundary.empty())
        return SetStatus(InvalidParameter);
    REAL x0 = m_boundary[0].X, y0 = m_boundary[0].Y, x1 = x0, y1 = y0;
    for (const PointF& p : m_boundary) {
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    }
    *rect = RectF(x0, y0, x1 - x0, y1 - y0);
    return Ok;
}

Status PathGradientBrush::SetFocusScales(REAL xScale, REAL yScale)
{
    if (!(xScale >= 0 && xScale <= 1) || !(yScale >= 0 && yScale <= 1))
        return SetStatus(InvalidParameter);
    m_focusX = xScale;
    m_focusY = yScale;
    return Ok;
}

Status PathGradientBrush::GetFocusScales(REAL* xScale, REAL* yScale) const
{
    if (!xScale || !yScale)
        return SetStatus(InvalidParameter);
    *xScale = m_focusX;
    *yScale = m_focusY;
    return Ok;
}

Status PathGradientBrush::SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count)
{
    // The same rules as a linear gradient's blend: borrow its check.
    LinearGradientBrush check(PointF(0, 0), PointF(1, 0), Color(), Color());
    const Status status = check.SetBlend(blendFactors, blendPositions, count);
    if (status != Ok)
        return SetStatus(status);
    m_factors.assign(blendFactors, blendFactors + count);
    m_positions.assign(blendPositions, blendPositions + count);
    m_presetColors.clear();
    return Ok;
}

Status PathGradientBrush::SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count)
{
    LinearGradientBrush check(PointF(0, 0), PointF(1, 0), Color(), Color());
    const Status status = check.SetInterpolationColors(presetColors, blendPositions, count);
    if (status != Ok)
        return SetStatus(status);
    m_presetColors.assign(presetColors, presetColors + count);
    m_positions.assign(blendPositions, blendPositions + count);
    m_factors.clear();
    return Ok;
}

Status PathGradientBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    LinearGradientBrush shaped(PointF(0, 0), PointF(1, 0), Color(), Color());
    const Status status = shaped.SetBlendTriangularShape(focus, scale);
    if (status != Ok)
        return SetStatus(status);
    std::vector<REAL> factors(shaped.GetBlendCount()), positions(shaped.GetBlendCount());
    shaped.GetBlend(factors.data(), positions.data(), shaped.GetBlendCount());
    return SetBlend(factors.data(), positions.data(), shaped.GetBlendCount());
}

Status PathGradientBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    LinearGradientBrush shaped(PointF(0, 0), PointF(1, 0), Color(), Color());
    const Status status = shaped.SetBlendBellShape(focus, scale);
    if (status != Ok)
        return SetStatus(status);
    std::vector<REAL> factors(shaped.GetBlendCount()), positions(shaped.GetBlendCount());
    shaped.GetBlend(factors.data(), positions.data(), shaped.GetBlendCount());
    return SetBlend(factors.data(), positions.data(), shaped.GetBlendCount());
}

Status PathGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    if (!ValidWrap(wrapMode))
        return SetStatus(InvalidParameter);
    m_wrap = wrapMode;
    return Ok;
}

ARGB PathGradientBrush::ColorAt(double f, const Color& edge) const
{
    auto mix = [](const Color& a, const Color& b, double t) {
        auto ch = [t](BYTE x, BYTE y) { return static_cast<BYTE>(x + (double(y) - x) * t + 0.5); };
        return Color(ch(a.GetA(), b.GetA()), ch(a.GetR(), b.GetR()), ch(a.GetG(), b.GetG()), ch(a.GetB(), b.GetB()));
    };
    // Piecewise linear over the blend's positions.
    auto lookup = [&](const auto& values, auto lerp) {
        size_t i = 1;
        while (i + 1 < m_positions.size() && m_positions[i] < f)
            ++i;
        const double p0 = m_positions[i - 1], p1 = m_positions[i];
        const double t = p1 > p0 ? std::clamp((f - p0) / (p1 - p0), 0.0, 1.0) : 1.0;
        return lerp(values[i - 1], values[i], t);
    };
    if (!m_presetColors.empty())
        return lookup(m_presetColors, mix).GetValue();
    double k = f;
    if (!m_factors.empty())
        k = lookup(m_factors, [](REAL a, REAL b, double t) { return a + (b - a) * t; });
    return mix(edge, m_center, k).GetValue();
}

cairo_pattern_t* PathGradientBrush::CreatePattern() const
{
    return CreatePatternFor(nullptr);
}

cairo_pattern_t* PathGradientBrush::CreatePatternFor(cairo_t* cr) const
{
    if (m_initStatus != Ok || m_boundary.size() < 2)
        return nullptr;
    // Rendered per pixel over the boundary's box, at the device's resolution.
    double scale = 1;
    if (cr) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        REAL e[6];
        m_transform.GetElements(e);
        scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx)) * std::sqrt(std::fabs(double(e[0]) * e[3] - double(e[1]) * e[2]));
        scale = std::clamp(scale, 0.01, 8.0);
    }
    RectF box;
    GetRectangle(&box);
    const int w = std::clamp(int(std::ceil(box.Width * scale)) + 2, 1, 4096);
    const int h = std::clamp(int(std::ceil(box.Height * scale)) + 2, 1, 4096);
    cairo_surface_t* pImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(pImage) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pImage);
        return nullptr;
    }
    BYTE* pData = cairo_image_surface_get_data(pImage);
    const int stride = cairo_image_surface_get_stride(pImage);
    const double sx = double(box.Width * scale + 2) / w, sy = double(box.Height * scale + 2) / h;
    const size_t n = m_boundary.size();
    const double cx = m_centerPoint.X, cy = m_centerPoint.Y;
    // Each edge seen from the centre, for the ray test.
    struct Edge {
        double ax, ay, dx, dy;
        double cross;   // of the start and the direction, the same for every ray
        size_t index;
    };
    std::vector<Edge> edges;
    edges.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const PointF& a = m_boundary[i];
        const PointF& b = m_boundary[(i + 1) % n];
        if (a.Equals(b))
            continue;
        const double ax = a.X - cx, ay = a.Y - cy, dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
        edges.push_back({ax, ay, dx, dy, ax * dy - ay * dx, i});
    }
    // Whether each edge turns the same way round the centre, once in all: then the edge a ray meets
    // follows from the ray's angle.
    std::vector<double> edgeTurns;   // the turn from the first edge's start to each edge's end
    double startAngle = 0, turnSign = 1;
    bool bStar = edges.size() >= 3;
    if (bStar) {
        startAngle = std::atan2(edges[0].ay, edges[0].ax);
        double total = 0, previous = startAngle;
        for (const Edge& e : edges) {
            const double endAngle = std::atan2(e.ay + e.dy, e.ax + e.dx);
            const double step = std::remainder(endAngle - previous, 2 * std::numbers::pi);
            if (edgeTurns.empty())
                turnSign = step < 0 ? -1 : 1;
            if (step * turnSign <= 0) {
                bStar = false;
                break;
            }
            total += step * turnSign;
            edgeTurns.push_back(total);
            previous = endAngle;
        }
        bStar = bStar && std::fabs(total - 2 * std::numbers::pi) < 1e-6;
    }
    const Color last = m_surround.back();
    auto surround = [&](size_t i) { return i < m_surround.size() ? m_surround[i] : last; };
    // Whether the ray towards (rx, ry) leaves the centre between edge k's ends (each edge of such a
    // boundary spans less than half a turn).
    auto inSector = [&](size_t k, double rx, double ry) {
        const Edge& e = edges[k];
        const double ex = e.ax + e.dx, ey = e.ay + e.dy;
        return (e.ax * ry - e.ay * rx) * turnSign >= 0 && (ex * ry - ey * rx) * turnSign < 0;
    };
    // Neighbouring pixels look at the same edge or the next: the search starts at the last one.
    size_t lastSector = 0, rowSector = 0;
    for (int py = 0; py < h; ++py) {
        DWORD* row = reinterpret_cast<DWORD*>(pData + py * stride);
        lastSector = rowSector;
        for (int px = 0; px < w; ++px) {
            // The pixel centre in brush space.
            const double x = box.X + ((px + 0.5) * sx - 1) / scale, y = box.Y + ((py + 0.5) * sy - 1) / scale;
            const double rx = x - cx, ry = y - cy;
            const double dist = std::sqrt(rx * rx + ry * ry);
            // Where the ray through the pixel meets the boundary: the nearest hit beyond the centre.
            double best = HUGE_VAL, along = 0;
            size_t hit = 0;
            auto test = [&](const Edge& e) {
                const double denom = rx * e.dy - ry * e.dx;
                if (std::fabs(denom) < 1e-12)
                    return;
                const double t = e.cross / denom;   // along the ray, 1 = the pixel
                if (!(t > 0 && t < best))
                    return;
                const double u = (e.ax * ry - e.ay * rx) / denom;   // along the edge
                if (u >= -1e-9 && u <= 1 + 1e-9) {
                    best = t;
                    along = std::clamp(u, 0.0, 1.0);
                    hit = e.index;
                }
            };
            if (bStar && dist > 1e-9) {
                // Seen from the centre the edges follow each other round: look only near the pixel's angle.
                // The edge whose ends the ray passes between is found by the sides of its ends; the
                // angle itself only when no edge answers (a ray along an end). Either way its
                // neighbours are tested too, so a ray along an end meets the same edges.
                const size_t m = edges.size();
                size_t k = m;
                for (size_t step = 0; step < m && k == m; ++step) {
                    const size_t ahead = (lastSector + step) % m, behind = (lastSector + m - step) % m;
                    if (inSector(ahead, rx, ry))
                        k = ahead;
                    else if (inSector(behind, rx, ry))
                        k = behind;
                }
                if (k == m) {
                    double turn = (std::atan2(ry, rx) - startAngle) * turnSign;
                    turn = std::fmod(turn + 4 * std::numbers::pi, 2 * std::numbers::pi);
                    k = size_t(std::upper_bound(edgeTurns.begin(), edgeTurns.end(), turn) - edgeTurns.begin()) % m;
                } else {
                    lastSector = k;
                    if (px == 0)
                        rowSector = k;
                }
                for (size_t d : {size_t(0), size_t(1), m - 1})
                    test(edges[(k + m - 1 + d) % m]);
            }
            if (best == HUGE_VAL)
                for (const Edge& e : edges)
                    test(e);
            Color edge = last;
            double f = 1;   // towards the centre colour
            if (dist > 1e-9 && best < HUGE_VAL) {
                const Color c0 = surround(hit), c1 = surround((hit + 1) % n);
                auto ch = [along](BYTE a, BYTE b) { return static_cast<BYTE>(a + (double(b) - a) * along + 0.5); };
                edge = Color(ch(c0.GetA(), c1.GetA()), ch(c0.GetR(), c1.GetR()), ch(c0.GetG(), c1.GetG()),
                             ch(c0.GetB(), c1.GetB()));
                const double toBoundary = dist * best;   // from the centre to the boundary on this ray
                const double bx = rx * best, by = ry * best;
                const double fx = bx * m_focusX, fy = by * m_focusY;
                const double inner = std::sqrt(fx * fx + fy * fy);
                f = dist <= inner ? 1 : std::clamp((toBoundary - dist) / std::max(toBoundary - inner, 1e-9), 0.0, 1.0);
            }
            row[px] = Premultiplied(Color(ColorAt(f, edge)));
        }
    }
    cairo_surface_mark_dirty(pImage);
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pImage);
    cairo_surface_destroy(pImage);
    cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pPattern, CAIRO_FILTER_BILINEAR);
    // Image pixels to brush space, then the brush transform.
    const Matrix toBrush(REAL(sx / scale), 0, 0, REAL(sy / scale), REAL(box.X - 1 / scale), REAL(box.Y - 1 / scale));
    ApplyTo(pPattern, &toBrush);
    return pPattern;
}

} // namespace Gdiplus
