// The brush classes: Brush (solid), HatchBrush, LinearGradientBrush, PathGradientBrush and
// TextureBrush. The methods the gradients and the texture share are written once and pick the flat
// call by the brush they find.

#include <vector>

#include "components/gui/DrawingKeywords.h"
#include "components/gui/PaintTool.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"

using namespace Gdiplus;

namespace {

using SBrush = SRubyNative<Brush>;

void FreeBrush(void* p)
{
    auto* pBrush = static_cast<SBrush*>(p);
    delete pBrush->handle;
    delete pBrush;
}

VALUE WrapBrush(VALUE klass, Brush* pBrush, Status status = Ok)
{
    auto* p = new SBrush;
    p->handle = pBrush;
    p->Record(status);
    return rb_data_object_wrap(klass, p, nullptr, FreeBrush);
}

SolidBrush* SolidOf(SBrush* p) { return dynamic_cast<SolidBrush*>(p->handle); }
LinearGradientBrush* LinearOf(SBrush* p) { return dynamic_cast<LinearGradientBrush*>(p->handle); }
PathGradientBrush* PathOf(SBrush* p) { return dynamic_cast<PathGradientBrush*>(p->handle); }
TextureBrush* TextureOf(SBrush* p) { return dynamic_cast<TextureBrush*>(p->handle); }

// ---- Brush --------------------------------------------------------------------------------------

VALUE BrushAlloc(VALUE klass)
{
    GpSolidFill* pFill = nullptr;
    const Status status = GdipCreateSolidFill(0xFF000000u, &pFill);
    return WrapBrush(klass, pFill, status);
}

VALUE BrushInitialize(int argc, VALUE* argv, VALUE self)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    p->Record(GdipSetSolidFillColor(SolidOf(p), argc > 0 ? RubyValueToColor(argv[0]) : 0xFF000000u));
    return self;
}

VALUE BrushSetColor(VALUE self, VALUE color)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    p->Record(GdipSetSolidFillColor(SolidOf(p), RubyValueToColor(color)));
    return Qnil;
}

ARGB FillColorOf(SBrush* p)
{
    ARGB argb = 0xFF000000u;
    p->Record(GdipGetSolidFillColor(SolidOf(p), &argb));
    return argb;
}

VALUE BrushCopy(VALUE self, VALUE other)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    const ARGB argb = FillColorOf(RubyNativeOf<SBrush>(other));
    p->Record(GdipSetSolidFillColor(SolidOf(p), argb));
    return self;
}

VALUE BrushDump(VALUE self, VALUE)
{
    return RubyTextToString(RubyArgbText(FillColorOf(RubyNativeOf<SBrush>(self))));
}

VALUE BrushLoad(VALUE klass, VALUE text)
{
    CString rest = RubyValueToText(text);
    const ARGB argb = RubyReadArgbParts(rest);
    GpSolidFill* pFill = nullptr;
    const Status status = GdipCreateSolidFill(argb, &pFill);
    return WrapBrush(klass, pFill, status);
}

// ---- HatchBrush ---------------------------------------------------------------------------------

VALUE HatchNew(int argc, VALUE* argv, VALUE klass)
{
    int style = 0;
    ARGB fore = 0, back = 0;
    if (argc >= 2) {
        style = ParseHatchStyle(RubyValueToText(argv[0]));
        fore = RubyValueToColor(argv[1]);
    }
    if (argc == 3)
        back = RubyValueToColor(argv[2]);
    GpHatch* pHatch = nullptr;
    const Status status = GdipCreateHatchBrush(static_cast<HatchStyle>(style), fore, back, &pHatch);
    return WrapBrush(klass, pHatch, status);
}

// ---- LinearGradientBrush ------------------------------------------------------------------------

VALUE LinearNew(VALUE klass, VALUE area, VALUE color1, VALUE color2, VALUE angle, VALUE scalable)
{
    RectF rect;
    if (!RubyValueToRect(area, 1.0f, rect))
        return Qnil;
    auto* pBrush = new CPtLinearGradientBrush(rect, Color(RubyValueToColor(color1)), Color(RubyValueToColor(color2)),
                                              RubyValueToFloat(angle), scalable == Qtrue);
    return WrapBrush(klass, pBrush, pBrush->GetLastStatus());
}

// ---- PathGradientBrush --------------------------------------------------------------------------

VALUE PathGradientNew(VALUE klass, VALUE shape)
{
    if (RubyIsClassNamed(shape, "GraphicsPath")) {
        GraphicsPath* pPath = RubyGetPath(shape);
        if (!pPath)
            return Qnil;
        auto* pBrush = new CPtPathGradientBrush(*pPath);
        return WrapBrush(klass, pBrush, pBrush->GetLastStatus());
    }
    std::vector<PointF> points;
    if (!RB_TYPE_P(shape, T_ARRAY) || RARRAY_LEN(shape) == 0)
        return Qnil;
    RubyPointList(shape, 1.0f, points);
    if (points.empty())
        return Qnil;
    auto* pBrush = new CPtPathGradientBrush(points.data(), static_cast<int>(points.size()), WrapModeClamp);
    return WrapBrush(klass, pBrush, pBrush->GetLastStatus());
}

// ---- the shared gradient and texture methods ----------------------------------------------------

// The pairs of an Array of [a, b] Arrays; elements that are not such pairs are skipped.
template <class F>
void ForEachPair(VALUE list, F take)
{
    if (!RB_TYPE_P(list, T_ARRAY))
        return;
    for (long i = 0; i < RARRAY_LEN(list); ++i) {
        const VALUE item = rb_ary_entry(list, i);
        if (RB_TYPE_P(item, T_ARRAY) && RARRAY_LEN(item) >= 2)
            take(item);
    }
}

VALUE GradientSetBlend(VALUE self, VALUE list)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    std::vector<REAL> factors, positions;
    ForEachPair(list, [&](VALUE item) {
        PointF pair;
        if (RubyValueToPoint(item, 1.0f, pair)) {
            factors.push_back(pair.X);
            positions.push_back(pair.Y);
        }
    });
    if (factors.empty())
        return Qnil;
    const INT n = static_cast<INT>(factors.size());
    if (LinearGradientBrush* pLinear = LinearOf(p))
        p->Record(GdipSetLineBlend(pLinear, factors.data(), positions.data(), n));
    else if (PathGradientBrush* pPath = PathOf(p))
        p->Record(GdipSetPathGradientBlend(pPath, factors.data(), positions.data(), n));
    return Qnil;
}

VALUE GradientSetInterpolationColors(VALUE self, VALUE list)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    std::vector<ARGB> colors;
    std::vector<REAL> positions;
    ForEachPair(list, [&](VALUE item) {
        colors.push_back(RubyValueToColor(rb_ary_entry(item, 0)));
        positions.push_back(RubyValueToFloat(rb_ary_entry(item, 1)));
    });
    if (colors.empty())
        return Qnil;
    const INT n = static_cast<INT>(colors.size());
    if (LinearGradientBrush* pLinear = LinearOf(p))
        p->Record(GdipSetLinePresetBlend(pLinear, colors.data(), positions.data(), n));
    else if (PathGradientBrush* pPath = PathOf(p))
        p->Record(GdipSetPathGradientPresetBlend(pPath, colors.data(), positions.data(), n));
    return Qnil;
}

template <GpStatus (*Line)(GpLineGradient*, REAL, REAL), GpStatus (*Path)(GpPathGradient*, REAL, REAL)>
VALUE GradientShape(VALUE self, VALUE focus, VALUE scale)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    if (LinearGradientBrush* pLinear = LinearOf(p))
        p->Record(Line(pLinear, RubyValueToFloat(focus), RubyValueToFloat(scale)));
    else if (PathGradientBrush* pPath = PathOf(p))
        p->Record(Path(pPath, RubyValueToFloat(focus), RubyValueToFloat(scale)));
    return Qnil;
}

// Each class reads the keyword its own way; the texture takes the common parser.
int LinearWrapMode(const CString& t)
{
    return t == "flipx" || t == "1" || t == "flip" || t == "flipxy" ? WrapModeTileFlipX : WrapModeTile;
}

int PathWrapMode(const CString& t)
{
    if (t == "flipx" || t == "1")
        return WrapModeTileFlipX;
    if (t == "flipy" || t == "2")
        return WrapModeTileFlipY;
    if (t == "flipxy" || t == "3")
        return WrapModeTileFlipXY;
    if (t == "clamp" || t == "4" || t == "notile" || t.IsEmpty())
        return WrapModeClamp;
    return WrapModeTile;
}

VALUE BrushSetWrapMode(VALUE self, VALUE mode)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    const CString text = RubyKeyword(mode);
    if (LinearGradientBrush* pLinear = LinearOf(p))
        p->Record(GdipSetLineWrapMode(pLinear, static_cast<WrapMode>(LinearWrapMode(text))));
    else if (PathGradientBrush* pPath = PathOf(p))
        p->Record(GdipSetPathGradientWrapMode(pPath, static_cast<WrapMode>(PathWrapMode(text))));
    else if (TextureBrush* pTexture = TextureOf(p))
        p->Record(GdipSetTextureWrapMode(pTexture, static_cast<WrapMode>(ParseWrapMode(text))));
    return Qnil;
}

VALUE BrushRotateTransform(VALUE self, VALUE angle)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    const REAL a = RubyValueToFloat(angle);
    if (LinearGradientBrush* pLinear = LinearOf(p))
        p->Record(GdipRotateLineTransform(pLinear, a, MatrixOrderPrepend));
    else if (PathGradientBrush* pPath = PathOf(p))
        p->Record(GdipRotatePathGradientTransform(pPath, a, MatrixOrderPrepend));
    else if (TextureBrush* pTexture = TextureOf(p))
        p->Record(GdipRotateTextureTransform(pTexture, a, MatrixOrderPrepend));
    return Qnil;
}

template <GpStatus (*Line)(GpLineGradient*, REAL, REAL, GpMatrixOrder),
          GpStatus (*Path)(GpPathGradient*, REAL, REAL, GpMatrixOrder),
          GpStatus (*Texture)(GpTexture*, REAL, REAL, GpMatrixOrder)>
VALUE BrushTransformXY(VALUE self, VALUE x, VALUE y)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    const REAL fx = RubyValueToFloat(x), fy = RubyValueToFloat(y);
    if (LinearGradientBrush* pLinear = LinearOf(p))
        p->Record(Line(pLinear, fx, fy, MatrixOrderPrepend));
    else if (PathGradientBrush* pPath = PathOf(p))
        p->Record(Path(pPath, fx, fy, MatrixOrderPrepend));
    else if (TextureBrush* pTexture = TextureOf(p))
        p->Record(Texture(pTexture, fx, fy, MatrixOrderPrepend));
    return Qnil;
}

VALUE BrushResetTransform(VALUE self)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    if (LinearGradientBrush* pLinear = LinearOf(p))
        p->Record(GdipResetLineTransform(pLinear));
    else if (PathGradientBrush* pPath = PathOf(p))
        p->Record(GdipResetPathGradientTransform(pPath));
    else if (TextureBrush* pTexture = TextureOf(p))
        p->Record(GdipResetTextureTransform(pTexture));
    return Qnil;
}

// ---- PathGradientBrush only ---------------------------------------------------------------------

VALUE PathSetSurroundColors(VALUE self, VALUE list)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    PathGradientBrush* pPath = PathOf(p);
    if (!pPath || !RB_TYPE_P(list, T_ARRAY) || RARRAY_LEN(list) == 0)
        return Qnil;
    INT points = 0;
    p->Record(GdipGetPathGradientPointCount(pPath, &points));
    if (RARRAY_LEN(list) > points)
        return Qnil;
    std::vector<ARGB> colors;
    for (long i = 0; i < RARRAY_LEN(list); ++i)
        colors.push_back(RubyValueToColor(rb_ary_entry(list, i)));
    INT count = static_cast<INT>(colors.size());
    p->Record(GdipSetPathGradientSurroundColorsWithCount(pPath, colors.data(), &count));
    return Qnil;
}

VALUE PathSetCenterColor(VALUE self, VALUE color)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    p->Record(GdipSetPathGradientCenterColor(PathOf(p), RubyValueToColor(color)));
    return Qnil;
}

VALUE PathSetFocusScales(VALUE self, VALUE x, VALUE y)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    p->Record(GdipSetPathGradientFocusScales(PathOf(p), RubyValueToFloat(x), RubyValueToFloat(y)));
    return Qnil;
}

VALUE PathSetCenterPoint(VALUE self, VALUE x, VALUE y)
{
    SBrush* p = RubyNativeOf<SBrush>(self);
    const PointF centre(RubyValueToFloat(x), RubyValueToFloat(y));
    p->Record(GdipSetPathGradientCenterPoint(PathOf(p), &centre));
    return Qnil;
}

// ---- TextureBrush -------------------------------------------------------------------------------

VALUE TextureNew(VALUE klass, VALUE bitmap)
{
    if (!RubyIsClassNamed(bitmap, "Bitmap"))
        return Qnil;
    Bitmap* pBitmap = RubyGetBitmap(bitmap);
    // A bitmap object whose copy failed holds no image: there is nothing to tile.
    if (!pBitmap)
        return Qnil;
    GpTexture* pTexture = nullptr;
    const Status status = GdipCreateTexture(pBitmap, WrapModeTile, &pTexture);
    return WrapBrush(klass, pTexture, status);
}

const auto BrushScaleTransform =
    BrushTransformXY<GdipScaleLineTransform, GdipScalePathGradientTransform, GdipScaleTextureTransform>;
const auto BrushTranslateTransform =
    BrushTransformXY<GdipTranslateLineTransform, GdipTranslatePathGradientTransform, GdipTranslateTextureTransform>;
const auto GradientTriangular = GradientShape<GdipSetLineLinearBlend, GdipSetPathGradientLinearBlend>;
const auto GradientBell = GradientShape<GdipSetLineSigmaBlend, GdipSetPathGradientSigmaBlend>;

void DefineTransforms(VALUE c)
{
    rb_define_method(c, "setWrapMode", BrushSetWrapMode, 1);
    rb_define_method(c, "rotateTransform", BrushRotateTransform, 1);
    rb_define_method(c, "scaleTransform", BrushScaleTransform, 2);
    rb_define_method(c, "translateTransform", BrushTranslateTransform, 2);
    rb_define_method(c, "resetTransform", BrushResetTransform, 0);
}

void DefineGradientMethods(VALUE c)
{
    rb_define_method(c, "setBlend", GradientSetBlend, 1);
    rb_define_method(c, "setBlendTriangularShape", GradientTriangular, 2);
    rb_define_method(c, "setBlendBellShape", GradientBell, 2);
    rb_define_method(c, "setInterpolationColors", GradientSetInterpolationColors, 1);
    DefineTransforms(c);
}

struct SBrushClass {
    const char* name;
    int kind;
    VALUE* pHandle;
};

const SBrushClass kBrushClasses[] = {
    {"Brush", CPaintTool::kSolidBrush, &g_cRubyBrush},
    {"LinearGradientBrush", CPaintTool::kLinearGradient, &g_cRubyLinearGradientBrush},
    {"PathGradientBrush", CPaintTool::kPathGradient, &g_cRubyPathGradientBrush},
    {"HatchBrush", CPaintTool::kHatchBrush, &g_cRubyHatchBrush},
    {"TextureBrush", CPaintTool::kTextureBrush, &g_cRubyTextureBrush},
};

}  // namespace

void DefineRubyBrush()
{
    const VALUE c = RubyDefineDrawingClass("Brush", g_cRubyBrush);
    rb_define_alloc_func(c, BrushAlloc);
    rb_define_method(c, "initialize", BrushInitialize, -1);
    rb_define_method(c, "setColor", BrushSetColor, 1);
    rb_define_method(c, "initialize_copy", BrushCopy, 1);
    rb_define_method(c, "_dump", BrushDump, 1);
    rb_define_singleton_method(c, "_load", BrushLoad, 1);
}

void DefineRubyLinearGradientBrush()
{
    const VALUE c = RubyDefineDrawingClass("LinearGradientBrush", g_cRubyLinearGradientBrush);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", LinearNew, 5);
    DefineGradientMethods(c);
}

void DefineRubyPathGradientBrush()
{
    const VALUE c = RubyDefineDrawingClass("PathGradientBrush", g_cRubyPathGradientBrush);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", PathGradientNew, 1);
    DefineGradientMethods(c);
    rb_define_method(c, "setSurroundColors", PathSetSurroundColors, 1);
    rb_define_method(c, "setCenterColor", PathSetCenterColor, 1);
    rb_define_method(c, "setFocusScales", PathSetFocusScales, 2);
    rb_define_method(c, "setCenterPoint", PathSetCenterPoint, 2);
}

void DefineRubyTextureBrush()
{
    const VALUE c = RubyDefineDrawingClass("TextureBrush", g_cRubyTextureBrush);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", TextureNew, 1);
    DefineTransforms(c);
}

void DefineRubyHatchBrush()
{
    const VALUE c = RubyDefineDrawingClass("HatchBrush", g_cRubyHatchBrush);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", HatchNew, -1);
}

Brush* RubyGetBrush(RubyValue value)
{
    for (const SBrushClass& c : kBrushClasses) {
        if (SBrush* p = RubyNativeIfNamed<SBrush>(value, c.name))
            return p->handle;
    }
    return nullptr;
}

RubyValue RubyWrapBrush(int kind, Brush* pBrush)
{
    for (const SBrushClass& c : kBrushClasses) {
        if (c.kind == kind)
            return WrapBrush(*c.pHandle, pBrush);
    }
    delete pBrush;
    return Qnil;
}

// The paint tool's kind of a Ruby object's class name; 0 when it names no brush class.
int RubyBrushKindOf(RubyValue value)
{
    for (const SBrushClass& c : kBrushClasses) {
        if (RubyIsClassNamed(value, c.name))
            return c.kind;
    }
    return 0;
}
