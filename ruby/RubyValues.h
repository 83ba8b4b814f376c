#pragma once
// Values between the engine and Ruby. The conversions are lenient: a value of an unexpected kind
// gives 0, an empty text, opaque black or false. Where they hand a value to Ruby's own converters,
// Ruby may raise (RangeError for an Integer beyond 32 bits, TypeError for a non-number in a colour
// Array), so callers run them inside a protected call. Interpreter thread only, except
// RubyValueToFloat, which the stream bridge also calls on the thread that fires timed events.

#include <cstdint>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "ruby/RubyThreadEvents.h"

class CInstRubyEdit;

float RubyValueToFloat(RubyValue value);
double RubyValueToDouble(RubyValue value);
std::int32_t RubyValueToInt(RubyValue value);
bool RubyValueToBool(RubyValue value);
// In windows-1252; a String Ruby cannot convert comes out as its bytes.
CString RubyValueToText(RubyValue value);
// A new UTF-8 String from an ANSI text.
RubyValue RubyTextToString(const CString& text);
bool RubyIsClassNamed(RubyValue value, const CString& name);
// The value of a small Integer (a Fixnum); false for anything else, big Integers too. Bit tests
// only, so any thread may ask.
bool RubySmallIntegerValue(RubyValue value, long& n);
// The small Integer n, for n inside the Fixnum range. Any thread.
RubyValue RubySmallInteger(long n);
// Neither nil nor false. Any thread.
bool RubyIsTruthy(RubyValue value);
// Makes the slot a collector root, or no longer one. Interpreter thread.
void RubyRegisterRoot(RubyValue* pSlot);
void RubyUnregisterRoot(RubyValue* pSlot);
// The component a RubyEdit object wraps, else the one whose work item runs; may be null.
CInstRubyEdit* RubyGetComponent(RubyValue self);
Gdiplus::ARGB RubyValueToColor(RubyValue value);
// Looks a colour name up (upper case, no blanks); false when it is not one of the 141.
bool FindNamedColor(const CString& name, Gdiplus::ARGB& argb);

bool RubyValueToPoint(RubyValue value, float scale, Gdiplus::PointF& point);
bool RubyValueToRect(RubyValue value, float scale, Gdiplus::RectF& rect);
bool RubyArrayToFloats(RubyValue value, std::vector<float>& out);
bool RubyArrayToInts(RubyValue value, std::vector<std::int32_t>& out);
bool RubyArrayToStrings(RubyValue value, std::vector<CString>& out);
bool RubyArrayToPoints(RubyValue value, std::vector<Gdiplus::PointF>& out, float scale);
// A new array (the caller frees it with delete[]) and its count; 0 and null when the value does not qualify.
int RubyArrayToPointArray(RubyValue value, float scale, Gdiplus::PointF*& pPoints);
// A new block with a copy of a String's bytes (the caller frees it with delete[]); 0 and null otherwise.
int RubyStringToBytes(RubyValue value, std::uint8_t*& pBytes);

// Code evaluated at top level (UTF-8, with the encoding header); state 0 on success, else Ruby's
// error state with the exception left in $!.
RubyValue RubyEvalProtected(const CString& code, int& state);
RubyValue RubyInstanceEvalProtected(RubyValue self, const CString& code, int& state);
void RubyListSingletonMethods(RubyValue value, std::vector<CString>& names);
bool RubyUndefSingletonMethodsExcept(RubyValue value, const std::vector<CString>& keep);

// The method id of a name.
RubyValue RubyIntern(const char* pszName);

// One method call: receiver, method id, the arguments.
struct SRubyCallRecord {
    RubyValue receiver;
    RubyValue method;   // a Ruby ID
    int count;
    const RubyValue* pArgs;
};
// The functions given to rb_protect; the argument is the address of an SRubyCallRecord (for
// RubyCallToS the value itself).
RubyValue RubyCallMethod(RubyValue record);
RubyValue RubyCallMethodWithTimeout(RubyValue record);
RubyValue RubyCallToS(RubyValue value);
// f(arg) under rb_protect: state 0 on success, else Ruby's error state with the exception in $!.
RubyValue RubyProtect(RubyValue (*f)(RubyValue), RubyValue arg, int& state);
// A call of RubyCallMethod under rb_protect: state 0 on success.
RubyValue RubyCallProtected(const SRubyCallRecord& record, int& state);
// The message of the exception in $! ("Class: message"), which it then clears.
CString RubyTakeErrorText();
