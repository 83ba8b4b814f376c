#include "components/gui/ViewPrimitives.h"

#include <cmath>
#include <memory>

#include "components/gui/DrawComponents.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/PaintTool.h"
#include "core/Connector.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kRectBuiltAs = 219;
constexpr WORD kRoundRectBuiltAs = 98;
constexpr WORD kEllipseBuiltAs = 221;
// A line drawn with a brush is this wide, in grid units.
constexpr float kBrushLineWidth = 0.2f;
// Corners this small or smaller (pixels) are drawn square.
constexpr float kSquareCornerPixels = 0.1f;

bool UsableRange(float d)
{
    return std::isfinite(d) && d != 0.0f;
}

std::vector<PointF>* ReadPoints(CInst* pInst, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(3);
    return pIn ? pIn->GetPointArray(id) : nullptr;
}

std::vector<float>* ReadValues(CInst* pInst, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(3);
    return pIn ? pIn->GetFloatArray(id) : nullptr;
}

} // namespace

// ---- common steps ------------------------------------------------------------------------------

void CInstViewPrimitive::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                                  const RectF* pClip, int flags, int index)
{
    CConnectorIn* pAreaIn = GetInput(1);
    const RectF* pArea = index == 0 && pGraphics && pAreaIn ? pAreaIn->GetArea(id) : nullptr;
    CConnectorIn* pToolIn = pArea ? GetInput(2) : nullptr;
    CPaintTool* pTool = pToolIn ? pToolIn->GetPaintTool(id) : nullptr;
    if (pTool) {
        // Copied: the figure pulls more inputs, and the area's producer may answer again.
        const RectF area = *pArea;
        const Gdiplus::Pen* pPen = pTool->GetScaledPen(origin, scale);
        const Gdiplus::Brush* pBrush = pPen ? nullptr : pTool->GetScaledBrush(origin, scale);
        if (pPen || pBrush)
            Figure({id, pGraphics, origin, scale, area, PlaceArea(area, origin, scale), pPen, pBrush});
    }
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
}

float CInstViewPrimitive::FloatOr(int n, DWORD id, float fallback)
{
    return HasInputLink(this, n) ? GetInput(n)->GetFloat(id) : fallback;
}

bool CInstViewPrimitive::PlaceInputPoints(const SFigure& f, std::vector<PointF>& placed)
{
    std::vector<PointF>* pPoints = ReadPoints(this, f.id);
    placed.clear();
    if (!pPoints)
        return false;
    // Copied: the range inputs are pulled after the list.
    const std::vector<PointF> points = *pPoints;
    return PlacePoints(points, f.area, f.origin, f.step, FloatOr(4, f.id, -1.0f), FloatOr(5, f.id, 1.0f),
                       FloatOr(6, f.id, 1.0f), FloatOr(7, f.id, -1.0f), placed);
}

bool CInstViewPrimitive::BoolAt(int n, DWORD id)
{
    CConnectorIn* pIn = GetInput(n);
    return pIn && pIn->GetBoolean(id);
}

void CInstViewPrimitive::StrokePath(const SFigure& f, const Gdiplus::GraphicsPath& path)
{
    if (f.pPen) {
        f.pGraphics->DrawPath(f.pPen, &path);
        return;
    }
    const Gdiplus::Pen brushPen(f.pBrush, kBrushLineWidth * f.step);
    f.pGraphics->DrawPath(&brushPen, &path);
}

void CInstViewPrimitive::OutlineOrFill(const SFigure& f, const Gdiplus::GraphicsPath& path)
{
    if (f.pPen)
        f.pGraphics->DrawPath(f.pPen, &path);
    else
        f.pGraphics->FillPath(f.pBrush, &path);
}

// ---- mapping -----------------------------------------------------------------------------------

bool PlacePoints(const std::vector<PointF>& points, const RectF& area, const PointF& origin, float step, float lx,
                 float rx, float ty, float by, std::vector<PointF>& placed)
{
    const float dx = rx - lx;
    const float dy = by - ty;
    placed.clear();
    if (!UsableRange(dx) || !UsableRange(dy) || points.empty())
        return false;
    placed.reserve(points.size());
    for (const PointF& p : points)
        placed.emplace_back(step * area.X + step * area.Width * (p.X - lx) / dx - origin.X,
                            step * area.Y + step * area.Height * (p.Y - ty) / dy - origin.Y);
    return true;
}

float GraphFraction(int i, int n, bool bLogX)
{
    if (n <= 1)
        return 0.0f;
    const float f = static_cast<float>(i) / static_cast<float>(n - 1);
    if (bLogX && i > 0)
        return 0.1f * std::log2(f) + 1.0f;
    return f;
}

bool PlaceValues(const std::vector<float>& values, const RectF& area, const PointF& origin, float step, float t,
                 float b, bool bLogX, std::vector<PointF>& placed)
{
    const float db = b - t;
    placed.clear();
    if (!UsableRange(db) || values.empty())
        return false;
    const int n = static_cast<int>(values.size());
    placed.reserve(values.size());
    for (int i = 0; i < n; ++i)
        placed.emplace_back(step * area.X + step * area.Width * GraphFraction(i, n, bLogX) - origin.X,
                            step * area.Y + step * area.Height * (values[i] - t) / db - origin.Y);
    return true;
}

namespace {

// The points as a path: a cardinal spline of the default tension, or straight segments.
void AddPointsToPath(Gdiplus::GraphicsPath& path, const std::vector<PointF>& points, bool bCurve, bool bClosed)
{
    const INT count = static_cast<INT>(points.size());
    if (bClosed)
        bCurve ? path.AddClosedCurve(points.data(), count) : path.AddPolygon(points.data(), count);
    else if (bCurve && count > 1)
        path.AddCurve(points.data(), count);
    else
        path.AddLines(points.data(), count);
}

// A circle of radius s about each point, in list order.
void DrawDots(const std::vector<PointF>& placed, float s, Gdiplus::Graphics* pGraphics, const Gdiplus::Pen* pPen, const Gdiplus::Brush* pBrush)
{
    for (const PointF& p : placed) {
        const RectF box(p.X - s, p.Y - s, 2 * s, 2 * s);
        if (pPen)
            pGraphics->DrawEllipse(pPen, box);
        else
            pGraphics->FillEllipse(pBrush, box);
    }
}

} // namespace

// ---- members -----------------------------------------------------------------------------------

void CInstViewDrawLine::Figure(const SFigure& f)
{
    Gdiplus::GraphicsPath path;
    path.AddLine(f.placed.X, f.placed.Y, f.placed.GetRight(), f.placed.GetBottom());
    StrokePath(f, path);
}

CInstViewDrawRect::CInstViewDrawRect(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstViewPrimitive(kRectBuiltAs, pParent, pPosition)
{
}

void CInstViewDrawRect::Figure(const SFigure& f)
{
    const float c = std::fabs(FloatOr(3, f.id, 0.0f)) * f.step;
    Gdiplus::GraphicsPath path;
    if (c > kSquareCornerPixels)
        AddRoundRectToPath(&path, f.placed, c, c, c, c);
    else
        path.AddRectangle(f.placed);
    OutlineOrFill(f, path);
}

CInstViewDrawRoundRect::CInstViewDrawRoundRect(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstViewPrimitive(kRoundRectBuiltAs, pParent, pPosition)
{
}

void CInstViewDrawRoundRect::Figure(const SFigure& f)
{
    const float c = FloatOr(3, f.id, 1.0f) * f.step;
    Gdiplus::GraphicsPath path;
    AddRoundRectToPath(&path, f.placed, c, c, c, c);
    OutlineOrFill(f, path);
}

CInstViewDrawEllipse::CInstViewDrawEllipse(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstViewPrimitive(kEllipseBuiltAs, pParent, pPosition)
{
}

void CInstViewDrawEllipse::Figure(const SFigure& f)
{
    Gdiplus::GraphicsPath path;
    path.AddEllipse(f.placed);
    OutlineOrFill(f, path);
}

void CInstViewDrawArc::Figure(const SFigure& f)
{
    Gdiplus::GraphicsPath path;
    path.AddArc(f.placed, FloatOr(3, f.id, 0.0f), FloatOr(4, f.id, 0.0f));
    if (f.pPen) {
        f.pGraphics->DrawPath(f.pPen, &path);
        return;
    }
    path.CloseFigure();
    f.pGraphics->FillPath(f.pBrush, &path);
}

void CInstViewDrawPie::Figure(const SFigure& f)
{
    Gdiplus::GraphicsPath path;
    path.AddPie(f.placed, FloatOr(3, f.id, 0.0f), FloatOr(4, f.id, 0.0f));
    OutlineOrFill(f, path);
}

void CInstViewDrawDots::Figure(const SFigure& f)
{
    const float s = std::fabs(FloatOr(8, f.id, 0.25f)) * f.step;
    std::vector<PointF> placed;
    if (s == 0.0f || !PlaceInputPoints(f, placed))
        return;
    DrawDots(placed, s, f.pGraphics, f.pPen, f.pBrush);
}

void CInstViewDrawPointLines::Figure(const SFigure& f)
{
    std::vector<PointF> placed;
    if (!PlaceInputPoints(f, placed))
        return;
    Gdiplus::GraphicsPath path;
    AddPointsToPath(path, placed, BoolAt(8, f.id), false);
    StrokePath(f, path);
}

void CInstViewDrawPolygon::Figure(const SFigure& f)
{
    std::vector<PointF> placed;
    if (!PlaceInputPoints(f, placed))
        return;
    Gdiplus::GraphicsPath path;
    AddPointsToPath(path, placed, BoolAt(8, f.id), true);
    OutlineOrFill(f, path);
}

void CInstViewDrawGraphDots::Figure(const SFigure& f)
{
    std::vector<float>* pValues = ReadValues(this, f.id);
    if (!pValues)
        return;
    const std::vector<float> values = *pValues;
    const float s = std::fabs(FloatOr(7, f.id, 0.25f)) * f.step;
    std::vector<PointF> placed;
    if (s == 0.0f ||
        !PlaceValues(values, f.area, f.origin, f.step, FloatOr(4, f.id, 1.0f), FloatOr(5, f.id, -1.0f), BoolAt(6, f.id),
                     placed))
        return;
    DrawDots(placed, s, f.pGraphics, f.pPen, f.pBrush);
}

void CInstViewDrawLineGraph::Figure(const SFigure& f)
{
    std::vector<float>* pValues = ReadValues(this, f.id);
    if (!pValues)
        return;
    const std::vector<float> values = *pValues;
    const float t = FloatOr(4, f.id, 1.0f);
    const float b = FloatOr(5, f.id, -1.0f);
    std::vector<PointF> placed;
    if (!PlaceValues(values, f.area, f.origin, f.step, t, b, BoolAt(6, f.id), placed))
        return;
    Gdiplus::GraphicsPath path;
    AddPointsToPath(path, placed, BoolAt(7, f.id), false);
    if (f.pPen) {
        f.pGraphics->DrawPath(f.pPen, &path);
        return;
    }
    // The area under the graph: down to the value 0 when it lies inside the range, else the bottom.
    const bool bZeroInside = (t > 0 && 0 > b) || (t < 0 && 0 < b);
    const float base = bZeroInside ? f.step * f.area.Y + f.step * f.area.Height * (0 - t) / (b - t) - f.origin.Y
                                   : f.step * (f.area.Y + f.area.Height) - f.origin.Y;
    path.AddLine(placed.back(), PointF(f.placed.GetRight(), base));
    path.AddLine(PointF(f.placed.GetRight(), base), PointF(f.placed.X, base));
    path.CloseFigure();
    f.pGraphics->FillPath(f.pBrush, &path);
}
