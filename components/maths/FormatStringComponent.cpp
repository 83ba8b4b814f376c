#include "components/maths/FormatStringComponent.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <regex>
#include <string_view>

#include "core/Connector.h"
#include "platform/win32/Resources.h"

namespace {

constexpr const char* kStringPattern = R"((%[-+0 #]*\d*(\.\d*)?[hlw]?[sSZ]))";
constexpr const char* kFloatPattern = R"((%[-+0 #]*\d*(\.\d*)?l?[aAeEfFgG]))";
constexpr const char* kIntPattern = R"((%[-+0 #]*\d*(\.\d*)?(hh|h|I32|I64|j|l|L|ll|t|z|I)?[diouxX]))";

struct SPatterns {
    std::regex conversion{std::string("(") + kStringPattern + "|" + kFloatPattern + "|" + kIntPattern + ")"};
    std::regex floatConversion{kFloatPattern};
    std::regex intConversion{kIntPattern};
};

// Compiled once; std::regex objects may be used from several threads at once for matching.
const SPatterns& Patterns()
{
    static const SPatterns s_patterns;
    return s_patterns;
}

// Length of the match of pattern that starts at pos, 0 for none. A conversion holds one percent sign,
// its first character, so the window ends before the next one; its length cap keeps the matcher's
// work small whatever the format holds.
size_t MatchAt(const std::string& s, size_t pos, const std::regex& pattern)
{
    if (s[pos] != '%')
        return 0;
    size_t end = s.find('%', pos + 1);
    if (end == std::string::npos)
        end = s.size();
    end = std::min(end, pos + static_cast<size_t>(kMaxFormatConversionLength) + 1);
    std::smatch match;
    const auto first = s.begin() + static_cast<std::ptrdiff_t>(pos);
    const auto last = s.begin() + static_cast<std::ptrdiff_t>(end);
    if (!std::regex_search(first, last, match, pattern, std::regex_constants::match_continuous))
        return 0;
    return static_cast<size_t>(match.length(0));
}

bool HasMatch(const std::string& s, const std::regex& pattern)
{
    for (size_t pos = s.find('%'); pos != std::string::npos; pos = s.find('%', pos + 1))
        if (MatchAt(s, pos, pattern) > 0)
            return true;
    return false;
}

// The size prefix of a conversion: what stands between flags, width and precision and the letter.
std::string_view SizePrefix(std::string_view conversion)
{
    size_t i = 1;
    while (i < conversion.size() && std::string_view("-+0 #").find(conversion[i]) != std::string_view::npos)
        ++i;
    while (i < conversion.size() && conversion[i] >= '0' && conversion[i] <= '9')
        ++i;
    if (i < conversion.size() && conversion[i] == '.') {
        ++i;
        while (i < conversion.size() && conversion[i] >= '0' && conversion[i] <= '9')
            ++i;
    }
    return conversion.substr(i, conversion.size() - 1 - i);
}

} // namespace

SFormatPlan PlanFormat(const CString& format)
{
    SFormatPlan plan;
    const std::string& s = format.str();
    const SPatterns& patterns = Patterns();

    // The whole format: conversions, doubled percent signs and other characters. The conversions met
    // here are the ones the formatter will see.
    size_t realPos = std::string::npos;
    size_t realLength = 0;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '%') {
            ++i;
        } else if (const size_t length = MatchAt(s, i, patterns.conversion)) {
            realPos = i;
            realLength = length;
            i += length;
        } else if (i + 1 < s.size() && s[i + 1] == '%') {
            i += 2;
        } else {
            return plan;
        }
    }

    // Counted as successive matches anywhere, so "%%d" counts one: the formatter sees at most as many.
    int count = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t length = s[i] == '%' ? MatchAt(s, i, patterns.conversion) : 0;
        if (length > 0) {
            ++count;
            i += length;
        } else {
            ++i;
        }
    }
    if (count > 1)
        return plan;

    plan.format = s;
    if (count == 0) {
        plan.value = EFormatValue::None;
        return plan;
    }
    const std::string_view real = realPos == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(s).substr(realPos, realLength);
    if (HasMatch(s, patterns.floatConversion)) {
        plan.value = EFormatValue::Float;
    } else if (HasMatch(s, patterns.intConversion)) {
        const std::string_view prefix = real.empty() ? std::string_view() : SizePrefix(real);
        const bool b64 = prefix == "ll" || prefix == "I64" || prefix == "j" || prefix == "z" || prefix == "t" ||
                         prefix == "I";
        plan.value = b64 ? EFormatValue::Int64 : EFormatValue::Int;
    } else {
        plan.value = EFormatValue::String;
        // The value is narrow text whatever the letter or prefix asks for: print it as %s does.
        if (!real.empty()) {
            const std::string_view prefix = SizePrefix(real);
            const size_t keep = real.size() - 1 - prefix.size();
            plan.format = s.substr(0, realPos) + std::string(real.substr(0, keep)) + "s" +
                          s.substr(realPos + realLength);
        }
    }
    return plan;
}

CString FormatWithPlan(const SFormatPlan& plan, float f, int n, const CString& s)
{
    CString text;
    const char* pszFormat = plan.format.c_str();
    switch (plan.value) {
    case EFormatValue::Invalid:
        break;
    case EFormatValue::None:
        text.Format(pszFormat);
        break;
    case EFormatValue::Float:
        text.Format(pszFormat, static_cast<double>(f));
        break;
    case EFormatValue::Int:
        text.Format(pszFormat, n);
        break;
    case EFormatValue::Int64:
        text.Format(pszFormat, static_cast<unsigned long long>(static_cast<uint32_t>(n)));
        break;
    case EFormatValue::String:
        text.Format(pszFormat, s.GetString());
        break;
    }
    return text;
}

CInstFormatString::CInstFormatString(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstFormatString::~CInstFormatString() = default;

CString CInstFormatString::GetName() { return LoadResString(22117); }

CString CInstFormatString::GetDescription() { return LoadResString(22116); }

void CInstFormatString::FormatValue(DWORD id)
{
    m_pText = std::make_unique<CString>();
    CConnectorIn* pFormat = GetInput(1);
    const SFormatPlan plan = PlanFormat(pFormat ? pFormat->GetString(id) : CString());
    CConnectorIn* pValue = GetInput(0);
    float f = 0.0f;
    int n = 0;
    CString s;
    if (pValue) {
        switch (plan.value) {
        case EFormatValue::Float:
            f = pValue->GetFloat(id);
            break;
        case EFormatValue::Int:
        case EFormatValue::Int64:
            n = pValue->GetInt(id);
            break;
        case EFormatValue::String:
            s = pValue->GetString(id);
            break;
        default:
            break;
        }
    }
    *m_pText = FormatWithPlan(plan, f, n, s);
}

void CInstFormatString::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FormatValue(id);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

CString CInstFormatString::R2L_GetString(DWORD id, int index)
{
    if (index != 0)
        return CString();
    if (!m_pText)
        FormatValue(id);
    return *m_pText;
}
