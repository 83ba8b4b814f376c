#include "editor/SchematicLink.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "editor/LinkCurve.h"
#include "editor/support/Styles.h"
#include "engine/Synth.h"
#include "plugin/AppSettings.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Extra pen width of the segment search, pixels.
constexpr float kSegmentSearchSlack = 4.0f;
constexpr float kMaxBendCoordinate = 32767.0f;

float SchematicFloat(int id) { return GetSchematicStyle(id).m_float; }

Gdiplus::Color SchematicColor(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }

// A pixel position as a bend point: divided by z, rounded half away from zero.
PointF ToBendPoint(const PointF& p, float z)
{
    return PointF(std::round(p.X / z), std::round(p.Y / z));
}

std::vector<PointF> Scaled(std::vector<PointF> points, float z)
{
    for (PointF& p : points)
        p = PointF(p.X * z, p.Y * z);
    return points;
}

// Flattening fine enough for hit tests at any zoom.
constexpr float kHitFlatness = 0.25f;

// The control points bound a Bezier: a cheap rejection before flattening.
bool NearHull(const PointF* p, float reach, const PointF& q)
{
    const float x0 = std::min({p[0].X, p[1].X, p[2].X, p[3].X}) - reach;
    const float x1 = std::max({p[0].X, p[1].X, p[2].X, p[3].X}) + reach;
    const float y0 = std::min({p[0].Y, p[1].Y, p[2].Y, p[3].Y}) - reach;
    const float y1 = std::max({p[0].Y, p[1].Y, p[2].Y, p[3].Y}) + reach;
    return q.X >= x0 && q.X <= x1 && q.Y >= y0 && q.Y <= y1;
}

bool SegmentHit(const PointF* bezier, float width, const PointF& p)
{
    if (!NearHull(bezier, width * 0.5f, p))
        return false;
    std::vector<PointF> polyline{bezier[0]};
    FlattenBezier(bezier, kHitFlatness, polyline);
    return StrokeContains(polyline, width, p);
}

} // namespace

// ---- ends -------------------------------------------------------------------------------------------

CSchematicItem CSchematicLink::GetFromItem() const
{
    return CSchematicItem(m_pLink && m_pLink->GetFrom() ? m_pLink->GetFrom()->GetOwner() : nullptr);
}

CSchematicItem CSchematicLink::GetToItem() const
{
    return CSchematicItem(m_pLink && m_pLink->GetTo() ? m_pLink->GetTo()->GetOwner() : nullptr);
}

int CSchematicLink::GetFromIndex() const { return m_pLink ? m_pLink->GetFromPinIndex() : 0; }
int CSchematicLink::GetToIndex() const { return m_pLink ? m_pLink->GetToIndex() : 0; }
int CSchematicLink::GetFromOrder() const { return m_pLink ? m_pLink->GetFromOrder() : -1; }
int CSchematicLink::GetToOrder() const { return m_pLink ? m_pLink->GetToOrder() : -1; }

PointF CSchematicLink::GetFromPinPoint() const
{
    return m_pLink && m_pLink->GetFrom() ? m_pLink->GetFrom()->GetPosition() : PointF(0, 0);
}

PointF CSchematicLink::GetToPinPoint() const
{
    return m_pLink && m_pLink->GetTo() ? m_pLink->GetTo()->GetPosition() : PointF(0, 0);
}

Gdiplus::Color CSchematicLink::GetColor(float z) const
{
    return m_pLink ? m_pLink->GetColor(z) : SchematicColor(SchematicStyle::ColorLinkDefault);
}

Gdiplus::Color CSchematicLink::GetContrastColor(float z) const
{
    return m_pLink ? m_pLink->GetContrastColor(z) : SchematicColor(SchematicStyle::ColorLinkContrastDefault);
}

// ---- bend points ------------------------------------------------------------------------------------

std::vector<PointF> CSchematicLink::GetBendPoints(float z) const
{
    std::vector<PointF> points;
    const CLinkPoints* pPoints = m_pLink ? m_pLink->GetPoints() : nullptr;
    if (!pPoints)
        return points;
    points.reserve(static_cast<size_t>(pPoints->GetCount()));
    for (int i = 0; i < pPoints->GetCount(); ++i)
        points.emplace_back(static_cast<float>(pPoints->GetX(i)) * z, static_cast<float>(pPoints->GetY(i)) * z);
    return points;
}

std::vector<PointF> CSchematicLink::GetPathPoints() const
{
    if (!m_pLink)
        return {};
    std::vector<PointF> points = GetBendPoints(1.0f);
    points.insert(points.begin(), GetFromPinPoint());
    points.push_back(GetToPinPoint());
    return points;
}

float CSchematicLink::GetTension() const
{
    return IsForcedStraight() ? 0.0f : GetAppSettings().m_fLinkCurvature;
}

bool CSchematicLink::HasBendPoints() const { return m_pLink && m_pLink->GetPoints(); }
bool CSchematicLink::IsForcedStraight() const { return m_pLink && m_pLink->IsStraight(); }

void CSchematicLink::SetForcedStraight(bool straight) const
{
    if (m_pLink)
        m_pLink->SetStraight(straight);
}

bool CSchematicLink::IsLooping() const
{
    return m_pLink && (m_pLink->IsTriggerLooping() || m_pLink->IsValueLooping());
}

int CSchematicLink::InsertBendPointAt(const PointF& p, float z, bool shiftAndCtrl) const
{
    if (!m_pLink || z == 0.0f)
        return -1;
    const int s = FindSegmentAt(p, z);
    if (s < 0)
        return -1;
    CLinkPoints& points = m_pLink->EnsurePoints();
    const PointF b = ToBendPoint(p, z);
    if (s < points.GetCount())
        points.Insert(s, b);
    else
        points.Add(b);
    if (points.GetCount() == 1 && shiftAndCtrl)
        m_pLink->SetStraight(true);
    return s;
}

void CSchematicLink::RemoveBendPoint(int n) const
{
    CLinkPoints* pPoints = m_pLink ? m_pLink->GetPoints() : nullptr;
    if (!pPoints || n < 0 || n >= pPoints->GetCount())
        return;
    pPoints->Remove(n);
    if (pPoints->GetCount() == 0)
        m_pLink->ReleasePoints();
}

void CSchematicLink::MoveBendPoint(int n, const PointF& p, float z) const
{
    CLinkPoints* pPoints = m_pLink ? m_pLink->GetPoints() : nullptr;
    if (!pPoints || n < 0 || n >= pPoints->GetCount() || z == 0.0f)
        return;
    const PointF b = ToBendPoint(p, z);
    pPoints->Set(n, PointF(std::clamp(b.X, 0.0f, kMaxBendCoordinate), std::clamp(b.Y, 0.0f, kMaxBendCoordinate)));
}

void CSchematicLink::OffsetBendPoints(const PointF& delta) const
{
    if (CLinkPoints* pPoints = m_pLink ? m_pLink->GetPoints() : nullptr)
        pPoints->Offset(delta);
}

void CSchematicLink::SetBendPoints(std::vector<PointF>& points, float z) const
{
    std::vector<PointF> taken;
    taken.swap(points);
    if (!m_pLink || z == 0.0f)
        return;
    if (taken.empty()) {
        m_pLink->ReleasePoints();
        return;
    }
    CLinkPoints& list = m_pLink->EnsurePoints();
    list.Clear();
    for (const PointF& p : taken)
        list.Add(ToBendPoint(p, z));
}

int CSchematicLink::FindBendPointAt(const PointF& p, float z, PointF* pPoint) const
{
    const float r = SchematicFloat(SchematicStyle::FloatLinkControlPointProximity) * z;
    const std::vector<PointF> points = GetBendPoints(z);
    for (size_t i = 0; i < points.size(); ++i) {
        const PointF& b = points[i];
        if (b.X - r <= p.X && p.X < b.X + r && b.Y - r <= p.Y && p.Y < b.Y + r) {
            if (pPoint)
                *pPoint = b;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- curve geometry ---------------------------------------------------------------------------------

bool CSchematicLink::IsInShownModule() const
{
    CInstCustom* pParent = m_pLink ? m_pLink->GetParent() : nullptr;
    CSynth* pSynth = pParent ? pParent->GetSynth() : nullptr;
    return pSynth && pSynth->m_pShownModule == pParent;
}

std::vector<PointF> CSchematicLink::CurveAt(float z) const
{
    return CardinalBeziers(Scaled(GetPathPoints(), z), GetTension());
}

int CSchematicLink::FindSegmentAt(const PointF& p, float z) const
{
    if (!m_pLink)
        return 0;
    const float width = SchematicFloat(SchematicStyle::FloatLinkWidth) * z + kSegmentSearchSlack;
    const std::vector<PointF> curve = CurveAt(z);
    for (size_t k = 0; k + 3 < curve.size(); k += 3)
        if (SegmentHit(&curve[k], width, p))
            return static_cast<int>(k / 3);
    return -1;
}

bool CSchematicLink::HitTest(const PointF& p, float z, float extra) const
{
    if (!IsInShownModule())
        return false;
    const float width = SchematicFloat(SchematicStyle::FloatLinkWidth) * z + extra;
    const std::vector<PointF> curve = CurveAt(z);
    for (size_t k = 0; k + 3 < curve.size(); k += 3)
        if (SegmentHit(&curve[k], width, p))
            return true;
    return false;
}

bool CSchematicLink::IntersectsRect(const RectF& r, float z) const
{
    if (!IsInShownModule())
        return false;
    const float width = SchematicFloat(SchematicStyle::FloatLinkWidth) * z;
    return StrokeTouchesRect(FlattenBeziers(CurveAt(z), kHitFlatness), width, r);
}

RectF CSchematicLink::GetBounds(float z) const
{
    if (!m_pLink)
        return RectF(0, 0, 0, 0);
    RectF bounds;
    if (HasBendPoints()) {
        bounds = PointsBounds(FlattenBeziers(CardinalBeziers(GetPathPoints(), GetTension()), 0.01f));
    } else {
        bounds = PointsBounds({GetFromPinPoint(), GetToPinPoint()});
    }
    return RectF(bounds.X * z, bounds.Y * z, bounds.Width * z, bounds.Height * z);
}

float CSchematicLink::FindNearestPoint(const PointF& p, float z, PointF* pPoint, PointF* pNormal) const
{
    PointF point(0, 0);
    PointF normal(0, 1);
    float best = FLT_MAX;
    const std::vector<PointF> line = m_pLink ? FlattenBeziers(CurveAt(z), z * 0.125f) : std::vector<PointF>();
    const auto unitNormal = [](const PointF& a, const PointF& b) {
        const float dx = b.X - a.X, dy = b.Y - a.Y;
        const float len = std::hypot(dx, dy);
        return len > 0 ? PointF(-dy / len, dx / len) : PointF(0, 1);
    };
    const auto offer = [&](const PointF& q, const PointF& n) {
        const float d = std::hypot(p.X - q.X, p.Y - q.Y);
        if (d < best) {
            best = d;
            point = q;
            normal = n;
        }
    };
    if (line.size() >= 2) {
        offer(line.front(), unitNormal(line[0], line[1]));
        offer(line.back(), unitNormal(line[line.size() - 2], line.back()));
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const PointF& a = line[i];
            const PointF& b = line[i + 1];
            // Outside a bend no foot falls inside either segment; the corner itself is on the curve.
            if (i > 0)
                offer(a, unitNormal(line[i - 1], b));
            const float dx = b.X - a.X, dy = b.Y - a.Y;
            const float len2 = dx * dx + dy * dy;
            const float t = (p.X - a.X) * dx + (p.Y - a.Y) * dy;
            // One unit of slack at either end of the unnormalised projection.
            if (len2 <= 0 || t < -1.0f || t > len2 + 1.0f)
                continue;
            const float u = std::clamp(t / len2, 0.0f, 1.0f);
            offer(PointF(a.X + u * dx, a.Y + u * dy), unitNormal(a, b));
        }
    } else if (line.size() == 1) {
        offer(line[0], PointF(0, 1));
    }
    if (pPoint)
        *pPoint = point;
    if (pNormal)
        *pNormal = normal;
    return best;
}

// ---- link candidates --------------------------------------------------------------------------------

CSchematicLinkEnds::CSchematicLinkEnds(const CSchematicItem& from, int fromIndex, const CSchematicItem& to,
                                       int toInput)
    : m_from(from.GetInst()), m_to(to.GetInst()), m_fromOutput(fromIndex - from.GetInputCount()), m_toInput(toInput)
{
}

CSchematicLinkEnds::CSchematicLinkEnds(CLink* pLink)
{
    if (!pLink)
        return;
    const CSchematicLink link(pLink);
    m_from = link.GetFromItem();
    m_to = link.GetToItem();
    m_fromOutput = link.GetFromIndex() - m_from.GetInputCount();
    m_toInput = link.GetToIndex();
}

bool CSchematicLinkEnds::operator==(const CSchematicLinkEnds& other) const
{
    return m_from == other.m_from && m_to == other.m_to && m_fromOutput == other.m_fromOutput &&
           m_toInput == other.m_toInput;
}

Gdiplus::Color CSchematicLinkEnds::GetColor(float z) const
{
    CConnectorBase* pOut = m_from.IsOutputIndex(m_from.GetInputCount() + m_fromOutput)
                               ? m_from.GetConnector(m_from.GetInputCount() + m_fromOutput)
                               : nullptr;
    return pOut ? pOut->GetLinkColor(z) : SchematicColor(SchematicStyle::ColorLinkDefault);
}

CSchematicLinkEnds CSchematicLinkEnds::Retarget(const CSchematicItem& fromRoot, const CSchematicItem& toRoot) const
{
    CSchematicLinkEnds ends;
    ends.m_from = m_from.Retarget(fromRoot, toRoot);
    ends.m_to = m_to.Retarget(fromRoot, toRoot);
    // The same physical output: its combined index on the old item, renumbered on the new one.
    ends.m_fromOutput = m_from.GetInputCount() + m_fromOutput - ends.m_from.GetInputCount();
    ends.m_toInput = m_toInput;
    return ends;
}

CLink* CSchematicLinkEnds::FindLink() const
{
    const int fromIndex = m_from.GetInputCount() + m_fromOutput;
    if (!m_to.IsInputIndex(m_toInput) || !m_from.IsOutputIndex(fromIndex))
        return nullptr;
    CConnectorBase* pOut = m_from.GetConnector(fromIndex);
    for (CLink* pLink : m_to.GetConnector(m_toInput)->GetLinks())
        if (pLink && static_cast<CConnectorBase*>(pLink->GetFrom()) == pOut)
            return pLink;
    return nullptr;
}

std::vector<int> CSchematicLinkEnds::GetFromTypes() const
{
    const int fromIndex = m_from.GetInputCount() + m_fromOutput;
    return m_from.IsOutputIndex(fromIndex) ? m_from.GetConnectorTypes(fromIndex) : std::vector<int>();
}

std::vector<int> CSchematicLinkEnds::GetToTypes() const
{
    return m_to.IsInputIndex(m_toInput) ? m_to.GetConnectorTypes(m_toInput) : std::vector<int>();
}
