#pragma once
// The editor's small vector icons: favourite star, tag, and the four connector-editing symbols. Each
// draws inside its rectangle moved by the origin and scaled by the zoom. User-interface thread.

#include <cmath>

#include "editor/support/GraphicsObj.h"

// Outline and fill colours shared by the icons; the connector symbols use the outline only.
class CGOVectorIcon : public CGraphicsObj {
public:
    CGOVectorIcon(const Gdiplus::RectF& rect, bool bVisible)
    {
        m_rect = rect;
        m_bVisible = bVisible;
    }
    Gdiplus::ARGB GetOutlineColour() const { return m_outline; }
    // Each answers whether the colour changed.
    bool SetOutlineColour(Gdiplus::ARGB colour) { return Store(m_outline, colour); }
    Gdiplus::ARGB GetFillColour() const { return m_fill; }
    bool SetFillColour(Gdiplus::ARGB colour) { return Store(m_fill, colour); }

protected:
    // The drawn rectangle; with bRound every coordinate rounded half away from zero.
    Gdiplus::RectF PixelRect(float z, const Gdiplus::PointF& origin, bool bRound) const;

private:
    static bool Store(Gdiplus::ARGB& held, Gdiplus::ARGB value)
    {
        if (held == value)
            return false;
        held = value;
        return true;
    }
    Gdiplus::ARGB m_outline = 0xFF000000;
    Gdiplus::ARGB m_fill = 0x00FFFFFF;
};

class CGOIconFavorite : public CGOVectorIcon {
public:
    static constexpr int kKind = 12;
    using CGOVectorIcon::CGOVectorIcon;
    int GetKind() const override { return kKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // The ten corners of the star in pixels, outer and inner in turn clockwise from the top.
    static void GetStarPoints(const Gdiplus::RectF& r, Gdiplus::PointF points[10]);
};

class CGOIconTag : public CGOVectorIcon {
public:
    static constexpr int kKind = 25;
    using CGOVectorIcon::CGOVectorIcon;
    int GetKind() const override { return kKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
};

// A triangle outline, apex up for direction 0 and down for any other.
class CGOIconMoveConnector : public CGOVectorIcon {
public:
    static constexpr int kKind = 21;
    CGOIconMoveConnector(int direction, const Gdiplus::RectF& rect, bool bVisible)
        : CGOVectorIcon(rect, bVisible), m_direction(direction)
    {
    }
    int GetKind() const override { return kKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    int GetDirection() const { return m_direction; }

private:
    int m_direction;
};

// The letter N.
class CGOIconRenameConnector : public CGOVectorIcon {
public:
    static constexpr int kKind = 22;
    using CGOVectorIcon::CGOVectorIcon;
    int GetKind() const override { return kKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
};

// A plus.
class CGOIconAddConnector : public CGOVectorIcon {
public:
    static constexpr int kKind = 23;
    using CGOVectorIcon::CGOVectorIcon;
    int GetKind() const override { return kKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
};

// A cross.
class CGOIconRemoveConnector : public CGOVectorIcon {
public:
    static constexpr int kKind = 24;
    using CGOVectorIcon::CGOVectorIcon;
    int GetKind() const override { return kKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
};

// Round half away from zero, as every pixel placement of the toolbox and the connector buttons does.
inline float RoundAway(float v) { return std::round(v); }
