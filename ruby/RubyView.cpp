// View: the drawing surface scripts get, in grid units that it turns into pixels by its grid step.

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "components/gui/PaintTool.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"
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

RubyValue RubyNewView(Graphics* pGraphics, float gridStep, const RectF& area, Region* pBaseClip)
{
    auto* p = new SRubyView;
    p->graphics = pGraphics;
    p->gridStep = gridStep;
    p->area = area;
    p->baseClip = pBaseClip;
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
}
