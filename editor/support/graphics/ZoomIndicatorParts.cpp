#include "editor/support/graphics/ZoomIndicatorParts.h"

#include <algorithm>
#include <cstdio>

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
