#include "components/logic/ArrayElements.h"

#include <algorithm>
#include <type_traits>

#include "platform/Check.h"
#include "platform/mfc/Archive.h"

bool IsElementKind(int kind)
{
    return kind == kConnectorString || kind == kConnectorFloat || kind == kConnectorInt || kind == kConnectorPoint;
}

int ArrayTypeOfKind(int kind)
{
    switch (kind) {
    case kConnectorString: return kConnectorStringArray;
    case kConnectorFloat: return kConnectorFloatArray;
    case kConnectorInt: return kConnectorIntArray;
    case kConnectorPoint: return kConnectorPointArray;
    default: return kConnectorTemplate;
    }
}

int KindOfArrayType(int type)
{
    switch (type) {
    case kConnectorStringArray: return kConnectorString;
    case kConnectorFloatArray: return kConnectorFloat;
    case kConnectorIntArray: return kConnectorInt;
    case kConnectorPointArray: return kConnectorPoint;
    default: return kConnectorTemplate;
    }
}

const std::vector<int>& GetElementTypeList()
{
    static const std::vector<int> list = {kConnectorFloat, kConnectorInt, kConnectorString, kConnectorPoint,
                                          kConnectorTemplate};
    return list;
}

const std::vector<int>& GetArrayTypeList()
{
    static const std::vector<int> list = {kConnectorFloatArray, kConnectorIntArray, kConnectorStringArray,
                                          kConnectorPointArray, kConnectorTemplate};
    return list;
}

CElementValue DefaultValueOfKind(int kind)
{
    switch (kind) {
    case kConnectorFloat: return CElementValue(std::in_place_type<float>, 0.0f);
    case kConnectorInt: return CElementValue(std::in_place_type<int>, 0);
    case kConnectorPoint: return CElementValue(std::in_place_type<Gdiplus::PointF>);
    default: return CElementValue(std::in_place_type<CString>);
    }
}

// ---- CElementArray ---------------------------------------------------------------------------------

CElementArray::CElementArray(int kind)
{
    QN_CHECK(IsElementKind(kind), "CElementArray::CElementArray>kind");
    switch (kind) {
    case kConnectorFloat: m_elements.emplace<std::vector<float>>(); break;
    case kConnectorInt: m_elements.emplace<std::vector<int>>(); break;
    case kConnectorPoint: m_elements.emplace<std::vector<Gdiplus::PointF>>(); break;
    default: m_elements.emplace<std::vector<CString>>(); break;
    }
}

int CElementArray::GetKind() const
{
    static constexpr int kinds[] = {kConnectorString, kConnectorFloat, kConnectorInt, kConnectorPoint};
    return kinds[m_elements.index()];
}

int CElementArray::GetSize() const
{
    return Visit([](const auto& v) { return static_cast<int>(v.size()); });
}

void CElementArray::Resize(int size)
{
    Visit([size](auto& v) { v.resize(size > 0 ? static_cast<size_t>(size) : 0); });
}

// ---- text form -------------------------------------------------------------------------------------

namespace {

void AppendElementText(CString& text, const CString& s) { text += s; }
void AppendElementText(CString& text, float f) { text.AppendFormat("%f\r\n", static_cast<double>(f)); }
void AppendElementText(CString& text, int n) { text.AppendFormat("%d\r\n", n); }
void AppendElementText(CString& text, const Gdiplus::PointF& p)
{
    text.AppendFormat("(%f, %f)\r\n", static_cast<double>(p.X), static_cast<double>(p.Y));
}

void WriteElement(CArchive& ar, const CString& s) { ar << s; }
void WriteElement(CArchive& ar, float f) { ar << f; }
void WriteElement(CArchive& ar, int n) { ar << n; }
void WriteElement(CArchive& ar, const Gdiplus::PointF& p) { ar << p.X << p.Y; }

void ReadElementFrom(CArchive& ar, CString& s) { ar >> s; }
void ReadElementFrom(CArchive& ar, float& f) { ar >> f; }
void ReadElementFrom(CArchive& ar, int& n) { ar >> n; }
void ReadElementFrom(CArchive& ar, Gdiplus::PointF& p) { ar >> p.X >> p.Y; }

constexpr int kReserveLimit = 1 << 16;

// The fewest bytes one element of the type takes in a block (a string's one-byte length prefix).
template <class T> ULONGLONG MinElementBytes()
{
    if constexpr (std::is_same_v<T, CString>)
        return 1;
    else
        return sizeof(T);
}

} // namespace

CString ArrayToText(const CElementArray* pArray)
{
    CString text;
    if (!pArray)
        return text;
    pArray->Visit([&](const auto& v) {
        for (const auto& e : v)
            AppendElementText(text, e);
    });
    return text;
}

// ---- saved forms -----------------------------------------------------------------------------------

void SaveArrayBlock(CArchive& ar, int kind, const CElementArray* pArray)
{
    if (!IsElementKind(kind))
        return;
    if (!pArray) {
        ar << 0;
        return;
    }
    pArray->Visit([&](const auto& v) {
        ar << static_cast<int>(v.size());
        for (const auto& e : v)
            WriteElement(ar, e);
    });
}

std::unique_ptr<CElementArray> LoadArrayBlock(CArchive& ar, int kind)
{
    if (!IsElementKind(kind))
        return nullptr;
    int count = 0;
    ar >> count;
    if (count <= 0)
        return nullptr;
    auto pArray = std::make_unique<CElementArray>(kind);
    pArray->Visit([&](auto& v) {
        using T = ElementOf<decltype(v)>;
        ar.CheckAvailable(static_cast<ULONGLONG>(count), MinElementBytes<T>());
        // The count passed the check, but a file that cannot tell its length passes any count:
        // reserve a bounded amount and let the reads that really succeed grow the rest.
        v.reserve(static_cast<size_t>(std::min(count, kReserveLimit)));
        for (int i = 0; i < count; ++i) {
            T e{};
            ReadElementFrom(ar, e);
            v.push_back(std::move(e));
        }
    });
    return pArray;
}

void SaveElementValue(CArchive& ar, int kind, const CElementValue* pValue)
{
    if (!IsElementKind(kind))
        return;
    const CElementValue value = pValue ? *pValue : DefaultValueOfKind(kind);
    std::visit([&](const auto& e) { WriteElement(ar, e); }, value);
}

std::unique_ptr<CElementValue> LoadElementValue(CArchive& ar, int kind)
{
    if (!IsElementKind(kind))
        return nullptr;
    auto pValue = std::make_unique<CElementValue>(DefaultValueOfKind(kind));
    std::visit([&](auto& e) { ReadElementFrom(ar, e); }, *pValue);
    return pValue;
}
