// Setting texts: "key = value" lines read into a style set, and the evaluator that resolves
// references and their operation chains within the set and across its fallback.

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "editor/support/StyleSet.h"
#include "editor/support/StyleValue.h"
#include "plugin/Paths.h"
#include "plugin/StringHelpers.h"
#include "platform/win32/Resources.h"

namespace {

// Every ResolveAll of any set takes the next number, so a copied reference never counts as resolved.
int g_nResolvePass = 0;

// The classic ASCII classes: setting texts and key names are ASCII whatever the code page.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int HexDigit(char c)
{
    if (IsAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t SkipSpace(std::string_view s, size_t at)
{
    while (at < s.size() && IsAsciiSpace(s[at]))
        ++at;
    return at;
}

size_t SkipAlnum(std::string_view s, size_t at)
{
    while (at < s.size() && IsAsciiAlnum(s[at]))
        ++at;
    return at;
}

// "true" and "false" in any case; the key tables and the syntax are ASCII.
bool StartsWithNoCase(std::string_view s, std::string_view lowerPrefix)
{
    if (s.size() < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        const char c = (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != lowerPrefix[i])
            return false;
    }
    return true;
}

void ReplaceAll(std::string& s, const char* pszOld, const char* pszNew)
{
    const std::string from(pszOld);
    const std::string to(pszNew);
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// "#" and 2, 3, 4, 6 or 8 hex digits; false for any other count.
bool ReadColor(std::string_view s, DWORD& color, size_t& used)
{
    size_t n = 1;
    while (n < s.size() && HexDigit(s[n]) >= 0)
        ++n;
    const size_t digits = n - 1;
    auto nibble = [&](size_t i) { return static_cast<DWORD>(HexDigit(s[1 + i])); };
    auto pair = [&](size_t i) { return (nibble(i) << 4) | nibble(i + 1); };
    switch (digits) {
    case 2: {
        const DWORD g = pair(0);
        color = 0xFF000000u | (g << 16) | (g << 8) | g;
        break;
    }
    case 3:
        color = 0xFF000000u | (nibble(0) * 17 << 16) | (nibble(1) * 17 << 8) | nibble(2) * 17;
        break;
    case 4:
        color = (nibble(0) * 17 << 24) | (nibble(1) * 17 << 16) | (nibble(2) * 17 << 8) | nibble(3) * 17;
        break;
    case 6:
        color = 0xFF000000u | (pair(0) << 16) | (pair(2) << 8) | pair(4);
        break;
    case 8:
        color = (pair(0) << 24) | (pair(2) << 16) | (pair(4) << 8) | pair(6);
        break;
    default:
        return false;
    }
    used = n;
    return true;
}

// The longest decimal number at the front (sign, digits, point, exponent) and a "%" right after it.
bool ReadNumber(std::string_view s, float& value, size_t& used)
{
    size_t at = 0;
    if (at < s.size() && (s[at] == '+' || s[at] == '-'))
        ++at;
    size_t digits = 0;
    while (at < s.size() && IsAsciiDigit(s[at]))
        ++at, ++digits;
    if (at < s.size() && s[at] == '.') {
        ++at;
        while (at < s.size() && IsAsciiDigit(s[at]))
            ++at, ++digits;
    }
    if (digits == 0)
        return false;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        size_t exp = at + 1;
        if (exp < s.size() && (s[exp] == '+' || s[exp] == '-'))
            ++exp;
        if (exp < s.size() && IsAsciiDigit(s[exp])) {
            while (exp < s.size() && IsAsciiDigit(s[exp]))
                ++exp;
            at = exp;
        }
    }
    // Only the scanned prefix goes to the conversion, so hexadecimal and "inf" forms stay out.
    value = std::strtof(std::string(s.substr(0, at)).c_str(), nullptr);
    if (at < s.size() && s[at] == '%') {
        value *= 0.01f;
        ++at;
    }
    used = at;
    return true;
}

// A quoted text ending at the first quote not preceded by a backslash.
bool ReadQuoted(std::string_view s, std::string& text, size_t& used)
{
    size_t close = 1;
    for (; close < s.size(); ++close)
        if (s[close] == '"' && s[close - 1] != '\\')
            break;
    if (close >= s.size())
        return false;
    text = std::string(s.substr(1, close - 1));
    ReplaceAll(text, "\\\"", "\"");
    ReplaceAll(text, "\\t", "\t");
    ReplaceAll(text, "\\r", "\r");
    ReplaceAll(text, "\\n", "\n");
    ReplaceAll(text, "\\\\", "\\");
    used = close + 1;
    return true;
}

// Arguments nest no deeper than this; a deeper one reads as undefined, so a hostile text cannot
// exhaust the stack while it is read or resolved.
constexpr int kMaxNesting = 32;

size_t ParseValue(CStyleValue& result, const CString& name, std::string_view s, int depth);

// The operation chain after a referenced name; returns where reading stopped.
size_t ReadOperations(std::string_view s, size_t at, std::vector<CStyleOperation>& operations, int depth)
{
    while (at < s.size() && s[at] == '.') {
        at = SkipSpace(s, at + 1);
        if (at >= s.size() || !IsAsciiLetter(s[at]))
            continue;
        const size_t nameEnd = SkipAlnum(s, at);
        CStyleOperation op;
        op.m_name = CString(s.substr(at, nameEnd - at));
        op.m_name.MakeLower();
        at = SkipSpace(s, nameEnd);
        if (at >= s.size() || s[at] != '(')
            continue;
        at = SkipSpace(s, at + 1);
        while (at < s.size() && s[at] != ')') {
            CStyleValue arg;
            const size_t used = ParseValue(arg, CString(), s.substr(at), depth + 1);
            if (!arg.IsDefined())
                break;
            at += used;
            op.m_args.push_back(std::move(arg));
            at = SkipSpace(s, at);
            if (at < s.size() && s[at] == ',')
                at = SkipSpace(s, at + 1);
        }
        if (at >= s.size() || s[at] != ')')
            continue;
        at = SkipSpace(s, at + 1);
        operations.push_back(std::move(op));
    }
    return at;
}

// Reads one value from the front of s; returns how many characters it read (0 when undefined).
size_t ParseValue(CStyleValue& result, const CString& name, std::string_view s, int depth)
{
    result = CStyleValue();
    if (s.empty() || depth > kMaxNesting)
        return 0;
    size_t used = 0;
    if (s[0] == '"' && s.size() >= 2) {
        std::string quoted;
        if (!ReadQuoted(s, quoted, used))
            return 0;
        result = CStyleValue(name, CString(quoted));
    } else if (s[0] == '#') {
        DWORD color = 0;
        if (!ReadColor(s, color, used))
            return 0;
        result = CStyleValue(name, color);
    } else if (StartsWithNoCase(s, "true")) {
        result = CStyleValue(name, 1);
        used = 4;
    } else if (StartsWithNoCase(s, "false")) {
        result = CStyleValue(name, 0);
        used = 5;
    } else if (!IsAsciiLetter(s[0])) {
        float value = 0.0f;
        if (!ReadNumber(s, value, used))
            return 0;
        result = CStyleValue(name, value);
    } else {
        const size_t nameEnd = SkipAlnum(s, 0);
        const size_t chainStart = SkipSpace(s, nameEnd);
        result.m_name = name;
        result.m_isReference = true;
        result.m_refName = CString(s.substr(0, nameEnd));
        used = ReadOperations(s, chainStart, result.m_operations, depth);
        if (used > chainStart)
            result.m_operationText = CString(s.substr(chainStart, used - chainStart));
    }
    return used;
}

} // namespace

void ParseStyleValue(CStyleValue& result, const CString& name, CString& text)
{
    const size_t used = ParseValue(result, name, text.str(), 0);
    if (used > 0)
        text = CString(text.str().substr(used));
}

bool CStyleSet::Parse(const CString& text)
{
    Clear();
    CString body = text;
    // Markers are found anywhere, quoted texts included; a line comment leaves its line end.
    StripDelimited(body, {{"/*", "*/", false}});
    StripDelimited(body, {{"//", "\n", true}});
    std::vector<CString> lines;
    TokenizeByDelimiters(body, lines, {"\r\n", "\n"}, true);
    bool bAllRead = true;
    for (const CString& line : lines) {
        if (line.IsEmpty() || !IsAsciiLetter(line[0]))
            continue;
        CString key, valueText;
        SplitAtFirst(line, "=", key, valueText);
        key.Trim();
        valueText.Trim();
        if (key.IsEmpty() || valueText.IsEmpty())
            continue;
        CStyleValue value;
        ParseStyleValue(value, key, valueText);
        if (!value.IsDefined()) {
            bAllRead = false;
            continue;
        }
        int id = IdOfKey(key);
        if (id < 0)
            id = GetCount();
        SetValue(id, value);
    }
    const bool bResolved = ResolveAll();
    return bResolved && bAllRead;
}

bool CStyleSet::LoadFromResource(UINT nID, LPCSTR pszType)
{
    HRSRC hInfo = FindResource(nullptr, MAKEINTRESOURCE(nID), pszType);
    if (!hInfo)
        return false;
    HGLOBAL hData = LoadResource(nullptr, hInfo);
    const char* pBytes = hData ? static_cast<const char*>(LockResource(hData)) : nullptr;
    if (!pBytes)
        return false;
    const size_t size = SizeofResource(nullptr, hInfo);
    size_t length = 0;
    while (length < size && pBytes[length] != '\0')
        ++length;
    return Parse(CString(std::string(pBytes, length)));
}

bool CStyleSet::LoadFromFile(const CString& path)
{
    CString text;
    ReadTextFile(path, text);
    return Parse(text);
}

bool CStyleSet::ResolveAll()
{
    const int count = GetCount();
    for (int id = count - 1; id >= 0; --id) {
        if (id < static_cast<int>(m_entries.size()) && m_entries[static_cast<size_t>(id)].IsDefined())
            continue;
        if (m_fallback)
            SetValue(id, m_fallback->Lookup(id));
        else
            SetValue(id, id < static_cast<int>(m_entries.size()) ? m_entries[static_cast<size_t>(id)] : m_sentinel);
    }
    return ResolveValues(m_entries, ++g_nResolvePass);
}

bool CStyleSet::ResolveValues(std::vector<CStyleValue>& values, int pass)
{
    std::vector<CStyleValue*> pending;
    pending.reserve(1024);
    for (CStyleValue& value : values)
        if (!ResolveValue(value, pass))
            pending.push_back(&value);
    bool bProgress = true;
    while (bProgress && !pending.empty()) {
        bProgress = false;
        for (size_t i = 0; i < pending.size();) {
            if (ResolveValue(*pending[i], pass)) {
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                bProgress = true;
            } else {
                ++i;
            }
        }
    }
    return pending.empty();
}

bool CStyleSet::ResolveValue(CStyleValue& value, int pass)
{
    if (!value.m_isReference)
        return true;
    const CStyleValue* pTarget = &Lookup(value.m_refId);
    if (pTarget->m_name != value.m_refName) {
        value.m_refId = IdOfKey(value.m_refName);
        pTarget = &Lookup(value.m_refId);
    }
    if (pTarget->m_kind == CStyleValue::kNone)
        return false;
    if (pTarget->m_isReference && pTarget->m_refPass != pass)
        return false;
    CStyleValue work = value;
    work.m_kind = pTarget->m_kind;
    work.m_int = pTarget->m_int;
    work.m_float = pTarget->m_float;
    work.m_text = pTarget->m_text;
    work.m_color = pTarget->m_color;
    if (!ApplyOperations(work, pass))
        return false;
    work.m_refPass = pass;
    value = std::move(work);
    return true;
}

namespace {

BYTE Channel(DWORD color, int shift) { return static_cast<BYTE>((color >> shift) & 0xFF); }

DWORD FromChannels(int a, int r, int g, int b)
{
    return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) |
           static_cast<DWORD>(b);
}

template <typename F>
DWORD PerChannel(DWORD c, DWORD a, F f)
{
    return FromChannels(f(Channel(c, 24), Channel(a, 24)), f(Channel(c, 16), Channel(a, 16)),
                        f(Channel(c, 8), Channel(a, 8)), f(Channel(c, 0), Channel(a, 0)));
}

void ApplyColorOperation(CStyleValue& value, const CStyleOperation& op)
{
    const std::vector<CStyleValue>& args = op.m_args;
    DWORD& c = value.m_color;
    if (op.m_name == "alpha" && args.size() == 1) {
        const float product = static_cast<float>(Channel(c, 24)) * args[0].m_float;
        const int alpha = product >= 255.0f ? 255 : product <= 0.0f ? 0 : static_cast<int>(product);
        c = (c & 0x00FFFFFFu) | (static_cast<DWORD>(alpha) << 24);
    } else if (op.m_name == "add" && args.size() == 1) {
        c = PerChannel(c, args[0].m_color, [](int x, int y) { return x + y >= 255 ? 255 : x + y; });
    } else if (op.m_name == "sub" && args.size() == 1) {
        c = PerChannel(c, args[0].m_color, [](int x, int y) { return x - y <= 0 ? 0 : x - y; });
    } else if (op.m_name == "mix" && args.size() == 2) {
        const float t = args[1].m_float;
        c = PerChannel(c, args[0].m_color, [t](int x, int y) {
            float v = static_cast<float>(x) + static_cast<float>(y - x) * t;
            if (v > 255.0f)
                v = 255.0f;
            if (!(v > 0.0f))
                v = 0.0f;
            return static_cast<int>(v);
        });
    }
}

void ApplyFloatOperation(CStyleValue& value, const CStyleOperation& op)
{
    const std::vector<CStyleValue>& args = op.m_args;
    float& f = value.m_float;
    if (args.size() == 1) {
        const float a = args[0].m_float;
        if (op.m_name == "add")
            f = f + a;
        else if (op.m_name == "sub")
            f = f - a;
        else if (op.m_name == "mul")
            f = f * a;
        else if (op.m_name == "div" && a != 0.0f)
            f = f / a;
    } else if (args.size() == 2 && op.m_name == "mix") {
        f = (args[0].m_float - f) * args[1].m_float + f;
    }
}

} // namespace

bool CStyleSet::ApplyOperations(CStyleValue& value, int pass)
{
    for (CStyleOperation& op : value.m_operations)
        if (!ResolveValues(op.m_args, pass))
            return false;
    for (const CStyleOperation& op : value.m_operations) {
        if (value.m_kind == CStyleValue::kColor)
            ApplyColorOperation(value, op);
        else if (value.m_kind == CStyleValue::kFloat)
            ApplyFloatOperation(value, op);
    }
    return true;
}
