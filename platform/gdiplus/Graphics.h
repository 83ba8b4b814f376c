#pragma once
// The drawing surface of the 2D layer: draws lines, shapes, paths and images into a Bitmap through
// cairo. Coordinates pass through the world transform; with the default pixel offset mode a pixel's
// centre lies on whole coordinates (so one-unit lines on whole coordinates cover whole pixels), with
// PixelOffsetModeHalf or HighQuality its top-left corner does. Images and clip edges always take
// pixel corners at whole coordinates. Smoothing defaults to none (hard edges). Each call writes
// the image's pixels before it returns; a failed pen, brush, image or graphics draws nothing and
// gives its status. A Graphics belongs to the thread of its image.

#include <memory>
#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/ImageAttributes.h"
#include "platform/gdiplus/Matrix.h"
#include "platform/gdiplus/Pens.h"
#include "platform/gdiplus/RegionShape.h"
#include "platform/gdiplus/StringFormat.h"

typedef struct _cairo cairo_t;

namespace Gdiplus {

class CoverageRaster;

class Region;

using GraphicsState = UINT;

enum FlushIntention {
    FlushIntentionFlush = 0,
    FlushIntentionSync = 1,
};

class Graphics {
public:
    // The image must outlive the graphics. Null or failed images give InvalidParameter.
    explicit Graphics(Image* image);
    // A graphics over a part of a bitmap: device coordinates start at origin (a translation below
    // the world transform that ResetTransform keeps) and nothing is drawn outside deviceClip, which
    // is in the bitmap's pixels.
    Graphics(Image* image, const Point& origin, const Rect& deviceClip);
    // That device clip, changed afterwards (it is not part of the saved state); without one, the
    // whole bitmap.
    void SetDeviceClip(const Rect& deviceClip);
    Rect GetDeviceClip() const;
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Never null; the status tells whether the image can be drawn on.
    static Graphics* FromImage(Image* image);
    // On a device context of the window layer: its bitmap, origin and clip. A refused or unknown
    // device context gives InvalidParameter.
    explicit Graphics(HDC hdc);
    static Graphics* FromHDC(HDC hdc);
    // A device context on the graphics' target with its origin and device clip (not its world
    // transform); null while one is out. ReleaseHDC gives it back before the graphics draws again.
    HDC GetHDC();
    void ReleaseHDC(HDC hdc);
    Status GetLastStatus() const;
    void Flush(FlushIntention intention = FlushIntentionFlush);
    REAL GetDpiX() const { return 96; }
    REAL GetDpiY() const { return 96; }

    // ---- modes ----
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return m_state.smoothing; }
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    PixelOffsetMode GetPixelOffsetMode() const { return m_state.pixelOffset; }
    // SourceCopy replaces the pixels under the shape, alpha included.
    Status SetCompositingMode(CompositingMode mode);
    CompositingMode GetCompositingMode() const { return m_state.compositing; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return m_state.interpolation; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return m_state.textHint; }

    // ---- world transform ----
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status ResetTransform();
    Status GetTransform(Matrix* matrix) const;
    // A singular matrix gives InvalidParameter and leaves the transform.
    Status SetTransform(const Matrix* matrix);

    // ---- clip (kept in device space: later transforms do not move it) ----
    // Every combine mode; Complement is the new shape minus the clip.
    Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
    Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
    Status SetClip(const Graphics* graphics, CombineMode mode = CombineModeReplace);
    // The clip in the current world coordinates (an unclipped graphics gives the whole plane).
    Status GetClip(Region* region) const;
    Status IntersectClip(const RectF& rect);
    Status ExcludeClip(const RectF& rect);
    Status ResetClip();
    Status TranslateClip(REAL dx, REAL dy);
    // In world coordinates; an unclipped graphics gives the whole image.
    Status GetClipBounds(RectF* rect) const;
    BOOL IsClipEmpty() const;
    // Whether the world point lies in the clip and on the image.
    BOOL IsVisible(const PointF& point) const;
    BOOL IsVisible(REAL x, REAL y) const { return IsVisible(PointF(x, y)); }

    // ---- state ----
    // Transform, clip, modes and text hint; Restore drops that state and every one saved after it.
    GraphicsState Save();
    Status Restore(GraphicsState state);

    // ---- drawing (REAL coordinates only, so that calls mixing int and float stay unambiguous) ----
    // Fills the clip with the colour, replacing what was there.
    Status Clear(const Color& color);

    Status DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangles(const Pen* pen, const RectF* rects, INT count);
    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    // Angles in degrees, clockwise from the x axis (y grows downwards), on the ellipse in rect.
    Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode = FillModeAlternate);
    Status DrawBezier(const Pen* pen, const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    Status DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    Status DrawBeziers(const Pen* pen, const PointF* points, INT count);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    // Cardinal splines through the points (tension 0.5 unless given; 0 draws straight lines).
    Status DrawCurve(const Pen* pen, const PointF* points, INT count);
    Status DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension);
    // Only the segments offset .. offset + numberOfSegments of the spline through all the points.
    Status DrawCurve(const Pen* pen, const PointF* points, INT count, INT offset, INT numberOfSegments,
                     REAL tension);
    Status DrawClosedCurve(const Pen* pen, const PointF* points, INT count);
    Status DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension);
    Status FillClosedCurve(const Brush* brush, const PointF* points, INT count);
    Status FillClosedCurve(const Brush* brush, const PointF* points, INT count, FillMode fillMode,
                           REAL tension = 0.5f);

    // ---- text (plain text, never markup; length -1 runs to the terminating zero) ----
    // In the rectangle (wrapped, aligned and clipped to it as the format says; a rectangle without
    // a size neither wraps nor clips) or at the point (aligned to it). A null format is the default.
    Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* stringFormat, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                      const StringFormat* stringFormat, const Brush* brush);
    // The box DrawString fills with the same arguments; how many UTF-16 units and lines it shows.
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         const StringFormat* stringFormat, RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                         const StringFormat* stringFormat, SizeF* size, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    // Not built: answers NotImplemented.
    Status MeasureCharacterRanges(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                                  const StringFormat* stringFormat, INT regionCount, Region* regions) const;

    // The whole image at its size in pixels, or stretched into the rectangle.
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, const PointF& point);
    Status DrawImage(Image* image, const RectF& destRect);
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    // A part of the image (srcUnit must be UnitPixel) stretched into destRect, its pixels recoloured
    // by the attributes' colour matrix when there is one.
    Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                     Unit srcUnit, const ImageAttributes* imageAttributes = nullptr);
    // A part of the image at its size in pixels.
    Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                     Unit srcUnit);

private:
    struct State {
        Matrix world;
        RegionShape clip;   // device space, within the device clip
        SmoothingMode smoothing = SmoothingModeDefault;
        PixelOffsetMode pixelOffset = PixelOffsetModeDefault;
        CompositingMode compositing = CompositingModeSourceOver;
        InterpolationMode interpolation = InterpolationModeDefault;
        TextRenderingHint textHint = TextRenderingHintSystemDefault;
    };

    Status SetStatus(Status status) const;
    Status Usable() const;
    // A context on the image with clip, operator and smoothing set and the world transform (plus
    // the pixel offset when shapes) as its matrix; null on failure, with the reason in status.
    // bKeepsOpaque: the drawing leaves opaque pixels opaque (as any drawing over them does).
    cairo_t* Begin(bool bShape, Status& status, bool bKeepsOpaque = true);
    // Destroys cr and writes the device area x0, y0 .. x1, y1 back into the image.
    void End(cairo_t* cr, double x0, double y0, double x1, double y1);
    Status Render(const GraphicsPath& path, const Pen* pen, const Brush* brush);
    // The device-space box around a user-space box of cr.
    static void UserBoxToDeviceBox(cairo_t* cr, double& x0, double& y0, double& x1, double& y1);
    // Lays out and, with a brush, draws text; the box (world space) and counts as MeasureString gives.
    Status Text(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect, bool bPoint,
                const StringFormat* stringFormat, const Brush* brush, RectF* pBox, INT* pFitted, INT* pLines);
    Status Stroke(cairo_t* cr, const GraphicsPath& path, const Pen& pen, double box[4]);
    Status AddClip(const RegionShape& deviceShape, CombineMode mode);
    // Our own coverage for the drawing in progress, begun over its clip narrowed to the device box
    // (x0, y0, x1, y1; null: the clip as it is), or null where the drawing is not one it can take.
    CoverageRaster* BeginOwnCoverage(cairo_t* cr, const double* pDeviceBox);
    // Paints the coverage in the colour and grows the device box by what it touched.
    void PaintOwnCoverage(cairo_t* cr, const Color& colour, bool bAlternate, double* pBox);
    // Fills and strokes of one opaque colour through our coverage; false leaves them to cairo.
    bool FillOwn(cairo_t* cr, const GraphicsPath& path, const Brush& brush, double* pBox);
    bool StrokeOwn(cairo_t* cr, const GraphicsPath& path, const Pen& pen, double* pBox);
    // World to device: the world transform, then the origin.
    Matrix DeviceMatrix() const;
    // The image and device clip in device pixels.
    RectF DeviceBounds() const;
    // How the clip reaches cairo, worked out again when the clip changed.
    void PlanClip() const;
    void ApplyClip(cairo_t* cr);
    void SyncFromImage();
    void RefreshShadow();
    // The box of the drawing in progress is needed: it is copied back from the shadow.
    bool WritesBack() const { return m_bShadow && !m_bDirect; }

    Image* m_pImage = nullptr;
    HDC m_hdc = nullptr;   // out through GetHDC
    cairo_surface_t* m_pSurface = nullptr;
    bool m_bShadow = false;   // m_pSurface is a premultiplied copy of straight or opaque pixels
    // Opaque straight pixels are their own premultiplied form, and drawing over them keeps them
    // opaque: while the whole image is opaque, drawings go onto its pixels with no copy back.
    cairo_surface_t* m_pDirect = nullptr;
    bool m_bOpaque = false;        // every pixel of the image is opaque, as of m_syncedStamp
    bool m_bDirect = false;        // the drawing in progress is on m_pDirect
    bool m_bShadowStale = false;   // drawn on directly since the shadow was last filled
    UINT m_syncedStamp = 0;
    Status m_initStatus = Ok;
    mutable Status m_lastResult = Ok;
    State m_state;
    PointF m_origin;
    bool m_bDeviceClip = false;
    RectF m_deviceClip;
    struct ClipPlan {
        enum Kind { Plane, Nothing, Steps, Rects, Mask } kind = Plane;
        RegionShape shape;   // what the plan was made for; keeps the steps' paths alive
        std::vector<RegionShape::Step> steps;
        std::vector<RectF> rects;
        cairo_surface_t* pMask = nullptr;   // A8 over the image
        RectF maskBounds;
    };
    mutable ClipPlan m_plan;
    std::unique_ptr<CoverageRaster> m_pRaster;   // made on first use, kept for its buffers
    std::vector<int> m_ownClip;                  // its clip rectangles for the drawing in progress
    bool m_bMaskedDraw = false;
    bool m_bHalfShift = false;   // the drawing in progress has shapes moved half a pixel
    // Brushes fill in world coordinates with pixel corners on whole numbers, as images do: the
    // source is set without the shapes' half-pixel shift.
    void Unshift(cairo_t* cr) const;   // the drawing in progress goes to a group, put back through the mask
    std::vector<std::pair<GraphicsState, State>> m_saved;
    GraphicsState m_nextState = 1;
};

} // namespace Gdiplus
