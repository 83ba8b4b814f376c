#include "editor/support/toolbox/ListScrollBar.h"

#include <algorithm>

#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Brushes.h"

using Gdiplus::RectF;

namespace {

// A handle never shrinks below this, so that it stays easy to grab.
constexpr float kMinHandle = 12;

} // namespace

CListScrollBar::CListScrollBar(int trackColourId, int handleColourId)
    : CGOButton(RectF(0, 0, 0, 0), true), m_trackColourId(trackColourId), m_handleColourId(handleColourId)
{
}

bool CListScrollBar::SetThumbSize(float size)
{
    size = std::clamp(size, 0.0f, 1.0f);
    if (size == m_thumbSize)
        return false;
    m_thumbSize = size;
    return true;
}

bool CListScrollBar::SetPosition(float position)
{
    position = std::clamp(position, 0.0f, 1.0f);
    if (position == m_position)
        return false;
    m_position = position;
    return true;
}

RectF CListScrollBar::GetHandleRect() const
{
    const bool bHorizontal = m_rect.Width > m_rect.Height;
    const float track = bHorizontal ? m_rect.Width : m_rect.Height;
    const float length = std::min(track, std::max(kMinHandle, track * m_thumbSize));
    const float at = (track - length) * m_position;
    if (bHorizontal)
        return RectF(m_rect.X + at, m_rect.Y, length, m_rect.Height);
    return RectF(m_rect.X, m_rect.Y + at, m_rect.Width, length);
}

void CListScrollBar::Draw(Gdiplus::Graphics* pGraphics, float, const Gdiplus::PointF&)
{
    // A list that fits shows no bar.
    if (!pGraphics || m_thumbSize >= 1.0f)
        return;
    const int state = IsDown() ? 4 : IsHover() ? 2 : 0;
    CNoAntiAliasScope scope(pGraphics, false);
    const Gdiplus::SolidBrush track{Gdiplus::Color(GetUiStyle(m_trackColourId + state).m_color)};
    pGraphics->FillRectangle(&track, m_rect);
    const Gdiplus::SolidBrush handle{Gdiplus::Color(GetUiStyle(m_handleColourId + state).m_color)};
    pGraphics->FillRectangle(&handle, GetHandleRect());
}
