#pragma once
// Searching, case folding and replacing in narrow texts that never start a match inside a double-byte
// character. codePage 0 is the process's ANSI code page; the double-byte code pages 932, 936, 949,
// 950 and 1361 have lead bytes, every other one is single-byte. Pure functions: any thread.

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

bool IsTextLeadByte(BYTE b, UINT codePage = 0);
// The byte length of the character that starts at pos (1, or 2 for a lead byte with a byte after it).
int TextCharLength(const CString& text, int pos, UINT codePage = 0);
// Character by character, a double-byte character as one code above every single byte, bytes unsigned;
// a text before every longer text that it begins. Negative, 0 or positive.
int CompareMultibyteText(const CString& a, const CString& b, UINT codePage = 0);

// The first position at or after start (a character start) where what begins; -1 for none or an
// empty what.
int FindTextFrom(const CString& text, const CString& what, int start = 0, UINT codePage = 0);
// The last occurrence, searched from the end by the first byte of what: a candidate that does not
// match, or that too few bytes follow before the end of the part still searched, cuts the searched
// part to the bytes before it. -1 for none or an empty what.
int FindLastText(const CString& text, const CString& what, UINT codePage = 0);
// Upper case in the code page; trail bytes of double-byte characters stay as they are.
CString UpperCaseText(const CString& text, UINT codePage = 0);
// Every occurrence left to right without overlaps, or only the first; the replacement is not searched
// again. An empty what leaves the text as it is.
CString ReplaceText(const CString& text, const CString& what, const CString& with, bool bFirstOnly,
                    UINT codePage = 0);
