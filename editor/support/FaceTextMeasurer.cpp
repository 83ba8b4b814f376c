#include "editor/support/FaceTextMeasurer.h"

#include "editor/support/graphics/SingleLineText.h"

CFaceTextMeasurer::CFaceTextMeasurer() : m_bitmap(10, 10, PixelFormat32bppPARGB), m_graphics(&m_bitmap) {}

Gdiplus::SizeF CFaceTextMeasurer::MeasureString(const CString& text, const CFaceFont& font)
{
    return CGOSingleLineText::MeasureText(&m_graphics, text, font.m_styleFont, font.m_size);
}

std::unique_ptr<ITextMeasurer> MakeFaceTextMeasurer() { return std::make_unique<CFaceTextMeasurer>(); }
