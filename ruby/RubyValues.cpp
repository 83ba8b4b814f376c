#include "ruby/RubyValues.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "plugin/StringHelpers.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"

namespace {

constexpr float kPointLimit = 100000000.0f;

rb_encoding* Utf8Encoding()
{
    static rb_encoding* s_pUtf8 = rb_enc_find("utf-8");
    return s_pUtf8;
}

rb_encoding* Windows1252Encoding()
{
    static rb_encoding* s_p1252 = rb_enc_find("windows-1252");
    return s_p1252;
}

// A small Integer keeps its low 32 bits; a big one must fit into 32 bits (RangeError otherwise).
std::int32_t IntegerTo32(VALUE value)
{
    if (FIXNUM_P(value))
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(FIX2LONG(value)));
    return rb_num2int(value);
}

// The bytes of a String up to its first zero byte.
CString StringBytes(VALUE str)
{
    const char* p = RSTRING_PTR(str);
    const long n = RSTRING_LEN(str);
    const void* pZero = std::memchr(p, 0, static_cast<size_t>(n));
    return CString(p, pZero ? static_cast<int>(static_cast<const char*>(pZero) - p) : static_cast<int>(n));
}

CString StringToAnsi(VALUE str)
{
    rb_encoding* p1252 = Windows1252Encoding();
    // rb_str_conv_enc gives the String back unchanged when it cannot convert it.
    VALUE converted = p1252 ? rb_str_conv_enc(str, rb_enc_get(str), p1252) : str;
    return StringBytes(converted);
}

const std::map<CString, Gdiplus::ARGB>& NamedColors()
{
    static const std::map<CString, Gdiplus::ARGB> s_table = {
#include "ruby/RubyColorNames.inc"
    };
    return s_table;
}

float ClampCoordinate(float v)
{
    if (std::isnan(v))
        return -kPointLimit;
    return std::min(std::max(v, -kPointLimit), kPointLimit);
}

VALUE EvalText(const CString& code)
{
    return rb_str_new_cstr(AnsiToUtf8(CString("#encoding:utf-8\n") + code).GetString());
}

struct SInstanceEval {
    VALUE self;
    VALUE code;
};

VALUE CallInstanceEval(VALUE arg)
{
    auto* p = reinterpret_cast<SInstanceEval*>(arg);
    return rb_funcall(p->self, rb_intern("instance_eval"), 1, p->code);
}

}  // namespace

// ---- scalars ------------------------------------------------------------------------------------

float RubyValueToFloat(RubyValue value)
{
    if (value == Qtrue)
        return 1.0f;
    if (RB_FLOAT_TYPE_P(value))
        return static_cast<float>(RFLOAT_VALUE(value));
    if (RB_INTEGER_TYPE_P(value))
        return static_cast<float>(IntegerTo32(value));
    if (RB_TYPE_P(value, T_STRING))
        return static_cast<float>(std::atof(StringBytes(value).GetString()));
    return 0.0f;
}

double RubyValueToDouble(RubyValue value)
{
    if (value == Qtrue)
        return 1.0;
    if (RB_FLOAT_TYPE_P(value))
        return RFLOAT_VALUE(value);
    if (RB_INTEGER_TYPE_P(value))
        return IntegerTo32(value);
    if (RB_TYPE_P(value, T_STRING))
        return std::strtod(StringBytes(value).GetString(), nullptr);
    return 0.0;
}

std::int32_t RubyValueToInt(RubyValue value)
{
    if (value == Qtrue)
        return 1;
    if (RB_FLOAT_TYPE_P(value)) {
        const double d = RFLOAT_VALUE(value);
        // Out of range and NaN give what the x86 conversion gives.
        return std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0 ? static_cast<std::int32_t>(d) : INT32_MIN;
    }
    if (RB_INTEGER_TYPE_P(value))
        return IntegerTo32(value);
    if (RB_TYPE_P(value, T_STRING))
        return static_cast<std::int32_t>(std::strtol(StringBytes(value).GetString(), nullptr, 10));
    return 0;
}

bool RubyValueToBool(RubyValue value)
{
    if (value == Qtrue)
        return true;
    if (RB_FLOAT_TYPE_P(value))
        return RFLOAT_VALUE(value) != 0.0;
    if (RB_INTEGER_TYPE_P(value))
        return IntegerTo32(value) != 0;
    return false;
}

VALUE RubyCallToS(VALUE value)
{
    return rb_funcall(value, rb_intern("to_s"), 0);
}

CString RubyValueToText(RubyValue value)
{
    if (value == Qnil || value == Qfalse || value == Qundef)
        return CString();
    if (value == Qtrue)
        return "True";
    if (RB_SYMBOL_P(value))
        return StringToAnsi(rb_sym2str(value));
    if (RB_TYPE_P(value, T_STRING))
        return StringToAnsi(value);
    int state = 0;
    VALUE text = RubyProtectCall(RubyCallToS, value, &state);
    if (state != 0) {
        rb_set_errinfo(Qnil);
        return CString();
    }
    return RB_TYPE_P(text, T_STRING) ? StringToAnsi(text) : CString();
}

RubyValue RubyTextToString(const CString& text)
{
    const CString utf8 = AnsiToUtf8(text);
    return rb_enc_str_new_cstr(utf8.GetString(), Utf8Encoding());
}

bool RubyIsClassNamed(RubyValue value, const CString& name)
{
    return std::strcmp(rb_obj_classname(value), name.GetString()) == 0;
}

bool RubySmallIntegerValue(RubyValue value, long& n)
{
    if (!FIXNUM_P(value))
        return false;
    n = FIX2LONG(value);
    return true;
}

RubyValue RubySmallInteger(long n) { return LONG2FIX(n); }

bool RubyIsTruthy(RubyValue value) { return RTEST(value); }

void RubyRegisterRoot(RubyValue* pSlot) { rb_gc_register_address(pSlot); }

void RubyUnregisterRoot(RubyValue* pSlot) { rb_gc_unregister_address(pSlot); }

CInstRubyEdit* RubyGetComponent(RubyValue self)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter)
        return nullptr;
    const VALUE rubyEdit = pInterpreter->GetClass(ERubyClass::RubyEdit);
    if (rubyEdit != Qfalse && RB_TYPE_P(self, T_DATA) && RTEST(rb_obj_is_kind_of(self, rubyEdit)))
        return static_cast<CInstRubyEdit*>(DATA_PTR(self));
    return pInterpreter->GetCurrentComponent();
}

// ---- colours ------------------------------------------------------------------------------------

bool FindNamedColor(const CString& name, Gdiplus::ARGB& argb)
{
    const auto& table = NamedColors();
    auto it = table.find(name);
    if (it == table.end())
        return false;
    argb = it->second;
    return true;
}

Gdiplus::ARGB RubyValueToColor(RubyValue value)
{
    constexpr Gdiplus::ARGB kBlack = 0xFF000000;
    if (RB_TYPE_P(value, T_ARRAY)) {
        const long n = RARRAY_LEN(value);
        auto byteAt = [&](long i) {
            return static_cast<Gdiplus::ARGB>(static_cast<std::uint32_t>(IntegerTo32(rb_ary_entry(value, i))) & 0xFF);
        };
        if (n == 0)
            return kBlack;
        if (n == 1) {
            const Gdiplus::ARGB g = byteAt(0);
            return 0xFF000000 | g << 16 | g << 8 | g;
        }
        if (n == 2) {
            const Gdiplus::ARGB a = byteAt(0);
            const Gdiplus::ARGB g = byteAt(1);
            return a << 24 | g << 16 | g << 8 | g;
        }
        if (n == 3)
            return 0xFF000000 | byteAt(0) << 16 | byteAt(1) << 8 | byteAt(2);
        return byteAt(0) << 24 | byteAt(1) << 16 | byteAt(2) << 8 | byteAt(3);
    }
    if (RB_INTEGER_TYPE_P(value) || RB_FLOAT_TYPE_P(value)) {
        const std::uint32_t word = FIXNUM_P(value) ? static_cast<std::uint32_t>(FIX2LONG(value))
                                                   : static_cast<std::uint32_t>(rb_num2uint(value));
        if (word >= 256)
            return word;
        return 0xFF000000 | word << 16 | word << 8 | word;
    }
    if (RB_TYPE_P(value, T_STRING) || RB_SYMBOL_P(value)) {
        CString name = RubyValueToText(value);
        name.MakeUpper();
        name.TrimRight();
        name.TrimLeft();
        Gdiplus::ARGB argb = kBlack;
        return FindNamedColor(name, argb) ? argb : kBlack;
    }
    return kBlack;
}

// ---- geometry and arrays ------------------------------------------------------------------------

bool RubyValueToPoint(RubyValue value, float scale, Gdiplus::PointF& point)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 2)
        return false;
    point.X = ClampCoordinate(RubyValueToFloat(rb_ary_entry(value, 0)) * scale);
    point.Y = ClampCoordinate(RubyValueToFloat(rb_ary_entry(value, 1)) * scale);
    return true;
}

bool RubyValueToRect(RubyValue value, float scale, Gdiplus::RectF& rect)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 4)
        return false;
    rect.X = RubyValueToFloat(rb_ary_entry(value, 0)) * scale;
    rect.Y = RubyValueToFloat(rb_ary_entry(value, 1)) * scale;
    rect.Width = RubyValueToFloat(rb_ary_entry(value, 2)) * scale;
    rect.Height = RubyValueToFloat(rb_ary_entry(value, 3)) * scale;
    return true;
}

namespace {

template <class T, class Convert>
bool ArrayToVector(RubyValue value, std::vector<T>& out, Convert convert)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) == 0)
        return false;
    const long n = RARRAY_LEN(value);
    out.reserve(out.size() + static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        out.push_back(convert(rb_ary_entry(value, i)));
    return true;
}

bool IsPointArray(RubyValue value)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) == 0)
        return false;
    const VALUE first = rb_ary_entry(value, 0);
    return RB_TYPE_P(first, T_ARRAY) && RARRAY_LEN(first) >= 2;
}

}  // namespace

bool RubyArrayToFloats(RubyValue value, std::vector<float>& out)
{
    return ArrayToVector(value, out, RubyValueToFloat);
}

bool RubyArrayToInts(RubyValue value, std::vector<std::int32_t>& out)
{
    return ArrayToVector(value, out, RubyValueToInt);
}

bool RubyArrayToStrings(RubyValue value, std::vector<CString>& out)
{
    return ArrayToVector(value, out, RubyValueToText);
}

bool RubyArrayToPoints(RubyValue value, std::vector<Gdiplus::PointF>& out, float scale)
{
    if (!IsPointArray(value))
        return false;
    return ArrayToVector(value, out, [scale](VALUE element) {
        Gdiplus::PointF point(0.0f, 0.0f);
        if (!RubyValueToPoint(element, scale, point))
            point = Gdiplus::PointF(0.0f, 0.0f);
        return point;
    });
}

int RubyArrayToPointArray(RubyValue value, float scale, Gdiplus::PointF*& pPoints)
{
    pPoints = nullptr;
    std::vector<Gdiplus::PointF> points;
    if (!RubyArrayToPoints(value, points, scale))
        return 0;
    pPoints = new Gdiplus::PointF[points.size()];
    std::copy(points.begin(), points.end(), pPoints);
    return static_cast<int>(points.size());
}

int RubyStringToBytes(RubyValue value, std::uint8_t*& pBytes)
{
    pBytes = nullptr;
    if (!RB_TYPE_P(value, T_STRING))
        return 0;
    const long n = RSTRING_LEN(value);
    pBytes = new std::uint8_t[static_cast<size_t>(n)];
    memcpy(pBytes, RSTRING_PTR(value), static_cast<size_t>(n));
    return static_cast<int>(n);
}

// ---- evaluation and methods ---------------------------------------------------------------------

RubyValue RubyEvalProtected(const CString& code, int& state)
{
    state = 0;
    return RubyEvalStringProtect(AnsiToUtf8(CString("#encoding:utf-8\n") + code).GetString(), &state);
}

RubyValue RubyInstanceEvalProtected(RubyValue self, const CString& code, int& state)
{
    state = 0;
    SInstanceEval call{self, EvalText(code)};
    return RubyProtectCall(CallInstanceEval, reinterpret_cast<VALUE>(&call), &state);
}

void RubyListSingletonMethods(RubyValue value, std::vector<CString>& names)
{
    if (value == Qfalse)
        return;
    const VALUE list = rb_obj_singleton_methods(0, nullptr, value);
    for (long i = 0; i < RARRAY_LEN(list); ++i)
        names.push_back(rb_id2name(rb_sym2id(rb_ary_entry(list, i))));
}

bool RubyUndefSingletonMethodsExcept(RubyValue value, const std::vector<CString>& keep)
{
    std::vector<CString> names;
    RubyListSingletonMethods(value, names);
    for (const CString& name : names) {
        if (std::find(keep.begin(), keep.end(), name) == keep.end())
            rb_undef(rb_singleton_class(value), rb_intern(name.GetString()));
    }
    return true;
}

RubyValue RubyCallMethod(RubyValue record)
{
    const auto* p = reinterpret_cast<const SRubyCallRecord*>(record);
    if (p->count == 0)
        return rb_funcall(p->receiver, p->method, 0);
    return rb_funcallv(p->receiver, p->method, p->count, p->pArgs);
}

RubyValue RubyIntern(const char* pszName)
{
    return rb_intern(pszName);
}

RubyValue RubyProtect(RubyValue (*f)(RubyValue), RubyValue arg, int& state)
{
    state = 0;
    return RubyProtectCall(f, arg, &state);
}

RubyValue RubyCallProtected(const SRubyCallRecord& record, int& state)
{
    state = 0;
    return RubyProtectCall(RubyCallMethod, reinterpret_cast<VALUE>(&record), &state);
}

CString RubyTakeErrorText()
{
    const VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    if (NIL_P(error))
        return CString();
    CString text = rb_obj_classname(error);
    const SRubyCallRecord call{error, rb_intern("message"), 0, nullptr};
    int state = 0;
    const VALUE messageValue = RubyCallProtected(call, state);
    const CString message = state == 0 ? RubyValueToText(messageValue) : CString();
    rb_set_errinfo(Qnil);
    if (!message.IsEmpty())
        text += ": " + message;
    return text;
}
