#pragma once
// Text helpers on narrow CString. Comparisons are byte-exact; every piece is trimmed with CString's
// white space (blank, tab, CR, LF, vertical tab, form feed). All of them are pure: any thread.

#include <concepts>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Types.h"

// printf-style into a new string, with the Windows runtime's conversions (CString::Format). Pass
// texts as const char*, never a CString object.
CString FormatString(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Appends the pieces of text between delimiters. At each step the nearest delimiter wins, and at one
// position the earlier listed one; empty delimiters are ignored. Each piece is trimmed. With bSkipEmpty
// an empty piece stays only between two equal delimiters (so never first or last). With
// bKeepDelimiters every delimiter found follows as its own piece, also after a dropped piece.
// An empty text gives no piece.
void TokenizeByDelimiters(const CString& text, std::vector<CString>& pieces, const std::vector<CString>& delimiters,
                          bool bSkipEmpty, bool bKeepDelimiters = false);

// Appends the pieces of text cut at every separator; empty pieces count, so "x," gives "x" and "".
// bTrim trims the whole text and then each piece. bLineBreak makes "separator CR LF" and then every
// other CR LF a separator. An empty (trimmed) text gives no piece; an empty separator the whole text.
void SplitString(const CString& text, std::vector<CString>& list, const CString& separator, bool bTrim,
                 bool bLineBreak);

// left = before the first separator, right = after it; without one (or with an empty separator)
// left = text and right = "".
void SplitAtFirst(const CString& text, const CString& separator, CString& left, CString& right);

// Returns what stands before the first separator and leaves what follows it in text; without one
// returns the whole text and leaves text empty.
CString TakeFirstToken(CString& text, char separator);

// Appends the entries to text with the separator between two appended ones; bSkipEmpty leaves
// empty entries out (and gives them no separator).
void JoinStrings(const std::vector<CString>& list, CString& text, const CString& separator, bool bSkipEmpty);

// Case-insensitive in the ANSI code page; an empty prefix is never a match.
bool StartsWith(const CString& text, const CString& prefix);

struct CDelimitedSpan {
    CString strStart;
    CString strEnd;        // empty: the span runs to the end of the text
    bool bKeepEnd = false; // leave the end marker in the text
};

// For each span kind in order, repeatedly removes from the first start marker up to and including
// the next end marker after it (to the end of the text when none follows), searching again from the
// start. Kinds with an empty start marker are skipped. nMaxCount (negative: no limit) bounds the
// removals over all kinds. Returns how many stretches were removed.
int StripDelimited(CString& text, const std::vector<CDelimitedSpan>& spans, int nMaxCount = -1);

// Backslash becomes "\\", then tab, CR and LF become "\t", "\r" and "\n". True when anything changed.
bool EscapeControlChars(CString& text);
// The inverse, in one scan from the left: "\\" "\t" "\r" "\n" are decoded, any other backslash stays.
// Unescaping what EscapeControlChars made always gives the original text back.
bool UnescapeControlChars(CString& text);

// The text converted from the ANSI code page to UTF-8 (pure ASCII comes out as it went in).
// Constrained to CString so that std::string and literal arguments still reach the platform's
// std::string_view form without ambiguity.
template <std::same_as<CString> T>
CString AnsiToUtf8(const T& text)
{
    return CString(AnsiToUtf8(std::string_view(text.str())));
}

// Two lower-case hex digits per byte, high digit first.
CString HexEncodeBytes(const void* pData, size_t nBytes);
CString HexEncodeBytes(const std::vector<BYTE>& bytes);
// Two characters per byte, high digit first; any character other than 0-9, a-f, A-F counts as 0.
// A last unpaired character is ignored.
std::vector<BYTE> HexDecodeText(const CString& text);
