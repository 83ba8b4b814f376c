#include "components/gui/OptionSelectorFace.h"

#include "components/gui/DrawingFunctions.h"
#include "editor/support/StyleIds.h"
#include "editor/support/StyleValue.h"
#include "editor/support/Styles.h"
#include "engine/EngineSeams.h"
#include "engine/TickerComponents.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"
#include "plugin/RunMode.h"

namespace {

Gdiplus::Color StyleColour(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }

Gdiplus::RectF ToPixels(const Gdiplus::RectF& r, const Gdiplus::PointF& position, float scale)
{
    return Gdiplus::RectF(position.X + r.X * scale, position.Y + r.Y * scale, r.Width * scale, r.Height * scale);
}

} // namespace

void DrawOptionSelectorFace(CInstOptionSelector* pSelector, Gdiplus::Graphics* pGraphics,
                            const Gdiplus::PointF& position, float scale)
{
    if (!pSelector || !pGraphics || !(scale > 0) || GetRunMode() != kRunModeEditor)
        return;
    const CStringW face = CString("Arial").ToWide();
    Gdiplus::FontFamily family(face);
    Gdiplus::Font font(&family, 1.1f * scale, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const std::vector<CString>& options = pSelector->GetOptions();
    if (options.empty()) {
        const Gdiplus::RectF row = ToPixels(pSelector->GetOptionRect(0), position, scale);
        DrawStringInRect(pGraphics, row, pSelector->GetEmptyListText(),
                         &font, StyleColour(SchematicStyle::ColorOptionSelectorNoOptionText), 1, 1, false);
        return;
    }
    const float indent = pSelector->m_textIndent * scale;
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        const bool bSelected = pSelector->IsSelected(i);
        const Gdiplus::RectF row = ToPixels(pSelector->GetOptionRect(i), position, scale);
        const int back = bSelected ? SchematicStyle::ColorOptionSelectorOptionSelectedBackground
                                   : SchematicStyle::ColorOptionSelectorOptionBackground;
        const int border = bSelected ? SchematicStyle::ColorOptionSelectorOptionSelectedBorder
                                     : SchematicStyle::ColorOptionSelectorOptionBorder;
        const int text = bSelected ? SchematicStyle::ColorOptionSelectorOptionSelectedText
                                   : SchematicStyle::ColorOptionSelectorOptionText;
        Gdiplus::SolidBrush fill(StyleColour(back));
        pGraphics->FillRectangle(&fill, row);
        Gdiplus::Pen pen(StyleColour(border), 0.125f * scale);
        pGraphics->DrawRectangle(&pen, row);
        // The mark: a filled box at the row's start, so a selection shows whatever the colours.
        const float box = row.Height * 0.4f;
        const Gdiplus::RectF mark(row.X + row.Height * 0.3f, row.Y + row.Height * 0.3f, box, box);
        if (bSelected) {
            Gdiplus::SolidBrush markBrush(StyleColour(text));
            pGraphics->FillRectangle(&markBrush, mark);
        } else {
            pGraphics->DrawRectangle(&pen, mark);
        }
        const Gdiplus::RectF label(row.X + row.Height + indent, row.Y, row.Width - row.Height - indent, row.Height);
        DrawStringInRect(pGraphics, label, options[static_cast<size_t>(i)], &font, StyleColour(text), 0, 1, false);
    }
}

void InstallOptionSelectorFace() { GetComponentSeam().pfnDrawOptionSelectorFace = &DrawOptionSelectorFace; }
