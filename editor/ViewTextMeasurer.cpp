#include "editor/ViewTextMeasurer.h"

#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"

CViewTextMeasurer::CViewTextMeasurer()
    : m_pBitmap(new Gdiplus::Bitmap(4, 4, PixelFormat32bppPARGB)), m_pGraphics(new Gdiplus::Graphics(m_pBitmap))
{
}

CViewTextMeasurer::~CViewTextMeasurer()
{
    delete m_pGraphics;
    delete m_pBitmap;
}

Gdiplus::SizeF CViewTextMeasurer::MeasureText(const CString& text, const SViewFont& font)
{
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(static_cast<unsigned int>(font.m_styleFont), font.m_size));
    const Gdiplus::RectF bounds = MeasureStringBounds(m_pGraphics, text, pFont.get(), 0.0f);
    return Gdiplus::SizeF(bounds.Width, bounds.Height);
}
