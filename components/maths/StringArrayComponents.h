#pragma once
// Components that turn a text into a string array and back, and cut a string array in two. Result
// arrays are owned here, refilled on every request of their output and valid until the next one.

#include <vector>

#include "components/maths/TextComponentBase.h"

// 438. One element per byte of the text.
class CInstStringToStringArray : public CInstTextComponent {
public:
    CInstStringToStringArray(WORD typeId, CInstCustom* pParent, const float* pPosition);
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

private:
    std::vector<CString> m_result;
};

// 572. Inputs: text, delimiter, maximum piece length (below 1: no limit).
class CInstStringToStringArray2 : public CInstTextComponent {
public:
    CInstStringToStringArray2(WORD typeId, CInstCustom* pParent, const float* pPosition);
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

private:
    std::vector<CString> m_result;
};

// 441. The elements concatenated.
class CInstStringArrayToString : public CInstTextComponent {
public:
    CInstStringArrayToString(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 573. The non-empty elements with the separator (input 1) between them.
class CInstStringArrayToString2 : public CInstTextComponent {
public:
    CInstStringArrayToString2(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 494. Inputs: array, index. Output 0 the elements before the index, any other index the rest; no
// array on either output while no array is linked.
class CInstStringArraySplit : public CInstTextComponent {
public:
    CInstStringArraySplit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

private:
    std::vector<CString> m_before;
    std::vector<CString> m_after;
};

// The pure forms: pieces are appended to the list.
void SplitTextToBytes(const CString& text, std::vector<CString>& list);
void SplitTextAtDelimiter(const CString& text, const CString& delimiter, int maxLength, std::vector<CString>& list);
