#include "platform/gdiplus/Graphics.h"

#include "platform/gdiplus/CoverageRaster.h"
#include "platform/gdiplus/Polylines.h"
#include "platform/gdiplus/Region.h"

#include <cairo.h>

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Gdiplus {

namespace {

// Within a smaller box (in device pixels) cairo fills quicker than our own coverage.
constexpr double kOwnCoverageArea = 128 * 128;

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

// Every pixel of row[from, to) has alpha 255.
inline bool IsOpaqueRow(const DWORD* row, INT from, INT to)
{
    DWORD all = 0xFF000000u;
    for (INT x = from; x < to; ++x)
        all &= row[x];
    return (all >> 24) == 255;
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

// Plain anti-aliasing samples coarser than the high-quality modes, and is twice as fast.
cairo_antialias_t CairoAntialias(SmoothingMode mode)
{
    if (mode == SmoothingModeAntiAlias)
        return CAIRO_ANTIALIAS_FAST;
    return IsAntiAlias(mode) ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE;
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

RectF IntersectRects(const RectF& a, const RectF& b)
{
    const REAL x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const REAL x1 = std::min(a.GetRight(), b.GetRight()), y1 = std::min(a.GetBottom(), b.GetBottom());
    if (x1 <= x0 || y1 <= y0)
        return RectF();
    return RectF(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

// ---------------------------------------------------------------- life

void Graphics::Unshift(cairo_t* cr) const
{
    if (!m_bHalfShift)
        return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    m.x0 -= 0.5;
    m.y0 -= 0.5;
    cairo_set_matrix(cr, &m);
}

void Graphics::UserBoxToDeviceBox(cairo_t* cr, double& x0, double& y0, double& x1, double& y1)
{
    UserBoxToDevice(cr, x0, y0, x1, y1);
}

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
        if (image->GetPixelFormat() == PixelFormat32bppARGB) {
            m_pDirect = cairo_image_surface_create_for_data(image->GetPixelData(), CAIRO_FORMAT_ARGB32, w, h,
                                                            image->GetStride());
            if (cairo_surface_status(m_pDirect) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(m_pDirect);
                m_pDirect = nullptr;
            }
        }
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

Graphics::Graphics(Image* image, const Point& origin, const Rect& deviceClip) : Graphics(image)
{
    m_origin = PointF(static_cast<REAL>(origin.X), static_cast<REAL>(origin.Y));
    SetDeviceClip(deviceClip);
}

void Graphics::SetDeviceClip(const Rect& deviceClip)
{
    m_bDeviceClip = true;
    m_deviceClip = RectF(static_cast<REAL>(deviceClip.X), static_cast<REAL>(deviceClip.Y),
                         static_cast<REAL>(std::max(0, deviceClip.Width)),
                         static_cast<REAL>(std::max(0, deviceClip.Height)));
}

Rect Graphics::GetDeviceClip() const
{
    if (m_bDeviceClip)
        return Rect(static_cast<INT>(m_deviceClip.X), static_cast<INT>(m_deviceClip.Y),
                    static_cast<INT>(m_deviceClip.Width), static_cast<INT>(m_deviceClip.Height));
    return m_pImage ? Rect(0, 0, static_cast<INT>(m_pImage->GetWidth()), static_cast<INT>(m_pImage->GetHeight()))
                    : Rect();
}

Graphics::~Graphics()
{
    if (m_hdc)
        ReleaseHDC(m_hdc);
    if (m_plan.pMask)
        cairo_surface_destroy(m_plan.pMask);
    if (m_pDirect)
        cairo_surface_destroy(m_pDirect);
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
    if (m_pDirect)
        cairo_surface_flush(m_pDirect);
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
        bool bOpaque = format == PixelFormat32bppARGB;
        for (INT y = 0; y < h; ++y) {
            const DWORD* s = reinterpret_cast<const DWORD*>(pSrc + static_cast<ptrdiff_t>(y) * m_pImage->GetStride());
            DWORD* d = reinterpret_cast<DWORD*>(pDst + static_cast<ptrdiff_t>(y) * dstStride);
            if (format != PixelFormat32bppRGB && IsOpaqueRow(s, 0, w)) {
                std::memcpy(d, s, static_cast<size_t>(w) * 4);
                continue;
            }
            bOpaque = false;
            for (INT x = 0; x < w; ++x)
                d[x] = ToCairoPixel(s[x], format);
        }
        m_bOpaque = bOpaque && m_pDirect;
        m_bShadowStale = false;
        if (m_pDirect)
            cairo_surface_mark_dirty(m_pDirect);
    }
    cairo_surface_mark_dirty(m_pSurface);
    m_syncedStamp = m_pImage->GetChangeStamp();
}

// After direct drawing the shadow is behind; the image is opaque, so its rows are the shadow's.
void Graphics::RefreshShadow()
{
    if (!m_bShadowStale)
        return;
    cairo_surface_flush(m_pSurface);
    const INT w = static_cast<INT>(m_pImage->GetWidth()), h = static_cast<INT>(m_pImage->GetHeight());
    BYTE* pDst = cairo_image_surface_get_data(m_pSurface);
    const int dstStride = cairo_image_surface_get_stride(m_pSurface);
    const BYTE* pSrc = m_pImage->GetPixelData();
    for (INT y = 0; y < h; ++y)
        std::memcpy(pDst + static_cast<ptrdiff_t>(y) * dstStride,
                    pSrc + static_cast<ptrdiff_t>(y) * m_pImage->GetStride(), static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(m_pSurface);
    m_bShadowStale = false;
}

cairo_t* Graphics::Begin(bool bShape, Status& status, bool bKeepsOpaque)
{
    status = Usable();
    if (status != Ok) {
        SetStatus(status);
        return nullptr;
    }
    SyncFromImage();
    m_bDirect = m_bOpaque && bKeepsOpaque && m_state.compositing == CompositingModeSourceOver;
    if (!m_bDirect)
        RefreshShadow();
    cairo_t* cr = cairo_create(m_bDirect ? m_pDirect : m_pSurface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        status = SetStatus(OutOfMemory);
        return nullptr;
    }
    // Clip edges are hard whatever the smoothing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    ApplyClip(cr);
    cairo_new_path(cr);
    cairo_set_operator(cr, m_state.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE
                                                                            : CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CairoAntialias(m_state.smoothing));
    cairo_set_tolerance(cr, 0.25);
    REAL e[6];
    DeviceMatrix().GetElements(e);
    cairo_matrix_t m;
    cairo_matrix_init(&m, e[0], e[1], e[2], e[3], e[4], e[5]);
    m_bHalfShift = bShape && IsHalfPixelShift(m_state.pixelOffset);
    if (m_bHalfShift) {
        m.x0 += 0.5;
        m.y0 += 0.5;
    }
    cairo_set_matrix(cr, &m);
    return cr;
}

void Graphics::End(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    if (m_bMaskedDraw) {
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_mask_surface(cr, m_plan.pMask, 0, 0);
        m_bMaskedDraw = false;
    }
    cairo_destroy(cr);
    if (m_bDirect) {
        cairo_surface_flush(m_pDirect);
        m_bDirect = false;
        m_bShadowStale = true;
        m_pImage->MarkPixelsChanged();
        m_syncedStamp = m_pImage->GetChangeStamp();
        return;
    }
    // Drawn through the shadow: the drawing may have left pixels that are not opaque.
    m_bOpaque = false;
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
        const __m128i kAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (INT y = top; y < bottom; ++y) {
            DWORD* s = reinterpret_cast<DWORD*>(pSurf + static_cast<ptrdiff_t>(y) * surfStride);
            DWORD* d = reinterpret_cast<DWORD*>(pPixels + static_cast<ptrdiff_t>(y) * m_pImage->GetStride());
            auto copyBack = [&](INT x) {
                // Untouched pixels keep their exact straight values.
                if (s[x] == ToCairoPixel(d[x], format))
                    return;
                d[x] = FromCairoPixel(s[x], format);
                if (format == PixelFormat32bppRGB && (s[x] >> 24) != 255) {
                    s[x] = d[x];
                    bSurfaceTouched = true;
                }
            };
            // Opaque pixels are the same word in every format: four at a time go across as they
            // are. The box's slack around a drawing is seldom opaque, so rows are not taken whole.
            INT x = left;
            for (; x + 4 <= right; x += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, kAlpha), kAlpha)) == 0xFFFF) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), v);
                    continue;
                }
                for (INT k = 0; k < 4; ++k)
                    copyBack(x + k);
            }
            for (; x < right; ++x)
                copyBack(x);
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

Matrix Graphics::DeviceMatrix() const
{
    Matrix m = m_state.world;
    if (m_origin.X != 0 || m_origin.Y != 0)
        m.Translate(m_origin.X, m_origin.Y, MatrixOrderAppend);
    return m;
}

RectF Graphics::DeviceBounds() const
{
    RectF box(0, 0, static_cast<REAL>(m_pImage->GetWidth()), static_cast<REAL>(m_pImage->GetHeight()));
    if (m_bDeviceClip)
        box = IntersectRects(box, m_deviceClip);
    return box;
}

Status Graphics::AddClip(const RegionShape& deviceShape, CombineMode mode)
{
    if (mode < CombineModeReplace || mode > CombineModeComplement)
        return SetStatus(InvalidParameter);
    m_state.clip = m_state.clip.Combined(deviceShape, mode);
    return Ok;
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    if (!Finite(rect))
        return SetStatus(InvalidParameter);
    GraphicsPath path;
    path.AddRectangle(rect);
    return SetClip(&path, mode);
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
    GraphicsPath device = *path;
    const Matrix m = DeviceMatrix();
    device.Transform(&m);
    return AddClip(RegionShape::Of(device), mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode)
{
    if (!region)
        return SetStatus(InvalidParameter);
    return AddClip(region->Shape().Transformed(DeviceMatrix()), mode);
}

Status Graphics::SetClip(const Graphics* graphics, CombineMode mode)
{
    if (!graphics)
        return SetStatus(InvalidParameter);
    return AddClip(graphics->m_state.clip, mode);
}

Status Graphics::GetClip(Region* region) const
{
    if (!region)
        return SetStatus(InvalidParameter);
    Matrix inverse = DeviceMatrix();
    inverse.Invert();
    *region = Region(m_state.clip.Transformed(inverse));
    return Ok;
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
    m_state.clip = RegionShape();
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
    m_state.clip = m_state.clip.Transformed(shift);
    return Ok;
}

void Graphics::PlanClip() const
{
    if (m_plan.shape.SameAs(m_state.clip))
        return;
    if (m_plan.pMask)
        cairo_surface_destroy(m_plan.pMask);
    m_plan = ClipPlan();
    m_plan.shape = m_state.clip;
    const RegionShape& shape = m_plan.shape;
    if (shape.IsPlane()) {
        m_plan.kind = ClipPlan::Plane;
    } else if (shape.IsKnownEmpty()) {
        m_plan.kind = ClipPlan::Nothing;
    } else if (shape.Steps(&m_plan.steps)) {
        m_plan.kind = ClipPlan::Steps;
    } else if (shape.Rectangles(&m_plan.rects)) {
        m_plan.kind = m_plan.rects.empty() ? ClipPlan::Nothing : ClipPlan::Rects;
    } else {
        // Unions, xors and complements of curved shapes: an 8-bit mask over the image.
        const INT w = static_cast<INT>(m_pImage->GetWidth()), h = static_cast<INT>(m_pImage->GetHeight());
        m_plan.kind = ClipPlan::Mask;
        m_plan.pMask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cr = cairo_create(m_plan.pMask);
        shape.Paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_plan.pMask);
        const BYTE* pData = cairo_image_surface_get_data(m_plan.pMask);
        const int stride = cairo_image_surface_get_stride(m_plan.pMask);
        INT x0 = w, y0 = h, x1 = 0, y1 = 0;
        for (INT y = 0; pData && y < h; ++y)
            for (INT x = 0; x < w; ++x)
                if (pData[static_cast<ptrdiff_t>(y) * stride + x]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y + 1);
                }
        if (x1 <= x0) {
            cairo_surface_destroy(m_plan.pMask);
            m_plan.pMask = nullptr;
            m_plan.kind = ClipPlan::Nothing;
        } else {
            m_plan.maskBounds = RectF(REAL(x0), REAL(y0), REAL(x1 - x0), REAL(y1 - y0));
        }
    }
}

void Graphics::ApplyClip(cairo_t* cr)
{
    m_bMaskedDraw = false;
    if (m_bDeviceClip) {
        cairo_rectangle(cr, m_deviceClip.X, m_deviceClip.Y, m_deviceClip.Width, m_deviceClip.Height);
        cairo_clip(cr);
    }
    PlanClip();
    switch (m_plan.kind) {
    case ClipPlan::Plane:
        break;
    case ClipPlan::Nothing:
        cairo_rectangle(cr, 0, 0, 0, 0);
        cairo_clip(cr);
        break;
    case ClipPlan::Steps: {
        const double w = m_pImage->GetWidth(), h = m_pImage->GetHeight();
        for (const RegionShape::Step& step : m_plan.steps) {
            cairo_new_path(cr);
            if (step.exclude) {
                cairo_rectangle(cr, -1, -1, w + 2, h + 2);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            } else {
                cairo_set_fill_rule(cr, step.pPath->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                                      : CAIRO_FILL_RULE_EVEN_ODD);
            }
            step.pPath->AppendToCairo(cr);
            cairo_clip(cr);
        }
        break;
    }
    case ClipPlan::Rects:
        cairo_new_path(cr);
        for (const RectF& r : m_plan.rects)
            cairo_rectangle(cr, r.X, r.Y, r.Width, r.Height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
        break;
    case ClipPlan::Mask:
        // Draw into a copy of what is there, then put the copy back through the mask.
        cairo_rectangle(cr, m_plan.maskBounds.X, m_plan.maskBounds.Y, m_plan.maskBounds.Width,
                        m_plan.maskBounds.Height);
        cairo_clip(cr);
        cairo_push_group(cr);
        cairo_set_source_surface(cr, cairo_get_target(cr), 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        m_bMaskedDraw = true;
        break;
    }
    cairo_new_path(cr);
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    Status status = Usable();
    if (status != Ok)
        return SetStatus(status);
    RectF box = DeviceBounds();
    PlanClip();
    if (m_plan.kind == ClipPlan::Nothing) {
        box = RectF();
    } else if (m_plan.kind == ClipPlan::Mask) {
        box = IntersectRects(box, m_plan.maskBounds);
    } else {
        RectF shapeBox;
        if (m_state.clip.Bounds(&shapeBox))
            box = IntersectRects(box, shapeBox);
    }
    if (box.IsEmptyArea()) {
        *rect = RectF();
        return Ok;
    }
    Matrix inverse = DeviceMatrix();
    inverse.Invert();
    PointF corners[4] = {PointF(box.X, box.Y), PointF(box.GetRight(), box.Y), PointF(box.X, box.GetBottom()),
                         PointF(box.GetRight(), box.GetBottom())};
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
    DeviceMatrix().TransformPoints(&p);
    if (!DeviceBounds().Contains(p))
        return FALSE;
    return m_state.clip.Contains(p) ? TRUE : FALSE;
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

namespace {

PointF Along(const PointF& from, const PointF& to)
{
    const double dx = to.X - from.X, dy = to.Y - from.Y, len = std::sqrt(dx * dx + dy * dy);
    return len > 0 ? PointF(REAL(dx / len), REAL(dy / len)) : PointF(1, 0);
}

// Grows box (device space) by the current path, widened for a stroke by the line's reach. Null
// boxes are not kept (drawing in place needs none).
void AddToBox(cairo_t* cr, bool bStroke, double* box)
{
    if (!box)
        return;
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    if (bStroke) {
        const double reach = cairo_get_line_width(cr) / 2 * std::max(1.0, cairo_get_miter_limit(cr));
        x0 -= reach, y0 -= reach, x1 += reach, y1 += reach;
    }
    UserBoxToDevice(cr, x0, y0, x1, y1);
    box[0] = std::min(box[0], x0);
    box[1] = std::min(box[1], y0);
    box[2] = std::max(box[2], x1);
    box[3] = std::max(box[3], y1);
}

void AppendPolyline(cairo_t* cr, const std::vector<PointF>& p, bool closed)
{
    for (size_t i = 0; i < p.size(); ++i)
        (i ? cairo_line_to : cairo_move_to)(cr, p[i].X, p[i].Y);
    if (closed)
        cairo_close_path(cr);
}

// Whether at every point where a line turns, a miter or round join would add less than a 64th of a
// pixel to a bevel: r is half the line's width in pixels, the space a similarity of the device's.
bool GentleTurns(const std::vector<std::vector<PointF>>& lines, double r)
{
    for (const std::vector<PointF>& p : lines)
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            const double ax = double(p[i].X) - p[i - 1].X, ay = double(p[i].Y) - p[i - 1].Y;
            const double bx = double(p[i + 1].X) - p[i].X, by = double(p[i + 1].Y) - p[i].Y;
            const double lengths = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
            if (lengths == 0)
                return false;
            // The miter's tip beyond the bevel: r^2 sin^3(a/2) / cos(a/2) for a turn by a.
            const double cosTurn = (ax * bx + ay * by) / lengths;
            const double s = std::sqrt(std::max(0.0, (1 - cosTurn) / 2)), c = std::sqrt(std::max(0.0, (1 + cosTurn) / 2));
            if (64 * r * r * s * s * s >= c)
                return false;
        }
    return true;
}

// The scale of a matrix that keeps angles, or 0 for one that does not.
double SimilarityScale(const cairo_matrix_t& m)
{
    const double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
    if (std::fabs(sx - sy) > 1e-6 * std::max(sx, sy) || std::fabs(m.xx * m.xy + m.yx * m.yy) > 1e-6 * sx * sy)
        return 0;
    return sx;
}

// The clip of cr as whole device pixels, x0 y0 x1 y1 each; false when it is not rectangles.
bool DeviceClipRects(cairo_t* cr, std::vector<int>& out)
{
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* pList = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool ok = pList->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; ok && i < pList->num_rectangles; ++i) {
        const cairo_rectangle_t& r = pList->rectangles[i];
        const double v[4] = {r.x, r.y, r.x + r.width, r.y + r.height};
        for (double d : v) {
            if (d != std::floor(d) || std::fabs(d) > 1e9)
                ok = false;
            out.push_back(static_cast<int>(d));
        }
    }
    cairo_rectangle_list_destroy(pList);
    return ok;
}

cairo_matrix_t CairoMatrix(const Matrix& matrix)
{
    REAL e[6];
    matrix.GetElements(e);
    cairo_matrix_t m;
    cairo_matrix_init(&m, e[0], e[1], e[2], e[3], e[4], e[5]);
    return m;
}

} // namespace

// Opaque smooth drawing of one colour over the image itself can take a coverage of our own: cairo's
// cost grows with the box around a long thin shape, ours with its edges and pixels.
CoverageRaster* Graphics::BeginOwnCoverage(cairo_t* cr, const double* pDeviceBox)
{
    if (m_bMaskedDraw || !IsAntiAlias(m_state.smoothing) || m_state.compositing != CompositingModeSourceOver)
        return nullptr;
    // The clip as rectangles: narrowed to the drawing's box first, as the plane is not a rectangle list.
    m_ownClip.clear();
    bool ok = true;
    if (pDeviceBox) {
        if (!(pDeviceBox[0] < pDeviceBox[2] && pDeviceBox[1] < pDeviceBox[3]) || std::fabs(pDeviceBox[0]) > 1e9 ||
            std::fabs(pDeviceBox[1]) > 1e9 || std::fabs(pDeviceBox[2]) > 1e9 || std::fabs(pDeviceBox[3]) > 1e9)
            return nullptr;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, std::floor(pDeviceBox[0]), std::floor(pDeviceBox[1]),
                        std::ceil(pDeviceBox[2]) - std::floor(pDeviceBox[0]),
                        std::ceil(pDeviceBox[3]) - std::floor(pDeviceBox[1]));
        cairo_clip(cr);
        ok = DeviceClipRects(cr, m_ownClip);
        cairo_restore(cr);
    } else {
        ok = DeviceClipRects(cr, m_ownClip);
    }
    if (!ok || m_ownClip.empty())
        return nullptr;
    int bounds[4] = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (size_t i = 0; i < m_ownClip.size(); i += 4)
        for (int k = 0; k < 4; ++k)
            bounds[k] = k < 2 ? std::min(bounds[k], m_ownClip[i + k]) : std::max(bounds[k], m_ownClip[i + k]);
    if (double(bounds[2] - bounds[0]) * double(bounds[3] - bounds[1]) < kOwnCoverageArea)
        return nullptr;
    if (!m_pRaster)
        m_pRaster = std::make_unique<CoverageRaster>();
    m_pRaster->Begin(bounds[0], bounds[1], bounds[2], bounds[3]);
    return m_pRaster.get();
}

void Graphics::PaintOwnCoverage(cairo_t* cr, const Color& colour, bool bAlternate, double* pBox)
{
    if (m_pRaster->IsEmpty())
        return;
    cairo_surface_t* pTarget = cairo_get_target(cr);
    cairo_surface_flush(pTarget);
    int ink[4];
    m_pRaster->InkBox(ink);
    const uint32_t argb = 0xFF000000u | (uint32_t(colour.GetR()) << 16) | (uint32_t(colour.GetG()) << 8) | colour.GetB();
    m_pRaster->Paint(cairo_image_surface_get_data(pTarget), cairo_image_surface_get_stride(pTarget), argb,
                     m_ownClip.data(), m_ownClip.size() / 4, bAlternate);
    cairo_surface_mark_dirty_rectangle(pTarget, ink[0], ink[1], ink[2] - ink[0], ink[3] - ink[1]);
    if (pBox && ink[0] < ink[2]) {
        pBox[0] = std::min(pBox[0], double(ink[0]));
        pBox[1] = std::min(pBox[1], double(ink[1]));
        pBox[2] = std::max(pBox[2], double(ink[2]));
        pBox[3] = std::max(pBox[3], double(ink[3]));
    }
}

namespace {

inline void ToDevice(const cairo_matrix_t& m, double x, double y, double& dx, double& dy)
{
    dx = m.xx * x + m.xy * y + m.x0;
    dy = m.yx * x + m.yy * y + m.y0;
}

// The dashes of a polyline (a closed one runs back to its start), without pieces too short to draw.
std::vector<std::vector<PointF>> DashRun(const std::vector<PointF>& points, bool closed,
                                         const std::vector<double>& lengths, double offset)
{
    std::vector<PointF> run = points;
    if (closed)
        run.push_back(points[0]);
    std::vector<std::vector<PointF>> pieces = DashPieces(run, lengths, offset);
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const auto& piece) { return piece.size() < 2; }),
                 pieces.end());
    return pieces;
}

// The figures of a path flattened in device space through m, with their device box.
struct DeviceFigures {
    std::vector<std::vector<double>> xy;
    std::vector<bool> closed;
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
};

DeviceFigures FlattenToDevice(const std::vector<std::pair<std::vector<PointF>, bool>>& figures, const cairo_matrix_t& m)
{
    DeviceFigures out;
    for (const auto& [points, closed] : figures) {
        std::vector<double> xy(2 * points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            double dx, dy;
            ToDevice(m, points[i].X, points[i].Y, dx, dy);
            xy[2 * i] = dx, xy[2 * i + 1] = dy;
            out.box[0] = std::min(out.box[0], dx);
            out.box[1] = std::min(out.box[1], dy);
            out.box[2] = std::max(out.box[2], dx);
            out.box[3] = std::max(out.box[3], dy);
        }
        out.xy.push_back(std::move(xy));
        out.closed.push_back(closed);
    }
    return out;
}

// Whether the device box around a path's points (its curves lie within them), grown by reach on
// each side, is one where our coverage is quicker than cairo's.
bool LargeEnough(const GraphicsPath& path, const cairo_matrix_t& m, double reach)
{
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const PointF& p : path.Points()) {
        double x, y;
        ToDevice(m, p.X, p.Y, x, y);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    return (x1 - x0 + 2 * reach) * (y1 - y0 + 2 * reach) >= kOwnCoverageArea;
}

double Flatness(const cairo_matrix_t& m)
{
    return 0.25 / std::max(std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx)), 1e-6);
}

} // namespace

bool Graphics::FillOwn(cairo_t* cr, const GraphicsPath& path, const Brush& brush, double* pBox)
{
    Color colour;
    if (brush.GetType() != BrushTypeSolidColor || static_cast<const SolidBrush&>(brush).GetColor(&colour) != Ok ||
        colour.GetA() != 255)
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!LargeEnough(path, m, 1))
        return false;
    DeviceFigures figures = FlattenToDevice(path.Polylines(static_cast<REAL>(Flatness(m))), m);
    const double box[4] = {figures.box[0] - 1, figures.box[1] - 1, figures.box[2] + 1, figures.box[3] + 1};
    CoverageRaster* pRaster = BeginOwnCoverage(cr, box);
    if (!pRaster)
        return false;
    for (const std::vector<double>& xy : figures.xy)
        pRaster->AddFigure(xy.data(), xy.size() / 2);
    PaintOwnCoverage(cr, colour, path.GetFillMode() == FillModeAlternate, pBox);
    return true;
}

bool Graphics::StrokeOwn(cairo_t* cr, const GraphicsPath& path, const Pen& pen, double* pBox)
{
    Color colour;
    if (pen.GetPenType() != PenTypeSolidColor || pen.GetColor(&colour) != Ok || colour.GetA() != 255)
        return false;
    const std::vector<REAL> dashes = pen.DashLengths();
    if (!dashes.empty() && pen.GetDashCap() != DashCapFlat)
        return false;
    cairo_matrix_t m, toDevice;
    cairo_get_matrix(cr, &m);
    const cairo_matrix_t penMatrix = CairoMatrix(pen.PenMatrix());
    cairo_matrix_multiply(&toDevice, &penMatrix, &m);
    const double deviceScale = SimilarityScale(toDevice), worldScale = SimilarityScale(m);
    if (!(deviceScale > 0) || !(worldScale > 0))
        return false;
    const double w = pen.GetWidth(), r = w * deviceScale / 2;
    if (!LargeEnough(path, m, r + 1))
        return false;
    auto world = path.Polylines(static_cast<REAL>(Flatness(m)));
    // Only flat ends are ours; round and square ones stay with cairo.
    const bool flatEnds = pen.GetStartCap() == LineCapFlat && pen.GetEndCap() == LineCapFlat;
    std::vector<double> lengths;
    for (REAL d : dashes)
        lengths.push_back(d * w);
    std::vector<std::pair<std::vector<PointF>, bool>> lines;
    for (auto& [points, closed] : world) {
        if (points.size() < 2)
            continue;
        if (dashes.empty()) {
            if (!closed && !flatEnds)
                return false;
            lines.emplace_back(std::move(points), closed);
            continue;
        }
        for (std::vector<PointF>& piece : DashRun(points, closed, lengths, pen.GetDashOffset() * w))
            lines.emplace_back(std::move(piece), false);
    }
    DeviceFigures figures = FlattenToDevice(lines, m);
    const double limit = pen.GetLineJoin() == LineJoinMiter || pen.GetLineJoin() == LineJoinMiterClipped
                             ? std::max(1.0, double(pen.GetMiterLimit()))
                             : 1.0;
    const double reach = r * limit + 2;
    const double box[4] = {figures.box[0] - reach, figures.box[1] - reach, figures.box[2] + reach,
                           figures.box[3] + reach};
    CoverageRaster* pRaster = BeginOwnCoverage(cr, box);
    if (!pRaster)
        return false;
    const CoverageRaster::Join join = pen.GetLineJoin() == LineJoinBevel   ? CoverageRaster::Join::Bevel
                                      : pen.GetLineJoin() == LineJoinRound ? CoverageRaster::Join::Round
                                                                           : CoverageRaster::Join::Miter;
    for (size_t i = 0; i < figures.xy.size(); ++i)
        pRaster->AddStroke(figures.xy[i].data(), figures.xy[i].size() / 2, r, figures.closed[i], join,
                           pen.GetMiterLimit());
    PaintOwnCoverage(cr, colour, false, pBox);
    return true;
}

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
    double x0, y0, x1, y1;
    double ownBox[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    if (brush && FillOwn(cr, path, *brush, WritesBack() ? ownBox : nullptr)) {
        End(cr, ownBox[0], ownBox[1], ownBox[2], ownBox[3]);
        return Ok;
    }
    if (brush) {
        path.AppendToCairo(cr);
        Unshift(cr);
        cairo_pattern_t* pPattern = brush->CreatePatternFor(cr);
        cairo_set_source(cr, pPattern);
        cairo_pattern_destroy(pPattern);
        cairo_set_fill_rule(cr, path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                      : CAIRO_FILL_RULE_EVEN_ODD);
        double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        AddToBox(cr, false, WritesBack() ? box : nullptr);
        x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
        cairo_fill(cr);
    } else {
        double box[4];
        Stroke(cr, path, *pen, box);
        x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    }
    End(cr, x0, y0, x1, y1);
    return Ok;
}


Status Graphics::Stroke(cairo_t* cr, const GraphicsPath& path, const Pen& pen, double box[4])
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    const cairo_matrix_t penMatrix = CairoMatrix(pen.PenMatrix());
    const double penScale = std::sqrt(std::fabs(penMatrix.xx * penMatrix.yy - penMatrix.xy * penMatrix.yx));
    // Zero-width pens, and hard-edged pens thinner than a pixel, draw one device pixel wide.
    const bool thin = pen.GetWidth() == 0 || (!IsAntiAlias(m_state.smoothing) && pen.GetWidth() * scale * penScale < 1);
    box[0] = box[1] = HUGE_VAL;
    box[2] = box[3] = -HUGE_VAL;
    double* pBox = WritesBack() ? box : nullptr;
    if (!thin && pen.IsPlainStroke() && StrokeOwn(cr, path, pen, pBox))
        return Ok;
    if (thin || pen.IsPlainStroke()) {
        path.AppendToCairo(cr);
        Unshift(cr);
        if (!thin)
            cairo_transform(cr, &penMatrix);
        // The source locks to the pen's space here; width and dashes apply in the space at stroke time.
        pen.ApplyToCairo(cr, thin ? 1.0 : -1.0);
        if (thin)
            cairo_identity_matrix(cr);
        AddToBox(cr, true, pBox);
        cairo_stroke(cr);
        return Ok;
    }
    // Lines and their end shapes paint one coverage first, so that where they overlap a
    // translucent pen blends once.
    const double w = pen.GetWidth();
    const std::vector<REAL> dashes = pen.DashLengths();
    std::vector<double> dashLengths;
    for (REAL d : dashes)
        dashLengths.push_back(d * w);
    // The figures as polylines, open ones cut back for their end shapes.
    struct Figure {
        std::vector<PointF> points;
        bool bClosed = false, bInset = false;
        Pen::EndShapes start, end;
    };
    std::vector<Figure> figures;
    const double flatness = 0.25 / std::max(scale * penScale, 1e-6);
    REAL left = HUGE_VALF, top = HUGE_VALF, right = -HUGE_VALF, bottom = -HUGE_VALF;
    auto grow = [&](const RectF& r) {
        left = std::min(left, r.X);
        top = std::min(top, r.Y);
        right = std::max(right, r.GetRight());
        bottom = std::max(bottom, r.GetBottom());
    };
    for (auto& [points, closed] : path.Polylines(static_cast<REAL>(flatness))) {
        Figure f;
        for (const PointF& pt : points)
            if (f.points.empty() || !f.points.back().Equals(pt))
                f.points.push_back(pt);
        if (f.points.size() < 2)
            continue;
        for (const PointF& pt : f.points)
            grow(RectF(pt.X, pt.Y, 0, 0));
        f.bClosed = closed && f.points.size() > 2;
        f.bInset = f.bClosed && pen.GetAlignment() == PenAlignmentInset;
        if (!f.bClosed) {
            const std::vector<PointF>& p = f.points;
            f.start = pen.EndShapesAt(true, p.front(), Along(p[1], p[0]));
            f.end = pen.EndShapesAt(false, p.back(), Along(p[p.size() - 2], p.back()));
            for (const Pen::EndShapes* pShapes : {&f.start, &f.end})
                for (const GraphicsPath* pShape : {&pShapes->fill, &pShapes->stroke})
                    if (pShape->GetPointCount()) {
                        RectF r;
                        pShape->GetBounds(&r);
                        grow(r);
                    }
            f.points = CutBack(p, f.start.cutBack, f.end.cutBack);
        }
        figures.push_back(std::move(f));
    }
    if (figures.empty())
        return Ok;
    // The coverage needs no more room than the figures and the pen's reach around them.
    {
        const double reach = w * std::max(std::hypot(penMatrix.xx, penMatrix.yx), std::hypot(penMatrix.xy, penMatrix.yy)) *
                                 std::max(2.0, double(pen.GetMiterLimit())) +
                             2 / std::max(scale, 1e-6);
        double x0 = left - reach, y0 = top - reach, x1 = right + reach, y1 = bottom + reach;
        UserBoxToDevice(cr, x0, y0, x1, y1);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                        std::ceil(y1) - std::floor(y0));
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
    }
    // An opaque colour looks the same however often it is painted: it goes straight to the image.
    Color solid;
    const bool bDirect = pen.GetPenType() == PenTypeSolidColor && pen.GetColor(&solid) == Ok && solid.GetA() == 255;
    // Smooth lines of such a colour, in a space where the pen stays round, take a coverage of our
    // own: cairo's cost grows with the box around a long dashed curve, ours only with its pixels.
    cairo_matrix_t toDevice;
    cairo_matrix_multiply(&toDevice, &penMatrix, &m);
    const double deviceScale = SimilarityScale(toDevice);
    CoverageRaster* pRaster = bDirect && deviceScale > 0 ? BeginOwnCoverage(cr, nullptr) : nullptr;
    const double worldScale = SimilarityScale(m);
    std::vector<double> deviceXY;
    auto toDeviceXY = [&](const std::vector<PointF>& line) {
        deviceXY.resize(2 * line.size());
        for (size_t i = 0; i < line.size(); ++i)
            ToDevice(m, line[i].X, line[i].Y, deviceXY[2 * i], deviceXY[2 * i + 1]);
    };
    if (bDirect) {
        solid = Color(255, solid.GetR(), solid.GetG(), solid.GetB());
    } else {
        solid = Color(255, 0, 0, 0);
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    auto ink = [&] {
        cairo_set_source_rgba(cr, solid.GetR() / 255.0, solid.GetG() / 255.0, solid.GetB() / 255.0, 1);
    };
    auto strokeLine = [&](const std::vector<std::vector<PointF>>& lines, bool closed, double widthFactor,
                          cairo_line_cap_t cap) {
        // Turns are judged in world space, whose angles are the device's.
        if (pRaster && !closed && cap == CAIRO_LINE_CAP_BUTT && worldScale > 0) {
            const double r = w * widthFactor * deviceScale / 2;
            if (GentleTurns(lines, r / worldScale)) {
                for (const std::vector<PointF>& line : lines) {
                    toDeviceXY(line);
                    pRaster->AddStroke(deviceXY.data(), line.size(), r);
                }
                return;
            }
        }
        cairo_new_path(cr);
        for (const std::vector<PointF>& line : lines)
            AppendPolyline(cr, line, closed);
        cairo_save(cr);
        cairo_transform(cr, &penMatrix);
        pen.ApplyToCairo(cr, w * widthFactor);
        ink();
        cairo_set_line_cap(cr, cap);
        cairo_set_dash(cr, nullptr, 0, 0);
        // Where every turn is a gentle one (a flattened curve's), joins of any kind cover the same
        // pixels, and bevels are the cheapest to fill. The space is now the pen's on the device's.
        if (!closed && deviceScale > 0 && GentleTurns(lines, cairo_get_line_width(cr) * deviceScale / 2))
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        AddToBox(cr, true, pBox);
        cairo_stroke(cr);
        cairo_restore(cr);
    };
    auto fillShape = [&](const GraphicsPath& shape) {
        if (!shape.GetPointCount())
            return;
        if (pRaster) {
            // One figure winds one way whichever way it was drawn; several may cut holes.
            const auto figures = shape.Polylines(static_cast<REAL>(0.25 / std::max(scale, 1e-6)));
            if (figures.size() == 1) {
                toDeviceXY(figures[0].first);
                pRaster->AddPolygon(deviceXY.data(), deviceXY.size() / 2);
                return;
            }
        }
        cairo_new_path(cr);
        shape.AppendToCairo(cr);
        ink();
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        AddToBox(cr, false, pBox);
        cairo_fill(cr);
    };
    // A dashed line: cairo's dashes, unless each dash ends in a triangle.
    // Dashes are cut here and stroked as one path: quicker than cairo's own dashing.
    auto strokeDashed = [&](const std::vector<PointF>& points, bool closed, double widthFactor = 1) {
        if (dashLengths.empty()) {
            strokeLine({points}, closed, widthFactor, CAIRO_LINE_CAP_BUTT);
            return;
        }
        const std::vector<std::vector<PointF>> pieces = DashRun(points, closed, dashLengths, pen.GetDashOffset() * w);
        strokeLine(pieces, false, widthFactor, pen.GetDashCap() == DashCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        if (pen.GetDashCap() != DashCapTriangle)
            return;
        GraphicsPath tips(FillModeWinding);
        for (const std::vector<PointF>& piece : pieces)
            for (int end = 0; end < 2; ++end) {
                const PointF& at = end ? piece.back() : piece.front();
                const PointF& before = end ? piece[piece.size() - 2] : piece[1];
                const PointF d = Along(before, at), n(-d.Y * REAL(w / 2), d.X * REAL(w / 2));
                const PointF tri[3] = {PointF(at.X + n.X, at.Y + n.Y), PointF(at.X - n.X, at.Y - n.Y),
                                       PointF(at.X + d.X * REAL(w / 2), at.Y + d.Y * REAL(w / 2))};
                tips.AddPolygon(tri, 3);
            }
        fillShape(tips);
    };
    for (const Figure& f : figures) {
        const std::vector<PointF>& p = f.points;
        if (f.bInset) {
            // Inside the figure only: a stroke twice as wide, clipped to the figure (by cairo).
            CoverageRaster* pOwn = pRaster;
            pRaster = nullptr;
            cairo_save(cr);
            cairo_new_path(cr);
            AppendPolyline(cr, p, true);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
            strokeDashed(p, true, 2);
            cairo_restore(cr);
            pRaster = pOwn;
            continue;
        }
        if (f.bClosed) {
            strokeDashed(p, true);
            continue;
        }
        if (p.size() >= 2)
            strokeDashed(p, false);
        for (const Pen::EndShapes* pShapes : {&f.start, &f.end}) {
            fillShape(pShapes->fill);
            if (!pShapes->stroke.GetPointCount())
                continue;
            cairo_new_path(cr);
            pShapes->stroke.AppendToCairo(cr);
            cairo_save(cr);
            cairo_transform(cr, &penMatrix);
            pen.ApplyToCairo(cr, w);
            ink();
            cairo_set_dash(cr, nullptr, 0, 0);
            cairo_set_line_cap(cr, pShapes->strokeStartCap == LineCapRound ? CAIRO_LINE_CAP_ROUND
                                   : pShapes->strokeStartCap == LineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                                               : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, pShapes->strokeJoin == LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                    : pShapes->strokeJoin == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                           : CAIRO_LINE_JOIN_MITER);
            AddToBox(cr, true, pBox);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    if (pRaster)
        PaintOwnCoverage(cr, solid, false, pBox);
    if (bDirect)
        return Ok;
    cairo_pattern_t* pCoverage = cairo_pop_group(cr);
    // The source locks to the pen's space when set.
    Unshift(cr);
    cairo_transform(cr, &penMatrix);
    pen.ApplyToCairo(cr);
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    cairo_mask(cr, pCoverage);
    cairo_pattern_destroy(pCoverage);
    return Ok;
}

Status Graphics::Clear(const Color& color)
{
    Status status;
    cairo_t* cr = Begin(false, status, color.GetA() == 255);
    if (!cr)
        return status;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0,
                          color.GetA() / 255.0);
    cairo_paint(cr);
    const bool bWhole = !m_bDeviceClip && m_plan.kind == ClipPlan::Plane;
    End(cr, 0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
    // An opaque clear of the whole image makes it opaque whatever it held.
    if (bWhole && color.GetA() == 255 && m_pDirect)
        m_bOpaque = true;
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

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count)
{
    return DrawCurve(pen, points, count, 0.5f);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension)
{
    return DrawCurve(pen, points, count, 0, count - 1, tension);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, INT offset, INT numberOfSegments,
                           REAL tension)
{
    GraphicsPath path;
    if (path.AddCurve(points, count, offset, numberOfSegments, tension) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, INT count)
{
    return DrawClosedCurve(pen, points, count, 0.5f);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension)
{
    GraphicsPath path;
    if (path.AddClosedCurve(points, count, tension) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, pen, nullptr);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, INT count)
{
    return FillClosedCurve(brush, points, count, FillModeAlternate, 0.5f);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, INT count, FillMode fillMode,
                                 REAL tension)
{
    GraphicsPath path(fillMode);
    if (path.GetLastStatus() != Ok || path.AddClosedCurve(points, count, tension) != Ok)
        return SetStatus(InvalidParameter);
    return Render(path, nullptr, brush);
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
    const PixelFormat format = image->GetPixelFormat();
    cairo_surface_t* pSource = nullptr;
    // Premultiplied pixels are read where they lie; a copy only when they need converting, or when
    // the image is our own target and would be read while written.
    const bool bInPlace = format == PixelFormat32bppPARGB && image != m_pImage &&
                          !(imageAttributes && imageAttributes->HasColorMatrix());
    if (bInPlace) {
        BYTE* pFirst = image->GetPixelData() + static_cast<ptrdiff_t>(top) * image->GetStride() +
                       static_cast<ptrdiff_t>(left) * 4;
        pSource = cairo_image_surface_create_for_data(pFirst, CAIRO_FORMAT_ARGB32, right - left, bottom - top,
                                                      image->GetStride());
        if (cairo_surface_status(pSource) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pSource);
            pSource = nullptr;
        }
    }
    const bool bCopy = !pSource;
    if (bCopy)
        pSource = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
    if (cairo_surface_status(pSource) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSource);
        cairo_destroy(cr);
        return SetStatus(OutOfMemory);
    }
    if (bCopy) {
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
