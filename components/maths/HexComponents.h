#pragma once
// Components that write and read numbers and bytes as hexadecimal or binary digit text. Hex digits are
// written in upper case.

#include <cstddef>
#include <cstdint>
#include <string>

#include "components/maths/TextComponentBase.h"

// 592. Every byte as two hex digits.
class CInstStringToHex : public CInstTextComponent {
public:
    CInstStringToHex(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 593. Pairs of hex digits to bytes, up to the first pair that is not hex or is zero.
class CInstHexToString : public CInstTextComponent {
public:
    CInstHexToString(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 510. At least two hex digits; a negative value as its 32-bit pattern.
class CInstIntToHex : public CInstTextComponent {
public:
    CInstIntToHex(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 511. The hex-scanned text as a signed 32-bit number; 0 when it holds no hex number.
class CInstHexToInt : public CInstTextComponent {
public:
    CInstHexToInt(WORD typeId, CInstCustom* pParent, const float* pPosition);
    int R2L_GetInt(DWORD id, int index) override;
};

// 1000. Binary digit text to hex, in groups of eight from the right.
class CInstStringBinaryToHex : public CInstTextComponent {
public:
    CInstStringBinaryToHex(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// 1001. Pairs of hex digits to eight (or more) binary digits each.
class CInstHexToBinary : public CInstTextComponent {
public:
    CInstHexToBinary(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString R2L_GetString(DWORD id, int index) override;
};

// Reads a hex number as formatted input with %X does: white space, a sign, an optional 0x, then
// hex digits of either case, kept to 32 bits. False when no digit follows.
bool ScanHex(const char* pText, size_t nLength, uint32_t& value);
// The bytes of a text sent as hex: each pair of characters read with ScanHex, 0 for a pair that is
// no hex number; an odd last character is dropped; at most maxBytes.
std::string HexPairsToBytes(const std::string& text, size_t maxBytes);
CString BytesToHexText(const CString& text);
CString HexTextToBytes(const CString& hex);
CString BinaryTextToHex(const CString& binary);
CString HexTextToBinary(const CString& hex);
