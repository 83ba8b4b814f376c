// View: the drawing surface scripts get, in grid units that it turns into pixels by its grid step.

#include <memory>
#include <tuple>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "components/gui/PaintTool.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/ImageAttributes.h"
#include "platform/gdiplus/Region.h"
#include "platform/gdiplus/StringFormat.h"
#include "plugin/FontDescription.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"

using namespace Gdiplus;

namespace {

// A bitmap's View owns its graphics and clip, and holds the bitmap object so the image outlives it.
struct SOwnedView {
    SRubyView view;
    VALUE bitmap = Qnil;
};

void FreeBorrowedView(void* p) { delete static_cast<SRubyView*>(p); }

void MarkOwnedView(void* p) { rb_gc_mark(reinterpret_cast<SOwnedView*>(p)->bitmap); }

void FreeOwnedView(void* p)
{
    auto* pOwned = reinterpret_cast<SOwnedView*>(p);
    GdipDeleteRegion(pOwned->view.baseClip);
    GdipDeleteGraphics(pOwned->view.graphics);
    delete pOwned;
}


// ---- reading the View and its arguments ---------------------------------------------------------

SRubyView* ViewOf(VALUE self)
{
    rb_check_type(self, T_DATA);
    return static_cast<SRubyView*>(DATA_PTR(self));
}

// The View's graphics when it may still draw; a leased one only inside Leased.
Graphics* DrawingGraphics(VALUE self)
{
    SRubyView* p = ViewOf(self);
    if (!p || !p->graphics)
        return nullptr;
    return p->lease ? p->lease->graphics : p->graphics;
}

// A View method that holds the lease's lock while it runs, so that the lender can take its
// graphics back between two methods. A Ruby error inside is let through only after the lock is
// given back.
VALUE RunLocked(SRubyDrawLease& lease, VALUE (*pRun)(VALUE), VALUE packed)
{
    int state = 0;
    lease.lock.lock();
    const VALUE result = rb_protect(pRun, packed, &state);
    lease.lock.unlock();
    if (state != 0)
        rb_jump_tag(state);
    return result;
}

template <auto F>
struct SLeased;

template <class... A, VALUE (*F)(VALUE, A...)>
struct SLeased<F> {
    struct SPack {
        VALUE self;
        std::tuple<A...> args;
    };
    static VALUE Run(VALUE packed)
    {
        auto* pPack = reinterpret_cast<SPack*>(packed);
        return std::apply([pPack](A... args) { return F(pPack->self, args...); }, pPack->args);
    }
    static VALUE Call(VALUE self, A... args)
    {
        SRubyView* p = ViewOf(self);
        if (!p || !p->lease)
            return F(self, args...);
        SPack pack{self, std::tuple<A...>(args...)};
        return RunLocked(*p->lease, &Run, reinterpret_cast<VALUE>(&pack));
    }
};

template <VALUE (*F)(int, VALUE*, VALUE)>
struct SLeased<F> {
    struct SPack {
        int argc;
        VALUE* argv;
        VALUE self;
    };
    static VALUE Run(VALUE packed)
    {
        auto* pPack = reinterpret_cast<SPack*>(packed);
        return F(pPack->argc, pPack->argv, pPack->self);
    }
    static VALUE Call(int argc, VALUE* argv, VALUE self)
    {
        SRubyView* p = ViewOf(self);
        if (!p || !p->lease)
            return F(argc, argv, self);
        SPack pack{argc, argv, self};
        return RunLocked(*p->lease, &Run, reinterpret_cast<VALUE>(&pack));
    }
};

template <auto F>
constexpr auto Leased = &SLeased<F>::Call;

float StepOf(VALUE self) { return ViewOf(self)->gridStep; }

// A paint tool and what it gives at the view's step: a pen outlines, a brush fills.
struct SPaint {
    CPaintTool tool;
    Pen* pen = nullptr;
    Brush* brush = nullptr;

    SPaint(VALUE value, float step, bool bBrushToo)
    {
        tool.SetFromRuby(value);
        pen = tool.GetScaledPen(PointF(0, 0), step);
        if (!pen || bBrushToo)
            brush = tool.GetScaledBrush(PointF(0, 0), step);
    }
};

// ---- sizes --------------------------------------------------------------------------------------

VALUE ViewGridStep(VALUE self) { return rb_float_new(StepOf(self)); }
VALUE ViewDefaultGridStep(VALUE self)
{
    ViewOf(self);
    return rb_float_new(8.0);
}
VALUE ViewWidth(VALUE self) { return rb_float_new(ViewOf(self)->area.Width); }
VALUE ViewHeight(VALUE self) { return rb_float_new(ViewOf(self)->area.Height); }
VALUE ViewSize(VALUE self)
{
    const SRubyView* p = ViewOf(self);
    return rb_ary_new_from_args(2, rb_float_new(p->area.Width), rb_float_new(p->area.Height));
}
VALUE ViewWidthPixels(VALUE self) { return rb_float_new(ViewOf(self)->area.Width * StepOf(self)); }
VALUE ViewHeightPixels(VALUE self) { return rb_float_new(ViewOf(self)->area.Height * StepOf(self)); }
VALUE ViewSizePixels(VALUE self)
{
    const SRubyView* p = ViewOf(self);
    return rb_ary_new_from_args(2, rb_float_new(p->area.Width * p->gridStep), rb_float_new(p->area.Height * p->gridStep));
}

// ---- shapes -------------------------------------------------------------------------------------

VALUE ViewFill(VALUE self, VALUE paint)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    const SRubyView* p = ViewOf(self);
    SPaint tool(paint, p->gridStep, false);
    if (tool.pen || !tool.brush)
        return Qnil;
    CNoAntiAliasScope scope(g, false);
    GdipFillRectangle(g, tool.brush, 0, 0, p->area.Width * p->gridStep, p->area.Height * p->gridStep);
    return Qnil;
}

template <GpStatus (*Draw)(GpGraphics*, GpPen*, REAL, REAL, REAL, REAL),
          GpStatus (*Fill)(GpGraphics*, GpBrush*, REAL, REAL, REAL, REAL)>
VALUE ViewRectShape(VALUE self, VALUE paint, VALUE area)
{
    Graphics* g = DrawingGraphics(self);
    RectF r;
    if (!g || !RubyValueToRect(area, StepOf(self), r))
        return Qnil;
    SPaint tool(paint, StepOf(self), false);
    if (tool.pen)
        Draw(g, tool.pen, r.X, r.Y, r.Width, r.Height);
    else if (tool.brush)
        Fill(g, tool.brush, r.X, r.Y, r.Width, r.Height);
    return Qnil;
}

GpStatus FillArcChord(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    GpPath* pPath = nullptr;
    GdipCreatePath(FillModeAlternate, &pPath);
    GdipAddPathArc(pPath, x, y, w, h, start, sweep);
    GdipClosePathFigure(pPath);
    const GpStatus status = GdipFillPath(g, brush, pPath);
    GdipDeletePath(pPath);
    return status;
}

template <GpStatus (*Draw)(GpGraphics*, GpPen*, REAL, REAL, REAL, REAL, REAL, REAL),
          GpStatus (*Fill)(GpGraphics*, GpBrush*, REAL, REAL, REAL, REAL, REAL, REAL)>
VALUE ViewAngledShape(VALUE self, VALUE paint, VALUE area, VALUE start, VALUE sweep)
{
    Graphics* g = DrawingGraphics(self);
    RectF r;
    if (!g || !RubyValueToRect(area, StepOf(self), r))
        return Qnil;
    const REAL a = RubyValueToFloat(start), b = RubyValueToFloat(sweep);
    SPaint tool(paint, StepOf(self), false);
    if (tool.pen)
        Draw(g, tool.pen, r.X, r.Y, r.Width, r.Height, a, b);
    else if (tool.brush)
        Fill(g, tool.brush, r.X, r.Y, r.Width, r.Height, a, b);
    return Qnil;
}

VALUE ViewRoundRect(VALUE self, VALUE paint, VALUE area, VALUE corner)
{
    Graphics* g = DrawingGraphics(self);
    RectF r;
    if (!g || !RubyValueToRect(area, StepOf(self), r))
        return Qnil;
    const float c = RubyValueToFloat(corner) * StepOf(self);
    SPaint tool(paint, StepOf(self), false);
    if (tool.pen)
        DrawRoundRect(g, tool.pen, r, c, -1, -1, -1);
    else if (tool.brush)
        FillRoundRect(g, tool.brush, r, c, -1, -1, -1);
    return Qnil;
}

VALUE ViewLine(VALUE self, VALUE paint, VALUE from, VALUE to)
{
    Graphics* g = DrawingGraphics(self);
    PointF a, b;
    if (!g || !RubyValueToPoint(from, StepOf(self), a) || !RubyValueToPoint(to, StepOf(self), b))
        return Qnil;
    SPaint tool(paint, StepOf(self), false);
    if (tool.pen) {
        GdipDrawLine(g, tool.pen, a.X, a.Y, b.X, b.Y);
    } else if (tool.brush) {
        // A brush draws a line a fifth of a unit wide.
        GpPen* pPen = nullptr;
        GdipCreatePen1(0x00FFFFFFu, StepOf(self) * 0.2f, UnitWorld, &pPen);
        GdipSetPenBrushFill(pPen, tool.brush);
        GdipDrawLine(g, pPen, a.X, a.Y, b.X, b.Y);
        GdipDeletePen(pPen);
    }
    return Qnil;
}

enum EPointKind { kCurve, kClosedCurve, kBeziers, kPolygon, kLines };

template <int kind>
VALUE ViewPoints(int argc, VALUE* argv, VALUE self)
{
    Graphics* g = DrawingGraphics(self);
    if (argc < 2 || !RB_TYPE_P(argv[1], T_ARRAY) || RARRAY_LEN(argv[1]) == 0 || !g)
        return Qnil;
    SPaint tool(argv[0], StepOf(self), true);
    if (!tool.pen && !tool.brush)
        return Qnil;
    std::vector<PointF> pts;
    RubyPointList(argv[1], StepOf(self), pts);
    if (pts.empty())
        return Qnil;
    const PointF* p = pts.data();
    const INT n = static_cast<INT>(pts.size());
    if (tool.pen) {
        switch (kind) {
        case kCurve:
            if (argc == 2)
                GdipDrawCurve(g, tool.pen, p, n);
            else if (argc == 3)
                GdipDrawCurve2(g, tool.pen, p, n, RubyValueToFloat(argv[2]));
            else if (argc >= 5)
                GdipDrawCurve3(g, tool.pen, p, n, RubyValueToInt(argv[2]), RubyValueToInt(argv[3]),
                               RubyValueToFloat(argv[4]));
            break;
        case kClosedCurve:
            if (argc == 2)
                GdipDrawClosedCurve(g, tool.pen, p, n);
            else
                GdipDrawClosedCurve2(g, tool.pen, p, n, RubyValueToFloat(argv[2]));
            break;
        case kBeziers: GdipDrawBeziers(g, tool.pen, p, n); break;
        case kPolygon: GdipDrawPolygon(g, tool.pen, p, n); break;
        case kLines: GdipDrawLines(g, tool.pen, p, n); break;
        }
        return Qnil;
    }
    if (kind == kCurve || kind == kClosedCurve) {
        if (argc == 2) {
            GdipFillClosedCurve(g, tool.brush, p, n);
        } else {
            FillMode mode = FillModeAlternate;
            if (argc >= 4) {
                CString text = RubyValueToText(argv[3]);
                text.MakeUpper();
                if (text == "1" || text == "WINDING")
                    mode = FillModeWinding;
            }
            GdipFillClosedCurve2(g, tool.brush, p, n, RubyValueToFloat(argv[2]), mode);
        }
    } else if (kind == kPolygon) {
        GdipFillPolygon(g, tool.brush, p, n, FillModeAlternate);
    }
    return Qnil;
}

VALUE ViewDrawPath(VALUE self, VALUE a, VALUE b)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    VALUE path = a, paint = b;
    if (!RubyIsClassNamed(a, "GraphicsPath")) {
        if (!RubyIsClassNamed(b, "GraphicsPath"))
            return Qnil;
        path = b;
        paint = a;
    }
    GraphicsPath* pPath = RubyGetPath(path);
    if (!pPath)
        return Qnil;
    GpPath* pCopy = nullptr;
    if (GdipClonePath(pPath, &pCopy) != Ok)
        return Qnil;
    GpMatrix* pMatrix = nullptr;
    GdipCreateMatrix(&pMatrix);
    GdipScaleMatrix(pMatrix, StepOf(self), StepOf(self), MatrixOrderPrepend);
    GdipTransformPath(pCopy, pMatrix);
    SPaint tool(paint, StepOf(self), false);
    if (tool.pen)
        GdipDrawPath(g, tool.pen, pCopy);
    else if (tool.brush)
        GdipFillPath(g, tool.brush, pCopy);
    GdipDeleteMatrix(pMatrix);
    GdipDeletePath(pCopy);
    return Qnil;
}

// ---- bitmaps ------------------------------------------------------------------------------------

Bitmap* ImageArgument(VALUE value)
{
    if (NIL_P(value) || !RubyIsClassNamed(value, "Bitmap"))
        return nullptr;
    return RubyGetBitmap(value);
}

// Draws the image's source rectangle into the destination, at alpha / 255, turned by angle
// degrees about the centre; pSource null draws the whole image through the plain call when opaque.
void DrawImage(Graphics* g, Bitmap* pImage, const RectF& dest, const RectF* pSource, float alpha, float angle,
               VALUE centre, float step)
{
    Matrix saved;
    const bool bTurn = angle != 0.0f;
    if (bTurn) {
        PointF c(dest.X + dest.Width / 2, dest.Y + dest.Height / 2);
        PointF given;
        if (RubyValueToPoint(centre, step, given))
            c = given;
        g->GetTransform(&saved);
        saved.TransformPoints(&c, 1);
        g->TranslateTransform(-c.X, -c.Y, MatrixOrderAppend);
        g->RotateTransform(angle, MatrixOrderAppend);
        g->TranslateTransform(c.X, c.Y, MatrixOrderAppend);
    }
    const RectF whole(0, 0, static_cast<REAL>(pImage->GetWidth()), static_cast<REAL>(pImage->GetHeight()));
    const RectF& src = pSource ? *pSource : whole;
    if (alpha > 254.5f) {
        if (pSource)
            GdipDrawImageRectRect(g, pImage, dest.X, dest.Y, dest.Width, dest.Height, src.X, src.Y, src.Width,
                                  src.Height, UnitPixel, nullptr, nullptr, nullptr);
        else
            GdipDrawImageRect(g, pImage, dest.X, dest.Y, dest.Width, dest.Height);
    } else {
        ColorMatrix m = {};
        for (int i = 0; i < 5; ++i)
            m.m[i][i] = 1.0f;
        m.m[3][3] = alpha / 255.0f;
        GpImageAttributes* pAttributes = nullptr;
        GdipCreateImageAttributes(&pAttributes);
        GdipSetImageAttributesColorMatrix(pAttributes, ColorAdjustTypeDefault, TRUE, &m, nullptr,
                                          ColorMatrixFlagsDefault);
        GdipDrawImageRectRect(g, pImage, dest.X, dest.Y, dest.Width, dest.Height, src.X, src.Y, src.Width, src.Height,
                              UnitPixel, pAttributes, nullptr, nullptr);
        GdipDisposeImageAttributes(pAttributes);
    }
    if (bTurn)
        g->SetTransform(&saved);
}

// The destination of a rect, or of a point with the size of size pixels at eight per unit.
bool Destination(VALUE position, float step, const SizeF& pixels, RectF& dest)
{
    if (RubyValueToRect(position, step, dest))
        return true;
    PointF at;
    if (!RubyValueToPoint(position, step, at))
        return false;
    dest = RectF(at.X, at.Y, pixels.Width * 0.125f * step, pixels.Height * 0.125f * step);
    return true;
}

// drawBitmap and drawBitmapSection: the section's source rect comes second and moves the rest on.
template <bool bSection>
VALUE ViewDrawBitmapAt(int argc, VALUE* argv, VALUE self)
{
    Graphics* g = DrawingGraphics(self);
    Bitmap* pImage = argc > 0 ? ImageArgument(argv[0]) : nullptr;
    if (!g || !pImage)
        return Qnil;
    const float step = StepOf(self);
    const int first = bSection ? 2 : 1;
    const auto arg = [&](int i) { return argc > first + i ? argv[first + i] : Qnil; };
    RectF source(0, 0, static_cast<REAL>(pImage->GetWidth()), static_cast<REAL>(pImage->GetHeight()));
    if (bSection && argc > 1)
        RubyValueToRect(argv[1], 1.0f, source);
    // A point gives the whole image's size, a section's too.
    RectF dest;
    if (!Destination(arg(0), step, SizeF(static_cast<REAL>(pImage->GetWidth()), static_cast<REAL>(pImage->GetHeight())),
                     dest))
        return Qnil;
    const float alpha = argc > first + 1 ? RubyValueToFloat(arg(1)) : 255.0f;
    const float angle = argc > first + 2 ? RubyValueToFloat(arg(2)) : 0.0f;
    DrawImage(g, pImage, dest, bSection ? &source : nullptr, alpha, angle, arg(3), step);
    return Qnil;
}

// ---- text ---------------------------------------------------------------------------------------

const CFontStore* EngineFonts()
{
    CInstRubyEdit* pComponent = RubyGetComponent(Qnil);
    CSynth* pSynth = pComponent ? pComponent->GetSynth() : nullptr;
    return pSynth ? pSynth->m_pFontStore : nullptr;
}

// The layout rectangle of a rect, or a size-0 rectangle at a point.
bool LayoutRect(VALUE position, float step, RectF& layout)
{
    if (RubyValueToRect(position, step, layout))
        return true;
    PointF at;
    if (!RubyValueToPoint(position, step, at))
        return false;
    layout = RectF(at.X, at.Y, 0, 0);
    return true;
}

VALUE ViewDrawString(VALUE self, VALUE text, VALUE font, VALUE format, VALUE position, VALUE brush)
{
    Graphics* g = DrawingGraphics(self);
    CFontSpec* pSpec = g ? RubyGetFont(font) : nullptr;
    if (!pSpec)
        return Qnil;
    const float step = StepOf(self);
    std::unique_ptr<Brush> pSolid;
    const Brush* pBrush = RubyGetBrush(brush);
    if (!pBrush) {
        pSolid = std::make_unique<SolidBrush>(Color(RubyValueToColor(brush)));
        pBrush = pSolid.get();
    }
    std::unique_ptr<CFontSpec> pScaled(pSpec->CloneWithSize(pSpec->GetSize() * step));
    Font* pFont = pScaled ? pScaled->GetGdiplusFont(EngineFonts()) : nullptr;
    if (!pFont)
        return Qnil;
    std::unique_ptr<StringFormat> pFormat;
    if (StringFormat* pGiven = RubyGetStringFormat(format)) {
        pFormat.reset(pGiven->Clone());
        std::vector<REAL> stops(static_cast<size_t>(pFormat->GetTabStopCount()));
        REAL first = 0;
        if (!stops.empty()) {
            pFormat->GetTabStops(static_cast<INT>(stops.size()), &first, stops.data());
            for (REAL& s : stops)
                s *= step;
            pFormat->SetTabStops(first, static_cast<INT>(stops.size()), stops.data());
        }
    } else {
        pFormat = std::make_unique<StringFormat>();
        SetTabStopsFromFont(pFormat.get(), pFont, 4);
    }
    const CString narrow = RubyValueToText(text);
    const CStringW wide(narrow);
    RectF layout;
    if (!LayoutRect(position, step, layout))
        return Qnil;
    GdipDrawString(g, wide, std::min(narrow.GetLength(), wide.GetLength()), pFont, &layout, pFormat.get(), pBrush);
    return Qnil;
}

VALUE ViewMeasureString(VALUE self, VALUE text, VALUE font, VALUE format, VALUE position)
{
    Graphics* g = DrawingGraphics(self);
    CFontSpec* pSpec = g ? RubyGetFont(font) : nullptr;
    StringFormat* pFormat = g ? RubyGetStringFormat(format) : nullptr;
    if (!pSpec || !pFormat)
        return Qnil;
    const float step = StepOf(self);
    RectF layout;
    const bool bRect = RubyValueToRect(position, step, layout);
    if (!bRect && !LayoutRect(position, step, layout))
        return Qnil;
    std::unique_ptr<CFontSpec> pScaled(pSpec->CloneWithSize(pSpec->GetSize() * step));
    Font* pFont = pScaled ? pScaled->GetGdiplusFont(EngineFonts()) : nullptr;
    if (!pFont)
        return Qnil;
    const CString narrow = RubyValueToText(text);
    const CStringW wide(narrow);
    RectF box;
    INT chars = 0, lines = 0;
    GdipMeasureString(g, wide, std::min(narrow.GetLength(), wide.GetLength()), pFont, &layout, pFormat, &box,
                      bRect ? &chars : nullptr, bRect ? &lines : nullptr);
    const VALUE hash = rb_hash_new();
    rb_hash_aset(hash, rb_str_new_cstr("width"), rb_float_new(box.Width / step));
    rb_hash_aset(hash, rb_str_new_cstr("height"), rb_float_new(box.Height / step));
    rb_hash_aset(hash, rb_str_new_cstr("bounds"),
                 rb_ary_new_from_args(4, rb_float_new(box.X / step), rb_float_new(box.Y / step),
                                      rb_float_new(box.Width / step), rb_float_new(box.Height / step)));
    rb_hash_aset(hash, rb_str_new_cstr("chars"), INT2NUM(chars));
    rb_hash_aset(hash, rb_str_new_cstr("lines"), INT2NUM(lines));
    return hash;
}

// ---- render modes -------------------------------------------------------------------------------

CString UpperText(VALUE value)
{
    CString text = RubyValueToText(value);
    text.MakeUpper();
    return text;
}

VALUE ViewSetSmoothingMode(VALUE self, VALUE mode)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    // High quality is how a bitmap's view starts; it draws anti-aliased as well.
    const SmoothingMode before = g->GetSmoothingMode();
    const bool bWasAntiAlias = before == SmoothingModeAntiAlias || before == SmoothingModeHighQuality;
    const CString t = UpperText(mode);
    const bool bOff = t == "0" || t == "NONE" || t == "OFF";
    g->SetSmoothingMode(bOff ? SmoothingModeNone : SmoothingModeAntiAlias);
    g->SetTextRenderingHint(bOff ? TextRenderingHintSystemDefault : TextRenderingHintAntiAlias);
    return INT2FIX(bWasAntiAlias ? 1 : 0);
}

VALUE ViewSetTextRenderingHint(VALUE self, VALUE hint)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    struct Name {
        std::initializer_list<const char*> words;
        TextRenderingHint hint;
    };
    static const Name kNames[] = {
        {{"0", "NONE", "OFF", "DEFAULT"}, TextRenderingHintSystemDefault},
        {{"1", "SINGLEBITPERPIXELGRIDFIT", "SBPPGRIDFIT"}, TextRenderingHintSingleBitPerPixelGridFit},
        {{"2", "SINGLEBITPERPIXEL", "SBPP"}, TextRenderingHintSingleBitPerPixel},
        {{"3", "ANTIALIASGRIDFIT", "AAGRIDFIT"}, TextRenderingHintAntiAliasGridFit},
        {{"4", "ANTIALIAS", "AA"}, TextRenderingHintAntiAlias},
        {{"5", "CLEARTYPEGRIDFIT", "CLEARTYPE"}, TextRenderingHintClearTypeGridFit},
    };
    const int before = g->GetTextRenderingHint();
    const CString t = UpperText(hint);
    TextRenderingHint chosen = TextRenderingHintAntiAlias;
    bool bFound = false;
    for (const Name& n : kNames) {
        for (const char* w : n.words) {
            if (!bFound && t == w) {
                chosen = n.hint;
                bFound = true;
            }
        }
    }
    g->SetTextRenderingHint(chosen);
    return INT2FIX(before);
}

const char* const kInterpolationNames[] = {"default", "low", "high", "bilinear", "bicubic", "nearest", "hqbilinear",
                                           "hqbicubic"};

VALUE ViewSetInterpolationMode(VALUE self, VALUE mode)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    CString t = RubyValueToText(mode);
    t.MakeLower();
    int chosen = 0;
    for (int i = 1; i < 8; ++i) {
        CString digit;
        digit.Format("%d", i);
        if (t == kInterpolationNames[i] || t == digit)
            chosen = i;
    }
    g->SetInterpolationMode(static_cast<InterpolationMode>(chosen));
    return Qnil;
}

VALUE ViewGetInterpolationMode(VALUE self)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    const int mode = g->GetInterpolationMode();
    return mode >= 0 && mode < 8 ? rb_str_new_cstr(kInterpolationNames[mode]) : Qnil;
}

// ---- clip ---------------------------------------------------------------------------------------

VALUE ViewCombineClip(VALUE self, VALUE region, VALUE mode)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    SRubyView* p = ViewOf(self);
    const CString t = UpperText(mode);
    CombineMode combine = CombineModeReplace;
    const char* const kModes[][2] = {{"1", "INTERSECT"}, {"2", "UNION"}, {"3", "XOR"}, {"4", "EXCLUDE"},
                                     {"5", "COMPLEMENT"}};
    for (int i = 0; i < 5; ++i) {
        if (t == kModes[i][0] || t == kModes[i][1])
            combine = static_cast<CombineMode>(i + 1);
    }
    if (combine == CombineModeReplace && NIL_P(region)) {
        GdipSetClipRegion(g, p->baseClip, CombineModeReplace);
        return Qnil;
    }
    const float step = p->gridStep;
    bool bChanged = false;
    RectF r;
    if (GraphicsPath* pPath = RubyGetPath(region)) {
        GpPath* pCopy = nullptr;
        if (GdipClonePath(pPath, &pCopy) == Ok) {
            GpMatrix* pMatrix = nullptr;
            GdipCreateMatrix(&pMatrix);
            GdipScaleMatrix(pMatrix, step, step, MatrixOrderPrepend);
            GdipTransformPath(pCopy, pMatrix);
            GdipSetClipPath(g, pCopy, combine);
            GdipDeleteMatrix(pMatrix);
            GdipDeletePath(pCopy);
            bChanged = true;
        }
    } else if (RB_TYPE_P(region, T_ARRAY) && RARRAY_LEN(region) > 0 &&
               RB_TYPE_P(rb_ary_entry(region, 0), T_ARRAY)) {
        PointF* pPoints = nullptr;
        const int n = RubyArrayToPointArray(region, step, pPoints);
        if (n > 0) {
            GpPath* pLines = nullptr;
            GdipCreatePath(FillModeAlternate, &pLines);
            GdipAddPathLine2(pLines, pPoints, n);
            GdipSetClipPath(g, pLines, combine);
            GdipDeletePath(pLines);
            bChanged = true;
        }
        delete[] pPoints;
    } else if (RubyValueToRect(region, step, r)) {
        GdipSetClipRect(g, r.X, r.Y, r.Width, r.Height, combine);
        bChanged = true;
    }
    // A script never draws outside its owner's clip.
    if (bChanged)
        GdipSetClipRegion(g, p->baseClip, CombineModeIntersect);
    return Qnil;
}

VALUE ViewSetClip(VALUE self, VALUE region) { return ViewCombineClip(self, region, Qnil); }

VALUE ViewResetClip(VALUE self)
{
    if (Graphics* g = DrawingGraphics(self))
        GdipSetClipRegion(g, ViewOf(self)->baseClip, CombineModeReplace);
    return Qnil;
}

VALUE ViewGetClip(VALUE self)
{
    Graphics* g = DrawingGraphics(self);
    if (!g)
        return Qnil;
    const SRubyView* p = ViewOf(self);
    BOOL empty = TRUE;
    GpRegion* pRegion = nullptr;
    RectF bounds;
    bool bRead = false;
    if (GdipIsClipEmpty(g, &empty) == Ok && !empty && GdipCreateRegion(&pRegion) == Ok) {
        bRead = GdipGetClip(g, pRegion) == Ok && GdipGetRegionBounds(pRegion, g, &bounds) == Ok;
        GdipDeleteRegion(pRegion);
    }
    if (!bRead)
        bounds = p->area;
    else
        bounds = RectF(bounds.X / p->gridStep, bounds.Y / p->gridStep, bounds.Width / p->gridStep,
                       bounds.Height / p->gridStep);
    return rb_ary_new_from_args(4, rb_float_new(bounds.X), rb_float_new(bounds.Y), rb_float_new(bounds.Width),
                                rb_float_new(bounds.Height));
}

constexpr auto ViewRectangle = ViewRectShape<GdipDrawRectangle, GdipFillRectangle>;
constexpr auto ViewEllipse = ViewRectShape<GdipDrawEllipse, GdipFillEllipse>;
constexpr auto ViewArc = ViewAngledShape<GdipDrawArc, FillArcChord>;
constexpr auto ViewPie = ViewAngledShape<GdipDrawPie, GdipFillPie>;

}  // namespace

SRubyView* RubyGetView(RubyValue value)
{
    rb_check_type(value, T_DATA);
    if (!RubyIsClassNamed(value, "View"))
        return nullptr;
    return static_cast<SRubyView*>(DATA_PTR(value));
}

RubyValue RubyNewBitmapView(RubyValue bitmap, Bitmap* pImage)
{
    if (!pImage)
        return Qnil;
    auto* pOwned = new SOwnedView;
    pOwned->bitmap = bitmap;
    SRubyView& v = pOwned->view;
    GdipGetImageGraphicsContext(pImage, &v.graphics);
    if (v.graphics) {
        v.graphics->SetSmoothingMode(SmoothingModeHighQuality);
        v.graphics->SetTextRenderingHint(TextRenderingHintAntiAlias);
    }
    v.gridStep = 8.0f;
    v.area = RectF(0, 0, static_cast<REAL>(pImage->GetWidth()) / 8.0f, static_cast<REAL>(pImage->GetHeight()) / 8.0f);
    GdipCreateRegion(&v.baseClip);
    GdipGetClip(v.graphics, v.baseClip);
    static_assert(offsetof(SOwnedView, view) == 0, "the View methods read the record at the object's start");
    return rb_data_object_wrap(g_cRubyView, pOwned, MarkOwnedView, FreeOwnedView);
}

SRubyDrawLease::SRubyDrawLease(Graphics* pGraphics) : graphics(pGraphics), baseClip(new Region)
{
    if (pGraphics)
        pGraphics->GetClip(baseClip);
}

SRubyDrawLease::~SRubyDrawLease() { delete baseClip; }

void SRubyDrawLease::Revoke()
{
    std::lock_guard<std::mutex> guard(lock);
    graphics = nullptr;
}

RubyValue RubyNewView(const std::shared_ptr<SRubyDrawLease>& pLease, float gridStep, const RectF& area)
{
    auto* p = new SRubyView;
    p->graphics = pLease ? pLease->graphics : nullptr;
    p->gridStep = gridStep;
    p->area = area;
    p->baseClip = pLease ? pLease->baseClip : nullptr;
    p->lease = pLease;
    return rb_data_object_wrap(g_cRubyView, p, nullptr, FreeBorrowedView);
}

void RubyEndView(RubyValue view)
{
    if (SRubyView* p = RubyGetView(view))
        p->graphics = nullptr;
}

void DefineRubyView()
{
    const VALUE c = RubyDefineDrawingClass("View", g_cRubyView);
    rb_undef_alloc_func(c);
    rb_define_method(c, "gridStep", Leased<ViewGridStep>, 0);
    rb_define_method(c, "defaultGridStep", Leased<ViewDefaultGridStep>, 0);
    rb_define_method(c, "width", Leased<ViewWidth>, 0);
    rb_define_method(c, "height", Leased<ViewHeight>, 0);
    rb_define_method(c, "size", Leased<ViewSize>, 0);
    rb_define_method(c, "widthPixels", Leased<ViewWidthPixels>, 0);
    rb_define_method(c, "heightPixels", Leased<ViewHeightPixels>, 0);
    rb_define_method(c, "sizePixels", Leased<ViewSizePixels>, 0);
    rb_define_method(c, "fill", Leased<ViewFill>, 1);
    rb_define_method(c, "drawRectangle", Leased<ViewRectangle>, 2);
    rb_define_method(c, "drawRect", Leased<ViewRectangle>, 2);
    rb_define_method(c, "drawEllipse", Leased<ViewEllipse>, 2);
    rb_define_method(c, "drawCircle", Leased<ViewEllipse>, 2);
    rb_define_method(c, "drawLine", Leased<ViewLine>, 3);
    rb_define_method(c, "drawArc", Leased<ViewArc>, 4);
    rb_define_method(c, "drawPie", Leased<ViewPie>, 4);
    rb_define_method(c, "drawRoundRect", Leased<ViewRoundRect>, 3);
    rb_define_method(c, "drawCurve", Leased<ViewPoints<kCurve>>, -1);
    rb_define_method(c, "drawClosedCurve", Leased<ViewPoints<kClosedCurve>>, -1);
    rb_define_method(c, "drawBeziers", Leased<ViewPoints<kBeziers>>, -1);
    rb_define_method(c, "drawPolygon", Leased<ViewPoints<kPolygon>>, -1);
    rb_define_method(c, "drawLines", Leased<ViewPoints<kLines>>, -1);
    rb_define_method(c, "drawPath", Leased<ViewDrawPath>, 2);
    rb_define_method(c, "drawBitmap", Leased<ViewDrawBitmapAt<false>>, -1);
    rb_define_method(c, "drawBitmapSection", Leased<ViewDrawBitmapAt<true>>, -1);
    rb_define_method(c, "drawString", Leased<ViewDrawString>, 5);
    rb_define_method(c, "measureString", Leased<ViewMeasureString>, 4);
    rb_define_method(c, "setSmoothingMode", Leased<ViewSetSmoothingMode>, 1);
    rb_define_method(c, "setTextRenderingHint", Leased<ViewSetTextRenderingHint>, 1);
    rb_define_method(c, "setInterpolationMode", Leased<ViewSetInterpolationMode>, 1);
    rb_define_method(c, "getInterpolationMode", Leased<ViewGetInterpolationMode>, 0);
    rb_define_method(c, "setClip", Leased<ViewSetClip>, 1);
    rb_define_method(c, "combineClip", Leased<ViewCombineClip>, 2);
    rb_define_method(c, "resetClip", Leased<ViewResetClip>, 0);
    rb_define_method(c, "getClip", Leased<ViewGetClip>, 0);
}
