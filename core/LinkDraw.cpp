// The painting of a link: its line or curve, the arrow before the input pin and the order ticks.
#include <cmath>
#include <vector>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/Connector.h"
#include "core/ConnectorSymbol.h"
#include "core/Link.h"
#include "editor/support/Styles.h"
#include "plugin/AppSettings.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

constexpr float kOverlapEpsilon = 1.1920929e-7f;   // 2^-23
// Grid units.
constexpr float kOutputClearDiameter = 2.4f;
constexpr float kInputClearDiameter = 4.1f;
constexpr float kArrowLookBack = 2.0f;
constexpr float kArrowFrom = 2.4f * 0.85f;
constexpr float kArrowTo = 1.4f * 0.85f;
constexpr float kArrowPenWidth = 0.5f;
constexpr float kTicksFromOutput = 1.2f;
constexpr float kTicksFromInput = 2.2f;

float Distance(const PointF& a, const PointF& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// The unit vector from a towards b; zero when they coincide.
PointF Direction(const PointF& a, const PointF& b)
{
    const float d = Distance(a, b);
    return d > 0 ? PointF((b.X - a.X) / d, (b.Y - a.Y) / d) : PointF(0, 0);
}

PointF Along(const PointF& p, const PointF& direction, float distance)
{
    return PointF(p.X + direction.X * distance, p.Y + direction.Y * distance);
}

bool Overlaps(const RectF& a, const RectF& b)
{
    const float w = std::min(a.X + a.Width, b.X + b.Width) - std::max(a.X, b.X);
    const float h = std::min(a.Y + a.Height, b.Y + b.Height) - std::max(a.Y, b.Y);
    return w > kOverlapEpsilon && h > kOverlapEpsilon;
}

float SchematicFloat(int id) { return GetSchematicStyle(id).m_float; }
Gdiplus::Color SchematicColor(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }

int PositionInList(const std::vector<CLink*>& links, const CLink* pLink)
{
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i] == pLink)
            return static_cast<int>(i);
    return 0;
}

// count ticks from the pin along the direction, the first starting at start pixels.
void DrawOrderTicks(Gdiplus::Graphics* pGraphics, const PointF& pin, const PointF& direction, int count, float start,
                    float scale)
{
    if (count <= 0 || (direction.X == 0 && direction.Y == 0))
        return;
    const float length = SchematicFloat(SchematicStyle::FloatLinkOrderIndicatorLength) * scale;
    const float gap = SchematicFloat(SchematicStyle::FloatLinkOrderIndicatorSpace) * scale;
    Gdiplus::Pen pen(SchematicColor(SchematicStyle::ColorLinkOrderIndicatorColor),
                     SchematicFloat(SchematicStyle::FloatLinkOrderIndicatorWidth) * scale);
    for (int k = 0; k < count; ++k) {
        const float d = (length + gap) * static_cast<float>(k) + 1.0f + start;
        pGraphics->DrawLine(&pen, Along(pin, direction, d), Along(pin, direction, d + length - 1.0f));
    }
}

} // namespace

void CLink::Draw(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip, bool dragging,
                 const Gdiplus::PointF& dragPoint, float colorState)
{
    if (!pGraphics || !m_pFrom || !m_pTo || !std::isfinite(scale) || !(scale > 0))
        return;
    const PointF from = ScalePointF(m_pFrom->GetPosition(), scale);
    PointF to = ScalePointF(m_pTo->GetPosition(), scale);
    if (dragging && dragPoint.X > 0 && dragPoint.Y > 0)
        to = dragPoint;
    if (from.Equals(to))
        return;

    // Output pin, bend points, input pin, in pixels.
    std::vector<PointF> points{from};
    if (m_pPoints)
        for (int n = 0; n < m_pPoints->GetCount(); ++n)
            points.push_back(PointF(static_cast<float>(m_pPoints->GetX(n)) * scale,
                                    static_cast<float>(m_pPoints->GetY(n)) * scale));
    points.push_back(to);
    const bool bCurve = points.size() > 2;

    Gdiplus::GraphicsPath path;
    RectF bounds;
    if (bCurve) {
        const float tension = m_straight ? 0.0f : GetAppSettings().m_fLinkCurvature;
        path.AddCurve(points.data(), static_cast<INT>(points.size()), tension);
        path.GetBounds(&bounds);
    } else {
        path.AddLine(from, to);
        bounds = NormalizeRectF(RectF(from.X, from.Y, to.X - from.X, to.Y - from.Y));
    }
    if (pClip) {
        const RectF widened(bounds.X - scale, bounds.Y - scale, bounds.Width + 2 * scale, bounds.Height + 2 * scale);
        if (!Overlaps(widened, *pClip))
            return;
    }

    Gdiplus::Color colour;
    if (dragging)
        colour = SchematicColor(SchematicStyle::ColorLinkDragging);
    else if (m_triggerLooping || m_valueLooping)
        colour = SchematicColor(SchematicStyle::ColorLinkError);
    else if (m_pFrom->GetTypeSymbol())
        colour = m_pFrom->GetLinkColor(colorState);
    else
        colour = SchematicColor(SchematicStyle::ColorLinkDefault);

    Gdiplus::Pen pen(colour, GetLinkWidth() * scale);
    if (dragging || (m_triggerLooping && !m_valueLooping))
        pen.SetDashStyle(Gdiplus::DashStyleDash);
    else if (m_valueLooping && !m_triggerLooping)
        pen.SetDashStyle(Gdiplus::DashStyleDot);
    else if (m_valueLooping && m_triggerLooping)
        pen.SetDashStyle(Gdiplus::DashStyleDashDot);
    {
        // The line stays off the pins.
        Gdiplus::GraphicsPath pins;
        const float r1 = kOutputClearDiameter * scale / 2, r2 = kInputClearDiameter * scale / 2;
        pins.AddEllipse(from.X - r1, from.Y - r1, 2 * r1, 2 * r1);
        pins.AddEllipse(to.X - r2, to.Y - r2, 2 * r2, 2 * r2);
        CClipScope clearPins(pGraphics, pins, Gdiplus::CombineModeExclude);
        pGraphics->DrawPath(&pen, &path);
    }

    // The arrow points along the path as it reaches the input pin.
    PointF back = from;
    if (bCurve) {
        Gdiplus::GraphicsPath flat(path);
        flat.Flatten();
        const std::vector<PointF>& flatPoints = flat.Points();
        for (size_t i = flatPoints.size(); i-- > 0;)
            if (Distance(flatPoints[i], to) >= kArrowLookBack * scale) {
                back = flatPoints[i];
                break;
            }
    }
    const PointF toward = Direction(back, to);
    Gdiplus::Pen arrow(colour, kArrowPenWidth * scale);
    arrow.SetEndCap(Gdiplus::LineCapArrowAnchor);
    pGraphics->DrawLine(&arrow, Along(to, toward, -kArrowFrom * scale), Along(to, toward, -kArrowTo * scale));

    DrawOrderTicks(pGraphics, from, Direction(from, points[1]), PositionInList(m_pFrom->GetLinks(), this),
                   kTicksFromOutput * scale, scale);
    DrawOrderTicks(pGraphics, to, Direction(to, points[points.size() - 2]), PositionInList(m_pTo->GetLinks(), this),
                   kTicksFromInput * scale, scale);
}
