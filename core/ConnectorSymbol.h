#pragma once
// The one shared symbol of each connector type: its glyph on component faces, the glyph's shadow and the
// colours of links that leave a connector of the type.
//
// Symbols never change after construction. Their colours and the shadow offsets are read from the
// schematic styles, so drawing and the colour getters belong to the user-interface thread.

#include <vector>

#include "editor/support/GraphicsObj.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/mfc/CString.h"

enum ConnectorShape : int {
    kShapeCircle = 0,
    kShapeArray = 1,           // four small circles merged with a middle one
    kShapeD = 2,
    kShapeRectangle = 3,
    kShapeDoubleRectangle = 4,
    kShapeNone = 5,
};

// Schematic style entry numbers of a type's colours; 0 means the type has none.
struct CConnectorStyleKeys {
    int background = 0;
    int border = 0;
    int shadow = 0;
    int icon = 0;
    int link = 0;
    int linkHighlight = 0;
    int linkContrast = 0;
};

// One element of a glyph outline, in pixels, in the order it goes into a path.
struct CGlyphPathItem {
    enum Kind { Ellipse, Rectangle, RoundRect, Arc, Line, CloseFigure };
    Kind kind = Ellipse;
    Gdiplus::RectF rect;        // Ellipse, Rectangle, RoundRect, Arc
    float startAngle = 0;       // Arc, degrees
    float sweepAngle = 0;       // Arc, degrees
    float cornerSize = 0;       // RoundRect: the side of each corner's square, for all four corners
    Gdiplus::PointF from, to;   // Line
};

struct CGlyphOutline {
    std::vector<CGlyphPathItem> items;
    bool bAlternateFill = false;    // overlapping figures leave their overlap empty
    bool bMergeToOutline = false;   // the path is replaced by its winding outline (flatness kOutlineFlatness)
};

// One stroke or fill of a type icon, in pixels.
struct CGlyphIconItem {
    enum Kind { Line, Polyline, Arc, Ellipse, Rectangle };
    enum Paint { Stroke, Fill, FillInBackground };
    Kind kind = Line;
    Paint paint = Stroke;
    Gdiplus::RectF rect;                 // Arc, Ellipse, Rectangle
    float startAngle = 0;                // Arc, degrees
    float sweepAngle = 0;                // Arc, degrees
    std::vector<Gdiplus::PointF> points; // Line (two), Polyline
};

class CGOConnectorSymbol : public CGraphicsObj {
public:
    static constexpr int kKind = 1000;
    // Pen widths in grid units; caps and joins are round.
    static constexpr float kBorderPenWidth = 0.3f;
    static constexpr float kIconPenWidth = 0.2f;
    static constexpr float kOutlineFlatness = 0.25f;

    // Shape and style keys follow from the type id; unknown ids get no shape and no colours.
    CGOConnectorSymbol(int typeId, const CString& name);

    int GetKind() const override { return kKind; }
    int GetTypeId() const { return m_typeId; }
    CString GetTypeName() const { return m_name; }
    int GetShape() const { return m_shape; }
    const CConnectorStyleKeys& GetStyleKeys() const { return m_keys; }

    Gdiplus::Color GetBackgroundColor() const;
    Gdiplus::Color GetBorderColor() const;
    Gdiplus::Color GetShadowColor() const;
    Gdiplus::Color GetIconColor() const;
    // Link colour at highlight amount t: the link colour at t <= 0, the highlight colour at t >= 1,
    // blended channel by channel between.
    Gdiplus::Color GetLinkColor(float t) const;
    // The same between the link colour and the contrast colour.
    Gdiplus::Color GetLinkContrastColor(float t) const;

    // The glyph around position (grid units: the pin's place in the module), scaled by z.
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& position) override;
    // The glyph's shadow, for the editor's shadow pass.
    void DrawShadow(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& position);

    // Adds the outline of shape around position (moved and grown for the shadow) to the path: the array and
    // the double rectangle's shadow as their merged outline, the double rectangle with the alternate rule.
    // False when nothing was added.
    bool AddOutlineToPath(Gdiplus::GraphicsPath* pPath, int shape, float z, const Gdiplus::PointF& position,
                          bool bShadow) const;

    // The outline of shape around position, moved by the style's shadow offsets when bShadow is set.
    // False when nothing was added: shape none, or a shadow with both offsets 0.
    bool BuildOutline(int shape, float z, const Gdiplus::PointF& position, bool bShadow, CGlyphOutline& outline) const;
    // The same from the glyph's top-left corner (grid units) with the shadow offsets given; none for no shadow.
    static bool BuildOutlineAt(int shape, const Gdiplus::PointF& topLeft, float z, const Gdiplus::PointF* pShadowOffset,
                               CGlyphOutline& outline);
    // The type's icon inside the glyph whose top-left corner is topLeft (grid units); empty for types without one.
    static std::vector<CGlyphIconItem> BuildIcon(int typeId, const Gdiplus::PointF& topLeft, float z);

    // Glyphs are drawn from pictures kept per type, zoom, colours and modes (so none goes stale).
    // For tests: drawing stroke by stroke instead, and starting again with no pictures.
    static void UseGlyphPictures(bool bUse);
    static void DropGlyphPictures();

private:
    Gdiplus::PointF TopLeft(const Gdiplus::PointF& position) const;
    void DrawGlyph(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& position) const;
    void DrawShadowGlyph(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& position) const;
    // Draws the glyph (or its shadow) from its kept picture; false when it must be drawn stroke by
    // stroke (a transform that scales or turns, copy mode, a glyph too large).
    bool DrawCached(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& position, bool bShadow) const;

    int m_typeId;
    CString m_name;
    int m_shape = kShapeNone;
    CConnectorStyleKeys m_keys;
};
