#include "core/ValueConvert.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "core/FloatToInt.h"
#include "plugin/AppSettings.h"

bool IsDisplayExactFloats() { return GetAppSettings().m_bDisplayExactFloats != 0; }

const char* NumberFormat() { return IsDisplayExactFloats() ? "%.8g" : "%g"; }

bool IsTrueText(const CString& text)
{
    CString upper = text;
    upper.MakeUpper();
    return upper == "TRUE" || upper == "YES" || upper == "T" || upper == "Y" || upper == "ON";
}

float TextToFloat(const CString& text)
{
    if (IsTrueText(text))
        return 1.0f;
    return static_cast<float>(std::strtod(text.GetString(), nullptr));
}

int TextToInt(const CString& text)
{
    if (IsTrueText(text))
        return 1;
    // The runtime's text-to-int saturates on overflow.
    const long long value = std::strtoll(text.GetString(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int FloatToIntNudged(float x)
{
    // Single precision on purpose: 2.99999 then lands on 3.
    const float nudged = x >= 0.0f ? x + 0.00001f : x - 0.00001f;
    return FloatToIntTrunc(nudged);
}

CString FloatToText(float x)
{
    CString text;
    text.Format(NumberFormat(), static_cast<double>(x));
    return text;
}

CString IntToText(int n)
{
    CString text;
    text.Format("%d", n);
    return text;
}

CString BoolToText(bool b) { return b ? CString("True") : CString("False"); }

CString AreaToText(const Gdiplus::RectF* pArea)
{
    if (!pArea)
        return CString("0, 0, 0, 0");
    const char* f = NumberFormat();
    CString text;
    text.Format(f, static_cast<double>(pArea->X));
    for (float v : {pArea->Y, pArea->Width, pArea->Height}) {
        text += ", ";
        text.AppendFormat(f, static_cast<double>(v));
    }
    return text;
}

CString PointToText(const Gdiplus::PointF& point)
{
    const char* f = NumberFormat();
    CString text;
    text.Format(f, static_cast<double>(point.X));
    text += ", ";
    text.AppendFormat(f, static_cast<double>(point.Y));
    return text;
}

CString FloatLinesToText(const std::vector<float>* pArray)
{
    CString text;
    if (pArray)
        for (float v : *pArray) {
            text.AppendFormat(NumberFormat(), static_cast<double>(v));
            text += "\r\n";
        }
    return text;
}

CString IntLinesToText(const std::vector<int>* pArray)
{
    CString text;
    if (pArray)
        for (int v : *pArray)
            text.AppendFormat("%d\r\n", v);
    return text;
}

CString StringLinesToText(const std::vector<CString>* pArray)
{
    CString text;
    if (pArray)
        for (const CString& s : *pArray) {
            text += s;
            text += "\r\n";
        }
    return text;
}

CString PointLinesToText(const std::vector<Gdiplus::PointF>* pArray)
{
    CString text;
    if (pArray)
        for (const Gdiplus::PointF& p : *pArray) {
            text += PointToText(p);
            text += "\r\n";
        }
    return text;
}

namespace {

// "[" e0 ", " e1 ... "]", cut after the 30th element with ",...".
template <class T, class Format> CString ListText(const std::vector<T>* pArray, Format format)
{
    CString text("[");
    if (pArray) {
        const size_t shown = std::min<size_t>(pArray->size(), kValueTextMaxElements);
        for (size_t i = 0; i < shown; ++i) {
            if (i > 0)
                text += ", ";
            text += format((*pArray)[i]);
        }
        if (pArray->size() > shown)
            text += ",...";
    }
    text += "]";
    return text;
}

} // namespace

CString FloatListText(const std::vector<float>* pArray)
{
    return ListText(pArray, [](float v) { return FloatToText(v); });
}

CString IntListText(const std::vector<int>* pArray)
{
    return ListText(pArray, [](int v) { return IntToText(v); });
}

CString StringListText(const std::vector<CString>* pArray)
{
    return ListText(pArray, [](const CString& s) {
        if (s.GetLength() <= kValueTextMaxChars)
            return s;
        return s.Left(kValueTextMaxChars) + "...";
    });
}

CString PointListText(const std::vector<Gdiplus::PointF>* pArray)
{
    return ListText(pArray, [](const Gdiplus::PointF& p) { return PointValueText(p); });
}

CString PointValueText(const Gdiplus::PointF& point) { return "(" + PointToText(point) + ")"; }

int WrappingAdd(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

namespace {

template <class T, class Add> void MergeElements(std::vector<T>& buffer, const std::vector<T>& answer, Add add)
{
    if (buffer.size() < answer.size())
        buffer.resize(answer.size());
    for (size_t j = 0; j < answer.size(); ++j)
        add(buffer[j], answer[j]);
}

} // namespace

void MergeInto(std::vector<float>& buffer, const std::vector<float>& answer)
{
    MergeElements(buffer, answer, [](float& a, float b) { a += b; });
}

void MergeInto(std::vector<int>& buffer, const std::vector<int>& answer)
{
    MergeElements(buffer, answer, [](int& a, int b) { a = WrappingAdd(a, b); });
}

void MergeInto(std::vector<CString>& buffer, const std::vector<CString>& answer)
{
    MergeElements(buffer, answer, [](CString& a, const CString& b) { a += b; });
}

void MergeInto(std::vector<Gdiplus::PointF>& buffer, const std::vector<Gdiplus::PointF>& answer)
{
    MergeElements(buffer, answer, [](Gdiplus::PointF& a, const Gdiplus::PointF& b) {
        a.X += b.X;
        a.Y += b.Y;
    });
}
