#pragma once
// Shared by the sources of the drawing classes: the native record of a wrapped drawing object and
// the small readers every class uses.

#include <cstdlib>
#include <vector>

#include "platform/gdiplus/GdiplusEnums.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyValues.h"

// One drawing object and the status of the last call on it that failed; nothing clears that status,
// so a pen read after a failure shows it.
template <class T>
struct SRubyNative {
    T* handle = nullptr;
    Gdiplus::Status lastStatus = Gdiplus::Ok;

    Gdiplus::Status Record(Gdiplus::Status status)
    {
        if (status != Gdiplus::Ok)
            lastStatus = status;
        return status;
    }
};

// The record of self (or of an argument of the class's own kind), after the data-object check.
template <class N>
N* RubyNativeOf(VALUE value)
{
    rb_check_type(value, T_DATA);
    return static_cast<N*>(DATA_PTR(value));
}

// The record of an object of the named class (checked to be a data object), else null.
template <class N>
N* RubyNativeIfNamed(VALUE value, const char* pszClass)
{
    if (!RubyIsClassNamed(value, pszClass))
        return nullptr;
    return RubyNativeOf<N>(value);
}

// Cuts the text before the first colon off rest; without a colon, the whole rest is the part.
CString RubyCutAtColon(CString& rest);
// Decimal readers of the text forms: leading blanks, optional sign, no digits give 0.
inline long RubyTextToLong(const CString& text) { return std::strtol(text.GetString(), nullptr, 10); }
inline double RubyTextToDouble(const CString& text) { return std::strtod(text.GetString(), nullptr); }
// "alpha:red:green:blue" in decimal.
CString RubyArgbText(Gdiplus::ARGB argb);
// Four parts cut at colons off rest, each a decimal of which the low 8 bits count, from alpha down.
Gdiplus::ARGB RubyReadArgbParts(CString& rest);
// The points of an Array of [x, y] Arrays at the scale; elements that are no point are skipped.
void RubyPointList(VALUE list, float scale, std::vector<Gdiplus::PointF>& points);
// The text of a keyword argument, lower-cased.
CString RubyKeyword(VALUE value);

// Class handles of the drawing classes, kept from collection.
extern VALUE g_cRubyColor, g_cRubyFont, g_cRubyStringFormat, g_cRubyPen, g_cRubyCustomLineCap, g_cRubyBrush,
    g_cRubyHatchBrush, g_cRubyLinearGradientBrush, g_cRubyPathGradientBrush, g_cRubyTextureBrush,
    g_cRubyGraphicsPath, g_cRubyBitmap, g_cRubyBitmapData, g_cRubyView;

// Per-class definitions, in their sources.
void DefineRubyColor();
void DefineRubyFont();
void DefineRubyStringFormat();
void DefineRubyCustomLineCap();
void DefineRubyPen();
void DefineRubyBrush();
void DefineRubyLinearGradientBrush();
void DefineRubyPathGradientBrush();
void DefineRubyTextureBrush();
void DefineRubyHatchBrush();
void DefineRubyGraphicsPath();
void DefineRubyBitmapData();
void DefineRubyBitmap();
void DefineRubyView();


// Defines a drawing class under Object and keeps its handle.
VALUE RubyDefineDrawingClass(const char* pszName, VALUE& handle);
