#pragma once
// Base of the graphics objects that draw and hit-test parts of the editor and of component faces.

#include "platform/gdiplus/GdiplusTypes.h"

class CGraphicsObj {
public:
    CGraphicsObj() = default;
    virtual ~CGraphicsObj() = default;

    // 0 in the base; every class answers its own kind number.
    virtual int GetKind() const { return 0; }
    // True when the value changed.
    virtual bool SetVisible(bool bVisible);
    virtual bool IsVisible() const { return m_bVisible; }
    // False, and nothing changes, when all four values equal the current ones.
    virtual bool SetRect(const Gdiplus::RectF& rect);
    virtual Gdiplus::RectF GetRect() const { return m_rect; }
    // Width and height of the rectangle; text primitives measure their text instead.
    virtual Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const;
    // Every concrete class draws itself. z is the scale in pixels per grid unit; a point (x, y) of the
    // object lands on pixel ((x + origin.X) * z, (y + origin.Y) * z).
    virtual void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) = 0;
    // This object when it is visible and the point lies inside the rectangle (right and bottom edges excluded).
    virtual CGraphicsObj* HitTest(const Gdiplus::PointF& point);

    // The rectangle moved by the origin and scaled by z: where Draw paints it.
    Gdiplus::RectF GetPixelRect(float z, const Gdiplus::PointF& origin) const
    {
        return {(m_rect.X + origin.X) * z, (m_rect.Y + origin.Y) * z, m_rect.Width * z, m_rect.Height * z};
    }

protected:
    bool m_bVisible = true;
    // A 2 x 2 square centred on the origin until the owner places the object.
    Gdiplus::RectF m_rect{-1, -1, 2, 2};
};

// All four values compare equal; a NaN anywhere makes the rectangles unequal.
bool RectsEqual(const Gdiplus::RectF& a, const Gdiplus::RectF& b);
