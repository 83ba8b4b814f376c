#pragma once
// The value of Paint Tool connectors: one pen or one brush of five kinds, with copies scaled to a
// view for drawing, its archive record and its text form. Copies never share drawing objects. A
// value belongs to one thread at a time (the user-interface thread while it draws).

#include <cstdint>
#include <memory>

#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "platform/mfc/CString.h"

class CArchive;
// A Ruby value, as ruby/ passes it around.
using RubyValue = std::uint64_t;

// A linear gradient that remembers the angle it was made with, for the archive.
class CPtLinearGradientBrush : public Gdiplus::LinearGradientBrush {
public:
    CPtLinearGradientBrush(const Gdiplus::RectF& rect, const Gdiplus::Color& color1, const Gdiplus::Color& color2,
                           float angle, bool bAngleScalable = false);
    Gdiplus::Brush* Clone() const override;
    float GetAngle() const { return m_angle; }

private:
    float m_angle;
};

// A path gradient that holds the path or the points it was made from, for the archive.
class CPtPathGradientBrush : public Gdiplus::PathGradientBrush {
public:
    explicit CPtPathGradientBrush(const Gdiplus::GraphicsPath& path);
    CPtPathGradientBrush(const Gdiplus::PointF* points, int count, Gdiplus::WrapMode wrapMode);
    CPtPathGradientBrush(const CPtPathGradientBrush& other);
    CPtPathGradientBrush& operator=(const CPtPathGradientBrush&) = delete;
    Gdiplus::Brush* Clone() const override;

    const Gdiplus::GraphicsPath* GetHeldPath() const { return m_pPath.get(); }
    const Gdiplus::PointF* GetHeldPoints() const { return m_pPoints.get(); }
    int GetHeldPointCount() const { return m_pointCount; }

private:
    std::unique_ptr<Gdiplus::GraphicsPath> m_pPath;
    std::unique_ptr<Gdiplus::PointF[]> m_pPoints;
    int m_pointCount = 0;
};

class CPaintTool {
public:
    enum EKind : int {
        kNone = 0,
        kPen = 1,
        kSolidBrush = 2,
        kLinearGradient = 3,
        kPathGradient = 4,
        kHatchBrush = 5,
        kTextureBrush = 6,
    };

    CPaintTool() = default;
    // Clones the pen or brush; the scaled copies start empty.
    CPaintTool(const CPaintTool& other);
    CPaintTool& operator=(const CPaintTool& other);
    ~CPaintTool();

    void Clear();
    int GetKind() const { return m_kind; }
    // Takes the pen (kind 1) or a brush of kinds 2 to 6; anything held before goes.
    void SetPen(Gdiplus::Pen* pPen);
    void SetBrush(int kind, Gdiplus::Brush* pBrush);
    // From a Ruby pen or brush object (a copy of what it holds), nothing for nil, else a solid brush
    // of the value read as a colour. Interpreter thread; a pen or brush class name on an object that
    // is not a data object raises TypeError.
    void SetFromRuby(RubyValue value);
    // A new Ruby object of the kind's class holding a copy; nil for none. Interpreter thread.
    static RubyValue ToRuby(const CPaintTool& tool);

    // Owned by the value; none for another kind.
    Gdiplus::Pen* GetPen() const { return m_kind == kPen ? m_pPen.get() : nullptr; }
    Gdiplus::Brush* GetBrush() const;
    // Copies for a view of step pixels per unit drawn at step * p - origin; each replaces the one
    // before and stays the value's. None when the value holds no pen, or no brush.
    Gdiplus::Pen* GetScaledPen(const Gdiplus::PointF& origin, float step);
    Gdiplus::Brush* GetScaledBrush(const Gdiplus::PointF& origin, float step);

    // The archive record: the kind (none up to version 166, always a pen then), then the fields of
    // the kind. A kind outside 0 to 6 is kept as read and written back alone.
    void Load(CArchive& ar, short version);
    void Save(CArchive& ar) const;

private:
    void CopyFrom(const CPaintTool& other);

    int m_kind = kNone;
    std::unique_ptr<Gdiplus::Pen> m_pPen;
    std::unique_ptr<Gdiplus::Pen> m_pScaledPen;
    std::unique_ptr<Gdiplus::Brush> m_pBrush;
    std::unique_ptr<Gdiplus::Brush> m_pScaledBrush;
};

// "colour" gives a solid brush; "colour, width[, dash style]" a pen ("(r, g, b), 2, dash" keeps the
// commas of the colour). The caller owns the result.
CPaintTool* PaintToolFromText(CString text);

// Lets the connectors hand out a solid paint tool for a Colour output linked to a Paint Tool input.
void InstallPaintToolSeams();
