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
    // Zooms and label texts are few; a full table is started again rather than grown for ever.
    constexpr size_t kMaxKnown = 4096;
    auto key = std::make_tuple(font.m_styleFont, font.m_size, std::string(text.GetString()));
    if (auto it = m_known.find(key); it != m_known.end())
        return it->second;
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(static_cast<unsigned int>(font.m_styleFont), font.m_size));
    const Gdiplus::RectF bounds = MeasureStringBounds(m_pGraphics, text, pFont.get(), 0.0f);
    if (m_known.size() >= kMaxKnown)
        m_known.clear();
    const Gdiplus::SizeF size(bounds.Width, bounds.Height);
    m_known.emplace(std::move(key), size);
    return size;
}
