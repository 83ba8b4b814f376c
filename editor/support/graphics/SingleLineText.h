#pragma once
// One line of text in a rectangle: a style font, a size in grid units, alignments and a colour. Used
// by the face titles and labels, the item lists and the editor's buttons. User-interface thread.

#include "editor/support/GraphicsObj.h"
#include "platform/mfc/CString.h"

class CGOSingleLineText : public CGraphicsObj {
public:
    CGOSingleLineText(const CString& text, int styleFont, float size, int typeCode);

    int GetKind() const override { return m_typeCode; }
    // The text's size at 8 pixels per grid unit, in grid units: the same at every zoom it is drawn at.
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    Gdiplus::SizeF GetPreferredSize(Gdiplus::Graphics* pMeasure) const { return GetSize(pMeasure); }
    // Without wrap; nothing for an empty text or a rectangle without width or height.
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

    // The measurement GetSize makes, for any text in any style font.
    static Gdiplus::SizeF MeasureText(Gdiplus::Graphics* pMeasure, const CString& text, int styleFont, float size);

    const CString& GetText() const { return m_text; }
    void SetText(const CString& text) { m_text = text; }
    // 0 near, 1 centre, 2 far.
    int GetAlignment() const { return m_hAlign; }
    void SetAlignment(int hAlign) { m_hAlign = hAlign; }
    int GetLineAlignment() const { return m_vAlign; }
    void SetLineAlignment(int vAlign) { m_vAlign = vAlign; }
    float GetFontSize() const { return m_size; }
    void SetFontSize(float size) { m_size = size; }
    int GetStyleFont() const { return m_styleFont; }
    Gdiplus::ARGB GetColor() const { return m_colour; }
    // Writes only a colour that differs from the one held.
    void SetColor(Gdiplus::ARGB colour)
    {
        if (m_colour != colour)
            m_colour = colour;
    }

private:
    int m_typeCode;
    CString m_text;
    int m_hAlign = 0;
    int m_vAlign = 1;
    float m_size;
    int m_styleFont;
    Gdiplus::ARGB m_colour = 0xFF000000;
};
