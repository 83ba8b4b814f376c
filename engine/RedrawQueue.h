#pragma once
// The engine's two redraw queues: items to repaint whole, and pending areas per item (grid units,
// relative to the item). The queue lock is a leaf lock: nothing is called while it is held.
// Any thread may queue; the user-interface thread drains.

#include <mutex>
#include <utility>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

class CInst;

// Widths and heights at or below this count as empty.
constexpr float kMinAreaExtent = 1.0f / 8388608.0f;   // 2^-23

// The smallest area holding a and b. True when the result's width and height are both above 2^-23.
bool UnionAreas(Gdiplus::RectF& result, const Gdiplus::RectF& a, const Gdiplus::RectF& b);

class CRedrawQueue {
public:
    // The items in first-queued order; a null item stands for the whole view.
    using WholeList = std::vector<CInst*>;
    using AreaList = std::vector<std::pair<CInst*, Gdiplus::RectF>>;

    // An area of no width or height queues the item whole; otherwise the area joins the item's
    // pending areas, first united with every pending area it meets when bMerge is set.
    void Queue(CInst* pItem, const Gdiplus::RectF& area, bool bMerge);
    // Drops the items from both queues.
    void Remove(const std::vector<CInst*>& items);
    // Takes both queues out, leaving them empty.
    void SwapOut(WholeList& whole, AreaList& areas);
    bool IsEmpty() const;

private:
    mutable std::mutex m_lock;
    WholeList m_whole;
    AreaList m_areas;
};
