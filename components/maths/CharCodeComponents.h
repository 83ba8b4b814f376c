#pragma once
// Components for single character codes and code pages: convert a text between code pages, give a
// line-break or tab text, and convert between a byte and its code.

#include "components/maths/TextComponentBase.h"

// 685. Inputs: text, source code page, target code page (names or numbers, empty = ANSI). The result
// is empty when both code pages are the same and when the platform cannot convert between them.
class CInstStringCharset : public CInstTextComponent {
public:
    CInstStringCharset(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 249. Selector 1 line feed, 2 carriage return, 3 tab, anything else CR LF.
class CInstStringSpecialCharacters : public CInstTextComponent {
public:
    CInstStringSpecialCharacters(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 431. One byte: the low eight bits of the code (0 gives a text holding one zero byte).
class CInstAsciiToString : public CInstTextComponent {
public:
    CInstAsciiToString(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 432. The first byte's value, 0 to 255; 0 for the empty text.
class CInstStringToAscii : public CInstTextComponent {
public:
    CInstStringToAscii(WORD typeId, CInstCustom* pParent, const float* pPosition);
    int R2L_GetInt(DWORD id, int index) override;
};

// A code-page text: trimmed; empty gives 0; a listed name its number; else its leading decimal digits
// (0 without any, saturated at the largest unsigned 32-bit number).
UINT CodePageOfText(const CString& text);
CString SpecialCharacterText(int selector);
