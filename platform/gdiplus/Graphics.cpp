#include "platform/gdiplus/Graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace Gdiplus {

namespace {

// round(c * a / 255) without a division.
inline DWORD MulAlpha(DWORD c, DWORD a)
{
    DWORD t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// The premultiplied word cairo keeps for a pixel of the image's format.
inline DWORD ToCairoPixel(DWORD v, PixelFormat format)
{
    if (format == PixelFormat32bppRGB)
        return v | 0xFF000000;
    DWORD a = v >> 24;
    if (a == 255)
        return v;
    if (a == 0)
        return 0;
    return (a << 24) | (MulAlpha((v >> 16) & 0xFF, a) << 16) | (MulAlpha((v >> 8) & 0xFF, a) << 8) |
           MulAlpha(v & 0xFF, a);
}

inline DWORD FromCairoPixel(DWORD p, PixelFormat format)
{
    DWORD a = p >> 24;
    DWORD v = p;
    if (a != 255 && a != 0) {
        auto div = [a](DWORD c) {
            DWORD r = (c * 255 + a / 2) / a;
            return r > 255 ? 255u : r;
        };
        v = (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
    }
    return format == PixelFormat32bppRGB ? (v | 0xFF000000) : v;
}

bool IsAntiAlias(SmoothingMode mode)
{
    return mode == SmoothingModeHighQuality || mode == SmoothingModeAntiAlias || mode == SmoothingModeAntiAlias8x8;
}

bool IsHalfPixelShift(PixelOffsetMode mode)
{
    return mode != PixelOffsetModeHighQuality && mode != PixelOffsetModeHalf;
}

cairo_filter_t CairoFilter(InterpolationMode mode)
{
    switch (mode) {
    case InterpolationModeNearestNeighbor:
        return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQuality:
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBicubic:
        return CAIRO_FILTER_GOOD;
    default:
        return CAIRO_FILTER_BILINEAR;
    }
}

bool Finite(const RectF& r)
{
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

// The device-space box around a user-space box of cr.
void UserBoxToDevice(cairo_t* cr, double& x0, double& y0, double& x1, double& y1)
{
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
        cairo_user_to_device(cr, &xs[i], &ys[i]);
    x0 = *std::min_element(xs, xs + 4);
    x1 = *std::max_element(xs, xs + 4);
    y0 = *std::min_element(ys, ys + 4);
    y1 = *std::max_element(ys, ys + 4);
}

Bitmap* AsBitmap(Image* image) { return dynamic_cast<Bitmap*>(image); }

} // namespace

// ---------------------------------------------------------------- life

Graphics::Graphics(Image* image) : m_pImage(image)
{
    if (!image || image->GetWidth() == 0 || image->GetHeight() == 0 || !image->GetPixelData()) {
        m_initStatus = SetStatus(InvalidParameter);
        m_pImage = nullptr;
        return;
    }
    const int w = static_cast<int>(image->GetWidth()), h = static_cast<int>(image->GetHeight());
    if (image->GetPixelFormat() == PixelFormat32bppPARGB) {
        // Premultiplied pixels are cairo's own: draw on them in place.
        m_pSurface = cairo_image_surface_create_for_data(image->GetPixelData(), CAIRO_FORMAT_ARGB32, w, h,
                                                         image->GetStride());
    } else {
        m_bShadow = true;
        m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    if (cairo_surface_status(m_pSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_pSurface);
        m_pSurface = nullptr;
        m_pImage = nullptr;
        m_initStatus = SetStatus(OutOfMemory);
        return;
    }
    m_syncedStamp = image->GetChangeStamp() - 1;
    SyncFromImage();
}

Graphics::~Graphics()
{
    if (m_pSurface)
        cairo_surface_destroy(m_pSurface);
}

Graphics* Graphics::FromImage(Image* image)
{
    return new Graphics(image);
}

Status Graphics::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status Graphics::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status Graphics::Usable() const
{
    if (m_initStatus != Ok)
        return m_initStatus;
    if (Bitmap* pBitmap = AsBitmap(m_pImage); pBitmap && pBitmap->IsLocked())
        return WrongState;
    return Ok;
}

void Graphics::Flush(FlushIntention)
{
    if (m_pSurface)
        cairo_surface_flush(m_pSurface);
}

// Pixels written by others since our last call reach the surface before we draw again.
void Graphics::SyncFromImage()
{
    if (m_pImage->GetChangeStamp() == m_syncedStamp)
        return;
    if (m_bShadow) {
        cairo_surface_flush(m_pSurface);
        const PixelFormat format = m_pImage->GetPixelFormat();
        const INT w = static_cast<INT>(m_pImage->GetWidth()), h = static_cast<INT>(m_pImage->GetHeight());
        BYTE* pDst = cairo_image_surface_get_data(m_pSurface);
        const int dstStride = cairo_image_surface_get_stride(m_pSurface);
        const BYTE* pSrc = m_pImage->GetPixelData();
        for (INT y = 0; y < h; ++y) {
            const DWORD* s = reinterpret_cast<const DWORD*>(pSrc + static_cast<ptrdiff_t>(y) * m_pImage->GetStride());
            DWORD* d = reinterpret_cast<DWORD*>(pDst + static_cast<ptrdiff_t>(y) * dstStride);
            for (INT x = 0; x < w; ++x)
                d[x] = ToCairoPixel(s[x], format);
        }
    }
    cairo_surface_mark_dirty(m_pSurface);
    m_syncedStamp = m_pImage->GetChangeStamp();
}

cairo_t* Graphics::Begin(bool bShape, Status& status)
{
    status = Usable();
    if (status != Ok) {
        SetStatus(status);
        return nullptr;
    }
    SyncFromImage();
    cairo_t* cr = cairo_create(m_pSurface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        status = SetStatus(OutOfMemory);
        return nullptr;
    }
    // Clip edges are hard whatever the smoothing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const double w = m_pImage->GetWidth(), h = m_pImage->GetHeight();
    for (const ClipStep& step : m_state.clip) {
        cairo_new_path(cr);
        if (step.mode == CombineModeExclude) {
            cairo_rectangle(cr, -1, -1, w + 2, h + 2);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        } else {
            cairo_set_fill_rule(cr, step.pPath->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                                 : CAIRO_FILL_RULE_EVEN_ODD);
        }
        step.pPath->AppendToCairo(cr);
        cairo_clip(cr);
    }
    cairo_new_path(cr);
    cairo_set_operator(cr, m_state.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE
                                                                            : CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, IsAntiAlias(m_state.smoothing) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    REAL e[6];
    m_state.world.GetElements(e);
    cairo_matrix_t m;
    cairo_matrix_init(&m, e[0], e[1], e[2], e[3], e[4], e[5]);
    if (bShape && IsHalfPixelShift(m_state.pixelOffset)) {
        m.x0 += 0.5;
        m.y0 += 0.5;
    }
    cairo_set_matrix(cr, &m);
    return cr;
}

void Graphics::End(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_destroy(cr);
    cairo_surface_flush(m_pSurface);
    const INT w = static_cast<INT>(m_pImage->GetWidth()), h = static_cast<INT>(m_pImage->GetHeight());
    // A pixel of slack for antialiased edges; NaN boxes come out as the whole image.
    const INT left = std::isnan(x0) ? 0 : static_cast<INT>(std::clamp(std::floor(x0) - 1, 0.0, double(w)));
    const INT top = std::isnan(y0) ? 0 : static_cast<INT>(std::clamp(std::floor(y0) - 1, 0.0, double(h)));
    const INT right = std::isnan(x1) ? w : static_cast<INT>(std::clamp(std::ceil(x1) + 1, 0.0, double(w)));
    const INT bottom = std::isnan(y1) ? h : static_cast<INT>(std::clamp(std::ceil(y1) + 1, 0.0, double(h)));
    if (m_bShadow && left < right && top < bottom) {
        const PixelFormat format = m_pImage->GetPixelFormat();
        BYTE* pSurf = cairo_image_surface_get_data(m_pSurface);
        const int surfStride = cairo_image_surface_get_stride(m_pSurface);
        BYTE* pPixels = m_pImage->GetPixelData();
        bool bSurfaceTouched = false;
        for (INT y = top; y < bottom; ++y) {
            DWORD* s = reinterpret_cast<DWORD*>(pSurf + static_cast<ptrdiff_t>(y) * surfStride);
            DWORD* d = reinterpret_cast<DWORD*>(pPixels + static_cast<ptrdiff_t>(y) * m_pImage->GetStride());
            for (INT x = left; x < right; ++x) {
                // Untouched pixels keep their exact straight values.
                if (s[x] == ToCairoPixel(d[x], format))
                    continue;
                d[x] = FromCairoPixel(s[x], format);
                if (format == PixelFormat32bppRGB && (s[x] >> 24) != 255) {
                    s[x] = d[x];
                    bSurfaceTouched = true;
                }
            }
        }
        if (bSurfaceTouched)
            cairo_surface_mark_dirty(m_pSurface);
    }
    m_pImage->MarkPixelsChanged();
    m_syncedStamp = m_pImage->GetChangeStamp();
}

// ---------------------------------------------------------------- modes

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8)
        return SetStatus(InvalidParameter);
    m_state.smoothing = mode;
    return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode)
{
    if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf)
        return SetStatus(InvalidParameter);
    m_state.pixelOffset = mode;
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode)
{
    if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy)
        return SetStatus(InvalidParameter);
    m_state.compositing = mode;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return SetStatus(InvalidParameter);
    m_state.interpolation = mode;
    return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint)
{
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return SetStatus(InvalidParameter);
    m_state.textHint = hint;
    return Ok;
}

// ---------------------------------------------------------------- transform

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    Matrix m;
    if (m.Translate(dx, dy) != Ok)
        return SetStatus(InvalidParameter);
    return MultiplyTransform(&m, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    Matrix m;
    if (m.Scale(sx, sy) != Ok)
        return SetStatus(InvalidParameter);
    return MultiplyTransform(&m, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order)
{
    Matrix m;
    if (m.Rotate(angle) != Ok)
        return SetStatus(InvalidParameter);
    return MultiplyTransform(&m, order);
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    Matrix result = m_state.world;
    result.Multiply(matrix, order);
    return SetTransform(&result);
}

Status Graphics::ResetTransform()
{
    m_state.world.Reset();
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    REAL e[6];
    m_state.world.GetElements(e);
    matrix->SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
    return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix)
{
    if (!matrix || !matrix->IsInvertible())
        return SetStatus(InvalidParameter);
    REAL e[6];
    matrix->GetElements(e);
    for (REAL v : e)
        if (!std::isfinite(v))
            return SetStatus(InvalidParameter);
    m_state.world.SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
    return Ok;
}

// ---------------------------------------------------------------- clip

Status Graphics::AddClip(std::shared_ptr<const GraphicsPath> pDevicePath, CombineMode mode)
{
    switch (mode) {
    case CombineModeReplace:
        m_state.clip.clear();
        m_state.clip.push_back({CombineModeIntersect, std::move(pDevicePath)});
        return Ok;
    case CombineModeIntersect:
    case CombineModeExclude:
        m_state.clip.push_back({mode, std::move(pDevicePath)});
        return Ok;
    case CombineModeUnion:
        // Anything united with everything is everything.
        if (m_state.clip.empty())
            return Ok;
        return SetStatus(NotImplemented);
    case CombineModeXor:
    case CombineModeComplement:
        return SetStatus(NotImplemented);
    }
    return SetStatus(InvalidParameter);
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    if (!Finite(rect))
        return SetStatus(InvalidParameter);
    auto pPath = std::make_shared<GraphicsPath>();
    pPath->AddRectangle(rect);
    pPath->Transform(&m_state.world);
    return AddClip(std::move(pPath), mode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode)
{
    return SetClip(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                         static_cast<REAL>(rect.Height)),
                   mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (!path)
        return SetStatus(InvalidParameter);
    auto pPath = std::make_shared<GraphicsPath>(*path);
    pPath->Transform(&m_state.world);
    return AddClip(std::move(pPath), mode);
}

Status Graphics::SetClip(const Graphics* graphics, CombineMode mode)
{
    if (!graphics)
        return SetStatus(InvalidParameter);
    const std::vector<ClipStep> steps = graphics->m_state.clip;
    if (mode == CombineModeReplace) {
        m_state.clip = steps;
        return Ok;
    }
    if (mode == CombineModeIntersect) {
        m_state.clip.insert(m_state.clip.end(), steps.begin(), steps.end());
        return Ok;
    }
    return SetStatus(NotImplemented);
}

Status Graphics::IntersectClip(const RectF& rect)
{
    return SetClip(rect, CombineModeIntersect);
}

Status Graphics::ExcludeClip(const RectF& rect)
{
    return SetClip(rect, CombineModeExclude);
}

Status Graphics::ResetClip()
{
    m_state.clip.clear();
    return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy)
{
    PointF v(dx, dy);
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return SetStatus(InvalidParameter);
    m_state.world.TransformVectors(&v);
    Matrix shift;
    shift.Translate(v.X, v.Y);
    for (ClipStep& step : m_state.clip) {
        auto pPath = std::make_shared<GraphicsPath>(*step.pPath);
        pPath->Transform(&shift);
        step.pPath = std::move(pPath);
    }
    return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    Status status = Usable();
    if (status != Ok)
        return SetStatus(status);
    double x0 = 0, y0 = 0, x1 = m_pImage->GetWidth(), y1 = m_pImage->GetHeight();
    for (const ClipStep& step : m_state.clip) {
        if (step.mode != CombineModeIntersect)
            continue;
        RectF b;
        step.pPath->GetBounds(&b);
        x0 = std::max(x0, double(b.X));
        y0 = std::max(y0, double(b.Y));
        x1 = std::min(x1, double(b.GetRight()));
        y1 = std::min(y1, double(b.GetBottom()));
    }
    if (x1 <= x0 || y1 <= y0) {
        *rect = RectF();
        return Ok;
    }
    Matrix inverse = m_state.world;
    inverse.Invert();
    PointF corners[4] = {PointF(REAL(x0), REAL(y0)), PointF(REAL(x1), REAL(y0)), PointF(REAL(x0), REAL(y1)),
                         PointF(REAL(x1), REAL(y1))};
    inverse.TransformPoints(corners, 4);
    REAL l = corners[0].X, t = corners[0].Y, r = l, b = t;
    for (const PointF& p : corners) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
    }
    *rect = RectF(l, t, r - l, b - t);
    return Ok;
}

BOOL Graphics::IsClipEmpty() const
{
    RectF bounds;
    if (GetClipBounds(&bounds) != Ok)
        return TRUE;
    return bounds.IsEmptyArea() ? TRUE : FALSE;
}

BOOL Graphics::IsVisible(const PointF& point) const
{
    if (Usable() != Ok)
        return FALSE;
    PointF p = point;
    m_state.world.TransformPoints(&p);
    if (!(p.X >= 0 && p.Y >= 0 && p.X < m_pImage->GetWidth() && p.Y < m_pImage->GetHeight()))
        return FALSE;
    for (const ClipStep& step : m_state.clip) {
        const bool inside = step.pPath->IsVisible(p) != FALSE;
        if (inside != (step.mode == CombineModeIntersect))
            return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- state

GraphicsState Graphics::Save()
{
    const GraphicsState id = m_nextState++;
    m_saved.emplace_back(id, m_state);
    return id;
}

Status Graphics::Restore(GraphicsState state)
{
    auto it = std::find_if(m_saved.begin(), m_saved.end(), [state](const auto& e) { return e.first == state; });
    if (it == m_saved.end())
        return SetStatus(InvalidParameter);
    m_state = it->second;
    m_saved.erase(it, m_saved.end());
    return Ok;
}

// ---------------------------------------------------------------- drawing

Status Graphics::Render(const GraphicsPath& path, const Pen* pen, const Brush* brush)
{
    if (!pen && !brush)
        return SetStatus(InvalidParameter);
    if (pen && pen->GetInitStatus() != Ok)
        return SetStatus(pen->GetInitStatus());
    if (brush && brush->GetInitStatus() != Ok)
        return SetStatus(brush->GetInitStatus());
    if (path.GetPointCount() == 0)
        return Usable() == Ok ? Ok : SetStatus(Usable());
    Status status;
    cairo_t* cr = Begin(true, status);
    if (!cr)
        return status;
    path.AppendToCairo(cr);
    double x0, y0, x1, y1;
    if (brush) {
        cairo_pattern_t* pPattern = brush->CreatePattern();
        cairo_set_source(cr, pPattern);
        cairo_pattern_destroy(pPattern);
        cairo_set_fill_rule(cr, path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                      : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
        UserBoxToDevice(cr, x0, y0, x1, y1);
        cairo_fill(cr);
    } else {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        const double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
        // Zero-width pens, and hard-edged pens thinner than a pixel, draw one device pixel wide.
        const bool thin = pen->GetWidth() == 0 || (!IsAntiAlias(m_state.smoothing) && pen->GetWidth() * scale < 1);
        // The source locks to the world space here; width and dashes apply in the space at stroke time.
        pen->ApplyToCairo(cr, thin ? 1.0 : -1.0);
        if (thin)
            cairo_identity_matrix(cr);
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
        UserBoxToDevice(cr, x0, y0, x1, y1);
        cairo_stroke(cr);
    }
    End(cr, x0, y0, x1, y1);
    return Ok;
}

Status Graphics::Clear(const Color& color)
{
    Status status;
    cairo_t* cr = Begin(false, status);
    if (!cr)
        return status;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0,
                          color.GetA() / 255.0);
    cairo_paint(cr);
    End(cr, 0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
    return Ok;
}

Status Graphics::DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2)
{
    GraphicsPath path;
    if (path.AddLine(pt1, pt2) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return DrawLine(pen, PointF(x1, y1), PointF(x2, y2));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    GraphicsPath path;
    if (count < 2 || path.AddLines(points, count) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect)
{
    return DrawRectangles(pen, &rect, 1);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return DrawRectangle(pen, RectF(x, y, width, height));
}

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, INT count)
{
    GraphicsPath path;
    if (path.AddRectangles(rects, count) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect)
{
    return FillRectangles(brush, &rect, 1);
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return FillRectangle(brush, RectF(x, y, width, height));
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count)
{
    GraphicsPath path(FillModeWinding);
    if (path.AddRectangles(rects, count) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, nullptr, brush);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect)
{
    GraphicsPath path;
    if (path.AddEllipse(rect) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return DrawEllipse(pen, RectF(x, y, width, height));
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect)
{
    GraphicsPath path;
    if (path.AddEllipse(rect) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, nullptr, brush);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return FillEllipse(brush, RectF(x, y, width, height));
}

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    if (path.AddArc(rect, startAngle, sweepAngle) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                         REAL sweepAngle)
{
    return DrawArc(pen, RectF(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    if (path.AddPie(rect, startAngle, sweepAngle) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                         REAL sweepAngle)
{
    return DrawPie(pen, RectF(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    if (path.AddPie(rect, startAngle, sweepAngle) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, nullptr, brush);
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                         REAL sweepAngle)
{
    return FillPie(brush, RectF(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    GraphicsPath path;
    if (path.AddPolygon(points, count) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode)
{
    GraphicsPath path(fillMode);
    if (path.GetLastStatus() != Ok || path.AddPolygon(points, count) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, nullptr, brush);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& pt1, const PointF& pt2, const PointF& pt3,
                            const PointF& pt4)
{
    const PointF points[4] = {pt1, pt2, pt3, pt4};
    return DrawBeziers(pen, points, 4);
}

Status Graphics::DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4,
                            REAL y4)
{
    return DrawBezier(pen, PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, INT count)
{
    GraphicsPath path;
    if (path.AddBeziers(points, count) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return Render(*path, pen, nullptr);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    return Render(*path, nullptr, brush);
}

// ---------------------------------------------------------------- images

Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    if (!image)
        return SetStatus(InvalidParameter);
    const REAL w = static_cast<REAL>(image->GetWidth()), h = static_cast<REAL>(image->GetHeight());
    return DrawImage(image, RectF(x, y, w, h), 0, 0, w, h, UnitPixel);
}

Status Graphics::DrawImage(Image* image, const PointF& point)
{
    return DrawImage(image, point.X, point.Y);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect)
{
    if (!image)
        return SetStatus(InvalidParameter);
    return DrawImage(image, destRect, 0, 0, static_cast<REAL>(image->GetWidth()),
                     static_cast<REAL>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height)
{
    return DrawImage(image, RectF(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit)
{
    return DrawImage(image, RectF(x, y, srcwidth, srcheight), srcx, srcy, srcwidth, srcheight, srcUnit);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth,
                           REAL srcheight, Unit srcUnit, const ImageAttributes* imageAttributes)
{
    if (!image || image->GetWidth() == 0 || !image->GetPixelData() || !Finite(destRect) ||
        !Finite(RectF(srcx, srcy, srcwidth, srcheight)) || srcwidth == 0 || srcheight == 0)
        return SetStatus(InvalidParameter);
    if (srcUnit != UnitPixel)
        return SetStatus(NotImplemented);
    if (destRect.Width == 0 || destRect.Height == 0)
        return Usable() == Ok ? Ok : SetStatus(Usable());
    // Only the pixels the source rectangle touches are copied; edges repeat outwards from them.
    const INT iw = static_cast<INT>(image->GetWidth()), ih = static_cast<INT>(image->GetHeight());
    const double sx0 = std::min(srcx, srcx + srcwidth), sx1 = std::max(srcx, srcx + srcwidth);
    const double sy0 = std::min(srcy, srcy + srcheight), sy1 = std::max(srcy, srcy + srcheight);
    const INT left = static_cast<INT>(std::clamp(std::floor(sx0), 0.0, double(iw)));
    const INT top = static_cast<INT>(std::clamp(std::floor(sy0), 0.0, double(ih)));
    const INT right = static_cast<INT>(std::clamp(std::ceil(sx1), 0.0, double(iw)));
    const INT bottom = static_cast<INT>(std::clamp(std::ceil(sy1), 0.0, double(ih)));
    if (left >= right || top >= bottom)
        return Usable() == Ok ? Ok : SetStatus(Usable());

    Status status;
    cairo_t* cr = Begin(false, status);
    if (!cr)
        return status;
    cairo_surface_t* pSource = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
    if (cairo_surface_status(pSource) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSource);
        cairo_destroy(cr);
        return SetStatus(OutOfMemory);
    }
    {
        const PixelFormat format = image->GetPixelFormat();
        BYTE* pDst = cairo_image_surface_get_data(pSource);
        const int dstStride = cairo_image_surface_get_stride(pSource);
        for (INT y = top; y < bottom; ++y) {
            const DWORD* s = reinterpret_cast<const DWORD*>(image->GetPixelData() +
                                                            static_cast<ptrdiff_t>(y) * image->GetStride());
            DWORD* d = reinterpret_cast<DWORD*>(pDst + static_cast<ptrdiff_t>(y - top) * dstStride);
            if (imageAttributes && imageAttributes->HasColorMatrix()) {
                for (INT x = left; x < right; ++x) {
                    const ARGB straight = format == PixelFormat32bppPARGB ? FromCairoPixel(s[x], format)
                                          : format == PixelFormat32bppRGB ? (s[x] | 0xFF000000)
                                                                          : s[x];
                    d[x - left] = ToCairoPixel(imageAttributes->Apply(straight), PixelFormat32bppARGB);
                }
                continue;
            }
            for (INT x = left; x < right; ++x)
                d[x - left] = format == PixelFormat32bppPARGB ? s[x] : ToCairoPixel(s[x], format);
        }
        cairo_surface_mark_dirty(pSource);
    }
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pSource);
    cairo_surface_destroy(pSource);
    const double kx = srcwidth / double(destRect.Width), ky = srcheight / double(destRect.Height);
    cairo_matrix_t m;
    cairo_matrix_init(&m, kx, 0, 0, ky, srcx - left - destRect.X * kx, srcy - top - destRect.Y * ky);
    cairo_pattern_set_matrix(pPattern, &m);
    cairo_pattern_set_filter(pPattern, CairoFilter(m_state.interpolation));
    cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pPattern);
    cairo_pattern_destroy(pPattern);
    cairo_rectangle(cr, destRect.X, destRect.Y, destRect.Width, destRect.Height);
    double x0, y0, x1, y1;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    UserBoxToDevice(cr, x0, y0, x1, y1);
    cairo_fill(cr);
    End(cr, x0, y0, x1, y1);
    return Ok;
}

} // namespace Gdiplus
