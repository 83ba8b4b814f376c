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
    // Every concrete class draws itself; z is the scale in pixels per grid unit.
    virtual void Draw(Gdiplus::Graphics* pGraphics, float z) = 0;
    // This object when it is visible and the point lies inside the rectangle (right and bottom edges excluded).
    virtual CGraphicsObj* HitTest(const Gdiplus::PointF& point);

protected:
    bool m_bVisible = true;
    Gdiplus::RectF m_rect;
};
