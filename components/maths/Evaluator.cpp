#include "components/maths/Evaluator.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using FunctionEntry = MathEvaluator::FunctionEntry;

// ---- stack functions ------------------------------------------------------------------------------

template <double (*F)(double)>
void Unary(double*& pTop)
{
    *pTop = F(*pTop);
}

template <double (*F)(double, double)>
void Binary(double*& pTop)
{
    const double b = *pTop--;
    *pTop = F(*pTop, b);
}

double Add(double a, double b) { return a + b; }
double Subtract(double a, double b) { return a - b; }
double Multiply(double a, double b) { return a * b; }
double Divide(double a, double b) { return a / b; }
double Remainder(double a, double b) { return std::fmod(a, b); }
double Power(double a, double b) { return std::pow(a, b); }
double Negate(double a) { return -a; }
double Abs(double a) { return std::fabs(a); }
double Sign(double a) { return a < 0 ? -1.0 : (a > 0 ? 1.0 : 0.0); }
double Trunc(double a) { return std::trunc(a); }

// Values of magnitude 2^63 or more are integers already; NaN stays NaN.
bool IsExemptFromRounding(double a) { return !(std::fabs(a) < 9223372036854775808.0); }
double Ceil(double a) { return IsExemptFromRounding(a) ? a : std::ceil(a); }
double Floor(double a) { return IsExemptFromRounding(a) ? a : std::floor(a); }
double Round(double a) { return std::round(a); }
double Sqrt(double a) { return std::sqrt(a); }
double Exp(double a) { return std::exp(a); }
double Log2(double a) { return std::log2(a); }
double Log10(double a) { return std::log10(a); }
double Ln(double a) { return std::log(a); }
double LogBase(double a, double b) { return std::log(b) / std::log(a); }
double Rad(double a) { return a * 0.017453292519943295; }
double Deg(double a) { return a * 57.29577951308232; }
double Sin(double a) { return std::sin(a); }
double Cos(double a) { return std::cos(a); }
double Tan(double a) { return std::tan(a); }
double Sinh(double a) { return std::sinh(a); }
double Cosh(double a) { return std::cosh(a); }
double Tanh(double a) { return std::tanh(a); }
double Asin(double a) { return std::asin(a); }
double Acos(double a) { return std::acos(a); }
double Atan(double a) { return std::atan(a); }
double Atan2(double a, double b) { return std::atan2(a, b); }
double Min(double a, double b) { return a > b ? b : a; }
double Max(double a, double b) { return b > a ? b : a; }
double Hypot(double a, double b) { return std::hypot(a, b); }

constexpr FunctionEntry Entry1(MathEvaluator::StackFunction pfn) { return {pfn, 1, 1}; }
constexpr FunctionEntry Entry2(MathEvaluator::StackFunction pfn) { return {pfn, 2, 1}; }

// The operators; the caret shares the entry of "pow".
const FunctionEntry kAddEntry = Entry2(&Binary<Add>);
const FunctionEntry kSubtractEntry = Entry2(&Binary<Subtract>);
const FunctionEntry kMultiplyEntry = Entry2(&Binary<Multiply>);
const FunctionEntry kDivideEntry = Entry2(&Binary<Divide>);
const FunctionEntry kRemainderEntry = Entry2(&Binary<Remainder>);
const FunctionEntry kPowerEntry = Entry2(&Binary<Power>);
const FunctionEntry kNegateEntry = Entry1(&Unary<Negate>);

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int DigitValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// The scale suffix at p: its factor and length, or 0 when there is none. The micro sign is accepted
// as the 8-bit byte and as its two-byte UTF-8 form.
int ScaleSuffix(const char* p, double& factor)
{
    switch (*p) {
    case 'E': factor = 1e18; return 1;
    case 'P': factor = 1e15; return 1;
    case 'T': factor = 1e12; return 1;
    case 'G': factor = 1e9; return 1;
    case 'M': factor = 1e6; return 1;
    case 'k': factor = 1e3; return 1;
    case 'm': factor = 1e-3; return 1;
    case 'n': factor = 1e-9; return 1;
    case 'p': factor = 1e-12; return 1;
    case 'f': factor = 1e-15; return 1;
    case 'a': factor = 1e-18; return 1;
    default: break;
    }
    const auto b0 = static_cast<unsigned char>(p[0]);
    if (b0 == 0xB5) {
        factor = 1e-6;
        return 1;
    }
    if (b0 == 0xC2 && static_cast<unsigned char>(p[1]) == 0xB5) {
        factor = 1e-6;
        return 2;
    }
    return 0;
}

} // namespace

// ---- the parser -----------------------------------------------------------------------------------

// Recursive descent over the grammar; only primaries nest, and their depth is bounded.
class CMathExpressionParser {
public:
    CMathExpressionParser(MathEvaluator& owner, const char* pszText) : m_owner(owner), m_p(pszText) {}

    bool ParseAll() { return Expression() && *m_p == '\0'; }

private:
    auto& Items() { return m_owner.m_items; }
    bool LastFoldable() const { return !m_owner.m_items.empty() && m_owner.m_items.back()->isFoldable(); }

    void SkipSpaces()
    {
        while (*m_p == ' ')
            ++m_p;
    }

    void AppendConst(double value) { Items().push_back(std::make_unique<MathEvaluator::StackItemConst>(value)); }
    void AppendFunc(const FunctionEntry& entry, bool argumentsConstant)
    {
        Items().push_back(std::make_unique<MathEvaluator::StackItemFunc>(entry, argumentsConstant));
    }

    bool Expression()
    {
        if (!Product())
            return false;
        while (*m_p == '+' || *m_p == '-') {
            const FunctionEntry& entry = *m_p == '+' ? kAddEntry : kSubtractEntry;
            ++m_p;
            const bool leftConstant = LastFoldable();
            if (!Product())
                return false;
            AppendFunc(entry, leftConstant && LastFoldable());
        }
        return true;
    }

    bool Product()
    {
        if (!Power())
            return false;
        while (*m_p == '*' || *m_p == '/' || *m_p == '%') {
            const FunctionEntry& entry = *m_p == '*' ? kMultiplyEntry : (*m_p == '/' ? kDivideEntry : kRemainderEntry);
            ++m_p;
            const bool leftConstant = LastFoldable();
            if (!Power())
                return false;
            AppendFunc(entry, leftConstant && LastFoldable());
        }
        return true;
    }

    bool Power()
    {
        if (!Primary())
            return false;
        while (*m_p == '^') {
            ++m_p;
            const bool leftConstant = LastFoldable();
            if (!Primary())
                return false;
            AppendFunc(kPowerEntry, leftConstant && LastFoldable());
        }
        return true;
    }

    bool Primary()
    {
        if (m_depth >= MathEvaluator::kMaxNesting)
            return false;
        ++m_depth;
        const bool ok = PrimaryBody();
        --m_depth;
        return ok;
    }

    bool PrimaryBody()
    {
        SkipSpaces();
        const char c = *m_p;
        if (c == '0' && (m_p[1] == 'x' || m_p[1] == 'b' || m_p[1] == 'o')) {
            const int base = m_p[1] == 'x' ? 16 : (m_p[1] == 'b' ? 2 : 8);
            m_p += 2;
            return BasedInteger(base);
        }
        if (IsDigit(c) || c == '.')
            return DecimalNumber();
        if (c == '$') {
            ++m_p;
            return BasedInteger(16);
        }
        if (c == '-') {
            ++m_p;
            if (!Primary())
                return false;
            AppendFunc(kNegateEntry, LastFoldable());
            return true;
        }
        if (c == '+') {
            ++m_p;
            return Primary();
        }
        if (c == '(') {
            ++m_p;
            if (!Expression() || *m_p != ')')
                return false;
            ++m_p;
            SkipSpaces();
            return true;
        }
        if (IsAsciiLetter(c) || c == '_')
            return Name();
        return false;
    }

    // Unsigned 64-bit, saturating at the largest value. A prefix without digits is refused.
    bool BasedInteger(int base)
    {
        unsigned long long value = 0;
        bool saturated = false;
        constexpr unsigned long long kMax = std::numeric_limits<unsigned long long>::max();
        if (DigitValue(*m_p) >= base)
            return false;
        for (int d; (d = DigitValue(*m_p)) < base; ++m_p) {
            const auto digit = static_cast<unsigned long long>(d);
            if (saturated || value > (kMax - digit) / static_cast<unsigned long long>(base))
                saturated = true;
            else
                value = value * static_cast<unsigned long long>(base) + digit;
        }
        AppendConst(saturated ? static_cast<double>(kMax) : static_cast<double>(value));
        return true;
    }

    bool DecimalNumber()
    {
        const char* pStart = m_p;
        const char* p = m_p;
        int digits = 0;
        while (IsDigit(*p)) {
            ++p;
            ++digits;
        }
        if (*p == '.') {
            ++p;
            while (IsDigit(*p)) {
                ++p;
                ++digits;
            }
        }
        if (digits == 0)
            return false;
        if (*p == 'e' || *p == 'E') {
            const char* q = p + 1;
            if (*q == '+' || *q == '-')
                ++q;
            if (IsDigit(*q)) {
                while (IsDigit(*q))
                    ++q;
                p = q;
            }
        }
        double value = 0.0;
        const auto res = std::from_chars(pStart, p, value, std::chars_format::general);
        if (res.ec == std::errc::result_out_of_range) {
            // Huge values become infinity, tiny ones zero, as strtod gives them.
            const std::string copy(pStart, p);
            value = std::strtod(copy.c_str(), nullptr);
        } else if (res.ec != std::errc() || res.ptr != p) {
            return false;
        }
        m_p = p;
        SkipSpaces();
        double factor = 1.0;
        if (const int n = ScaleSuffix(m_p, factor)) {
            m_p += n;
            value *= factor;
        }
        AppendConst(value);
        return true;
    }

    bool Name()
    {
        std::string name;
        while (IsAsciiLetter(*m_p) || IsDigit(*m_p) || *m_p == '_')
            name += ToLowerAscii(*m_p++);
        SkipSpaces();
        if (*m_p == '(') {
            ++m_p;
            const auto& functions = MathEvaluator::mathFunctionTable();
            const auto it = functions.find(name);
            if (it == functions.end())
                return false;
            const FunctionEntry entry = it->second;
            bool argumentsConstant = true;
            for (int i = 0; i < entry.argCount; ++i) {
                if (!Expression())
                    return false;
                argumentsConstant = argumentsConstant && LastFoldable();
                const char expected = i + 1 < entry.argCount ? ',' : ')';
                if (*m_p != expected)
                    return false;
                ++m_p;
            }
            AppendFunc(entry, argumentsConstant);
            SkipSpaces();
            return true;
        }
        const auto& constants = MathEvaluator::mathConstantTable();
        if (const auto it = constants.find(name); it != constants.end()) {
            AppendConst(it->second);
            return true;
        }
        double* pValue = nullptr;
        if (const auto it = m_owner.m_variables.find(name); it != m_owner.m_variables.end())
            pValue = &it->second;
        else if (m_owner.m_autoCreateVariables)
            pValue = m_owner.addVariable(name);
        if (!pValue)
            return false;
        Items().push_back(std::make_unique<MathEvaluator::StackItemVar>(pValue));
        return true;
    }

    MathEvaluator& m_owner;
    const char* m_p;
    int m_depth = 0;
};

// ---- MathEvaluator ----------------------------------------------------------------------------------

MathEvaluator::MathEvaluator(bool autoCreateVariables) : m_autoCreateVariables(autoCreateVariables)
{
    m_items.reserve(16);
}

MathEvaluator::~MathEvaluator() = default;

const std::map<std::string, double>& MathEvaluator::mathConstantTable()
{
    static const std::map<std::string, double> s_table = {
        {"pi", 3.141592653589793},
        {"e", 2.718281828459045},
    };
    return s_table;
}

const std::map<std::string, MathEvaluator::FunctionEntry>& MathEvaluator::mathFunctionTable()
{
    static const std::map<std::string, FunctionEntry> s_table = {
        {"pow", kPowerEntry},
        {"abs", Entry1(&Unary<Abs>)},
        {"sign", Entry1(&Unary<Sign>)},
        {"trunc", Entry1(&Unary<Trunc>)},
        {"int", Entry1(&Unary<Trunc>)},
        {"ceil", Entry1(&Unary<Ceil>)},
        {"floor", Entry1(&Unary<Floor>)},
        {"round", Entry1(&Unary<Round>)},
        {"sqrt", Entry1(&Unary<Sqrt>)},
        {"exp", Entry1(&Unary<Exp>)},
        {"log2", Entry1(&Unary<Log2>)},
        {"log10", Entry1(&Unary<Log10>)},
        {"ln", Entry1(&Unary<Ln>)},
        {"log", Entry2(&Binary<LogBase>)},
        {"rad", Entry1(&Unary<Rad>)},
        {"deg", Entry1(&Unary<Deg>)},
        {"sin", Entry1(&Unary<Sin>)},
        {"cos", Entry1(&Unary<Cos>)},
        {"tan", Entry1(&Unary<Tan>)},
        {"sinh", Entry1(&Unary<Sinh>)},
        {"cosh", Entry1(&Unary<Cosh>)},
        {"tanh", Entry1(&Unary<Tanh>)},
        {"asin", Entry1(&Unary<Asin>)},
        {"acos", Entry1(&Unary<Acos>)},
        {"atan", Entry1(&Unary<Atan>)},
        {"atan2", Entry2(&Binary<Atan2>)},
        {"min", Entry2(&Binary<Min>)},
        {"max", Entry2(&Binary<Max>)},
        {"hypot", Entry2(&Binary<Hypot>)},
    };
    return s_table;
}

bool MathEvaluator::compileExpression(const char* pszText)
{
    clearItems();
    if (!pszText)
        return false;
    CMathExpressionParser parser(*this, pszText);
    const bool parsed = parser.ParseAll();
    return parsed && !m_items.empty();
}

bool MathEvaluator::evaluate(double& result)
{
    if (m_items.empty())
        return false;
    // Slot 0 stays below the first push, so the stack pointer never leaves the array.
    std::vector<double> stack(m_items.size() + 1, 0.0);
    double* pTop = stack.data();
    if (!m_folded && m_items.size() >= 2) {
        result = foldItems(pTop);
        return true;
    }
    for (const auto& pItem : m_items)
        pItem->execute(pTop);
    result = *pTop;
    return true;
}

// Executes the items once, replacing every foldable call and its arguments (each folded to one
// constant by then, so they are the last items kept) by one constant. One pass: the kept items are
// moved to a new list. Answers the value on top at the end.
double MathEvaluator::foldItems(double* pTop)
{
    std::vector<std::unique_ptr<StackItem>> kept;
    kept.reserve(m_items.size());
    for (auto& pItem : m_items) {
        pItem->execute(pTop);
        if (pItem->isFunction() && pItem->isFoldable()) {
            const size_t arguments = static_cast<size_t>(pItem->getItemCount() - 1);
            if (arguments <= kept.size()) {
                kept.resize(kept.size() - arguments);
                kept.push_back(std::make_unique<StackItemConst>(*pTop));
                continue;
            }
        }
        kept.push_back(std::move(pItem));
    }
    m_items = std::move(kept);
    m_folded = true;
    return *pTop;
}

double* MathEvaluator::findVariable(const char* pszName)
{
    if (!pszName)
        return nullptr;
    std::string name(pszName);
    for (char& c : name)
        c = ToLowerAscii(c);
    const auto it = m_variables.find(name);
    return it == m_variables.end() ? nullptr : &it->second;
}

double* MathEvaluator::addVariable(const std::string& name)
{
    return &m_variables.try_emplace(name, 0.0).first->second;
}

void MathEvaluator::clearVariables()
{
    m_variables.clear();
}

void MathEvaluator::clearItems()
{
    m_items.clear();
    m_folded = false;
}

std::vector<std::string> MathEvaluator::getVariableNames() const
{
    std::vector<std::string> names;
    names.reserve(m_variables.size());
    for (const auto& entry : m_variables)
        names.push_back(entry.first);
    return names;
}

const MathEvaluator::StackItem* MathEvaluator::getItem(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(i)].get();
}
