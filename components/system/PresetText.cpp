#include "components/system/PresetText.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plugin/StringHelpers.h"

namespace {

// The longest run of the characters in set from pos on; pos moves past it.
std::string TakeRun(const std::string& s, size_t& pos, const char* set)
{
    const size_t end = std::min(s.find_first_not_of(set, pos), s.size());
    std::string run = s.substr(pos, end - pos);
    pos = end;
    return run;
}

// The first position from pos on that is not in set, or the end.
size_t SkipSet(const std::string& s, size_t pos, const char* set)
{
    return std::min(s.find_first_not_of(set, pos), s.size());
}

} // namespace

void CPresetTextReader::Skip(size_t n)
{
    m_pos = std::min(m_pos + n, m_text.str().size());
}

bool CPresetTextReader::StartsWith(const char* pszWord) const
{
    const size_t n = std::strlen(pszWord);
    const std::string& s = m_text.str();
    return n > 0 && s.size() - m_pos >= n && strncasecmp(s.c_str() + m_pos, pszWord, n) == 0;
}

CString CPresetTextReader::ReadCell(const CString& defaultText)
{
    SkipBlanks();
    const std::string& s = m_text.str();
    const size_t end = std::min(s.find_first_of("\t\r\n", m_pos), s.size());
    // An empty rest is a cell of its own (empty), not a missing one.
    if (end == m_pos && end < s.size())
        return defaultText;
    CString cell(s.substr(m_pos, end - m_pos));
    m_pos = end;
    UnescapeControlChars(cell);
    return cell;
}

int CPresetTextReader::ParseInt(int defaultValue)
{
    SkipBlanks();
    const std::string run = TakeRun(m_text.str(), m_pos, "0123456789+-");
    return run.empty() ? defaultValue : static_cast<int>(std::atol(run.c_str()));
}

float CPresetTextReader::ParseFloat(float defaultValue)
{
    SkipBlanks();
    const std::string run = TakeRun(m_text.str(), m_pos, "0123456789+-eE.");
    return run.empty() ? defaultValue : static_cast<float>(std::atof(run.c_str()));
}

bool CPresetTextReader::ParseBool(bool defaultValue)
{
    return ParseFloat(defaultValue ? 1.0f : 0.0f) > 0.0f;
}

void CPresetTextReader::SkipBlanks()
{
    m_pos = SkipSet(m_text.str(), m_pos, " \t");
}

void CPresetTextReader::SkipRestOfLine()
{
    const std::string& s = m_text.str();
    m_pos = std::min(s.find_first_of("\r\n", m_pos), s.size());
}

void CPresetTextReader::TrimStart()
{
    m_pos = SkipSet(m_text.str(), m_pos, " \t\r\n");
}

void CPresetTextReader::PutBack(const CString& text)
{
    std::string& s = m_text.str();
    const size_t n = text.str().size();
    if (n <= m_pos) {
        m_pos -= n;
        s.replace(m_pos, n, text.str());
    } else {
        s.replace(0, m_pos, text.str());
        m_pos = 0;
    }
}

void CPresetTextReader::Commit()
{
    m_text.str().erase(0, m_pos);
    m_pos = 0;
}

namespace {

template <class F> auto ReadAndCommit(CString& text, F read)
{
    CPresetTextReader reader(text);
    auto value = read(reader);
    reader.Commit();
    return value;
}

} // namespace

CString ReadTextCell(CString& text, const CString& defaultText)
{
    return ReadAndCommit(text, [&](CPresetTextReader& r) { return r.ReadCell(defaultText); });
}

int ParseTextInt(CString& text, int defaultValue)
{
    return ReadAndCommit(text, [&](CPresetTextReader& r) { return r.ParseInt(defaultValue); });
}

float ParseTextFloat(CString& text, float defaultValue)
{
    return ReadAndCommit(text, [&](CPresetTextReader& r) { return r.ParseFloat(defaultValue); });
}

bool ParseTextBool(CString& text, bool defaultValue)
{
    return ReadAndCommit(text, [&](CPresetTextReader& r) { return r.ParseBool(defaultValue); });
}

void SkipRestOfLine(CString& text)
{
    ReadAndCommit(text, [](CPresetTextReader& r) {
        r.SkipRestOfLine();
        return 0;
    });
}

void TrimTextStart(CString& text)
{
    ReadAndCommit(text, [](CPresetTextReader& r) {
        r.TrimStart();
        return 0;
    });
}
