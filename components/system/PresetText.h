#pragma once
// Reading primitives of the plain-text preset table. Each removes what it read from the front of the
// text. Pure: any thread.

#include "platform/mfc/CString.h"

// Skips spaces and tabs; the cell runs to the next tab, CR or LF (which stays); when that comes first
// the cell is the default; unescaped with UnescapeControlChars.
CString ReadTextCell(CString& text, const CString& defaultText);
// Skips spaces and tabs; the longest run of 0-9 + - converted as atol; the default when empty.
int ParseTextInt(CString& text, int defaultValue);
// As ParseTextInt with 0-9 + - e E . and atof.
float ParseTextFloat(CString& text, float defaultValue);
// ParseTextFloat with 1.0 or 0.0 as default; true when above 0.
bool ParseTextBool(CString& text, bool defaultValue);
// Removes the text up to the next CR or LF (all of it when there is none).
void SkipRestOfLine(CString& text);
// Removes leading blanks, tabs, CR and LF.
void TrimTextStart(CString& text);
