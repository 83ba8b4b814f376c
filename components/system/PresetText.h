#pragma once
// Reading primitives of the plain-text preset table. Pure: any thread.

#include <cstddef>

#include "platform/mfc/CString.h"

// Reads a text from a moving position, so that a whole table is read in time linear in its size.
// Commit() removes what was read from the front of the text.
class CPresetTextReader {
public:
    explicit CPresetTextReader(CString& text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.str().size(); }
    // The next character, or 0 at the end.
    char Peek() const { return AtEnd() ? '\0' : m_text.str()[m_pos]; }
    void Skip(size_t n);
    // True when the rest starts with word, compared case-insensitively; an empty word never matches.
    bool StartsWith(const char* pszWord) const;

    // Skips spaces and tabs; the cell runs to the next tab, CR or LF (which stays); when that comes first
    // the cell is the default; unescaped with UnescapeControlChars.
    CString ReadCell(const CString& defaultText);
    // Skips spaces and tabs; the longest run of 0-9 + - converted as atol; the default when empty.
    int ParseInt(int defaultValue);
    // As ParseInt with 0-9 + - e E . and atof.
    float ParseFloat(float defaultValue);
    // ParseFloat with 1.0 or 0.0 as default; true when above 0.
    bool ParseBool(bool defaultValue);
    // Skips spaces and tabs.
    void SkipBlanks();
    // Skips the text up to the next CR or LF (all of it when there is none).
    void SkipRestOfLine();
    // Skips blanks, tabs, CR and LF.
    void TrimStart();
    // Makes text read next: it takes the place of what was just read when it fits there.
    void PutBack(const CString& text);
    // Removes what was read from the text and reads on from its new start.
    void Commit();

private:
    CString& m_text;
    size_t m_pos = 0;
};

// The same primitives on a text of their own: each removes what it read from the front of the text.
CString ReadTextCell(CString& text, const CString& defaultText);
int ParseTextInt(CString& text, int defaultValue);
float ParseTextFloat(CString& text, float defaultValue);
bool ParseTextBool(CString& text, bool defaultValue);
void SkipRestOfLine(CString& text);
void TrimTextStart(CString& text);
