// Pen and CustomLineCap: the pen with its dash, cap, join and transform settings, and line ends
// made from paths.

#include <cstdio>

#include "components/gui/DrawingKeywords.h"
#include "components/gui/PaintTool.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"

using namespace Gdiplus;

namespace {

using SPen = SRubyNative<Pen>;
using SCap = SRubyNative<CustomLineCap>;

void FreePen(void* p)
{
    auto* pPen = static_cast<SPen*>(p);
    GdipDeletePen(pPen->handle);
    delete pPen;
}

void FreeCap(void* p)
{
    auto* pCap = static_cast<SCap*>(p);
    delete pCap->handle;
    delete pCap;
}

VALUE WrapNewPen(VALUE klass, ARGB argb, REAL width)
{
    auto* pPen = new SPen;
    pPen->Record(GdipCreatePen1(argb, width, UnitWorld, &pPen->handle));
    return rb_data_object_wrap(klass, pPen, nullptr, FreePen);
}

VALUE PenAlloc(VALUE klass) { return WrapNewPen(klass, 0xFF000000u, 1.0f); }

// Opaque black for a pen that paints with a brush or has failed before.
ARGB SolidColorOf(SPen* p)
{
    PenType type = PenTypeSolidColor;
    p->Record(GdipGetPenFillType(p->handle, &type));
    ARGB argb = 0xFF000000u;
    if (type == PenTypeSolidColor && p->lastStatus == Ok) {
        ARGB read = 0;
        if (p->Record(GdipGetPenColor(p->handle, &read)) == Ok)
            argb = read;
    }
    return p->lastStatus == Ok ? argb : 0xFF000000u;
}

VALUE PenInitialize(int argc, VALUE* argv, VALUE self)
{
    SPen* p = RubyNativeOf<SPen>(self);
    const ARGB argb = argc > 0 ? RubyValueToColor(argv[0]) : 0xFF000000u;
    const REAL width = argc > 1 ? RubyValueToFloat(argv[1]) : 1.0f;
    p->Record(GdipSetPenColor(p->handle, argb));
    p->Record(GdipSetPenWidth(p->handle, width));
    return self;
}

VALUE PenCopy(VALUE self, VALUE other)
{
    SPen* p = RubyNativeOf<SPen>(self);
    SPen* pFrom = RubyNativeOf<SPen>(other);
    p->Record(GdipSetPenColor(p->handle, SolidColorOf(pFrom)));
    REAL width = 1.0f;
    pFrom->Record(GdipGetPenWidth(pFrom->handle, &width));
    p->Record(GdipSetPenWidth(p->handle, width));
    return self;
}

VALUE PenSetWidth(VALUE self, VALUE width)
{
    SPen* p = RubyNativeOf<SPen>(self);
    const REAL w = static_cast<REAL>(rb_num2dbl(width));
    p->Record(GdipSetPenWidth(p->handle, w));
    return Qnil;
}

VALUE PenGetWidth(VALUE self)
{
    SPen* p = RubyNativeOf<SPen>(self);
    REAL width = 0;
    p->Record(GdipGetPenWidth(p->handle, &width));
    return rb_float_new(width);
}

VALUE PenSetColor(VALUE self, VALUE color)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenColor(p->handle, RubyValueToColor(color)));
    return Qnil;
}

VALUE PenSetBrush(VALUE self, VALUE value)
{
    SPen* p = RubyNativeOf<SPen>(self);
    CPaintTool tool;
    tool.SetFromRuby(value);
    if (Brush* pBrush = tool.GetBrush())
        p->Record(GdipSetPenBrushFill(p->handle, pBrush));
    return Qnil;
}

VALUE PenSetDashStyle(VALUE self, VALUE v)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenDashStyle(p->handle, static_cast<DashStyle>(ParseDashStyle(RubyValueToText(v)))));
    return Qnil;
}

VALUE PenSetAlignment(VALUE self, VALUE v)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenMode(p->handle, static_cast<PenAlignment>(ParsePenAlignment(RubyValueToText(v)))));
    return Qnil;
}

VALUE PenSetEndCap(VALUE self, VALUE v)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenEndCap(p->handle, static_cast<LineCap>(ParseLineCap(RubyValueToText(v)))));
    return Qnil;
}

VALUE PenSetStartCap(VALUE self, VALUE v)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenStartCap(p->handle, static_cast<LineCap>(ParseLineCap(RubyValueToText(v)))));
    return Qnil;
}

template <GpStatus (*Set)(GpPen*, GpCustomLineCap*)>
VALUE PenSetCustomCap(VALUE self, VALUE cap)
{
    SPen* p = RubyNativeOf<SPen>(self);
    if (SCap* pCap = RubyNativeIfNamed<SCap>(cap, "CustomLineCap"))
        p->Record(Set(p->handle, pCap->handle));
    return Qnil;
}

VALUE PenSetDashCap(VALUE self, VALUE v)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenDashCap197819(p->handle, static_cast<DashCap>(ParseDashCap(RubyValueToText(v)))));
    return Qnil;
}

VALUE PenSetLineJoin(VALUE self, VALUE v)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenLineJoin(p->handle, static_cast<LineJoin>(ParseLineJoin(RubyValueToText(v)))));
    return Qnil;
}

VALUE PenSetMiterLimit(VALUE self, VALUE v)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipSetPenMiterLimit(p->handle, RubyValueToFloat(v)));
    return Qnil;
}

VALUE PenScaleTransform(VALUE self, VALUE sx, VALUE sy)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipScalePenTransform(p->handle, RubyValueToFloat(sx), RubyValueToFloat(sy), MatrixOrderPrepend));
    return Qnil;
}

VALUE PenResetTransform(VALUE self)
{
    SPen* p = RubyNativeOf<SPen>(self);
    p->Record(GdipResetPenTransform(p->handle));
    return Qnil;
}

VALUE PenDump(VALUE self, VALUE)
{
    SPen* p = RubyNativeOf<SPen>(self);
    const ARGB argb = SolidColorOf(p);
    REAL width = 0;
    p->Record(GdipGetPenWidth(p->handle, &width));
    CString text;
    text.Format(":%f", static_cast<double>(width));
    return RubyTextToString(RubyArgbText(argb) + text);
}

VALUE PenLoad(VALUE klass, VALUE text)
{
    CString rest = RubyValueToText(text);
    const ARGB argb = RubyReadArgbParts(rest);
    return WrapNewPen(klass, argb, static_cast<REAL>(RubyTextToDouble(rest)));
}

// ---- CustomLineCap ------------------------------------------------------------------------------

VALUE CapNew(VALUE klass, VALUE fill, VALUE stroke, VALUE inset)
{
    GraphicsPath* pFill = nullptr;
    GraphicsPath* pStroke = nullptr;
    if (RubyIsClassNamed(fill, "GraphicsPath"))
        pFill = RubyGetPath(fill);
    else if (RubyIsClassNamed(stroke, "GraphicsPath"))
        pStroke = RubyGetPath(stroke);
    auto* pCap = new SCap;
    pCap->Record(GdipCreateCustomLineCap(pFill, pStroke, LineCapFlat, RubyValueToFloat(inset), &pCap->handle));
    return rb_data_object_wrap(klass, pCap, nullptr, FreeCap);
}

VALUE CapSetWidthScale(VALUE self, VALUE v)
{
    SCap* p = RubyNativeOf<SCap>(self);
    p->Record(GdipSetCustomLineCapWidthScale(p->handle, RubyValueToFloat(v)));
    return Qnil;
}

LineCap StrokeCapOf(VALUE v)
{
    CString t = RubyValueToText(v);
    t.MakeUpper();
    if (t == "1" || t == "SQUARE")
        return LineCapSquare;
    if (t == "2" || t == "ROUND")
        return LineCapRound;
    if (t == "3" || t == "TRIANGLE")
        return LineCapTriangle;
    return LineCapFlat;
}

VALUE CapSetStrokeCaps(VALUE self, VALUE start, VALUE end)
{
    SCap* p = RubyNativeOf<SCap>(self);
    p->Record(GdipSetCustomLineCapStrokeCaps(p->handle, StrokeCapOf(start), StrokeCapOf(end)));
    return Qnil;
}

VALUE CapSetStrokeJoin(VALUE self, VALUE v)
{
    SCap* p = RubyNativeOf<SCap>(self);
    CString t = RubyValueToText(v);
    t.MakeUpper();
    LineJoin join = LineJoinMiter;
    if (t == "1" || t == "BEVEL")
        join = LineJoinBevel;
    else if (t == "2" || t == "ROUND")
        join = LineJoinRound;
    else if (t == "3" || t == "MITERCLIPPED")
        join = LineJoinMiterClipped;
    p->Record(GdipSetCustomLineCapStrokeJoin(p->handle, join));
    return Qnil;
}

}  // namespace

void DefineRubyCustomLineCap()
{
    const VALUE c = RubyDefineDrawingClass("CustomLineCap", g_cRubyCustomLineCap);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", CapNew, 3);
    rb_define_method(c, "setWidthScale", CapSetWidthScale, 1);
    rb_define_method(c, "setStrokeCaps", CapSetStrokeCaps, 2);
    rb_define_method(c, "setStrokeJoin", CapSetStrokeJoin, 1);
}

void DefineRubyPen()
{
    const VALUE c = RubyDefineDrawingClass("Pen", g_cRubyPen);
    rb_define_alloc_func(c, PenAlloc);
    rb_define_method(c, "initialize", PenInitialize, -1);
    rb_define_method(c, "initialize_copy", PenCopy, 1);
    rb_define_method(c, "setWidth", PenSetWidth, 1);
    rb_define_method(c, "getWidth", PenGetWidth, 0);
    rb_define_method(c, "setColor", PenSetColor, 1);
    rb_define_method(c, "setBrush", PenSetBrush, 1);
    rb_define_method(c, "setDashStyle", PenSetDashStyle, 1);
    rb_define_method(c, "setAlignment", PenSetAlignment, 1);
    rb_define_method(c, "setEndCap", PenSetEndCap, 1);
    rb_define_method(c, "setStartCap", PenSetStartCap, 1);
    rb_define_method(c, "setCustomEndCap", PenSetCustomCap<GdipSetPenCustomEndCap>, 1);
    rb_define_method(c, "setCustomStartCap", PenSetCustomCap<GdipSetPenCustomStartCap>, 1);
    rb_define_method(c, "setDashCap", PenSetDashCap, 1);
    rb_define_method(c, "setLineJoin", PenSetLineJoin, 1);
    rb_define_method(c, "setMiterLimit", PenSetMiterLimit, 1);
    rb_define_method(c, "scaleTransform", PenScaleTransform, 2);
    rb_define_method(c, "resetTransform", PenResetTransform, 0);
    rb_define_method(c, "_dump", PenDump, 1);
    rb_define_singleton_method(c, "_load", PenLoad, 1);
}

Pen* RubyGetPen(RubyValue value)
{
    SPen* p = RubyNativeIfNamed<SPen>(value, "Pen");
    return p ? p->handle : nullptr;
}

RubyValue RubyWrapPen(Pen* pPen)
{
    auto* p = new SPen;
    p->handle = pPen;
    return rb_data_object_wrap(g_cRubyPen, p, nullptr, FreePen);
}
