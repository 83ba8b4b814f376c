#pragma once
// How the schematic view measures one line of label text. The window hands the viewport a measurer
// over its drawing context; tests hand a fixed-width one so that results do not depend on fonts.

#include <map>
#include <string>
#include <tuple>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}

// A style font by index, or Arial (kArialViewFont), at a size in pixels.
struct SViewFont {
    int m_styleFont = 0;
    float m_size = 0.0f;
};
constexpr int kArialViewFont = -1;
// The style font of component labels.
constexpr int kLabelStyleFont = 7;

class IViewTextMeasurer {
public:
    virtual ~IViewTextMeasurer() = default;
    // The text's bounds in pixels (width, height).
    virtual Gdiplus::SizeF MeasureText(const CString& text, const SViewFont& font) = 0;
};

// The window's measurer: the style fonts (Arial for kArialViewFont, which no style index names)
// measured as the view draws them. The hit tests of every mouse move measure the same few labels
// again and again, so answers are kept.
class CViewTextMeasurer : public IViewTextMeasurer {
public:
    CViewTextMeasurer();
    ~CViewTextMeasurer() override;
    Gdiplus::SizeF MeasureText(const CString& text, const SViewFont& font) override;

private:
    // Only measured on, never shown.
    Gdiplus::Bitmap* m_pBitmap;
    Gdiplus::Graphics* m_pGraphics;
    std::map<std::tuple<int, float, std::string>, Gdiplus::SizeF> m_known;
};
