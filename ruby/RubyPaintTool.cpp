// The paint tool's exchange with Ruby objects of the pen and brush classes.

#include "components/gui/PaintTool.h"
#include "platform/gdiplus/Brushes.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"

int RubyBrushKindOf(RubyValue value);

void CPaintTool::SetFromRuby(RubyValue value)
{
    Clear();
    if (NIL_P(value))
        return;
    if (RubyIsClassNamed(value, "Pen")) {
        if (Gdiplus::Pen* pPen = RubyGetPen(value))
            SetPen(pPen->Clone());
        return;
    }
    if (const int kind = RubyBrushKindOf(value)) {
        if (Gdiplus::Brush* pBrush = RubyGetBrush(value))
            SetBrush(kind, pBrush->Clone());
        return;
    }
    SetBrush(kSolidBrush, new Gdiplus::SolidBrush(Gdiplus::Color(RubyValueToColor(value))));
}

RubyValue CPaintTool::ToRuby(const CPaintTool& tool)
{
    if (Gdiplus::Pen* pPen = tool.GetPen())
        return RubyWrapPen(pPen->Clone());
    if (Gdiplus::Brush* pBrush = tool.GetBrush())
        return RubyWrapBrush(tool.GetKind(), pBrush->Clone());
    return Qnil;
}
