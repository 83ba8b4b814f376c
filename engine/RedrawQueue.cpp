#include "engine/RedrawQueue.h"

#include <algorithm>

using Gdiplus::RectF;

namespace {

bool IsFlat(const RectF& r) { return r.Width <= kMinAreaExtent || r.Height <= kMinAreaExtent; }

// Touching edges count as meeting, so that neighbouring strips join.
bool AreasMeet(const RectF& a, const RectF& b)
{
    return a.X <= b.GetRight() && b.X <= a.GetRight() && a.Y <= b.GetBottom() && b.Y <= a.GetBottom();
}

} // namespace

bool UnionAreas(RectF& result, const RectF& a, const RectF& b)
{
    const float left = std::min(a.X, b.X);
    const float top = std::min(a.Y, b.Y);
    const float right = std::max(a.GetRight(), b.GetRight());
    const float bottom = std::max(a.GetBottom(), b.GetBottom());
    result = RectF(left, top, right - left, bottom - top);
    return result.Width > kMinAreaExtent && result.Height > kMinAreaExtent;
}

void CRedrawQueue::Queue(CInst* pItem, const RectF& area, bool bMerge)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (IsFlat(area)) {
        if (std::find(m_whole.begin(), m_whole.end(), pItem) == m_whole.end())
            m_whole.push_back(pItem);
        return;
    }
    RectF merged = area;
    if (bMerge) {
        // A union can reach areas the new one did not meet, so repeat until nothing joins.
        bool bJoined = true;
        while (bJoined) {
            bJoined = false;
            for (auto it = m_areas.begin(); it != m_areas.end(); ++it) {
                if (it->first == pItem && AreasMeet(it->second, merged)) {
                    UnionAreas(merged, merged, it->second);
                    m_areas.erase(it);
                    bJoined = true;
                    break;
                }
            }
        }
    }
    m_areas.emplace_back(pItem, merged);
}

void CRedrawQueue::Remove(const std::vector<CInst*>& items)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto listed = [&items](CInst* p) { return std::find(items.begin(), items.end(), p) != items.end(); };
    std::erase_if(m_whole, listed);
    std::erase_if(m_areas, [&listed](const auto& entry) { return listed(entry.first); });
}

void CRedrawQueue::SwapOut(WholeList& whole, AreaList& areas)
{
    whole.clear();
    areas.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    whole.swap(m_whole);
    areas.swap(m_areas);
}

bool CRedrawQueue::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_whole.empty() && m_areas.empty();
}
