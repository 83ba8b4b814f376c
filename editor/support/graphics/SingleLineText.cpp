#include "editor/support/graphics/SingleLineText.h"

#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/styles/StyleFonts.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

// Texts are measured at this many pixels per grid unit, in a layout this wide.
constexpr float kMeasureZoom = 8.0f;
constexpr float kMeasureLayoutWidth = 1000.0f;

} // namespace

CGOSingleLineText::CGOSingleLineText(const CString& text, int styleFont, float size, int typeCode)
    : m_typeCode(typeCode), m_text(text), m_size(size), m_styleFont(styleFont)
{
    m_rect = RectF(0, 0, 0, 0);
}

SizeF CGOSingleLineText::MeasureText(Gdiplus::Graphics* pMeasure, const CString& text, int styleFont, float size)
{
    if (!pMeasure)
        return SizeF();
    CAntiAliasScope smooth(pMeasure, true);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(static_cast<unsigned>(styleFont), size * kMeasureZoom));
    const RectF bounds = MeasureStringBounds(pMeasure, text, pFont.get(), kMeasureLayoutWidth);
    return SizeF(bounds.Width / kMeasureZoom, bounds.Height / kMeasureZoom);
}

SizeF CGOSingleLineText::GetSize(Gdiplus::Graphics* pMeasure) const
{
    return MeasureText(pMeasure, m_text, m_styleFont, m_size);
}

void CGOSingleLineText::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    const RectF r = GetPixelRect(z, origin);
    if (!pGraphics || m_text.IsEmpty() || r.Width <= 0 || r.Height <= 0)
        return;
    CAntiAliasScope smooth(pGraphics, true);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(static_cast<unsigned>(m_styleFont), m_size * z));
    DrawStringInRect(pGraphics, r, m_text, pFont.get(), Gdiplus::Color(m_colour), m_hAlign, m_vAlign, false);
}
