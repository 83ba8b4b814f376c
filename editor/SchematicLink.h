#pragma once
// CSchematicLink, the editor's handle of one link: the queries on its two ends, the editing of its
// bend points and the geometry of its drawn curve. CSchematicLinkEnds, a link candidate: two item
// handles and the output and input numbers, for links about to be made or to be made again.
// Plain copyable values that own nothing. User-interface thread.
//
// Bend points are grid units; p are pixels of the shown module, z its zoom.

#include <utility>
#include <vector>

#include "editor/SchematicItem.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CLink;
class CConnectorIn;
class CConnectorOut;

class CSchematicLink {
public:
    CSchematicLink() = default;
    explicit CSchematicLink(CLink* pLink) : m_pLink(pLink) {}

    CLink* GetLink() const { return m_pLink; }
    // The components at the output and input ends; empty handles for a null link.
    static std::pair<CSchematicItem, CSchematicItem> GetEnds(CLink* pLink);
    bool IsEmpty() const { return m_pLink == nullptr; }
    bool operator==(const CSchematicLink& other) const { return m_pLink == other.m_pLink; }
    bool operator!=(const CSchematicLink& other) const { return m_pLink != other.m_pLink; }

    // ---- ends -----------------------------------------------------------------------------------
    CSchematicItem GetFromItem() const;
    CSchematicItem GetToItem() const;
    // The combined index of the output end.
    int GetFromIndex() const;
    int GetToIndex() const;
    // 0..255, -1 for an empty handle.
    int GetFromOrder() const;
    int GetToOrder() const;
    Gdiplus::PointF GetFromPinPoint() const;
    Gdiplus::PointF GetToPinPoint() const;
    Gdiplus::Color GetColor(float z) const;
    Gdiplus::Color GetContrastColor(float z) const;

    // ---- bend points ----------------------------------------------------------------------------
    // Times z; empty when there are none.
    std::vector<Gdiplus::PointF> GetBendPoints(float z) const;
    // Output pin, bend points, input pin, grid units.
    std::vector<Gdiplus::PointF> GetPathPoints() const;
    // 0 when forced straight, else the link-curvature preference.
    float GetTension() const;
    bool HasBendPoints() const;
    bool IsForcedStraight() const;
    void SetForcedStraight(bool straight) const;
    bool IsLooping() const;
    // The segment index, or -1 when p is on no segment. With SHIFT and CTRL held, a first bend point
    // makes the link straight.
    int InsertBendPointAt(const Gdiplus::PointF& p, float z, bool shiftAndCtrl = false) const;
    // The list goes with its last point.
    void RemoveBendPoint(int n) const;
    // Clamped to 0..32767.
    void MoveBendPoint(int n, const Gdiplus::PointF& p, float z) const;
    // Grid units, truncated.
    void OffsetBendPoints(const Gdiplus::PointF& delta) const;
    // Not clamped; points is emptied. An empty vector removes the list.
    void SetBendPoints(std::vector<Gdiplus::PointF>& points, float z) const;
    // The first bend point within the half-open proximity square, or -1.
    int FindBendPointAt(const Gdiplus::PointF& p, float z, Gdiplus::PointF* pPoint = nullptr) const;

    // ---- curve geometry (pixels) ----------------------------------------------------------------
    int FindSegmentAt(const Gdiplus::PointF& p, float z) const;
    // Both false unless the link's module is the shown one.
    bool HitTest(const Gdiplus::PointF& p, float z, float extra) const;
    bool IntersectsRect(const Gdiplus::RectF& r, float z) const;
    Gdiplus::RectF GetBounds(float z) const;
    // The distance from p to the curve, with the nearest point and the unit normal there.
    float FindNearestPoint(const Gdiplus::PointF& p, float z, Gdiplus::PointF* pPoint,
                           Gdiplus::PointF* pNormal) const;

private:
    bool IsInShownModule() const;
    // The curve's Bezier points in pixels.
    std::vector<Gdiplus::PointF> CurveAt(float z) const;

    CLink* m_pLink = nullptr;
};

class CSchematicLinkEnds {
public:
    CSchematicLinkEnds() = default;
    // fromIndex is a combined index on the from item.
    CSchematicLinkEnds(const CSchematicItem& from, int fromIndex, const CSchematicItem& to, int toInput);
    explicit CSchematicLinkEnds(CLink* pLink);

    // The items' flash bytes are not compared.
    bool operator==(const CSchematicLinkEnds& other) const;
    bool operator!=(const CSchematicLinkEnds& other) const { return !(*this == other); }

    Gdiplus::Color GetColor(float z) const;
    // Onto a twin tree, keeping the same physical output.
    CSchematicLinkEnds Retarget(const CSchematicItem& fromRoot, const CSchematicItem& toRoot) const;
    // The existing link between the two ends, or null.
    CLink* FindLink() const;
    std::vector<int> GetFromTypes() const;
    std::vector<int> GetToTypes() const;

    // ---- checks (LinkCandidates.cpp) ------------------------------------------------------------
    // Output number m_fromOutput of the from component, input m_toInput of the to component; null
    // without one.
    CConnectorOut* GetFromConnector() const;
    CConnectorIn* GetToConnector() const;
    // 0 without a from connector.
    int GetFromType() const;
    // The link would join a poly stream section that holds both a poly-to-mono end point and a
    // signal analyser.
    bool HasEndPointConflict() const;
    // The connector types may be linked; shift allows every pair.
    bool IsCompatible(bool shift = false) const;

    CSchematicItem m_from;
    CSchematicItem m_to;
    int m_fromOutput = -1;
    int m_toInput = -1;
};
