#include "editor/support/graphics/ZoomIndicatorParts.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Style font of the bar's texts, and the read-outs' size in pixels.
constexpr int kBarFont = 30;
constexpr float kReadoutSize = 10;

const char* const kReadoutLabels[4] = {"Zoom", "Size", "View", "Items"};

} // namespace

CGOZoomCaption::CGOZoomCaption() : m_first(CString(), kBarFont, 1, 0), m_second(CString(), kBarFont, 1, 0)
{
    m_rect = RectF(0, 0, 0, 0);
}

bool CGOZoomCaption::SetRect(const RectF& rect)
{
    if (!CGraphicsObj::SetRect(rect))
        return false;
    Layout();
    return true;
}

void CGOZoomCaption::Layout()
{
    const RectF& r = m_rect;
    if (!m_first.IsVisible()) {
        m_second.SetRect(r);
        m_second.SetFontSize(0.38f * r.Height);
        return;
    }
    const float h = r.Height / 2.25f;
    m_first.SetRect(RectF(r.X, r.Y + r.Height / 2 - h, r.Width, h));
    m_first.SetFontSize(0.85f * h);
    m_second.SetRect(RectF(r.X, r.Y + r.Height / 2, r.Width, h));
    m_second.SetFontSize(0.8f * h);
}

void CGOZoomCaption::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    for (CGOSingleLineText* pLine : {&m_first, &m_second})
        if (pLine->IsVisible())
            pLine->Draw(pGraphics, z, origin);
}

CGOZoomReadouts::CGOZoomReadouts()
    : m_texts{{kReadoutLabels[0], kBarFont, kReadoutSize, 0}, {CString(), kBarFont, kReadoutSize, 0},
              {kReadoutLabels[1], kBarFont, kReadoutSize, 0}, {"---", kBarFont, kReadoutSize, 0},
              {kReadoutLabels[2], kBarFont, kReadoutSize, 0}, {CString(), kBarFont, kReadoutSize, 0},
              {kReadoutLabels[3], kBarFont, kReadoutSize, 0}, {CString(), kBarFont, kReadoutSize, 0}}
{
    m_rect = RectF(0, 0, 0, 0);
}

Gdiplus::SizeF CGOZoomReadouts::GetSize(Gdiplus::Graphics*) const { return {kPreferredWidth, kPreferredHeight}; }

bool CGOZoomReadouts::SetRect(const RectF& rect)
{
    if (!CGraphicsObj::SetRect(rect))
        return false;
    const RectF& r = m_rect;
    const float o = (r.Height - 2) / 2;
    const float v = r.X + (r.Width + 10) / 2;
    for (int row = 0; row < 2; ++row) {
        const float y = row == 0 ? r.Y : r.Y + o + 2;
        CGOSingleLineText* line = &m_texts[4 * row];
        line[0].SetRect(RectF(r.X, y, 40, o));
        line[1].SetRect(RectF(r.X + 45, y, (r.Width - 10) / 2 - 45, o));
        line[2].SetRect(RectF(v, y, 40, o));
        line[3].SetRect(RectF(v + 45, y, r.X + r.Width - (v + 45), o));
    }
    return true;
}

bool CGOZoomReadouts::SetValue(float v)
{
    if (v == m_value)
        return false;
    m_value = v;
    CString text = "---";
    if (v >= 0) {
        const float limited = std::min(std::max(v, 0.0f), 1.0f);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, limited < 0.01f ? "%.2f%%" : "%.1f%%", limited * 100);
        text = buffer;
    }
    if (m_texts[3].GetText() != text)
        m_texts[3].SetText(text);
    return true;
}

void CGOZoomReadouts::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    for (CGOSingleLineText& text : m_texts)
        if (text.IsVisible())
            text.Draw(pGraphics, z, origin);
}

// ---- icons and zoom slider ------------------------------------------------------------------------

namespace {

ARGB UiColour(int id) { return GetUiStyle(id).m_color; }

// 0 normal, 1 hover, 2 down.
int ButtonState(const CGOButton& button) { return button.IsDown() ? 2 : button.IsHover() ? 1 : 0; }

// A horizontal bar, and with bPlus a vertical one, through the centre of the square.
void DrawSign(Gdiplus::Graphics* pGraphics, const RectF& r, bool bPlus, ARGB colour, float width)
{
    const float cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, arm = r.Width * 0.3f;
    const Gdiplus::Pen pen{Gdiplus::Color(colour), width};
    pGraphics->DrawLine(&pen, cx - arm, cy, cx + arm, cy);
    if (bPlus)
        pGraphics->DrawLine(&pen, cx, cy - arm, cx, cy + arm);
}

} // namespace

CGOZoomIcon::CGOZoomIcon(int sign) : m_sign(sign) { m_rect = RectF(0, 0, 0, 0); }

void CGOZoomIcon::Draw(Gdiplus::Graphics* pGraphics, float, const PointF&)
{
    if (!pGraphics || m_rect.Width <= 0 || m_rect.Height <= 0)
        return;
    CAntiAliasScope smooth(pGraphics, false);
    const float d = std::min(m_rect.Width, m_rect.Height) * 0.7f;
    const RectF glass(m_rect.X + 0.5f, m_rect.Y + 0.5f, d, d);
    const Gdiplus::Pen pen{Gdiplus::Color(UiColour(UiStyle::ColorToolboxFilterZoomInIcon)), 1.5f};
    pGraphics->DrawEllipse(&pen, glass);
    const float end = std::min(m_rect.Width, m_rect.Height) - 1;
    pGraphics->DrawLine(&pen, glass.X + d * 0.85f, glass.Y + d * 0.85f, m_rect.X + end, m_rect.Y + end);
    if (m_sign != kPlain)
        DrawSign(pGraphics, glass, m_sign == kPlus, UiColour(UiStyle::ColorToolboxFilterZoomInIcon), 1.2f);
}

CGOZoomIcons::CGOZoomIcons() : m_icons{CGOZoomIcon(CGOZoomIcon::kPlain), CGOZoomIcon(CGOZoomIcon::kPlus), CGOZoomIcon(CGOZoomIcon::kMinus)}
{
    m_rect = RectF(0, 0, 0, 0);
    m_icons[1].SetVisible(false);
    m_icons[2].SetVisible(false);
}

Gdiplus::SizeF CGOZoomIcons::GetSize(Gdiplus::Graphics*) const { return {kPreferredWidth, kPreferredHeight}; }

bool CGOZoomIcons::SetRect(const RectF& rect)
{
    if (!CGraphicsObj::SetRect(rect))
        return false;
    for (CGOZoomIcon& icon : m_icons)
        icon.SetRect(RectF(rect.X + rect.Width - 16, rect.Y, 16, rect.Height));
    return true;
}

void CGOZoomIcons::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    for (CGOZoomIcon& icon : m_icons)
        if (icon.IsVisible())
            icon.Draw(pGraphics, z, origin);
}

CGOZoomStepButton::CGOZoomStepButton(bool bPlus) : CGOButton(RectF(0, 0, 0, 0), true), m_plus(bPlus) {}

void CGOZoomStepButton::Draw(Gdiplus::Graphics* pGraphics, float, const PointF&)
{
    if (!pGraphics)
        return;
    // Icon and fill keys alternate per state.
    const int base = m_plus ? UiStyle::ColorToolboxFilterZoomInIcon : UiStyle::ColorToolboxFilterZoomOutIcon;
    const int s = ButtonState(*this);
    CAntiAliasScope smooth(pGraphics, false);
    const Gdiplus::SolidBrush fill{Gdiplus::Color(UiColour(base + 2 * s + 1))};
    pGraphics->FillEllipse(&fill, m_rect);
    DrawSign(pGraphics, m_rect, m_plus, UiColour(base + 2 * s), 1.5f);
}

CGOZoomTrack::CGOZoomTrack() : CGOButton(RectF(0, 0, 0, 0), true) {}

bool CGOZoomTrack::SetPosition(float position)
{
    position = std::clamp(position, 0.0f, 1.0f);
    if (position == m_position)
        return false;
    m_position = position;
    return true;
}

RectF CGOZoomTrack::GetKnobRect() const
{
    const float d = std::min(m_rect.Height, m_rect.Width);
    return RectF(m_rect.X + (m_rect.Width - d) * m_position, m_rect.Y + (m_rect.Height - d) / 2, d, d);
}

void CGOZoomTrack::Draw(Gdiplus::Graphics* pGraphics, float, const PointF&)
{
    if (!pGraphics)
        return;
    using namespace UiStyle;
    const int s = ButtonState(*this);
    CAntiAliasScope smooth(pGraphics, false);
    const Gdiplus::SolidBrush track{Gdiplus::Color(UiColour(ColorToolboxFilterZoomSliderTrack + s))};
    FillRoundRect(pGraphics, &track, RectF(m_rect.X, m_rect.Y + m_rect.Height / 2 - 2, m_rect.Width, 4), 4, 4, 4, 4);
    const RectF knob = GetKnobRect();
    const Gdiplus::SolidBrush fill{Gdiplus::Color(UiColour(ColorToolboxFilterZoomKnobFill + s))};
    pGraphics->FillEllipse(&fill, knob);
    const Gdiplus::Pen border{Gdiplus::Color(UiColour(ColorToolboxFilterZoomKnobBorder + s)), 1};
    pGraphics->DrawEllipse(&border, knob);
}

CGOZoomSlider::CGOZoomSlider() : m_out(false), m_in(true) { m_rect = RectF(0, 0, 0, 0); }

Gdiplus::SizeF CGOZoomSlider::GetSize(Gdiplus::Graphics*) const { return {kPreferredWidth, kPreferredHeight}; }

bool CGOZoomSlider::SetRect(const RectF& rect)
{
    if (!CGraphicsObj::SetRect(rect))
        return false;
    const RectF& r = m_rect;
    m_out.SetRect(RectF(r.X, r.Y + (r.Height - 12) / 2, 12, 12));
    m_track.SetRect(RectF(r.X + 16, r.Y, r.Width - 32, r.Height));
    m_in.SetRect(RectF(r.X + r.Width - 12, r.Y + (r.Height - 12) / 2, 12, 12));
    return true;
}

void CGOZoomSlider::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    for (CGOButton* pPart : std::initializer_list<CGOButton*>{&m_out, &m_track, &m_in})
        if (pPart->IsVisible())
            pPart->Draw(pGraphics, z, origin);
}

CGraphicsObj* CGOZoomSlider::HitTest(const PointF& point)
{
    if (!IsVisible())
        return nullptr;
    for (CGOButton* pPart : std::initializer_list<CGOButton*>{&m_out, &m_track, &m_in})
        if (CGraphicsObj* pHit = pPart->HitTest(point))
            return pHit;
    return CGraphicsObj::HitTest(point);
}
