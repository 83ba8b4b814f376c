#include "editor/support/FaceTextMeasurer.h"

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/styles/StyleFonts.h"

namespace {

constexpr float kPixelsPerUnit = 8.0f;
constexpr float kLayoutWidth = 1000.0f;

} // namespace

CFaceTextMeasurer::CFaceTextMeasurer() : m_bitmap(10, 10, PixelFormat32bppPARGB), m_graphics(&m_bitmap) {}

Gdiplus::SizeF CFaceTextMeasurer::MeasureString(const CString& text, const CFaceFont& font)
{
    CAntiAliasScope antiAlias(&m_graphics, true);
    std::unique_ptr<Gdiplus::Font> pFont(
        CreateStyleFont(static_cast<unsigned int>(font.m_styleFont), font.m_size * kPixelsPerUnit));
    const Gdiplus::RectF bounds = MeasureStringBounds(&m_graphics, text, pFont.get(), kLayoutWidth);
    return Gdiplus::SizeF(bounds.Width / kPixelsPerUnit, bounds.Height / kPixelsPerUnit);
}

std::unique_ptr<ITextMeasurer> MakeFaceTextMeasurer() { return std::make_unique<CFaceTextMeasurer>(); }
