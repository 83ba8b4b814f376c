#include "editor/support/toolbox/ToolboxIcons.h"

#include <algorithm>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

bool HasAlpha(ARGB colour) { return (colour >> 24) != 0; }

PointF Crossing(const PointF& a1, const PointF& a2, const PointF& b1, const PointF& b2)
{
    const float dax = a2.X - a1.X, day = a2.Y - a1.Y, dbx = b2.X - b1.X, dby = b2.Y - b1.Y;
    const float d = dax * dby - day * dbx;
    if (d == 0)
        return a1;
    const float t = ((b1.X - a1.X) * dby - (b1.Y - a1.Y) * dbx) / d;
    return PointF(a1.X + t * dax, a1.Y + t * day);
}

// Fill then outline of a closed figure, each only when its colour shows.
void FillAndOutline(Gdiplus::Graphics* pGraphics, const PointF* points, int count, ARGB fill, ARGB outline,
                    float penWidth)
{
    if (HasAlpha(fill)) {
        const Gdiplus::SolidBrush brush{Gdiplus::Color(fill)};
        pGraphics->FillPolygon(&brush, points, count);
    }
    if (HasAlpha(outline)) {
        Gdiplus::Pen pen(Gdiplus::Color(outline), penWidth);
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        pGraphics->DrawPolygon(&pen, points, count);
    }
}

} // namespace

RectF CGOVectorIcon::PixelRect(float z, const PointF& origin, bool bRound) const
{
    RectF r = ScaleRectF(RectF(m_rect.X + origin.X, m_rect.Y + origin.Y, m_rect.Width, m_rect.Height), z, true);
    if (bRound)
        r = RectF(RoundAway(r.X), RoundAway(r.Y), RoundAway(r.Width), RoundAway(r.Height));
    return r;
}

void CGOIconFavorite::GetStarPoints(const RectF& r, PointF points[10])
{
    const float cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, rx = r.Width / 2, ry = r.Height / 2;
    const PointF outer[5] = {{cx, cy - ry},
                             {cx + rx, cy - ry / 4},
                             {cx + 0.65f * rx, cy + ry},
                             {cx - 0.65f * rx, cy + ry},
                             {cx - rx, cy - ry / 4}};
    for (int i = 0; i < 5; ++i) {
        points[2 * i] = outer[i];
        // Between outer i and i + 1: where the line from i to i + 2 meets the one from i + 1 to i - 1.
        points[2 * i + 1] = Crossing(outer[i], outer[(i + 2) % 5], outer[(i + 1) % 5], outer[(i + 4) % 5]);
    }
}

void CGOIconFavorite::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = PixelRect(z, origin, false);
    PointF points[10];
    GetStarPoints(r, points);
    FillAndOutline(pGraphics, points, 10, GetFillColour(), GetOutlineColour(), std::max(1.0f, r.Height / 12));
}

void CGOIconTag::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = PixelRect(z, origin, false);
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    const PointF points[5] = {
        {x + 0.55f * w, y}, {x + w, y + 0.45f * h}, {x + 0.45f * w, y + h}, {x, y + h}, {x, y + 0.55f * h}};
    const RectF hole(x + 0.18f * w, y + 0.64f * h, 0.18f * w, 0.18f * h);
    if (HasAlpha(GetFillColour())) {
        Gdiplus::GraphicsPath holePath;
        holePath.AddEllipse(hole);
        CClipScope clip(pGraphics, holePath, Gdiplus::CombineModeExclude);
        FillAndOutline(pGraphics, points, 5, GetFillColour(), 0, 1);
    }
    if (HasAlpha(GetOutlineColour())) {
        Gdiplus::Pen pen(Gdiplus::Color(GetOutlineColour()), std::max(1.0f, h / 12));
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        pGraphics->DrawPolygon(&pen, points, 5);
        pGraphics->DrawEllipse(&pen, hole);
    }
}

void CGOIconMoveConnector::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = PixelRect(z, origin, true);
    const float top = r.Y, bottom = r.Y + r.Height, mid = r.X + r.Width / 2;
    const bool bUp = m_direction == 0;
    const PointF points[3] = {{mid, bUp ? top : bottom}, {r.X + r.Width, bUp ? bottom : top}, {r.X, bUp ? bottom : top}};
    Gdiplus::Pen pen(Gdiplus::Color(GetOutlineColour()), std::max(1.0f, r.Height / 16));
    pen.SetLineJoin(Gdiplus::LineJoinBevel);
    pGraphics->DrawPolygon(&pen, points, 3);
}

void CGOIconRenameConnector::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = PixelRect(z, origin, true);
    const float right = r.X + r.Width, bottom = r.Y + r.Height;
    const PointF points[4] = {{r.X, bottom}, {r.X, r.Y}, {right, bottom}, {right, r.Y}};
    Gdiplus::Pen pen(Gdiplus::Color(GetOutlineColour()), std::max(1.0f, r.Height / 16));
    pen.SetLineJoin(Gdiplus::LineJoinBevel);
    pGraphics->DrawLines(&pen, points, 4);
}

void CGOIconRemoveConnector::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    RectF r = PixelRect(z, origin, true);
    // Even sides put the crossing on a pixel corner, so both strokes cover the same pixels.
    r.Width = 2 * std::floor(r.Width / 2);
    r.Height = 2 * std::floor(r.Height / 2);
    const Gdiplus::Pen pen(Gdiplus::Color(GetOutlineColour()), std::max(1.0f, r.Height / 16));
    pGraphics->DrawLine(&pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
    pGraphics->DrawLine(&pen, r.X, r.Y + r.Height, r.X + r.Width, r.Y);
}

void CGOIconAddConnector::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = PixelRect(z, origin, true);
    const float cx = RoundAway(r.X + r.Width / 2), cy = RoundAway(r.Y + r.Height / 2);
    const float m = RoundAway(std::min(cx - r.X, cy - r.Y));
    const Gdiplus::Pen pen(Gdiplus::Color(GetOutlineColour()), std::max(1.0f, r.Height / 12));
    pGraphics->DrawLine(&pen, cx - m, cy, cx + m, cy);
    pGraphics->DrawLine(&pen, cx, cy - m, cx, cy + m);
}
