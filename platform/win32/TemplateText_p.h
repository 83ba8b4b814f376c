#pragma once
// The text form of our dialog and menu resources: words, numbers (decimal or 0x hex, with a sign),
// quoted strings ("" for a quote; \t, \n and \\ escapes), commas and '|'. Style words name their
// numbers from one table; numbers and words may be joined with '|'.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Types.h"

namespace wl {

struct SToken {
    enum EKind { Word, Number, String, Comma, Bar, End } kind = End;
    std::string text;
    long long value = 0;
};

class CTemplateReader {
public:
    explicit CTemplateReader(std::string_view text);
    bool Ok() const { return m_bOk; }
    const SToken& Peek() const { return m_tokens[m_pos]; }
    SToken Next();
    bool IsWord(const char* pszWord) const;   // case-insensitive
    bool TakeWord(const char* pszWord);
    bool TakeComma();
    bool TakeString(std::string& out);
    // A number or style words joined by '|'.
    bool TakeValue(long long& out);
    bool AtEnd() const { return Peek().kind == SToken::End; }
    void Fail() { m_bOk = false; }

private:
    std::vector<SToken> m_tokens;
    size_t m_pos = 0;
    bool m_bOk = true;
};

// The number of a style word (WS_CHILD, ES_MULTILINE ...); false for an unknown word.
bool StyleWordValue(const std::string& word, long long& value);

}  // namespace wl
