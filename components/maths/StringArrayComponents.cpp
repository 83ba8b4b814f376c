#include "components/maths/StringArrayComponents.h"

#include <algorithm>
#include <iterator>

#include "platform/win32/Resources.h"
#include "plugin/StringHelpers.h"

namespace {

// The piece as it is, or cut into parts of maxLength bytes when it is longer.
void AppendLimited(const CString& piece, int maxLength, std::vector<CString>& list)
{
    const int n = piece.GetLength();
    if (maxLength < 1 || maxLength >= n) {
        list.push_back(piece);
        return;
    }
    for (int pos = 0; pos < n; pos += maxLength)
        list.push_back(piece.Mid(pos, std::min(maxLength, n - pos)));
}

} // namespace

void SplitTextToBytes(const CString& text, std::vector<CString>& list)
{
    list.reserve(list.size() + static_cast<size_t>(text.GetLength()));
    for (char ch : text.str())
        list.push_back(CString(std::string(1, ch)));
}

void SplitTextAtDelimiter(const CString& text, const CString& delimiter, int maxLength, std::vector<CString>& list)
{
    if (delimiter.IsEmpty()) {
        AppendLimited(text, maxLength, list);
        return;
    }
    std::vector<CString> pieces;
    TokenizeByDelimiters(text, pieces, {delimiter}, true, false);
    for (const CString& piece : pieces)
        AppendLimited(piece, maxLength, list);
}

// ---- text to array ------------------------------------------------------------------------------------

CInstStringToStringArray::CInstStringToStringArray(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27412, 27413)
{
}

std::vector<CString>* CInstStringToStringArray::R2L_GetStringArray(DWORD id, int index)
{
    (void)index;
    m_result.clear();
    SplitTextToBytes(InString(0, id), m_result);
    return &m_result;
}

CInstStringToStringArray2::CInstStringToStringArray2(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27414, 27415)
{
}

std::vector<CString>* CInstStringToStringArray2::R2L_GetStringArray(DWORD id, int index)
{
    (void)index;
    m_result.clear();
    const CString text = InString(0, id);
    const CString delimiter = InString(1, id);
    SplitTextAtDelimiter(text, delimiter, InInt(2, id), m_result);
    return &m_result;
}

// ---- array to text ------------------------------------------------------------------------------------

CInstStringArrayToString::CInstStringArrayToString(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27416, 27417)
{
}

CString CInstStringArrayToString::R2L_GetString(DWORD id, int index)
{
    (void)index;
    CString text;
    if (const std::vector<CString>* pArray = InStringArray(0, id))
        JoinStrings(*pArray, text, CString(), false);
    return text;
}

CInstStringArrayToString2::CInstStringArrayToString2(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27418, 27419)
{
}

CString CInstStringArrayToString2::R2L_GetString(DWORD id, int index)
{
    (void)index;
    const std::vector<CString>* pArray = InStringArray(0, id);
    if (!pArray)
        return CString();
    // Copied before the separator is asked: that request may refill the array's owner.
    const std::vector<CString> elements(*pArray);
    CString text;
    JoinStrings(elements, text, InString(1, id), true);
    return text;
}

// ---- array split --------------------------------------------------------------------------------------

CInstStringArraySplit::CInstStringArraySplit(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27420, 27421)
{
}

std::vector<CString>* CInstStringArraySplit::R2L_GetStringArray(DWORD id, int index)
{
    const std::vector<CString>* pArray = InStringArray(0, id);
    if (!pArray)
        return nullptr;
    const std::vector<CString> elements(*pArray);
    const int i = InInt(1, id);
    const int n = static_cast<int>(elements.size());
    if (index == 0) {
        const int count = std::clamp(i, 0, n);
        m_before.assign(elements.begin(), elements.begin() + count);
        return &m_before;
    }
    const int from = std::clamp(i, 0, n);
    m_after.assign(elements.begin() + from, elements.end());
    return &m_after;
}
