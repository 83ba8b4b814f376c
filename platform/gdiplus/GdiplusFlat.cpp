#include "platform/gdiplus/GdiplusFlat.h"

#include <memory>
#include <new>

namespace Gdiplus {

namespace {

template <class F>
Status Guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (...) {
        return GenericError;
    }
}

// Runs f on the object, or answers InvalidParameter for a null handle.
template <class T, class F>
Status With(T* p, F&& f) noexcept
{
    if (!p)
        return InvalidParameter;
    return Guarded([&] { return f(*p); });
}

// Hands out a new object whose construction status is Ok, else deletes it.
template <class T>
Status HandOut(std::unique_ptr<T> p, Status status, T** out)
{
    if (status != Ok)
        return status;
    *out = p.release();
    return Ok;
}

} // namespace

// ---------------------------------------------------------------- paths

GpStatus GdipCreatePath(GpFillMode brushMode, GpPath** path)
{
    return With(path, [&](GpPath*& out) {
        auto p = std::make_unique<GraphicsPath>(brushMode);
        const Status status = p->GetLastStatus();
        return HandOut(std::move(p), status, &out);
    });
}

GpStatus GdipDeletePath(GpPath* path)
{
    return With(path, [](GpPath& p) {
        delete &p;
        return Ok;
    });
}

GpStatus GdipClonePath(GpPath* path, GpPath** clonePath)
{
    if (!clonePath)
        return InvalidParameter;
    return With(path, [&](GpPath& p) {
        *clonePath = p.Clone();
        return Ok;
    });
}

GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height)
{
    return With(path, [&](GpPath& p) { return p.AddRectangle(RectF(x, y, width, height)); });
}

GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return With(path, [&](GpPath& p) { return p.AddLine(x1, y1, x2, y2); });
}

GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count)
{
    return With(path, [&](GpPath& p) { return p.AddLines(points, count); });
}

GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height)
{
    return With(path, [&](GpPath& p) { return p.AddEllipse(x, y, width, height); });
}

GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return With(path, [&](GpPath& p) { return p.AddArc(x, y, width, height, startAngle, sweepAngle); });
}

GpStatus GdipAddPathPie(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return With(path, [&](GpPath& p) { return p.AddPie(x, y, width, height, startAngle, sweepAngle); });
}

GpStatus GdipAddPathCurve(GpPath* path, const GpPointF* points, INT count)
{
    return With(path, [&](GpPath& p) { return p.AddCurve(points, count); });
}

GpStatus GdipAddPathCurve2(GpPath* path, const GpPointF* points, INT count, REAL tension)
{
    return With(path, [&](GpPath& p) { return p.AddCurve(points, count, tension); });
}

GpStatus GdipAddPathCurve3(GpPath* path, const GpPointF* points, INT count, INT offset, INT numberOfSegments,
                           REAL tension)
{
    return With(path, [&](GpPath& p) { return p.AddCurve(points, count, offset, numberOfSegments, tension); });
}

GpStatus GdipAddPathClosedCurve(GpPath* path, const GpPointF* points, INT count)
{
    return With(path, [&](GpPath& p) { return p.AddClosedCurve(points, count); });
}

GpStatus GdipAddPathClosedCurve2(GpPath* path, const GpPointF* points, INT count, REAL tension)
{
    return With(path, [&](GpPath& p) { return p.AddClosedCurve(points, count, tension); });
}

GpStatus GdipAddPathBeziers(GpPath* path, const GpPointF* points, INT count)
{
    return With(path, [&](GpPath& p) { return p.AddBeziers(points, count); });
}

GpStatus GdipAddPathPolygon(GpPath* path, const GpPointF* points, INT count)
{
    return With(path, [&](GpPath& p) { return p.AddPolygon(points, count); });
}

GpStatus GdipAddPathPath(GpPath* path, const GpPath* addingPath, BOOL connect)
{
    return With(path, [&](GpPath& p) { return p.AddPath(addingPath, connect); });
}

GpStatus GdipClosePathFigure(GpPath* path)
{
    return With(path, [](GpPath& p) { return p.CloseFigure(); });
}

GpStatus GdipFlattenPath(GpPath* path, GpMatrix* matrix, REAL flatness)
{
    return With(path, [&](GpPath& p) { return p.Flatten(matrix, flatness); });
}

GpStatus GdipWindingModeOutline(GpPath* path, GpMatrix* matrix, REAL flatness)
{
    return With(path, [&](GpPath& p) { return p.Outline(matrix, flatness); });
}

GpStatus GdipGetPointCount(GpPath* path, INT* count)
{
    if (!count)
        return InvalidParameter;
    return With(path, [&](GpPath& p) {
        *count = p.GetPointCount();
        return Ok;
    });
}

GpStatus GdipGetPathData(GpPath* path, GpPathData* pathData)
{
    if (!pathData || !pathData->Points || !pathData->Types)
        return InvalidParameter;
    return With(path, [&](GpPath& p) {
        const INT n = p.GetPointCount();
        if (pathData->Count < n)
            return InsufficientBuffer;
        std::copy(p.Points().begin(), p.Points().end(), pathData->Points);
        std::copy(p.Types().begin(), p.Types().end(), pathData->Types);
        pathData->Count = n;
        return Ok;
    });
}

GpStatus GdipWidenPath(GpPath* nativePath, GpPen* pen, GpMatrix* matrix, REAL flatness)
{
    if (!pen)
        return InvalidParameter;
    return With(nativePath, [&](GpPath& p) { return p.Widen(pen, matrix, flatness); });
}

GpStatus GdipTransformPath(GpPath* path, GpMatrix* matrix)
{
    return With(path, [&](GpPath& p) { return p.Transform(matrix); });
}

GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen)
{
    return With(path, [&](GpPath& p) { return p.GetBounds(bounds, matrix, pen); });
}

GpStatus GdipIsVisiblePathPoint(GpPath* path, REAL x, REAL y, GpGraphics* graphics, BOOL* result)
{
    if (!result)
        return InvalidParameter;
    return With(path, [&](GpPath& p) {
        *result = p.IsVisible(x, y, graphics);
        return Ok;
    });
}

GpStatus GdipIsOutlineVisiblePathPoint(GpPath* path, REAL x, REAL y, GpPen* pen, GpGraphics* graphics,
                                       BOOL* result)
{
    if (!result || !pen)
        return InvalidParameter;
    return With(path, [&](GpPath& p) {
        *result = p.IsOutlineVisible(PointF(x, y), pen, graphics);
        return Ok;
    });
}

// ---------------------------------------------------------------- matrices and regions

GpStatus GdipCreateMatrix(GpMatrix** matrix)
{
    return With(matrix, [](GpMatrix*& out) {
        out = new Matrix();
        return Ok;
    });
}

GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix)
{
    return With(matrix, [&](GpMatrix*& out) {
        out = new Matrix(m11, m12, m21, m22, dx, dy);
        return Ok;
    });
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix)
{
    return With(matrix, [](GpMatrix& m) {
        delete &m;
        return Ok;
    });
}

GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL scaleX, REAL scaleY, GpMatrixOrder order)
{
    return With(matrix, [&](GpMatrix& m) { return m.Scale(scaleX, scaleY, order); });
}

GpStatus GdipCreateRegion(GpRegion** region)
{
    return With(region, [](GpRegion*& out) {
        out = new Region();
        return Ok;
    });
}

GpStatus GdipCreateRegionRect(const GpRectF* rect, GpRegion** region)
{
    if (!rect)
        return InvalidParameter;
    return With(region, [&](GpRegion*& out) {
        auto p = std::make_unique<Region>(*rect);
        const Status status = p->GetLastStatus();
        return HandOut(std::move(p), status, &out);
    });
}

GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region)
{
    if (!path)
        return InvalidParameter;
    return With(region, [&](GpRegion*& out) {
        out = new Region(path);
        return Ok;
    });
}

GpStatus GdipDeleteRegion(GpRegion* region)
{
    return With(region, [](GpRegion& r) {
        delete &r;
        return Ok;
    });
}

GpStatus GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, CombineMode combineMode)
{
    if (!rect)
        return InvalidParameter;
    return With(region, [&](GpRegion& r) { return r.Combine(*rect, combineMode); });
}

GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode combineMode)
{
    return With(region, [&](GpRegion& r) { return r.Combine(path, combineMode); });
}

GpStatus GdipCombineRegionRegion(GpRegion* region, GpRegion* region2, CombineMode combineMode)
{
    return With(region, [&](GpRegion& r) { return r.Combine(region2, combineMode); });
}

GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect)
{
    if (!graphics)
        return InvalidParameter;
    return With(region, [&](GpRegion& r) { return r.GetBounds(rect, graphics); });
}

// ---------------------------------------------------------------- clip

GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode combineMode)
{
    return With(graphics, [&](GpGraphics& g) { return g.SetClip(RectF(x, y, width, height), combineMode); });
}

GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode combineMode)
{
    return With(graphics, [&](GpGraphics& g) { return g.SetClip(path, combineMode); });
}

GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode combineMode)
{
    return With(graphics, [&](GpGraphics& g) { return g.SetClip(region, combineMode); });
}

GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region)
{
    return With(graphics, [&](GpGraphics& g) { return g.GetClip(region); });
}

GpStatus GdipIsClipEmpty(GpGraphics* graphics, BOOL* result)
{
    if (!result)
        return InvalidParameter;
    return With(graphics, [&](GpGraphics& g) {
        *result = g.IsClipEmpty();
        return Ok;
    });
}

// ---------------------------------------------------------------- pens and caps

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen)
{
    if (unit != UnitWorld && unit != UnitPixel)
        return unit >= UnitDisplay && unit <= UnitMillimeter ? NotImplemented : InvalidParameter;
    return With(pen, [&](GpPen*& out) {
        auto p = std::make_unique<Pen>(Color(color), width);
        const Status status = p->GetInitStatus();
        return HandOut(std::move(p), status, &out);
    });
}

GpStatus GdipDeletePen(GpPen* pen)
{
    return With(pen, [](GpPen& p) {
        delete &p;
        return Ok;
    });
}

GpStatus GdipSetPenWidth(GpPen* pen, REAL width)
{
    return With(pen, [&](GpPen& p) { return p.SetWidth(width); });
}

GpStatus GdipGetPenWidth(GpPen* pen, REAL* width)
{
    if (!width)
        return InvalidParameter;
    return With(pen, [&](GpPen& p) {
        *width = p.GetWidth();
        return Ok;
    });
}

GpStatus GdipSetPenColor(GpPen* pen, ARGB argb)
{
    return With(pen, [&](GpPen& p) { return p.SetColor(Color(argb)); });
}

GpStatus GdipGetPenColor(GpPen* pen, ARGB* argb)
{
    if (!argb)
        return InvalidParameter;
    return With(pen, [&](GpPen& p) {
        Color c;
        const Status status = p.GetColor(&c);
        if (status == Ok)
            *argb = c.GetValue();
        return status;
    });
}

GpStatus GdipGetPenFillType(GpPen* pen, GpPenType* type)
{
    if (!type)
        return InvalidParameter;
    return With(pen, [&](GpPen& p) {
        *type = p.GetPenType();
        return Ok;
    });
}

GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush)
{
    return With(pen, [&](GpPen& p) { return p.SetBrush(brush); });
}

GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle dashStyle)
{
    return With(pen, [&](GpPen& p) { return p.SetDashStyle(dashStyle); });
}

GpStatus GdipSetPenMode(GpPen* pen, GpPenAlignment penMode)
{
    return With(pen, [&](GpPen& p) { return p.SetAlignment(penMode); });
}

GpStatus GdipSetPenStartCap(GpPen* pen, GpLineCap startCap)
{
    return With(pen, [&](GpPen& p) { return p.SetStartCap(startCap); });
}

GpStatus GdipSetPenEndCap(GpPen* pen, GpLineCap endCap)
{
    return With(pen, [&](GpPen& p) { return p.SetEndCap(endCap); });
}

GpStatus GdipSetPenCustomStartCap(GpPen* pen, GpCustomLineCap* customCap)
{
    if (!customCap)
        return InvalidParameter;
    return With(pen, [&](GpPen& p) { return p.SetCustomStartCap(customCap); });
}

GpStatus GdipSetPenCustomEndCap(GpPen* pen, GpCustomLineCap* customCap)
{
    if (!customCap)
        return InvalidParameter;
    return With(pen, [&](GpPen& p) { return p.SetCustomEndCap(customCap); });
}

GpStatus GdipSetPenDashCap197819(GpPen* pen, GpDashCap dashCap)
{
    return With(pen, [&](GpPen& p) { return p.SetDashCap(dashCap); });
}

GpStatus GdipSetPenLineJoin(GpPen* pen, GpLineJoin lineJoin)
{
    return With(pen, [&](GpPen& p) { return p.SetLineJoin(lineJoin); });
}

GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL miterLimit)
{
    return With(pen, [&](GpPen& p) { return p.SetMiterLimit(miterLimit); });
}

GpStatus GdipScalePenTransform(GpPen* pen, REAL sx, REAL sy, GpMatrixOrder order)
{
    return With(pen, [&](GpPen& p) { return p.ScaleTransform(sx, sy, order); });
}

GpStatus GdipResetPenTransform(GpPen* pen)
{
    return With(pen, [](GpPen& p) { return p.ResetTransform(); });
}

GpStatus GdipCreateCustomLineCap(GpPath* fillPath, GpPath* strokePath, GpLineCap baseCap, REAL baseInset,
                                 GpCustomLineCap** customCap)
{
    return With(customCap, [&](GpCustomLineCap*& out) {
        auto p = std::make_unique<CustomLineCap>(fillPath, strokePath, baseCap, baseInset);
        const Status status = p->GetInitStatus();
        return HandOut(std::move(p), status, &out);
    });
}

GpStatus GdipDeleteCustomLineCap(GpCustomLineCap* customCap)
{
    return With(customCap, [](GpCustomLineCap& c) {
        delete &c;
        return Ok;
    });
}

GpStatus GdipSetCustomLineCapWidthScale(GpCustomLineCap* customCap, REAL widthScale)
{
    return With(customCap, [&](GpCustomLineCap& c) { return c.SetWidthScale(widthScale); });
}

GpStatus GdipSetCustomLineCapStrokeCaps(GpCustomLineCap* customCap, GpLineCap startCap, GpLineCap endCap)
{
    return With(customCap, [&](GpCustomLineCap& c) { return c.SetStrokeCaps(startCap, endCap); });
}

GpStatus GdipSetCustomLineCapStrokeJoin(GpCustomLineCap* customCap, GpLineJoin lineJoin)
{
    return With(customCap, [&](GpCustomLineCap& c) { return c.SetStrokeJoin(lineJoin); });
}

// ---------------------------------------------------------------- brushes

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush)
{
    return With(brush, [&](GpSolidFill*& out) {
        out = new SolidBrush(Color(color));
        return Ok;
    });
}

GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB color)
{
    return With(brush, [&](GpSolidFill& b) { return b.SetColor(Color(color)); });
}

GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color)
{
    if (!color)
        return InvalidParameter;
    return With(brush, [&](GpSolidFill& b) {
        Color c;
        const Status status = b.GetColor(&c);
        *color = c.GetValue();
        return status;
    });
}

GpStatus GdipCreateLineBrushFromRectWithAngle(const GpRectF* rect, ARGB color1, ARGB color2, REAL angle,
                                              BOOL isAngleScalable, GpWrapMode wrapMode,
                                              GpLineGradient** lineGradient)
{
    if (!rect)
        return InvalidParameter;
    return With(lineGradient, [&](GpLineGradient*& out) {
        auto p = std::make_unique<LinearGradientBrush>(*rect, Color(color1), Color(color2), angle, isAngleScalable);
        Status status = p->GetInitStatus();
        if (status == Ok)
            status = p->SetWrapMode(wrapMode);
        return HandOut(std::move(p), status, &out);
    });
}

GpStatus GdipSetLineBlend(GpLineGradient* brush, const REAL* blend, const REAL* positions, INT count)
{
    return With(brush, [&](GpLineGradient& b) { return b.SetBlend(blend, positions, count); });
}

GpStatus GdipSetLineLinearBlend(GpLineGradient* brush, REAL focus, REAL scale)
{
    return With(brush, [&](GpLineGradient& b) { return b.SetBlendTriangularShape(focus, scale); });
}

GpStatus GdipSetLineSigmaBlend(GpLineGradient* brush, REAL focus, REAL scale)
{
    return With(brush, [&](GpLineGradient& b) { return b.SetBlendBellShape(focus, scale); });
}

GpStatus GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* blend, const REAL* positions, INT count)
{
    if (!blend || count < 2 || count > kMaxPathPoints)
        return InvalidParameter;
    return With(brush, [&](GpLineGradient& b) {
        std::vector<Color> colors(blend, blend + count);
        return b.SetInterpolationColors(colors.data(), positions, count);
    });
}

GpStatus GdipSetLineWrapMode(GpLineGradient* brush, GpWrapMode wrapMode)
{
    return With(brush, [&](GpLineGradient& b) { return b.SetWrapMode(wrapMode); });
}

GpStatus GdipRotateLineTransform(GpLineGradient* brush, REAL angle, GpMatrixOrder order)
{
    return With(brush, [&](GpLineGradient& b) { return b.RotateTransform(angle, order); });
}

GpStatus GdipScaleLineTransform(GpLineGradient* brush, REAL sx, REAL sy, GpMatrixOrder order)
{
    return With(brush, [&](GpLineGradient& b) { return b.ScaleTransform(sx, sy, order); });
}

GpStatus GdipTranslateLineTransform(GpLineGradient* brush, REAL dx, REAL dy, GpMatrixOrder order)
{
    return With(brush, [&](GpLineGradient& b) { return b.TranslateTransform(dx, dy, order); });
}

GpStatus GdipResetLineTransform(GpLineGradient* brush)
{
    return With(brush, [](GpLineGradient& b) { return b.ResetTransform(); });
}

GpStatus GdipGetBrushType(GpBrush* brush, GpBrushType* type)
{
    if (!type)
        return InvalidParameter;
    return With(brush, [&](GpBrush& b) {
        *type = b.GetType();
        return Ok;
    });
}

GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** cloneBrush)
{
    if (!cloneBrush)
        return InvalidParameter;
    return With(brush, [&](GpBrush& b) {
        *cloneBrush = b.Clone();
        return Ok;
    });
}

GpStatus GdipDeleteBrush(GpBrush* brush)
{
    return With(brush, [](GpBrush& b) {
        delete &b;
        return Ok;
    });
}

// ---------------------------------------------------------------- drawing

namespace {

template <class F>
Status Draw(GpGraphics* graphics, const void* tool, F&& f) noexcept
{
    if (!tool)
        return InvalidParameter;
    return With(graphics, f);
}

} // namespace

GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawLine(pen, x1, y1, x2, y2); });
}

GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawLines(pen, points, count); });
}

GpStatus GdipDrawArc(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                     REAL sweepAngle)
{
    return Draw(graphics, pen,
                [&](GpGraphics& g) { return g.DrawArc(pen, x, y, width, height, startAngle, sweepAngle); });
}

GpStatus GdipDrawBeziers(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawBeziers(pen, points, count); });
}

GpStatus GdipDrawCurve(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawCurve(pen, points, count); });
}

GpStatus GdipDrawCurve2(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count, REAL tension)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawCurve(pen, points, count, tension); });
}

GpStatus GdipDrawCurve3(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count, INT offset,
                        INT numberOfSegments, REAL tension)
{
    return Draw(graphics, pen,
                [&](GpGraphics& g) { return g.DrawCurve(pen, points, count, offset, numberOfSegments, tension); });
}

GpStatus GdipDrawClosedCurve(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawClosedCurve(pen, points, count); });
}

GpStatus GdipDrawClosedCurve2(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count, REAL tension)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawClosedCurve(pen, points, count, tension); });
}

GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawEllipse(pen, x, y, width, height); });
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawPath(pen, path); });
}

GpStatus GdipDrawPie(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                     REAL sweepAngle)
{
    return Draw(graphics, pen,
                [&](GpGraphics& g) { return g.DrawPie(pen, x, y, width, height, startAngle, sweepAngle); });
}

GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawPolygon(pen, points, count); });
}

GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return Draw(graphics, pen, [&](GpGraphics& g) { return g.DrawRectangle(pen, x, y, width, height); });
}

GpStatus GdipFillClosedCurve(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count)
{
    return Draw(graphics, brush, [&](GpGraphics& g) { return g.FillClosedCurve(brush, points, count); });
}

GpStatus GdipFillClosedCurve2(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count,
                              REAL tension, GpFillMode fillMode)
{
    return Draw(graphics, brush,
                [&](GpGraphics& g) { return g.FillClosedCurve(brush, points, count, fillMode, tension); });
}

GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return Draw(graphics, brush, [&](GpGraphics& g) { return g.FillEllipse(brush, x, y, width, height); });
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path)
{
    return Draw(graphics, brush, [&](GpGraphics& g) { return g.FillPath(brush, path); });
}

GpStatus GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height,
                     REAL startAngle, REAL sweepAngle)
{
    return Draw(graphics, brush,
                [&](GpGraphics& g) { return g.FillPie(brush, x, y, width, height, startAngle, sweepAngle); });
}

GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count,
                         GpFillMode fillMode)
{
    return Draw(graphics, brush, [&](GpGraphics& g) { return g.FillPolygon(brush, points, count, fillMode); });
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return Draw(graphics, brush, [&](GpGraphics& g) { return g.FillRectangle(brush, x, y, width, height); });
}

// ---------------------------------------------------------------- text

GpStatus GdipCreateStringFormat(INT formatAttributes, LANGID language, GpStringFormat** format)
{
    return With(format, [&](GpStringFormat*& out) {
        auto p = std::make_unique<StringFormat>(formatAttributes, language);
        const Status status = p->GetInitStatus();
        return HandOut(std::move(p), status, &out);
    });
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format)
{
    return With(format, [](GpStringFormat& f) {
        delete &f;
        return Ok;
    });
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags)
{
    return With(format, [&](GpStringFormat& f) { return f.SetFormatFlags(flags); });
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags)
{
    if (!flags)
        return InvalidParameter;
    return With(format, [&](const GpStringFormat& f) {
        *flags = f.GetFormatFlags();
        return Ok;
    });
}

GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align)
{
    return With(format, [&](GpStringFormat& f) { return f.SetAlignment(align); });
}

GpStatus GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align)
{
    if (!align)
        return InvalidParameter;
    return With(format, [&](const GpStringFormat& f) {
        *align = f.GetAlignment();
        return Ok;
    });
}

GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align)
{
    return With(format, [&](GpStringFormat& f) { return f.SetLineAlignment(align); });
}

GpStatus GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align)
{
    if (!align)
        return InvalidParameter;
    return With(format, [&](const GpStringFormat& f) {
        *align = f.GetLineAlignment();
        return Ok;
    });
}

GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming)
{
    return With(format, [&](GpStringFormat& f) { return f.SetTrimming(trimming); });
}

GpStatus GdipSetStringFormatTabStops(GpStringFormat* format, REAL firstTabOffset, INT count, const REAL* tabStops)
{
    return With(format, [&](GpStringFormat& f) { return f.SetTabStops(firstTabOffset, count, tabStops); });
}

GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                        const GpRectF* layoutRect, const GpStringFormat* stringFormat, const GpBrush* brush)
{
    if (!layoutRect || !brush || !font || !string)
        return InvalidParameter;
    return With(graphics, [&](GpGraphics& g) {
        return g.DrawString(string, length, font, *layoutRect, stringFormat, brush);
    });
}

GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                           const GpRectF* layoutRect, const GpStringFormat* stringFormat, GpRectF* boundingBox,
                           INT* codepointsFitted, INT* linesFilled)
{
    if (!layoutRect || !boundingBox || !font || !string)
        return InvalidParameter;
    return With(graphics, [&](GpGraphics& g) {
        return g.MeasureString(string, length, font, *layoutRect, stringFormat, boundingBox, codepointsFitted,
                               linesFilled);
    });
}

// ---------------------------------------------------------------- images

namespace {

// Hands out a bitmap whose status is Ok, else deletes it and answers its status.
Status HandOutImage(Bitmap* pRaw, GpBitmap** out)
{
    std::unique_ptr<Bitmap> p(pRaw);
    const Status status = p ? p->GetLastStatus() : OutOfMemory;
    return HandOut(std::move(p), status, out);
}

} // namespace

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap)
{
    if (!filename)
        return InvalidParameter;
    return With(bitmap, [&](GpBitmap*& out) { return HandOutImage(Bitmap::FromFile(filename), &out); });
}

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap)
{
    return With(bitmap, [&](GpBitmap*& out) {
        return HandOutImage(new Bitmap(width, height, stride, format, scan0), &out);
    });
}

GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap)
{
    if (!stream)
        return InvalidParameter;
    return With(bitmap, [&](GpBitmap*& out) { return HandOutImage(Bitmap::FromStream(stream), &out); });
}

GpStatus GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, PixelFormat format, GpBitmap* srcBitmap,
                              GpBitmap** dstBitmap)
{
    if (!dstBitmap)
        return InvalidParameter;
    return With(srcBitmap, [&](GpBitmap& b) {
        Bitmap* pCopy = b.Clone(x, y, width, height, format);
        if (!pCopy)
            return b.GetLastStatus() == Ok ? InvalidParameter : b.GetLastStatus();
        *dstBitmap = pCopy;
        return Ok;
    });
}

GpStatus GdipDisposeImage(GpImage* image)
{
    return With(image, [](GpImage& i) {
        delete &i;
        return Ok;
    });
}

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams)
{
    return With(image, [&](GpImage& i) { return i.Save(filename, clsidEncoder, encoderParams); });
}

GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* clsidEncoder,
                               const EncoderParameters* encoderParams)
{
    return With(image, [&](GpImage& i) { return i.Save(stream, clsidEncoder, encoderParams); });
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width)
{
    if (!width)
        return InvalidParameter;
    return With(image, [&](GpImage& i) {
        *width = i.GetWidth();
        return Ok;
    });
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height)
{
    if (!height)
        return InvalidParameter;
    return With(image, [&](GpImage& i) {
        *height = i.GetHeight();
        return Ok;
    });
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics)
{
    if (!graphics)
        return InvalidParameter;
    return With(image, [&](GpImage& i) {
        auto p = std::make_unique<Graphics>(&i);
        const Status status = p->GetLastStatus();
        return HandOut(std::move(p), status, graphics);
    });
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics)
{
    return With(graphics, [](GpGraphics& g) {
        delete &g;
        return Ok;
    });
}

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedBitmapData)
{
    return With(bitmap, [&](GpBitmap& b) { return b.LockBits(rect, flags, format, lockedBitmapData); });
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData)
{
    return With(bitmap, [&](GpBitmap& b) { return b.UnlockBits(lockedBitmapData); });
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color)
{
    if (!color)
        return InvalidParameter;
    return With(bitmap, [&](GpBitmap& b) {
        Color c;
        const Status status = b.GetPixel(x, y, &c);
        if (status == Ok)
            *color = c.GetValue();
        return status;
    });
}

GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color)
{
    return With(bitmap, [&](GpBitmap& b) { return b.SetPixel(x, y, Color(color)); });
}

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height)
{
    return Draw(graphics, image, [&](GpGraphics& g) { return g.DrawImage(image, x, y, width, height); });
}

GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit,
                               const GpImageAttributes* imageAttributes, DrawImageAbort, void*)
{
    return Draw(graphics, image, [&](GpGraphics& g) {
        return g.DrawImage(image, RectF(dstx, dsty, dstwidth, dstheight), srcx, srcy, srcwidth, srcheight, srcUnit,
                           imageAttributes);
    });
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr)
{
    return With(imageattr, [](GpImageAttributes*& out) {
        out = new ImageAttributes();
        return Ok;
    });
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr)
{
    return With(imageattr, [](GpImageAttributes& a) {
        delete &a;
        return Ok;
    });
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageattr, ColorAdjustType type, BOOL enableFlag,
                                           const ColorMatrix* colorMatrix, const ColorMatrix*, ColorMatrixFlags flags)
{
    return With(imageattr, [&](GpImageAttributes& a) {
        return enableFlag ? a.SetColorMatrix(colorMatrix, flags, type) : a.ClearColorMatrix(type);
    });
}

// ---------------------------------------------------------------- texture, hatch and path-gradient brushes

namespace {

template <class T>
Status HandOutBrush(std::unique_ptr<T> p, T** out)
{
    const Status status = p->GetInitStatus();
    return HandOut(std::move(p), status, out);
}

} // namespace

GpStatus GdipCreateTexture(GpImage* image, GpWrapMode wrapmode, GpTexture** texture)
{
    if (!image)
        return InvalidParameter;
    return With(texture, [&](GpTexture*& out) {
        return HandOutBrush(std::make_unique<TextureBrush>(image, wrapmode), &out);
    });
}

GpStatus GdipSetTextureWrapMode(GpTexture* brush, GpWrapMode wrapmode)
{
    return With(brush, [&](GpTexture& b) { return b.SetWrapMode(wrapmode); });
}

GpStatus GdipRotateTextureTransform(GpTexture* brush, REAL angle, GpMatrixOrder order)
{
    return With(brush, [&](GpTexture& b) { return b.RotateTransform(angle, order); });
}

GpStatus GdipScaleTextureTransform(GpTexture* brush, REAL sx, REAL sy, GpMatrixOrder order)
{
    return With(brush, [&](GpTexture& b) { return b.ScaleTransform(sx, sy, order); });
}

GpStatus GdipTranslateTextureTransform(GpTexture* brush, REAL dx, REAL dy, GpMatrixOrder order)
{
    return With(brush, [&](GpTexture& b) { return b.TranslateTransform(dx, dy, order); });
}

GpStatus GdipResetTextureTransform(GpTexture* brush)
{
    return With(brush, [](GpTexture& b) { return b.ResetTransform(); });
}

GpStatus GdipCreateHatchBrush(GpHatchStyle hatchstyle, ARGB forecol, ARGB backcol, GpHatch** brush)
{
    return With(brush, [&](GpHatch*& out) {
        return HandOutBrush(std::make_unique<HatchBrush>(hatchstyle, Color(forecol), Color(backcol)), &out);
    });
}

GpStatus GdipCreatePathGradient(const GpPointF* points, INT count, GpWrapMode wrapMode, GpPathGradient** polyGradient)
{
    return With(polyGradient, [&](GpPathGradient*& out) {
        return HandOutBrush(std::make_unique<PathGradientBrush>(points, count, wrapMode), &out);
    });
}

GpStatus GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** polyGradient)
{
    if (!path)
        return InvalidParameter;
    return With(polyGradient, [&](GpPathGradient*& out) {
        return HandOutBrush(std::make_unique<PathGradientBrush>(path), &out);
    });
}

GpStatus GdipGetPathGradientPointCount(GpPathGradient* brush, INT* count)
{
    if (!count)
        return InvalidParameter;
    return With(brush, [&](GpPathGradient& b) {
        *count = b.GetPointCount();
        return Ok;
    });
}

GpStatus GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB colors)
{
    return With(brush, [&](GpPathGradient& b) { return b.SetCenterColor(Color(colors)); });
}

GpStatus GdipSetPathGradientCenterPoint(GpPathGradient* brush, const GpPointF* points)
{
    if (!points)
        return InvalidParameter;
    return With(brush, [&](GpPathGradient& b) { return b.SetCenterPoint(*points); });
}

GpStatus GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* color, INT* count)
{
    if (!color || !count || *count <= 0 || *count > kMaxPathPoints)
        return InvalidParameter;
    return With(brush, [&](GpPathGradient& b) {
        std::vector<Color> colors(color, color + *count);
        return b.SetSurroundColors(colors.data(), count);
    });
}

GpStatus GdipSetPathGradientFocusScales(GpPathGradient* brush, REAL xScale, REAL yScale)
{
    return With(brush, [&](GpPathGradient& b) { return b.SetFocusScales(xScale, yScale); });
}

GpStatus GdipSetPathGradientBlend(GpPathGradient* brush, const REAL* blend, const REAL* positions, INT count)
{
    return With(brush, [&](GpPathGradient& b) { return b.SetBlend(blend, positions, count); });
}

GpStatus GdipSetPathGradientLinearBlend(GpPathGradient* brush, REAL focus, REAL scale)
{
    return With(brush, [&](GpPathGradient& b) { return b.SetBlendTriangularShape(focus, scale); });
}

GpStatus GdipSetPathGradientSigmaBlend(GpPathGradient* brush, REAL focus, REAL scale)
{
    return With(brush, [&](GpPathGradient& b) { return b.SetBlendBellShape(focus, scale); });
}

GpStatus GdipSetPathGradientPresetBlend(GpPathGradient* brush, const ARGB* blend, const REAL* positions, INT count)
{
    if (!blend || count < 2 || count > kMaxPathPoints)
        return InvalidParameter;
    return With(brush, [&](GpPathGradient& b) {
        std::vector<Color> colors(blend, blend + count);
        return b.SetInterpolationColors(colors.data(), positions, count);
    });
}

GpStatus GdipSetPathGradientWrapMode(GpPathGradient* brush, GpWrapMode wrapmode)
{
    return With(brush, [&](GpPathGradient& b) { return b.SetWrapMode(wrapmode); });
}

GpStatus GdipRotatePathGradientTransform(GpPathGradient* brush, REAL angle, GpMatrixOrder order)
{
    return With(brush, [&](GpPathGradient& b) { return b.RotateTransform(angle, order); });
}

GpStatus GdipScalePathGradientTransform(GpPathGradient* brush, REAL sx, REAL sy, GpMatrixOrder order)
{
    return With(brush, [&](GpPathGradient& b) { return b.ScaleTransform(sx, sy, order); });
}

GpStatus GdipTranslatePathGradientTransform(GpPathGradient* brush, REAL dx, REAL dy, GpMatrixOrder order)
{
    return With(brush, [&](GpPathGradient& b) { return b.TranslateTransform(dx, dy, order); });
}

GpStatus GdipResetPathGradientTransform(GpPathGradient* brush)
{
    return With(brush, [](GpPathGradient& b) { return b.ResetTransform(); });
}

} // namespace Gdiplus
