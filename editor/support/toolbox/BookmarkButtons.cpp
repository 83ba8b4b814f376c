#include "editor/support/toolbox/BookmarkButtons.h"

#include <cmath>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/graphics/ItemLists.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr unsigned kBookmarkFont = 31;
// A corner radius of 5: the corner squares are twice that.
constexpr float kChipCorner = 10;

} // namespace

CGOViewportItemBookmarkBtn::CGOViewportItemBookmarkBtn(CGOViewportItem* pItem)
    : CGOButton(RectF(0, 0, 0, 0), true), m_pItem(pItem)
{
}

CGOViewportItemBookmarkBtn::~CGOViewportItemBookmarkBtn() = default;

bool CGOViewportItemBookmarkBtn::IsVisible() const
{
    if (!CGOButton::IsVisible() || !m_pItem)
        return false;
    return !m_pItem->GetBookmarkLabel().IsEmpty() || m_pItem->IsCurrent();
}

Gdiplus::Font* CGOViewportItemBookmarkBtn::GetFont()
{
    if (!m_pFont)
        m_pFont.reset(CreateStyleFont(kBookmarkFont, 12 / 1.25f));
    return m_pFont.get();
}

ARGB CGOViewportItemBookmarkBtn::ColourFrom(const int (&bases)[6], int kind) const
{
    const int base = kind >= 0 && kind < 6 ? bases[kind] : bases[0];
    const int state = IsDown() ? 2 : IsHover() ? 1 : 0;
    return GetUiStyle(base + state).m_color;
}

void CGOViewportItemBookmarkBtn::Draw(Gdiplus::Graphics* pGraphics, float, const PointF&)
{
    if (!pGraphics || !m_pItem)
        return;
    const CString label = m_pItem->GetBookmarkLabel();
    const bool bLabel = !label.IsEmpty();
    {
        CAntiAliasScope smooth(pGraphics, false);
        const Gdiplus::SolidBrush fill{Gdiplus::Color(GetColor(bLabel ? kBackground : kAddBackground))};
        FillRoundRect(pGraphics, &fill, m_rect, kChipCorner, kChipCorner, kChipCorner, kChipCorner);
        const Gdiplus::Pen border(Gdiplus::Color(GetColor(bLabel ? kBorder : kAddBorder)), 1);
        DrawRoundRect(pGraphics, &border, m_rect, kChipCorner, kChipCorner, kChipCorner, kChipCorner);
    }
    if (bLabel) {
        DrawStringInRect(pGraphics, m_rect, label, GetFont(), Gdiplus::Color(GetColor(kText)), 1, 1, false);
        return;
    }
    const float cx = std::round(m_rect.X + m_rect.Width / 2), cy = std::round(m_rect.Y + m_rect.Height / 2);
    const float g = std::trunc(m_rect.Height / 3), t = std::trunc(m_rect.Height / 8);
    Gdiplus::GraphicsPath plus(Gdiplus::FillModeWinding);
    plus.AddRectangle(RectF(cx - g, cy - t, 2 * g, 2 * t));
    plus.AddRectangle(RectF(cx - t, cy - g, 2 * t, 2 * g));
    const Gdiplus::SolidBrush sign{Gdiplus::Color(GetColor(kAddSign))};
    pGraphics->FillPath(&sign, &plus);
}

ARGB CGOBookmarkItemBookmarkBtn::GetColor(int kind) const
{
    using namespace UiStyle;
    static constexpr int kBases[6] = {ColorBookmarkItemBookmarkBackground,    ColorBookmarkItemBookmarkBorder,
                                      ColorBookmarkItemBookmarkText,          ColorBookmarkItemAddBookmarkBackground,
                                      ColorBookmarkItemAddBookmarkBorder,     ColorBookmarkItemAddBookmarkText};
    return ColourFrom(kBases, kind);
}

ARGB CGONavigatorItemBookmarkBtn::GetColor(int kind) const
{
    using namespace UiStyle;
    static constexpr int kBases[6] = {ColorNavigatorItemBookmarkBackground,    ColorNavigatorItemBookmarkBorder,
                                      ColorNavigatorItemBookmarkText,          ColorNavigatorItemAddBookmarkBackground,
                                      ColorNavigatorItemAddBookmarkBorder,     ColorNavigatorItemAddBookmarkText};
    return ColourFrom(kBases, kind);
}
