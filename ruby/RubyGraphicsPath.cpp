// GraphicsPath: figures in grid units, with hit tests and widening done in pixels on a scaled copy.

#include <memory>
#include <vector>

#include "components/gui/PaintTool.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"

using namespace Gdiplus;

namespace {

using SPath = SRubyNative<GraphicsPath>;

void FreePath(void* p)
{
    auto* pPath = static_cast<SPath*>(p);
    GdipDeletePath(pPath->handle);
    delete pPath;
}

VALUE PathNew(VALUE klass)
{
    auto* p = new SPath;
    p->Record(GdipCreatePath(FillModeWinding, &p->handle));
    return rb_data_object_wrap(klass, p, nullptr, FreePath);
}

SPath* Self(VALUE self) { return RubyNativeOf<SPath>(self); }

template <GpStatus (*Add)(GpPath*, REAL, REAL, REAL, REAL)>
VALUE AddRectShape(VALUE self, VALUE area)
{
    SPath* p = Self(self);
    RectF r;
    if (RubyValueToRect(area, 1.0f, r))
        p->Record(Add(p->handle, r.X, r.Y, r.Width, r.Height));
    return Qnil;
}

template <GpStatus (*Add)(GpPath*, REAL, REAL, REAL, REAL, REAL, REAL)>
VALUE AddAngledShape(VALUE self, VALUE area, VALUE start, VALUE sweep)
{
    SPath* p = Self(self);
    RectF r;
    if (RubyValueToRect(area, 1.0f, r))
        p->Record(Add(p->handle, r.X, r.Y, r.Width, r.Height, RubyValueToFloat(start), RubyValueToFloat(sweep)));
    return Qnil;
}

VALUE AddLine(VALUE self, VALUE from, VALUE to)
{
    SPath* p = Self(self);
    PointF a, b;
    if (RubyValueToPoint(from, 1.0f, a) && RubyValueToPoint(to, 1.0f, b))
        p->Record(GdipAddPathLine(p->handle, a.X, a.Y, b.X, b.Y));
    return Qnil;
}

// The points of the first argument; false when there is none to add.
bool PointList(int argc, VALUE* argv, std::vector<PointF>& points)
{
    if (argc < 1 || !RB_TYPE_P(argv[0], T_ARRAY) || RARRAY_LEN(argv[0]) == 0)
        return false;
    RubyPointList(argv[0], 1.0f, points);
    return !points.empty();
}

VALUE AddCurve(int argc, VALUE* argv, VALUE self)
{
    SPath* p = Self(self);
    std::vector<PointF> pts;
    if (!PointList(argc, argv, pts))
        return Qnil;
    const INT n = static_cast<INT>(pts.size());
    if (argc == 1)
        p->Record(GdipAddPathCurve(p->handle, pts.data(), n));
    else if (argc == 2)
        p->Record(GdipAddPathCurve2(p->handle, pts.data(), n, RubyValueToFloat(argv[1])));
    else if (argc >= 4)
        p->Record(GdipAddPathCurve3(p->handle, pts.data(), n, RubyValueToInt(argv[1]), RubyValueToInt(argv[2]),
                                    RubyValueToFloat(argv[3])));
    return Qnil;
}

VALUE AddClosedCurve(int argc, VALUE* argv, VALUE self)
{
    SPath* p = Self(self);
    std::vector<PointF> pts;
    if (!PointList(argc, argv, pts))
        return Qnil;
    const INT n = static_cast<INT>(pts.size());
    if (argc == 1)
        p->Record(GdipAddPathClosedCurve(p->handle, pts.data(), n));
    else
        p->Record(GdipAddPathClosedCurve2(p->handle, pts.data(), n, RubyValueToFloat(argv[1])));
    return Qnil;
}

template <GpStatus (*Add)(GpPath*, const GpPointF*, INT)>
VALUE AddPoints(int argc, VALUE* argv, VALUE self)
{
    SPath* p = Self(self);
    std::vector<PointF> pts;
    if (PointList(argc, argv, pts))
        p->Record(Add(p->handle, pts.data(), static_cast<INT>(pts.size())));
    return Qnil;
}

VALUE AddPath(VALUE self, VALUE other, VALUE connect)
{
    SPath* p = Self(self);
    if (!RubyIsClassNamed(other, "GraphicsPath"))
        return Qnil;
    SPath* pOther = RubyNativeOf<SPath>(other);
    if (pOther->handle)
        p->Record(GdipAddPathPath(p->handle, pOther->handle, connect == Qtrue));
    return Qnil;
}

VALUE CloseFigure(VALUE self)
{
    SPath* p = Self(self);
    p->Record(GdipClosePathFigure(p->handle));
    return Qnil;
}

VALUE Flatten(VALUE self, VALUE flatness)
{
    SPath* p = Self(self);
    p->Record(GdipFlattenPath(p->handle, nullptr, RubyValueToFloat(flatness)));
    return Qnil;
}

VALUE GetPathData(VALUE self)
{
    SPath* p = Self(self);
    INT count = 0;
    p->Record(GdipGetPointCount(p->handle, &count));
    const VALUE result = rb_ary_new();
    if (count <= 0)
        return result;
    std::vector<PointF> points(static_cast<size_t>(count));
    std::vector<BYTE> types(static_cast<size_t>(count));
    GpPathData data;
    data.Count = count;
    data.Points = points.data();
    data.Types = types.data();
    if (p->Record(GdipGetPathData(p->handle, &data)) != Ok)
        return result;
    for (const PointF& pt : points)
        rb_ary_push(result, rb_ary_new_from_args(2, rb_float_new(pt.X), rb_float_new(pt.Y)));
    return result;
}

VALUE GetBounds(VALUE self)
{
    SPath* p = Self(self);
    RectF r;
    p->Record(GdipGetPathWorldBounds(p->handle, &r, nullptr, nullptr));
    return rb_ary_new_from_args(4, rb_float_new(r.X), rb_float_new(r.Y), rb_float_new(r.Width), rb_float_new(r.Height));
}

// The pixels per unit, the graphics and the lease of an optional view argument (8 and none
// without one).
void ReadView(VALUE view, float& scale, Graphics** ppGraphics = nullptr,
              std::shared_ptr<SRubyDrawLease>* pLease = nullptr)
{
    if (const SRubyView* pView = RubyGetView(view)) {
        scale = pView->gridStep;
        if (ppGraphics)
            *ppGraphics = pView->graphics;
        if (pLease)
            *pLease = pView->lease;
    }
}

void ScalePath(GpPath* pPath, float scale)
{
    GpMatrix* pMatrix = nullptr;
    GdipCreateMatrix(&pMatrix);
    GdipScaleMatrix(pMatrix, scale, scale, MatrixOrderPrepend);
    GdipTransformPath(pPath, pMatrix);
    GdipDeleteMatrix(pMatrix);
}

// A copy of the path in pixels; the caller deletes it.
GpPath* ScaledCopy(SPath* p, float scale)
{
    GpPath* pCopy = nullptr;
    if (p->Record(GdipClonePath(p->handle, &pCopy)) != Ok)
        return nullptr;
    ScalePath(pCopy, scale);
    return pCopy;
}

// The scale and graphics of the view at viewIndex (8 and none without it), the point of the first
// argument at that scale, and a copy of the path in pixels; false when there is no point.
struct SHitTest {
    float scale = 8.0f;
    Graphics* graphics = nullptr;
    std::shared_ptr<SRubyDrawLease> lease;
    PointF point;
    GpPath* copy = nullptr;

    bool Prepare(SPath* p, int argc, VALUE* argv, int viewIndex)
    {
        if (argc > viewIndex)
            ReadView(argv[viewIndex], scale, &graphics, &lease);
        if (!RubyValueToPoint(argv[0], scale, point))
            return false;
        copy = ScaledCopy(p, scale);
        return true;
    }
    ~SHitTest() { GdipDeletePath(copy); }
    // test(graphics) with the view's graphics; a leased one under its lock, none once taken back.
    template <class F>
    GpStatus WithGraphics(F test) const
    {
        if (!lease || !graphics)
            return test(graphics);
        std::lock_guard<std::mutex> guard(lease->lock);
        return test(lease->graphics);
    }
};

VALUE IsVisible(int argc, VALUE* argv, VALUE self)
{
    SPath* p = Self(self);
    SHitTest test;
    if (argc < 1 || !test.Prepare(p, argc, argv, 1))
        return Qfalse;
    BOOL inside = FALSE;
    p->Record(test.WithGraphics(
        [&](Graphics* g) { return GdipIsVisiblePathPoint(test.copy, test.point.X, test.point.Y, g, &inside); }));
    return inside ? Qtrue : Qfalse;
}

VALUE IsOutlineVisible(int argc, VALUE* argv, VALUE self)
{
    SPath* p = Self(self);
    SHitTest test;
    if (argc < 2 || !test.Prepare(p, argc, argv, 2))
        return Qfalse;
    CPaintTool tool;
    tool.SetFromRuby(argv[1]);
    Pen* pPen = tool.GetScaledPen(PointF(0, 0), test.scale);
    if (!pPen)
        return Qfalse;
    BOOL onOutline = FALSE;
    p->Record(test.WithGraphics([&](Graphics* g) {
        return GdipIsOutlineVisiblePathPoint(test.copy, test.point.X, test.point.Y, pPen, g, &onOutline);
    }));
    return onOutline ? Qtrue : Qfalse;
}

VALUE Widen(int argc, VALUE* argv, VALUE self)
{
    SPath* p = Self(self);
    if (argc < 1)
        return Qnil;
    float scale = 8.0f;
    if (argc >= 2)
        ReadView(argv[1], scale);
    CPaintTool tool;
    tool.SetFromRuby(argv[0]);
    Pen* pPen = tool.GetScaledPen(PointF(0, 0), scale);
    if (!pPen || !p->handle || scale == 0.0f)
        return Qnil;
    // Widened in pixels, so that the flatness is a quarter pixel, then back in units.
    ScalePath(p->handle, scale);
    p->Record(GdipWidenPath(p->handle, pPen, nullptr, 0.25f));
    ScalePath(p->handle, 1.0f / scale);
    return Qnil;
}

}  // namespace

void DefineRubyGraphicsPath()
{
    const VALUE c = RubyDefineDrawingClass("GraphicsPath", g_cRubyGraphicsPath);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", PathNew, 0);
    rb_define_method(c, "addRectangle", AddRectShape<GdipAddPathRectangle>, 1);
    rb_define_method(c, "addLine", AddLine, 2);
    rb_define_method(c, "addEllipse", AddRectShape<GdipAddPathEllipse>, 1);
    rb_define_method(c, "addArc", AddAngledShape<GdipAddPathArc>, 3);
    rb_define_method(c, "addPie", AddAngledShape<GdipAddPathPie>, 3);
    rb_define_method(c, "addCurve", AddCurve, -1);
    rb_define_method(c, "addClosedCurve", AddClosedCurve, -1);
    rb_define_method(c, "addBeziers", AddPoints<GdipAddPathBeziers>, -1);
    rb_define_method(c, "addPolygon", AddPoints<GdipAddPathPolygon>, -1);
    rb_define_method(c, "addLines", AddPoints<GdipAddPathLine2>, -1);
    rb_define_method(c, "addPath", AddPath, 2);
    rb_define_method(c, "closeFigure", CloseFigure, 0);
    rb_define_method(c, "flatten", Flatten, 1);
    rb_define_method(c, "getPathData", GetPathData, 0);
    rb_define_method(c, "widen", Widen, -1);
    rb_define_method(c, "isVisible", IsVisible, -1);
    rb_define_method(c, "isOutlineVisible", IsOutlineVisible, -1);
    rb_define_method(c, "getBounds", GetBounds, 0);
}

GraphicsPath* RubyGetPath(RubyValue value)
{
    SPath* p = RubyNativeIfNamed<SPath>(value, "GraphicsPath");
    return p ? p->handle : nullptr;
}
