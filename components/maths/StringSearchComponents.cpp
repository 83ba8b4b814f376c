#include "components/maths/StringSearchComponents.h"

#include <algorithm>
#include <iterator>

#include "components/maths/TextSearch.h"
#include "platform/win32/Resources.h"

namespace {

} // namespace

CString SubStringOf(const CString& text, int start, int count)
{
    const int n = text.GetLength();
    if (start < 0 || start >= n || count < 0)
        return CString();
    return text.Mid(start, std::min(count, n - start));
}

CString TextBefore(const CString& text, int position)
{
    if (position < 1)
        return CString();
    return text.Left(std::min(position, text.GetLength()));
}

CString TextFrom(const CString& text, int position)
{
    const int q = std::max(position, 0);
    return q < text.GetLength() ? text.Mid(q) : CString();
}

CString OverwriteText(const CString& text, int position, const CString& with)
{
    const int n = text.GetLength();
    if (position < 0 || position >= n)
        return text;
    const int tail = n - position - with.GetLength();
    CString result = text.Left(position) + with;
    if (tail > 0)
        result += text.Right(tail);
    return result.Left(n);
}

// ---- find ---------------------------------------------------------------------------------------------

CInstStringFind::CInstStringFind(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27400, 27401)
{
}

int CInstStringFind::R2L_GetInt(DWORD id, int index)
{
    (void)index;
    CString what = InString(1, id);
    if (what.IsEmpty())
        return -1;
    CString text = InString(0, id);
    if (!InBool(2, id)) {
        text = UpperCaseText(text);
        what = UpperCaseText(what);
    }
    return InBool(3, id) ? FindLastText(text, what) : FindTextFrom(text, what);
}

CInstStringArrayFind::CInstStringArrayFind(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27402, 27403)
{
}

int CInstStringArrayFind::R2L_GetInt(DWORD id, int index)
{
    (void)index;
    const std::vector<CString>* pArray = InStringArray(0, id);
    if (!pArray)
        return -1;
    // The array belongs to the answering side and may change with the next request: use it first.
    std::vector<CString> elements(*pArray);
    CString what = InString(1, id);
    const bool bCaseSensitive = InBool(2, id);
    const bool bFromEnd = InBool(3, id);
    if (!bCaseSensitive) {
        what = UpperCaseText(what);
        for (CString& element : elements)
            element = UpperCaseText(element);
    }
    const int n = static_cast<int>(elements.size());
    for (int k = 0; k < n; ++k) {
        const int i = bFromEnd ? n - 1 - k : k;
        if (elements[static_cast<size_t>(i)] == what)
            return i;
    }
    return -1;
}

// ---- replace and cut ----------------------------------------------------------------------------------

CInstStringReplace::CInstStringReplace(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27404, 27405)
{
}

CString CInstStringReplace::R2L_GetString(DWORD id, int index)
{
    (void)index;
    const CString text = InString(0, id);
    const CString what = InString(1, id);
    if (text.IsEmpty() || what.IsEmpty())
        return text;
    const CString with = InString(2, id);
    if (with == what)
        return text;
    return ReplaceText(text, what, with, InBool(3, id));
}

CInstStringSubStr::CInstStringSubStr(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27406, 27407)
{
}

CString CInstStringSubStr::R2L_GetString(DWORD id, int index)
{
    (void)index;
    const CString text = InString(0, id);
    return SubStringOf(text, InInt(1, id), InInt(2, id));
}

CInstStringSplit::CInstStringSplit(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27408, 27409)
{
}

CString CInstStringSplit::R2L_GetString(DWORD id, int index)
{
    const CString text = InString(0, id);
    const int position = InInt(1, id);
    return index == 0 ? TextBefore(text, position) : TextFrom(text, position);
}

CInstStringOverride::CInstStringOverride(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27410, 27411)
{
}

CString CInstStringOverride::R2L_GetString(DWORD id, int index)
{
    (void)index;
    const CString text = InString(0, id);
    const int position = InInt(1, id);
    return OverwriteText(text, position, InString(2, id));
}
