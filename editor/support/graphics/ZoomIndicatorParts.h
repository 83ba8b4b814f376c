#pragma once
// Layout parts of the navigator panel's bar: the two-line caption and the 2 x 2 read-outs with the
// percentage value. Pixels; user-interface thread.

#include "editor/support/GraphicsObj.h"
#include "editor/support/graphics/SingleLineText.h"

// Two lines of text; with the first line hidden the second fills the part.
class CGOZoomCaption : public CGraphicsObj {
public:
    CGOZoomCaption();
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGOSingleLineText& GetFirstLine() { return m_first; }
    CGOSingleLineText& GetSecondLine() { return m_second; }
    // Places the lines again after the first line was shown or hidden.
    void Layout();

private:
    CGOSingleLineText m_first;
    CGOSingleLineText m_second;
};

// Labels and values in two rows of two; the first right-hand value is the percentage.
class CGOZoomReadouts : public CGraphicsObj {
public:
    static constexpr float kPreferredWidth = 210;
    static constexpr float kPreferredHeight = 26;

    CGOZoomReadouts();
    bool SetRect(const Gdiplus::RectF& rect) override;
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // False when v is the value held; else "---" below 0, otherwise v (limited to 0..1) as a percentage.
    bool SetValue(float v);
    float GetValue() const { return m_value; }
    // 0 top-left label, 1 its value, 2 top-right label, 3 the percentage, then the second row.
    CGOSingleLineText& GetText(int index) { return m_texts[index]; }

private:
    CGOSingleLineText m_texts[8];
    float m_value = -1;
};
