#include "editor/support/graphics/IOModifierButtons.h"

#include <algorithm>

#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

ARGB UiColour(int id) { return GetUiStyle(id).m_color; }
float UiFloat(int id) { return GetUiStyle(id).m_float; }

void PlaceIconIfMoved(CGraphicsObj& icon, const RectF& r)
{
    if (!RectsEqual(icon.GetRect(), r))
        icon.SetRect(r);
}

// A w x h icon centred in the rectangle, every value rounded.
RectF Centred(const RectF& rect, float w, float h)
{
    return RectF(RoundAway(rect.X + (rect.Width - w) / 2), RoundAway(rect.Y + (rect.Height - h) / 2), RoundAway(w),
                 RoundAway(h));
}

// The icon's share of the button: a square for add and remove, upright for move and rename.
RectF Shaped(const RectF& rect, float share, float aspect)
{
    const float s = share * std::min(rect.Width, aspect * rect.Height) - 2;
    return Centred(rect, s, s / aspect);
}

} // namespace

CGOIOModifierBtn::StateColours CGOIOModifierBtn::GetStateColours() const
{
    using namespace UiStyle;
    if (IsSelected() && IsHover())
        return {UiColour(ColorIOModifierModifierBtnSelHovBackground), UiColour(ColorIOModifierModifierBtnSelHovBorder),
                UiColour(ColorIOModifierModifierBtnIcon)};
    if (IsSelected())
        return {UiColour(ColorIOModifierModifierBtnSelBackground), UiColour(ColorIOModifierModifierBtnSelBorder),
                UiColour(ColorIOModifierModifierBtnIcon)};
    if (IsDown())
        return {UiColour(ColorIOModifierModifierBtnDownBackground), UiColour(ColorIOModifierModifierBtnDownBorder),
                UiColour(ColorIOModifierModifierBtnDownIcon)};
    if (IsHover())
        return {UiColour(ColorIOModifierModifierBtnHovBackground), UiColour(ColorIOModifierModifierBtnHovBorder),
                UiColour(ColorIOModifierModifierBtnHovIcon)};
    return {UiColour(ColorIOModifierModifierBtnBackground), UiColour(ColorIOModifierModifierBtnBorder),
            UiColour(ColorIOModifierModifierBtnIcon)};
}

void CGOIOModifierBtn::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    DrawFrame(pGraphics, z, origin);
    DrawIcon(pGraphics, z, origin);
}

void CGOIOModifierBtn::DrawFrame(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = GetPixelRect(z, origin);
    const StateColours colours = GetStateColours();
    CNoAntiAliasScope scope(pGraphics, false);
    if ((colours.background >> 24) != 0) {
        const Gdiplus::SolidBrush brush{Gdiplus::Color(colours.background)};
        pGraphics->FillRectangle(&brush, r);
    }
    if ((colours.border >> 24) != 0) {
        const Gdiplus::Pen pen(Gdiplus::Color(colours.border), std::max(1.0f, r.Height / 20));
        pGraphics->DrawRectangle(&pen, r);
    }
}

void CGOIOModifierBtn::StoreRect(const RectF& rect)
{
    if (!RectsEqual(m_rect, rect))
        m_rect = rect;
}

void CGOIOModifierBtn::DrawCommandIcon(Gdiplus::Graphics* pGraphics, CGOVectorIcon& icon, float z, const PointF& origin)
{
    icon.SetOutlineColour(GetStateColours().icon);
    if (icon.IsVisible())
        icon.Draw(pGraphics, z, origin);
}

CGOIOModifierConnectorBtn::CGOIOModifierConnectorBtn(int connectorType, const RectF& rect, bool bVisible)
    : CGOIOModifierBtn(rect, bVisible), m_icon(connectorType, RectF(), true)
{
    SetRect(rect);
}

bool CGOIOModifierConnectorBtn::SetRect(const RectF& rect)
{
    StoreRect(rect);
    m_icon.SetRect(RectF(rect.X + 1, rect.Y + 1, rect.Width - 2, rect.Height - 2));
    return true;
}

void CGOIOModifierConnectorBtn::DrawIcon(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    using namespace UiStyle;
    int alpha = ColorIOModifierModifierTypeAlpha, desat = ColorIOModifierModifierTypeDesat;
    if (IsDown()) {
        alpha = ColorIOModifierModifierTypeDownAlpha;
        desat = ColorIOModifierModifierTypeDownDesat;
    } else if (IsSelected() && IsHover()) {
        alpha = ColorIOModifierModifierTypeSelHovAlpha;
        desat = ColorIOModifierModifierTypeSelHovDesat;
    } else if (IsSelected()) {
        alpha = ColorIOModifierModifierTypeSelAlpha;
        desat = ColorIOModifierModifierTypeSelDesat;
    } else if (IsHover()) {
        alpha = ColorIOModifierModifierTypeHovAlpha;
        desat = ColorIOModifierModifierTypeHovDesat;
    }
    if (m_icon.GetOpacity() != UiFloat(alpha))
        m_icon.SetOpacity(UiFloat(alpha));
    if (m_icon.GetDesaturation() != UiFloat(desat))
        m_icon.SetDesaturation(UiFloat(desat));
    if (m_icon.IsVisible())
        m_icon.Draw(pGraphics, z, origin);
}

namespace {

// The icon's share of the button's smaller side and its width to height.
struct Placement {
    float share, aspect;
};
Placement PlacementOf(const CGOIconAddConnector&) { return {0.6f, 1.0f}; }
Placement PlacementOf(const CGOIconRemoveConnector&) { return {0.5f, 1.0f}; }
Placement PlacementOf(const CGOIconRenameConnector&) { return {0.6f, 0.75f}; }
Placement PlacementOf(const CGOIconMoveConnector&) { return {0.6f, 0.9f}; }

} // namespace

template <typename Icon, int Kind>
bool CGOIOModifierCommandBtn<Icon, Kind>::SetRect(const RectF& rect)
{
    StoreRect(rect);
    const Placement p = PlacementOf(m_icon);
    PlaceIconIfMoved(m_icon, Shaped(rect, p.share, p.aspect));
    return true;
}

template class CGOIOModifierCommandBtn<CGOIconAddConnector, 801>;
template class CGOIOModifierCommandBtn<CGOIconRemoveConnector, 802>;
template class CGOIOModifierCommandBtn<CGOIconRenameConnector, 803>;
template class CGOIOModifierCommandBtn<CGOIconMoveConnector, 804>;
template class CGOIOModifierCommandBtn<CGOIconMoveConnector, 805>;

void CGOIOModifierRemoveBtn::DrawIcon(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    CNoAntiAliasScope scope(pGraphics, false);
    CGOIOModifierCommandBtn::DrawIcon(pGraphics, z, origin);
}
