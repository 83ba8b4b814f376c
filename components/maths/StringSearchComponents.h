#pragma once
// Components that search and cut texts: find a text in a text or in a string array, replace,
// take a substring, split in two at a position, overwrite part of a text. Positions and counts are
// bytes from 0; searches never start a match inside a double-byte character. They compute on every
// request and pass triggers on (see CInstTextComponent).

#include "components/maths/TextComponentBase.h"

// 435. Inputs: text, text to find, case sensitive, from the end. Output: position or -1.
class CInstStringFind : public CInstTextComponent {
public:
    CInstStringFind(WORD typeId, CInstCustom* pParent, const float* pPosition);
    int R2L_GetInt(DWORD id, int index) override;
};

// 493. Inputs: string array, text to find, case sensitive, from the end. Output: element index or -1.
class CInstStringArrayFind : public CInstTextComponent {
public:
    CInstStringArrayFind(WORD typeId, CInstCustom* pParent, const float* pPosition);
    int R2L_GetInt(DWORD id, int index) override;
};

// 684. Inputs: text, text to find, replacement, first occurrence only. Case sensitive.
class CInstStringReplace : public CInstTextComponent {
public:
    CInstStringReplace(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 433. Inputs: text, start, count.
class CInstStringSubStr : public CInstTextComponent {
public:
    CInstStringSubStr(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 436. Inputs: text, position. Output 0 the part before the position, any other index the rest.
class CInstStringSplit : public CInstTextComponent {
public:
    CInstStringSplit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 437. Inputs: text, position, text to write. The text keeps its length.
class CInstStringOverride : public CInstTextComponent {
public:
    CInstStringOverride(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// The pure forms the components compute with.
CString SubStringOf(const CString& text, int start, int count);
CString TextBefore(const CString& text, int position);
CString TextFrom(const CString& text, int position);
CString OverwriteText(const CString& text, int position, const CString& with);
