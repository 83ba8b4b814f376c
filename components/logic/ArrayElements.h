#pragma once
// What every array component shares: element kinds (named by their connector type) and their array
// types, the two admissible type lists, the kind-tagged array object, its text form and its saved
// block, and typed reads of an input by element type. Runs on the thread that delivers the trigger or
// the request; nothing here locks.

#include <memory>
#include <variant>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

class CArchive;

// The kind of a component that has no element type yet.
constexpr int kElementUntyped = kConnectorTemplate;

// String, Float, Int or Point.
bool IsElementKind(int kind);
// StringArray, FloatArray, IntArray or PointArray for an element kind; Template otherwise.
int ArrayTypeOfKind(int kind);
// The element kind of an array type; Template for every other type.
int KindOfArrayType(int type);
// Float, Int, String, Point, Template.
const std::vector<int>& GetElementTypeList();
// FloatArray, IntArray, StringArray, PointArray, Template.
const std::vector<int>& GetArrayTypeList();

// The largest array an index, size or length read from a connector may grow an array to: beyond it an
// index is ignored and a size or length is cut to it, so a stray value cannot exhaust memory.
constexpr int kMaxArrayElements = 1 << 22;

// One kept element of an element kind (absent state is the caller's null pointer).
using CElementValue = std::variant<CString, float, int, Gdiplus::PointF>;
// The default element of a kind: empty text, 0.0, 0 or (0, 0).
CElementValue DefaultValueOfKind(int kind);

// A growable sequence of the elements of one kind. Made only for element kinds.
class CElementArray {
public:
    using Elements = std::variant<std::vector<CString>, std::vector<float>, std::vector<int>,
                                  std::vector<Gdiplus::PointF>>;

    explicit CElementArray(int kind);
    int GetKind() const;
    int GetSize() const;
    // The element vector when the array is of that element type, else null.
    template <class T> std::vector<T>* Get() { return std::get_if<std::vector<T>>(&m_elements); }
    template <class T> const std::vector<T>* Get() const { return std::get_if<std::vector<T>>(&m_elements); }
    // f(std::vector<T>&) for the array's element type.
    template <class F> decltype(auto) Visit(F&& f) { return std::visit(std::forward<F>(f), m_elements); }
    template <class F> decltype(auto) Visit(F&& f) const { return std::visit(std::forward<F>(f), m_elements); }
    // Grows with default elements or drops from the end; negative sizes count as 0.
    void Resize(int size);
    void Clear() { Resize(0); }

private:
    Elements m_elements;
};

// The elements one after the other without separators: strings as they are, floats "%f\r\n", ints
// "%d\r\n", points "(%f, %f)\r\n". Empty for a null array.
CString ArrayToText(const CElementArray* pArray);

// The saved array block: int32 count (0 for a null array), then the elements. Nothing for a kind that
// is not an element kind.
void SaveArrayBlock(CArchive& ar, int kind, const CElementArray* pArray);
// Reads a block of the kind; null for a count of 0 or less, and without reading for a non-element
// kind. The count is checked against the bytes left before anything is allocated.
std::unique_ptr<CElementArray> LoadArrayBlock(CArchive& ar, int kind);
// A held element in its saved form, (the kind's default for a null value); nothing for other kinds.
void SaveElementValue(CArchive& ar, int kind, const CElementValue* pValue);
std::unique_ptr<CElementValue> LoadElementValue(CArchive& ar, int kind);

// An input's value or array of the element type T, with the trigger id; defaults or null without input.
template <class T> T ReadElement(CConnectorIn* pIn, DWORD id);
template <class T> std::vector<T>* ReadArray(CConnectorIn* pIn, DWORD id);

template <> inline CString ReadElement<CString>(CConnectorIn* pIn, DWORD id) { return pIn ? pIn->GetString(id) : CString(); }
template <> inline float ReadElement<float>(CConnectorIn* pIn, DWORD id) { return pIn ? pIn->GetFloat(id) : 0.0f; }
template <> inline int ReadElement<int>(CConnectorIn* pIn, DWORD id) { return pIn ? pIn->GetInt(id) : 0; }
template <> inline Gdiplus::PointF ReadElement<Gdiplus::PointF>(CConnectorIn* pIn, DWORD id)
{
    return pIn ? pIn->GetPoint(id) : Gdiplus::PointF();
}
template <> inline std::vector<CString>* ReadArray<CString>(CConnectorIn* pIn, DWORD id)
{
    return pIn ? pIn->GetStringArray(id) : nullptr;
}
template <> inline std::vector<float>* ReadArray<float>(CConnectorIn* pIn, DWORD id)
{
    return pIn ? pIn->GetFloatArray(id) : nullptr;
}
template <> inline std::vector<int>* ReadArray<int>(CConnectorIn* pIn, DWORD id)
{
    return pIn ? pIn->GetIntArray(id) : nullptr;
}
template <> inline std::vector<Gdiplus::PointF>* ReadArray<Gdiplus::PointF>(CConnectorIn* pIn, DWORD id)
{
    return pIn ? pIn->GetPointArray(id) : nullptr;
}

// A new array of the kind holding a copy of the elements; null for none. Made before the kept array
// is let go, since the elements handed in may be its own (an output linked back to an input).
template <class T> std::unique_ptr<CElementArray> CopyToArray(int kind, const std::vector<T>* pElements)
{
    if (!pElements)
        return nullptr;
    auto pArray = std::make_unique<CElementArray>(kind);
    *pArray->Get<T>() = *pElements;
    return pArray;
}

// The element type of a vector visited through CElementArray::Visit.
template <class V> using ElementOf = typename std::decay_t<V>::value_type;
