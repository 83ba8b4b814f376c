#include "catalogue/ComponentTexts.h"

#include <charconv>
#include <mutex>
#include <set>
#include <string>

#include "core/InstErrors.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Resources.h"

namespace {

constexpr char kTexts1To190[] =
#include "catalogue/Texts_1_190.inc"
    ;
constexpr char kTexts191To295[] =
#include "catalogue/Texts_191_295.inc"
    ;
constexpr char kTexts318To418[] =
#include "catalogue/Texts_318_418.inc"
    ;
constexpr char kTexts419To500[] =
#include "catalogue/Texts_419_500.inc"
    ;
constexpr char kTexts501To599[] =
#include "catalogue/Texts_501_599.inc"
    ;
constexpr char kTexts600To805[] =
#include "catalogue/Texts_600_805.inc"
    ;
constexpr char kTexts900To1199[] =
#include "catalogue/Texts_900_1199.inc"
    ;

constexpr CComponentTextRange kRanges[] = {
    {1, 190, kTexts1To190},     {191, 295, kTexts191To295}, {318, 418, kTexts318To418},
    {419, 500, kTexts419To500}, {501, 599, kTexts501To599}, {600, 805, kTexts600To805},
    {900, 1199, kTexts900To1199},
};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void Fail(int lineNumber, std::string_view line, const char* pszWhat)
{
    throw CInstLoadError(CString("Component texts, line " + std::to_string(lineNumber) + ": " + pszWhat + " at \"" +
                                 std::string(line.substr(0, 24)) + "\""));
}

// A file that does not read is left out whole (the catalogue tests read every file), rather than ending
// the program in a static initialiser.
void RegisterAll()
{
    for (const CComponentTextRange& range : kRanges) {
        try {
            for (const CComponentText& t : ReadComponentTexts(range.texts))
                RegisterStringResource(t.id, t.text.str().c_str());
        } catch (const CInstLoadError& e) {
            OutputDebugString(e.what());
        }
    }
}

[[maybe_unused]] const bool g_registered = (RegisterComponentTexts(), true);

} // namespace

std::span<const CComponentTextRange> GetComponentTextRanges() { return kRanges; }

std::vector<CComponentText> ReadComponentTexts(std::string_view texts)
{
    std::vector<CComponentText> result;
    std::set<UINT> seen;
    int lineNumber = 0;
    while (!texts.empty()) {
        const size_t end = texts.find('\n');
        const std::string_view raw = texts.substr(0, end);
        texts = end == std::string_view::npos ? std::string_view() : texts.substr(end + 1);
        ++lineNumber;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t bar = line.find('|');
        if (bar == std::string_view::npos)
            Fail(lineNumber, line, "expected \"id | text\"");
        const std::string_view idText = Trim(line.substr(0, bar));
        unsigned long id = 0;
        auto [pEnd, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (ec != std::errc() || pEnd != idText.data() + idText.size() || id < 1 || id > 65535)
            Fail(lineNumber, line, "expected an id from 1 to 65535");
        const std::string_view text = Trim(line.substr(bar + 1));
        if (text.empty())
            Fail(lineNumber, line, "empty text");
        if (!seen.insert(static_cast<UINT>(id)).second)
            Fail(lineNumber, line, "id given twice");
        result.push_back({static_cast<UINT>(id), CString(text)});
    }
    return result;
}

void RegisterComponentTexts()
{
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}
