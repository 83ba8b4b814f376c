// The output pane's content rendered into a bitmap that the face copies and scrolls: the error
// text alone, or else the watches, the value the code evaluated to and the console output.

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/StyleIds.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Pens.h"
#include "ruby/RubyEdit.h"

using Gdiplus::RectF;
namespace S = SchematicStyle;

namespace {

constexpr int kErrorFont = 42;
constexpr int kTextFont = 43;
constexpr int kWatchNameFont = 45;
constexpr int kWatchEqualsFont = 46;
constexpr int kWatchValueFont = 47;

}  // namespace

void CInstRubyEdit::RenderOutputPane(Gdiplus::Graphics* pGraphics, float zoom)
{
    if (!pGraphics || !std::isfinite(zoom) || !(zoom > 0.0f))
        return;
    std::lock_guard<std::mutex> lock(m_textLock);
    const bool changed = m_textsChanged != 0;
    m_textsChanged = 0;
    if (!changed && (!m_paneBitmap || (zoom == m_paneBitmapScale && m_interpreterOff == m_paneRenderedOff &&
                                       static_cast<int>(m_paneBitmap->GetWidth()) ==
                                           static_cast<int>(m_innerWidth * zoom))))
        return;
    m_paneBitmap.reset();
    m_paneEmpty = 0;

    const float e = 0.25f * zoom;
    const float w = m_innerWidth * zoom - 2.0f * e;
    const float size = 1.3f * zoom;
    const std::unique_ptr<Gdiplus::Font> pErrorFont(CreateStyleFont(kErrorFont, size));
    const std::unique_ptr<Gdiplus::Font> pTextFont(CreateStyleFont(kTextFont, size));
    const std::unique_ptr<Gdiplus::Font> pNameFont(CreateStyleFont(kWatchNameFont, size));
    const std::unique_ptr<Gdiplus::Font> pEqualsFont(CreateStyleFont(kWatchEqualsFont, size));
    const std::unique_ptr<Gdiplus::Font> pValueFont(CreateStyleFont(kWatchValueFont, size));
    const auto colour = [this](int enabledStyleId) { return Gdiplus::Color(GetSchematicStyle(FaceStyle(enabledStyleId)).m_color); };

    // One layout serves both passes, so that the bitmap is exactly as tall as what is drawn in it.
    const auto pass = [&](Gdiplus::Graphics* g, bool draw) {
        CAntiAliasScope antiAlias(g, false);
        float y = 0.0f;
        const auto text = [&](const CString& s, float x, float width, const Gdiplus::Font* pFont, int styleId) {
            const RectF bounds = MeasureStringBounds(g, s, pFont, width);
            if (draw)
                DrawStringInRect(g, RectF(x, y + e, width, bounds.Height), s, pFont, colour(styleId), 0, 0, true);
            return bounds;
        };
        const auto separator = [&] {
            if (y <= 0.0f)
                return;
            const float h = 0.1f * zoom;
            if (draw) {
                CNoAntiAliasScope noAntiAlias(g, false);
                const Gdiplus::Pen pen(colour(S::ColorRubyPrimitiveEnabledMessageSeparator), 0.125f * zoom);
                g->DrawLine(&pen, e, y + h + e, w + e, y + h + e);
            }
            y += 2.0f * h;
        };
        if (!m_errorText.IsEmpty()) {
            y = text(m_errorText, e, w, pErrorFont.get(), S::ColorRubyPrimitiveEnabledErrorMessageText).Height;
            return y;
        }
        for (const auto& [name, value] : m_watches) {
            const RectF nameBounds = text(name, e, w, pNameFont.get(), S::ColorRubyPrimitiveEnabledWatchOutputName);
            float nw = nameBounds.Width;
            if (nw > 10.0f * zoom) {
                nw = 0.0f;
                y += nameBounds.Height;
            }
            const float ew = text("= ", e + nw, w - nw, pEqualsFont.get(), S::ColorRubyPrimitiveEnabledWatchOutputEquals).Width;
            const RectF valueBounds =
                text(value, e + nw + ew, w - nw - ew, pValueFont.get(), S::ColorRubyPrimitiveEnabledWatchOutputValue);
            y += std::max(nameBounds.Height, valueBounds.Height);
        }
        if (!m_valueText.IsEmpty()) {
            separator();
            y += text(m_valueText, e, w, pTextFont.get(), S::ColorRubyPrimitiveEnabledEvalResultText).Height;
        }
        if (!m_consoleText.IsEmpty()) {
            separator();
            y += text(m_consoleText, e, w, pTextFont.get(), S::ColorRubyPrimitiveEnabledConsoleText).Height;
        }
        return y;
    };

    const float y = pass(pGraphics, false);
    if (y <= 0.0f) {
        m_paneEmpty = 1;
    } else {
        m_paneBitmapScale = zoom;
        m_paneRenderedOff = m_interpreterOff;
        m_paneBitmap = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(w + 2.0f * e),
                                                         static_cast<INT>(std::ceil(y + 2.0f * e)), PixelFormat32bppARGB);
        auto pBitmapGraphics = std::make_unique<Gdiplus::Graphics>(m_paneBitmap.get());
        pBitmapGraphics->Clear(colour(S::ColorRubyPrimitiveEnabledPaneBackground));
        pass(pBitmapGraphics.get(), true);
    }
    m_outputScroll = ClampOutputScroll(m_outputScroll);
}
