#include "components/maths/CharCodeComponents.h"

#include <climits>
#include <iterator>
#include <string>

#include "platform/win32/Resources.h"
#include "plugin/CodePages.h"

namespace {

} // namespace

UINT CodePageOfText(const CString& text)
{
    CString name(text);
    name.Trim();
    if (name.IsEmpty())
        return 0;
    const int listed = CodePageFromName(name);
    if (listed >= 0)
        return static_cast<UINT>(listed);
    unsigned long long value = 0;
    for (char ch : name.str()) {
        if (ch < '0' || ch > '9')
            break;
        value = value * 10 + static_cast<unsigned>(ch - '0');
        if (value > UINT_MAX)
            return UINT_MAX;
    }
    return static_cast<UINT>(value);
}

CString SpecialCharacterText(int selector)
{
    switch (selector) {
    case 1:
        return "\n";
    case 2:
        return "\r";
    case 3:
        return "\t";
    default:
        return "\r\n";
    }
}

CInstStringCharset::CInstStringCharset(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27422, 27423)
{
}

CString CInstStringCharset::R2L_GetString(DWORD id, int index)
{
    (void)index;
    const CString text = InString(0, id);
    if (text.IsEmpty())
        return CString();
    const UINT source = CodePageOfText(InString(1, id));
    const UINT target = CodePageOfText(InString(2, id));
    if (source == target)
        return CString();
    // Numbers beyond the int range name no code page; the conversion refuses them like any unknown one.
    const int sourceCp = source > INT_MAX ? -1 : static_cast<int>(source);
    const int targetCp = target > INT_MAX ? -1 : static_cast<int>(target);
    CString result;
    if (!ConvertCodePage(text, sourceCp, targetCp, result))
        return CString();
    return result;
}

CInstStringSpecialCharacters::CInstStringSpecialCharacters(WORD typeId, CInstCustom* pParent,
                                                           const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27424, 27425)
{
}

CString CInstStringSpecialCharacters::R2L_GetString(DWORD id, int index)
{
    (void)index;
    return SpecialCharacterText(InInt(0, id));
}

CInstAsciiToString::CInstAsciiToString(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27426, 27427)
{
}

CString CInstAsciiToString::R2L_GetString(DWORD id, int index)
{
    (void)index;
    return CString(std::string(1, static_cast<char>(InInt(0, id) & 0xFF)));
}

CInstStringToAscii::CInstStringToAscii(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27428, 27429)
{
}

int CInstStringToAscii::R2L_GetInt(DWORD id, int index)
{
    (void)index;
    const CString text = InString(0, id);
    return text.IsEmpty() ? 0 : static_cast<BYTE>(text.str()[0]);
}
