// Color, Font and StringFormat: the value classes the other drawing classes take as arguments, and
// the helpers every drawing class shares.

#include <cstdio>

#include "components/gui/DrawingKeywords.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "platform/gdiplus/StringFormat.h"
#include "plugin/FontDescription.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"

using namespace Gdiplus;

VALUE g_cRubyColor, g_cRubyFont, g_cRubyStringFormat, g_cRubyPen, g_cRubyCustomLineCap, g_cRubyBrush,
    g_cRubyHatchBrush, g_cRubyLinearGradientBrush, g_cRubyPathGradientBrush, g_cRubyTextureBrush,
    g_cRubyGraphicsPath, g_cRubyBitmap, g_cRubyBitmapData, g_cRubyView;

CString RubyCutAtColon(CString& rest)
{
    const int colon = rest.Find(':');
    if (colon < 0) {
        CString part = rest;
        rest.Empty();
        return part;
    }
    CString part = rest.Left(colon);
    rest = rest.Mid(colon + 1);
    return part;
}

CString RubyArgbText(ARGB argb)
{
    CString text;
    text.Format("%d:%d:%d:%d", argb >> 24 & 0xFF, argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF);
    return text;
}

ARGB RubyReadArgbParts(CString& rest)
{
    ARGB argb = 0;
    for (int i = 0; i < 4; ++i)
        argb = argb << 8 | (static_cast<ARGB>(RubyTextToLong(RubyCutAtColon(rest))) & 0xFF);
    return argb;
}

void RubyPointList(VALUE list, float scale, std::vector<PointF>& points)
{
    points.clear();
    if (!RB_TYPE_P(list, T_ARRAY))
        return;
    for (long i = 0; i < RARRAY_LEN(list); ++i) {
        PointF point;
        if (RubyValueToPoint(rb_ary_entry(list, i), scale, point))
            points.push_back(point);
    }
}

CString RubyKeyword(VALUE value)
{
    CString text = RubyValueToText(value);
    text.MakeLower();
    return text;
}

namespace {

// ---- Color --------------------------------------------------------------------------------------

void FreeColor(void* p) { delete static_cast<ARGB*>(p); }

VALUE WrapColor(VALUE klass, ARGB argb) { return rb_data_object_wrap(klass, new ARGB(argb), nullptr, FreeColor); }

VALUE ColorAlloc(VALUE klass) { return WrapColor(klass, 0xFF000000u); }

ARGB Byte(VALUE v, int shift) { return (static_cast<ARGB>(NUM2LONG(v)) & 0xFFu) << shift; }

VALUE ColorSet(int argc, VALUE* argv, VALUE self)
{
    ARGB* pArgb = RubyNativeOf<ARGB>(self);
    ARGB argb = *pArgb;
    if (argc == 1) {
        argb = RubyValueToColor(argv[0]);
    } else if (argc == 2) {
        const ARGB grey = Byte(argv[1], 0);
        argb = Byte(argv[0], 24) | grey << 16 | grey << 8 | grey;
    } else if (argc == 3) {
        argb = 0xFF000000u | Byte(argv[0], 16) | Byte(argv[1], 8) | Byte(argv[2], 0);
    } else if (argc >= 4) {
        argb = Byte(argv[0], 24) | Byte(argv[1], 16) | Byte(argv[2], 8) | Byte(argv[3], 0);
    }
    *pArgb = argb;
    return self;
}

VALUE ColorGetARGB(VALUE self)
{
    const ARGB argb = *RubyNativeOf<ARGB>(self);
    return rb_ary_new_from_args(4, INT2FIX(argb >> 24 & 0xFF), INT2FIX(argb >> 16 & 0xFF), INT2FIX(argb >> 8 & 0xFF),
                                INT2FIX(argb & 0xFF));
}

VALUE ColorCopy(VALUE self, VALUE other)
{
    ARGB* pArgb = RubyNativeOf<ARGB>(self);
    *pArgb = *RubyNativeOf<ARGB>(other);
    return self;
}

VALUE ColorDump(VALUE self, VALUE) { return RubyTextToString(RubyArgbText(*RubyNativeOf<ARGB>(self))); }

// Three cuts that leave the rest alone where no colon is left, then the rest: so "1:2" reads as
// alpha 1 and blue 2.
VALUE ColorLoad(VALUE klass, VALUE text)
{
    CString rest = RubyValueToText(text);
    long parts[4] = {};
    for (int i = 0; i < 3; ++i) {
        const int colon = rest.Find(':');
        if (colon >= 0) {
            parts[i] = RubyTextToLong(rest.Left(colon));
            rest = rest.Mid(colon + 1);
        }
    }
    parts[3] = RubyTextToLong(rest);
    const ARGB argb = (static_cast<ARGB>(parts[0]) & 0xFF) << 24 | (static_cast<ARGB>(parts[1]) & 0xFF) << 16 |
                      (static_cast<ARGB>(parts[2]) & 0xFF) << 8 | (static_cast<ARGB>(parts[3]) & 0xFF);
    return WrapColor(klass, argb);
}

// ---- Font ---------------------------------------------------------------------------------------

void FreeFont(void* p) { delete static_cast<CFontSpec*>(p); }

VALUE FontNew(VALUE klass, VALUE face, VALUE size, VALUE style)
{
    CString name = RubyValueToText(face);
    if (name.IsEmpty())
        name = "Arial Black";
    const float points = static_cast<float>(rb_num2dbl(size));
    const int bits = RB_INTEGER_TYPE_P(style) ? static_cast<int>(NUM2LONG(style)) : ParseFontStyle(RubyValueToText(style));
    return rb_data_object_wrap(klass, new CFontSpec(name, points, bits), nullptr, FreeFont);
}

VALUE FontDump(VALUE self, VALUE)
{
    const CFontSpec* pSpec = RubyNativeOf<CFontSpec>(self);
    CString text;
    text.Format(":%f:%d", pSpec->GetSize(), pSpec->GetStyle());
    return RubyTextToString(GetFontFaceName(pSpec) + text);
}

VALUE FontLoad(VALUE klass, VALUE text)
{
    CString rest = RubyValueToText(text);
    const CString face = RubyCutAtColon(rest);
    const CString size = RubyCutAtColon(rest);
    // CFontSpec makes an empty face "Arial".
    return rb_data_object_wrap(klass, new CFontSpec(face, static_cast<float>(RubyTextToDouble(size)),
                                                    static_cast<int>(RubyTextToLong(rest))),
                               nullptr, FreeFont);
}

// ---- StringFormat -------------------------------------------------------------------------------

using SFormat = SRubyNative<StringFormat>;

void FreeFormat(void* p)
{
    auto* pFormat = static_cast<SFormat*>(p);
    GdipDeleteStringFormat(pFormat->handle);
    delete pFormat;
}

VALUE WrapNewFormat(VALUE klass)
{
    auto* pFormat = new SFormat;
    pFormat->Record(GdipCreateStringFormat(0, 0, &pFormat->handle));
    return rb_data_object_wrap(klass, pFormat, nullptr, FreeFormat);
}

VALUE FormatNew(VALUE klass) { return WrapNewFormat(klass); }

bool HasAny(const CString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words) {
        if (text.Find(w) >= 0)
            return true;
    }
    return false;
}

int FlagsFromText(const CString& text)
{
    struct Flag {
        std::initializer_list<const char*> words;
        int bit;
    };
    static const Flag kFlags[] = {
        {{"righttoleft", "right2left", "rtol", "r2l"}, 0x0001},
        {{"vert"}, 0x0002},
        {{"blackbox", "nofit"}, 0x0004},
        {{"control", "format", "unicode"}, 0x0020},
        {{"nofont", "fallback", "fontfall"}, 0x0400},
        {{"meas", "trail"}, 0x0800},
        {{"wrap"}, 0x1000},
        {{"line", "lim"}, 0x2000},
        {{"clip"}, 0x4000},
    };
    int flags = 0;
    for (const Flag& f : kFlags) {
        if (HasAny(text, f.words))
            flags |= f.bit;
    }
    return flags;
}

int AlignmentFromText(const CString& text, const char* pszFarWord)
{
    if (text == "center" || text == "centre" || text == "middle" || text == "1")
        return StringAlignmentCenter;
    if (text == "far" || text == pszFarWord || text == "2")
        return StringAlignmentFar;
    return StringAlignmentNear;
}

int TrimmingFromText(const CString& text)
{
    int value = HasAny(text, {"char"}) ? 1 : HasAny(text, {"word"}) ? 2 : 0;
    if (HasAny(text, {"ell", "dot"}))
        value = value == 2 ? 4 : 3;
    if (HasAny(text, {"path", "mid", "cent"}))
        value = 5;
    return value;
}

// An Integer as it is, anything else through its keyword text.
template <class F>
int SettingValue(VALUE value, F fromText)
{
    if (RB_INTEGER_TYPE_P(value))
        return static_cast<int>(NUM2LONG(value));
    return fromText(RubyKeyword(value));
}

VALUE FormatSetFlags(VALUE self, VALUE value)
{
    SFormat* p = RubyNativeOf<SFormat>(self);
    p->Record(GdipSetStringFormatFlags(p->handle, SettingValue(value, FlagsFromText)));
    return Qnil;
}

VALUE FormatSetAlignment(VALUE self, VALUE value)
{
    SFormat* p = RubyNativeOf<SFormat>(self);
    const int align = SettingValue(value, [](const CString& t) { return AlignmentFromText(t, "right"); });
    p->Record(GdipSetStringFormatAlign(p->handle, static_cast<StringAlignment>(align)));
    return Qnil;
}

VALUE FormatSetLineAlignment(VALUE self, VALUE value)
{
    SFormat* p = RubyNativeOf<SFormat>(self);
    const int align = SettingValue(value, [](const CString& t) { return AlignmentFromText(t, "bottom"); });
    p->Record(GdipSetStringFormatLineAlign(p->handle, static_cast<StringAlignment>(align)));
    return Qnil;
}

VALUE FormatSetTrimming(VALUE self, VALUE value)
{
    SFormat* p = RubyNativeOf<SFormat>(self);
    p->Record(GdipSetStringFormatTrimming(p->handle, static_cast<StringTrimming>(SettingValue(value, TrimmingFromText))));
    return Qnil;
}

VALUE FormatSetTabStops(VALUE self, VALUE value)
{
    SFormat* p = RubyNativeOf<SFormat>(self);
    std::vector<REAL> stops;
    if (RB_TYPE_P(value, T_ARRAY)) {
        for (long i = 0; i < RARRAY_LEN(value); ++i)
            stops.push_back(RubyValueToFloat(rb_ary_entry(value, i)));
    } else {
        stops.push_back(RubyValueToFloat(value));
    }
    if (!stops.empty())
        p->Record(GdipSetStringFormatTabStops(p->handle, 0.0f, static_cast<INT>(stops.size()), stops.data()));
    return Qnil;
}

VALUE FormatDump(VALUE self, VALUE)
{
    SFormat* p = RubyNativeOf<SFormat>(self);
    StringAlignment line = StringAlignmentNear, align = StringAlignmentNear;
    INT flags = 0;
    p->Record(GdipGetStringFormatLineAlign(p->handle, &line));
    p->Record(GdipGetStringFormatAlign(p->handle, &align));
    p->Record(GdipGetStringFormatFlags(p->handle, &flags));
    CString text;
    text.Format("%d:%d:%d", flags, static_cast<int>(align), static_cast<int>(line));
    return RubyTextToString(text);
}

VALUE FormatLoad(VALUE klass, VALUE text)
{
    CString rest = RubyValueToText(text);
    const long flags = RubyTextToLong(RubyCutAtColon(rest));
    const long align = RubyTextToLong(RubyCutAtColon(rest));
    const long line = RubyTextToLong(RubyCutAtColon(rest));
    const VALUE result = WrapNewFormat(klass);
    SFormat* p = RubyNativeOf<SFormat>(result);
    p->Record(GdipSetStringFormatFlags(p->handle, static_cast<INT>(flags)));
    p->Record(GdipSetStringFormatAlign(p->handle, static_cast<StringAlignment>(align)));
    p->Record(GdipSetStringFormatLineAlign(p->handle, static_cast<StringAlignment>(line)));
    return result;
}

VALUE DefineKept(const char* pszName, VALUE& handle)
{
    handle = rb_define_class(pszName, rb_cObject);
    rb_gc_register_address(&handle);
    return handle;
}

}  // namespace

VALUE RubyDefineDrawingClass(const char* pszName, VALUE& handle) { return DefineKept(pszName, handle); }

void DefineRubyColor()
{
    const VALUE c = DefineKept("Color", g_cRubyColor);
    rb_define_alloc_func(c, ColorAlloc);
    rb_define_method(c, "initialize", ColorSet, -1);
    rb_define_method(c, "setARGB", ColorSet, -1);
    rb_define_method(c, "getARGB", ColorGetARGB, 0);
    rb_define_method(c, "initialize_copy", ColorCopy, 1);
    rb_define_method(c, "_dump", ColorDump, 1);
    rb_define_singleton_method(c, "_load", ColorLoad, 1);
}

void DefineRubyFont()
{
    const VALUE c = DefineKept("Font", g_cRubyFont);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", FontNew, 3);
    rb_define_method(c, "_dump", FontDump, 1);
    rb_define_singleton_method(c, "_load", FontLoad, 1);
}

void DefineRubyStringFormat()
{
    const VALUE c = DefineKept("StringFormat", g_cRubyStringFormat);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", FormatNew, 0);
    rb_define_method(c, "setFlags", FormatSetFlags, 1);
    rb_define_method(c, "setAlignment", FormatSetAlignment, 1);
    rb_define_method(c, "setLineAlignment", FormatSetLineAlignment, 1);
    rb_define_method(c, "setTrimming", FormatSetTrimming, 1);
    rb_define_method(c, "setTabStops", FormatSetTabStops, 1);
    rb_define_method(c, "_dump", FormatDump, 1);
    rb_define_singleton_method(c, "_load", FormatLoad, 1);
}

void DefineRubyDrawingClasses()
{
    DefineRubyColor();
    DefineRubyFont();
    DefineRubyStringFormat();
    DefineRubyCustomLineCap();
    DefineRubyPen();
    DefineRubyBrush();
    DefineRubyLinearGradientBrush();
    DefineRubyPathGradientBrush();
    DefineRubyTextureBrush();
    DefineRubyHatchBrush();
    DefineRubyGraphicsPath();
    DefineRubyBitmapData();
    DefineRubyBitmap();
    DefineRubyView();
}

bool RubyGetColor(RubyValue value, ARGB& argb)
{
    const ARGB* p = RubyNativeIfNamed<ARGB>(value, "Color");
    if (p)
        argb = *p;
    return p != nullptr;
}

CFontSpec* RubyGetFont(RubyValue value) { return RubyNativeIfNamed<CFontSpec>(value, "Font"); }

StringFormat* RubyGetStringFormat(RubyValue value)
{
    SFormat* p = RubyNativeIfNamed<SFormat>(value, "StringFormat");
    return p ? p->handle : nullptr;
}

RubyValue RubyNewColor(ARGB argb) { return WrapColor(g_cRubyColor, argb); }
