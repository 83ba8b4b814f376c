#include "editor/support/styles/ComponentCaption.h"

#include <cmath>
#include <memory>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"

void DrawComponentCaption(Gdiplus::Graphics* pGraphics, const CString& caption, const Gdiplus::PointF& position,
                          float width, float zoom)
{
    if (!pGraphics || caption.IsEmpty())
        return;
    const CAntiAliasScope antiAlias(pGraphics, true);
    Gdiplus::PointF p = ScalePointF(position, zoom);

    // Captions are Arial whatever the style fonts are.
    const float emSize = 1.1f * zoom > 1.0f ? 1.1f * zoom : 1.0f;
    std::unique_ptr<Gdiplus::FontFamily> pFamily(CreateFontFamilyWithFallback(u"Arial", u"Arial"));
    if (!pFamily)
        return;
    const Gdiplus::Font font(pFamily.get(), emSize, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    pFamily.reset();

    const Gdiplus::RectF bounds = MeasureStringBounds(pGraphics, caption, &font, 1000.0f);
    const float excess = bounds.Width - width * zoom;
    if (excess > 0)
        p.X -= excess / 2;
    const float bh = bounds.Height;
    const Gdiplus::RectF badge(bounds.X + p.X, p.Y + bounds.Y - 0.3f * bh, bounds.Width + 0.6f * bh, 1.4f * bh);

    // The drawing helpers take the corner's size, twice its radius.
    const float corner = 2 * GetSchematicStyle(SchematicStyle::FloatCaptionCorner).m_float * zoom;
    const Gdiplus::SolidBrush fill{Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorCaptionBackground).m_color)};
    FillRoundRect(pGraphics, &fill, badge, corner, corner, corner, corner);
    const Gdiplus::Pen border(Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorCaptionBorder).m_color),
                              GetSchematicStyle(SchematicStyle::FloatCaptionBorder).m_float * zoom);
    DrawRoundRect(pGraphics, &border, badge, corner, corner, corner, corner);

    const Gdiplus::PointF at(std::round(badge.X + 0.3f * bh), std::round(badge.Y + 0.2f * bh));
    const Gdiplus::Color text(GetSchematicStyle(SchematicStyle::ColorCaptionText).m_color);
    DrawStringAt(pGraphics, at, caption, &font, text, 0, 0);
}
