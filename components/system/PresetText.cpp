#include "components/system/PresetText.h"

#include <cstdlib>
#include <string>

#include "plugin/StringHelpers.h"

namespace {

void SkipBlanks(std::string& s)
{
    s.erase(0, s.find_first_not_of(" \t"));
}

// Removes the longest leading run of the characters in set and returns it.
std::string TakeRun(std::string& s, const char* set)
{
    SkipBlanks(s);
    const size_t end = s.find_first_not_of(set);
    std::string run = s.substr(0, end);
    s.erase(0, end);
    return run;
}

} // namespace

CString ReadTextCell(CString& text, const CString& defaultText)
{
    std::string& s = text.str();
    SkipBlanks(s);
    const size_t end = s.find_first_of("\t\r\n");
    // An empty rest is a cell of its own (empty), not a missing one.
    if (end == 0)
        return defaultText;
    CString cell(s.substr(0, end));
    s.erase(0, end);
    UnescapeControlChars(cell);
    return cell;
}

int ParseTextInt(CString& text, int defaultValue)
{
    const std::string run = TakeRun(text.str(), "0123456789+-");
    return run.empty() ? defaultValue : static_cast<int>(std::atol(run.c_str()));
}

float ParseTextFloat(CString& text, float defaultValue)
{
    const std::string run = TakeRun(text.str(), "0123456789+-eE.");
    return run.empty() ? defaultValue : static_cast<float>(std::atof(run.c_str()));
}

bool ParseTextBool(CString& text, bool defaultValue)
{
    return ParseTextFloat(text, defaultValue ? 1.0f : 0.0f) > 0.0f;
}

void SkipRestOfLine(CString& text)
{
    std::string& s = text.str();
    s.erase(0, s.find_first_of("\r\n"));
}

void TrimTextStart(CString& text)
{
    std::string& s = text.str();
    s.erase(0, s.find_first_not_of(" \t\r\n"));
}
