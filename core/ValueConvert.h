#pragma once
// The conversions between connector value kinds that outputs apply when a value of another kind is asked
// of them, the texts the editor shows for values, and the element-wise merges of array values at inputs.
// All are pure functions of their arguments and the "Display exact floats" preference; any thread.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

// The preference "Display exact floats": numbers as "%.8g" instead of "%g".
bool IsDisplayExactFloats();
// "%g" or "%.8g".
const char* NumberFormat();

// Upper-cased text equal to TRUE, YES, T, Y or ON.
bool IsTrueText(const CString& text);
// A true text gives 1, anything else its leading decimal prefix (0 without one).
float TextToFloat(const CString& text);
int TextToInt(const CString& text);
// x nudged by 0.00001 away from zero in single precision, then cut toward zero; NaN and values outside the
// int range give the x86 "integer indefinite" 0x80000000.
int FloatToIntNudged(float x);

// Texts of an output asked for a string.
CString FloatToText(float x);
CString IntToText(int n);
CString BoolToText(bool b);
// "x, y, width, height"; "0, 0, 0, 0" without an area.
CString AreaToText(const Gdiplus::RectF* pArea);
// "x, y".
CString PointToText(const Gdiplus::PointF& point);
// One element per line, each line ending with CR LF; empty without an array.
CString FloatLinesToText(const std::vector<float>* pArray);
CString IntLinesToText(const std::vector<int>* pArray);
CString StringLinesToText(const std::vector<CString>* pArray);
CString PointLinesToText(const std::vector<Gdiplus::PointF>* pArray);

// Texts the editor shows for a connector's value: "[a, b, c]", cut after 30 elements with ",...",
// strings longer than 30 characters cut to 30 followed by "...".
constexpr int kValueTextMaxElements = 30;
constexpr int kValueTextMaxChars = 30;
CString FloatListText(const std::vector<float>* pArray);
CString IntListText(const std::vector<int>* pArray);
CString StringListText(const std::vector<CString>* pArray);
CString PointListText(const std::vector<Gdiplus::PointF>* pArray);
// "(x, y)".
CString PointValueText(const Gdiplus::PointF& point);

// Element-wise merge of one answer into an input's buffer: the buffer grows to the longer length and
// element j of the answer is added (ints wrap at 32 bits, texts are appended) to element j.
void MergeInto(std::vector<float>& buffer, const std::vector<float>& answer);
void MergeInto(std::vector<int>& buffer, const std::vector<int>& answer);
void MergeInto(std::vector<CString>& buffer, const std::vector<CString>& answer);
void MergeInto(std::vector<Gdiplus::PointF>& buffer, const std::vector<Gdiplus::PointF>& answer);
// 32-bit wrapping sum.
int WrappingAdd(int a, int b);
