#include "platform/mfc/CrtFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/win32/CodePage.h"

namespace {

constexpr int kMaxWidth = 1 << 20;
constexpr int kMaxPrecision = 512;   // the runtime's own limit for numbers
constexpr int kMaxParsed = 1 << 30;  // keeps digit strings in formats from overflowing
constexpr int kFloatDigits = 17;     // significant digits the runtime converts; the rest print as zeros

enum class ArgSize { Default, Char, Short, Int32, Int64, LongDouble };

struct FormatSpec {
    bool bLeft = false;
    bool bPlus = false;
    bool bSpace = false;
    bool bAlt = false;
    bool bZero = false;
    int width = 0;
    int precision = -1;   // -1: none given
    ArgSize size = ArgSize::Default;
    bool bWide = false;   // l or w: c and s take UTF-16
    bool bNarrow = false; // h: C and S take narrow text
};

// Prefix (sign, "0x") and body padded to the width; the '0' flag pads between them.
void Emit(std::string& out, const FormatSpec& fs, std::string_view prefix, std::string_view body)
{
    size_t len = prefix.size() + body.size();
    size_t pad = static_cast<size_t>(fs.width) > len ? static_cast<size_t>(fs.width) - len : 0;
    if (!fs.bLeft && !fs.bZero)
        out.append(pad, ' ');
    out += prefix;
    if (!fs.bLeft && fs.bZero)
        out.append(pad, '0');
    out += body;
    if (fs.bLeft)
        out.append(pad, ' ');
}

void FormatInteger(std::string& out, FormatSpec fs, char conv, uint64_t magnitude, bool bSigned, bool bNegative)
{
    const unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
    const char* digitChars = conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    int precision = fs.precision;
    if (conv == 'p')
        precision = 16;
    if (precision < 0)
        precision = 1;
    else
        fs.bZero = false;   // a precision turns the '0' flag off, as C says
    precision = std::min(precision, kMaxPrecision);

    char buf[kMaxPrecision + 32];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool bZeroValue = magnitude == 0;
    while (magnitude) {
        *--p = digitChars[magnitude % base];
        magnitude /= base;
    }
    while (end - p < precision)
        *--p = '0';
    if (conv == 'o' && fs.bAlt && (p == end || *p != '0'))
        *--p = '0';

    char prefix[2];
    size_t prefixLen = 0;
    if (bSigned) {
        if (bNegative)
            prefix[prefixLen++] = '-';
        else if (fs.bPlus)
            prefix[prefixLen++] = '+';
        else if (fs.bSpace)
            prefix[prefixLen++] = ' ';
    } else if (fs.bAlt && base == 16 && !bZeroValue) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = conv == 'x' ? 'x' : 'X';
    }
    Emit(out, fs, std::string_view(prefix, prefixLen), std::string_view(p, static_cast<size_t>(end - p)));
}

// The digits the runtime works from: 17 significant digits of a finite value (zero is "0"), or its
// text for inf and nan, which it then rounds and pads exactly as if the text were digits.
struct FloatDigits {
    char text[kFloatDigits + 1];
    int length;
    int decpt;   // digits before the decimal point
    bool bNegative;
};

FloatDigits Decompose(double v)
{
    FloatDigits d{};
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    d.bNegative = (bits >> 63) != 0;
    const unsigned exponent = static_cast<unsigned>(bits >> 52) & 0x7FF;
    const uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t quietBit = uint64_t(1) << 51;
    const char* fixedText = nullptr;   // inf, nan and zero need no conversion
    if (exponent == 0x7FF) {
        if (mantissa == 0)
            fixedText = "1#INF";
        else if (!(mantissa & quietBit))
            fixedText = "1#SNAN";
        else if (d.bNegative && mantissa == quietBit)
            fixedText = "1#IND";   // the default NaN of x86 arithmetic
        else
            fixedText = "1#QNAN";
    } else if (exponent == 0 && mantissa == 0) {
        fixedText = "0";
    }
    d.decpt = 1;
    if (fixedText) {
        d.length = static_cast<int>(std::strlen(fixedText));
        std::memcpy(d.text, fixedText, static_cast<size_t>(d.length));
        return d;
    }
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kFloatDigits - 1);
    // "d.dddddddddddddddde+XX"
    d.text[0] = buf[0];
    std::memcpy(d.text + 1, buf + 2, kFloatDigits - 1);
    d.length = kFloatDigits;
    const char* e = buf + 2 + (kFloatDigits - 1) + 1;
    int exp10 = 0;
    std::from_chars(*e == '+' ? e + 1 : e, res.ptr, exp10);
    d.decpt = exp10 + 1;
    return d;
}

// Fixed room for any number text made here: at most 309 integer digits and a carry, a point and
// kMaxPrecision decimals, or an exponent form of kMaxPrecision digits.
class CNumberText {
public:
    static constexpr size_t kCapacity = 1024;
    void Push(char c) { m_data[m_length++] = c; }
    void Fill(char c, size_t n)
    {
        std::memset(m_data + m_length, c, n);
        m_length += n;
    }
    void Append(const char* p, size_t n)
    {
        std::memcpy(m_data + m_length, p, n);
        m_length += n;
    }
    void PushFront(char c)
    {
        std::memmove(m_data + 1, m_data, m_length++);
        m_data[0] = c;
    }
    void Erase(size_t from, size_t n)
    {
        std::memmove(m_data + from, m_data + from + n, m_length - from - n);
        m_length -= n;
    }
    char& operator[](size_t i) { return m_data[i]; }
    char operator[](size_t i) const { return m_data[i]; }
    const char* Data(size_t i) const { return m_data + i; }
    size_t Length() const { return m_length; }
    std::string_view View() const { return std::string_view(m_data, m_length); }

private:
    char m_data[kCapacity];
    size_t m_length = 0;
};
static_assert(kMaxPrecision + 330 < CNumberText::kCapacity);

// The first nDigits characters (zero-padded), rounded half up on the next one; a carry out of the
// first digit adds a leading '1' and moves the point.
void TakeDigits(const FloatDigits& d, int nDigits, CNumberText& digits, int& decpt)
{
    decpt = d.decpt;
    if (nDigits > 0) {
        int n = std::min(nDigits, d.length);
        digits.Append(d.text, static_cast<size_t>(n));
        digits.Fill('0', static_cast<size_t>(nDigits - n));
    }
    if (nDigits >= 0 && nDigits < d.length && d.text[nDigits] >= '5') {
        int i = nDigits - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<size_t>(i)];
        } else {
            digits.PushFront('1');
            ++decpt;
        }
    }
}

void AppendFixed(CNumberText& body, const CNumberText& digits, int decpt, int precision, bool bAlt)
{
    const int len = static_cast<int>(digits.Length());
    if (decpt > 0) {
        int n = std::min(decpt, len);
        body.Append(digits.Data(0), static_cast<size_t>(n));
        body.Fill('0', static_cast<size_t>(decpt - n));
    } else {
        body.Push('0');
    }
    if (precision > 0 || bAlt)
        body.Push('.');
    int i = 0;
    for (; i < precision && decpt + i < 0; ++i)
        body.Push('0');
    int from = decpt + i;
    int n = std::clamp(len - from, 0, precision - i);
    if (n > 0)
        body.Append(digits.Data(static_cast<size_t>(from)), static_cast<size_t>(n));
    body.Fill('0', static_cast<size_t>(precision - i - n));
}

void AppendExponential(CNumberText& body, const CNumberText& digits, int exponent, int precision, bool bAlt, char chE)
{
    const int len = static_cast<int>(digits.Length());
    body.Push(len > 0 ? digits[0] : '0');
    if (precision > 0 || bAlt)
        body.Push('.');
    int n = std::clamp(len - 1, 0, precision);
    if (n > 0)
        body.Append(digits.Data(1), static_cast<size_t>(n));
    body.Fill('0', static_cast<size_t>(precision - n));
    body.Push(chE);
    body.Push(exponent < 0 ? '-' : '+');
    unsigned a = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    char buf[12];
    auto res = std::to_chars(buf, buf + sizeof buf, a);
    body.Fill('0', static_cast<size_t>(std::max<ptrdiff_t>(3 - (res.ptr - buf), 0)));
    body.Append(buf, static_cast<size_t>(res.ptr - buf));
}

// %g without '#': trailing zeros of the fraction go, and the point with them when nothing is left.
void CropZeros(CNumberText& body)
{
    std::string_view v = body.View();
    size_t dot = v.find('.');
    if (dot == std::string_view::npos)
        return;
    size_t end = v.find_first_of("eE", dot);
    if (end == std::string_view::npos)
        end = v.size();
    size_t last = end;
    while (last > dot + 1 && v[last - 1] == '0')
        --last;
    if (last == dot + 1)
        last = dot;
    body.Erase(last, end - last);
}

// %a: hexadecimal mantissa rounded half up to the precision, binary exponent in decimal.
void AppendHexFloat(CNumberText& body, double v, int precision, bool bAlt, bool bUpper)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const unsigned exponent = static_cast<unsigned>(bits >> 52) & 0x7FF;
    uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    unsigned lead = exponent ? 1 : 0;
    int exp2 = exponent ? static_cast<int>(exponent) - 1023 : (fraction ? -1022 : 0);
    const int kMantissaDigits = 13;
    int shown = std::min(precision, kMantissaDigits);
    if (shown < kMantissaDigits) {
        int drop = (kMantissaDigits - shown) * 4;
        fraction = (fraction + (uint64_t(1) << (drop - 1))) >> drop;
        if (fraction >> (shown * 4)) {
            ++lead;
            fraction &= (uint64_t(1) << (shown * 4)) - 1;
        }
    }
    const char* hex = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    body.Push(hex[lead]);
    if (precision > 0 || bAlt)
        body.Push('.');
    for (int i = shown - 1; i >= 0; --i)
        body.Push(hex[(fraction >> (i * 4)) & 0xF]);
    body.Fill('0', static_cast<size_t>(precision - shown));
    body.Push(bUpper ? 'P' : 'p');
    body.Push(exp2 < 0 ? '-' : '+');
    char buf[12];
    auto res = std::to_chars(buf, buf + sizeof buf, exp2 < 0 ? -exp2 : exp2);
    body.Append(buf, static_cast<size_t>(res.ptr - buf));
}

void FormatFloat(std::string& out, const FormatSpec& fs, char conv, double v)
{
    const bool bUpper = conv == 'E' || conv == 'G' || conv == 'A';
    const FloatDigits d = Decompose(v);
    int precision = std::min(fs.precision, kMaxPrecision);
    CNumberText body;
    CNumberText digits;
    int decpt = 0;
    char prefix[3];
    size_t prefixLen = 0;
    if (d.bNegative)
        prefix[prefixLen++] = '-';
    else if (fs.bPlus)
        prefix[prefixLen++] = '+';
    else if (fs.bSpace)
        prefix[prefixLen++] = ' ';

    if ((conv == 'a' || conv == 'A') && std::isfinite(v)) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = bUpper ? 'X' : 'x';
        AppendHexFloat(body, v, precision < 0 ? 6 : precision, fs.bAlt, bUpper);
    } else if (conv == 'f' || conv == 'F') {
        if (precision < 0)
            precision = 6;
        TakeDigits(d, d.decpt + precision, digits, decpt);
        AppendFixed(body, digits, decpt, precision, fs.bAlt);
    } else if (conv == 'g' || conv == 'G') {
        int significant = precision < 0 ? 6 : precision == 0 ? 1 : precision;
        TakeDigits(d, significant, digits, decpt);
        int exponent = decpt - 1;
        if (exponent < -4 || exponent >= significant)
            AppendExponential(body, digits, exponent, significant - 1, fs.bAlt, bUpper ? 'E' : 'e');
        else
            AppendFixed(body, digits, decpt, significant - 1 - exponent, fs.bAlt);
        if (!fs.bAlt)
            CropZeros(body);
    } else {   // e, E, and the special values under a, A
        if (precision < 0)
            precision = 6;
        TakeDigits(d, precision + 1, digits, decpt);
        AppendExponential(body, digits, decpt - 1, precision, fs.bAlt, bUpper ? 'E' : 'e');
    }
    Emit(out, fs, std::string_view(prefix, prefixLen), body.View());
}

void FormatNarrowText(std::string& out, const FormatSpec& fs, const char* psz)
{
    if (!psz)
        psz = "(null)";
    size_t n = fs.precision < 0 ? std::strlen(psz) : strnlen(psz, static_cast<size_t>(fs.precision));
    Emit(out, fs, {}, std::string_view(psz, n));
}

void FormatWideText(std::string& out, const FormatSpec& fs, const char16_t* pwsz)
{
    if (!pwsz)
        pwsz = u"(null)";
    size_t limit = fs.precision < 0 ? SIZE_MAX : static_cast<size_t>(fs.precision);
    size_t n = 0;
    while (n < limit && pwsz[n])
        ++n;
    Emit(out, fs, {}, Utf16ToAnsi(std::u16string_view(pwsz, n)));
}

int ParseNumber(const char*& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n < kMaxParsed / 10 ? n * 10 + (*p - '0') : kMaxParsed;
        ++p;
    }
    return n;
}

void FormatAll(std::string& out, const char* p, va_list* pArgs)
{
    while (*p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            if (!next)
                next = p + std::strlen(p);
            out.append(p, next);
            p = next;
            continue;
        }
        ++p;

        FormatSpec fs;
        for (;; ++p) {
            if (*p == '-')
                fs.bLeft = true;
            else if (*p == '+')
                fs.bPlus = true;
            else if (*p == ' ')
                fs.bSpace = true;
            else if (*p == '#')
                fs.bAlt = true;
            else if (*p == '0')
                fs.bZero = true;
            else
                break;
        }

        if (*p == '*') {
            ++p;
            long long w = va_arg(*pArgs, int);
            if (w < 0) {
                fs.bLeft = true;
                w = -w;
            }
            fs.width = static_cast<int>(std::min<long long>(w, kMaxWidth));
        } else {
            fs.width = std::min(ParseNumber(p), kMaxWidth);
        }

        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                int pr = va_arg(*pArgs, int);
                fs.precision = pr < 0 ? -1 : pr;
            } else {
                fs.precision = ParseNumber(p);
            }
        }

        for (;;) {
            if (p[0] == 'h') {
                fs.size = p[1] == 'h' ? ArgSize::Char : ArgSize::Short;
                p += p[1] == 'h' ? 2 : 1;
                fs.bNarrow = true;
            } else if (p[0] == 'l') {
                fs.size = p[1] == 'l' ? ArgSize::Int64 : ArgSize::Int32;
                fs.bWide = p[1] != 'l';
                p += p[1] == 'l' ? 2 : 1;
            } else if (p[0] == 'I') {
                if ((p[1] == '6' && p[2] == '4') || (p[1] == '3' && p[2] == '2')) {
                    fs.size = p[1] == '6' ? ArgSize::Int64 : ArgSize::Int32;
                    p += 3;
                } else {
                    fs.size = ArgSize::Int64;   // pointer-sized
                    ++p;
                }
            } else if (p[0] == 'z' || p[0] == 'j' || p[0] == 't') {
                fs.size = ArgSize::Int64;
                ++p;
            } else if (p[0] == 'L') {
                fs.size = ArgSize::LongDouble;
                ++p;
            } else if (p[0] == 'w') {
                fs.bWide = true;
                ++p;
            } else {
                break;
            }
        }

        const char conv = *p;
        if (!conv)
            break;
        ++p;
        switch (conv) {
        case 'd':
        case 'i': {
            long long v;
            if (fs.size == ArgSize::Int64)
                v = va_arg(*pArgs, long long);
            else if (fs.size == ArgSize::Short)
                v = static_cast<short>(va_arg(*pArgs, int));
            else if (fs.size == ArgSize::Char)
                v = static_cast<signed char>(va_arg(*pArgs, int));
            else
                v = va_arg(*pArgs, int);
            uint64_t magnitude = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            FormatInteger(out, fs, conv, magnitude, true, v < 0);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t v;
            if (fs.size == ArgSize::Int64)
                v = va_arg(*pArgs, unsigned long long);
            else if (fs.size == ArgSize::Short)
                v = static_cast<unsigned short>(va_arg(*pArgs, unsigned));
            else if (fs.size == ArgSize::Char)
                v = static_cast<unsigned char>(va_arg(*pArgs, unsigned));
            else
                v = va_arg(*pArgs, unsigned);
            FormatInteger(out, fs, conv, v, false, false);
            break;
        }
        case 'p':
            FormatInteger(out, fs, 'p', reinterpret_cast<uintptr_t>(va_arg(*pArgs, void*)), false, false);
            break;
        case 'c':
        case 'C': {
            int v = va_arg(*pArgs, int);
            const bool bWide = conv == 'c' ? fs.bWide : !fs.bNarrow;
            if (bWide) {
                char16_t w = static_cast<char16_t>(v);
                Emit(out, fs, {}, Utf16ToAnsi(std::u16string_view(&w, 1)));
            } else {
                char ch = static_cast<char>(v);
                Emit(out, fs, {}, std::string_view(&ch, 1));
            }
            break;
        }
        case 's':
        case 'S': {
            const bool bWide = conv == 's' ? fs.bWide : !fs.bNarrow;
            if (bWide)
                FormatWideText(out, fs, va_arg(*pArgs, const char16_t*));
            else
                FormatNarrowText(out, fs, va_arg(*pArgs, const char*));
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // The runtime's long double is a double; ours is wider but converts down the same.
            double v = fs.size == ArgSize::LongDouble ? static_cast<double>(va_arg(*pArgs, long double))
                                                        : va_arg(*pArgs, double);
            FormatFloat(out, fs, conv, v);
            break;
        }
        case 'n':
            (void)va_arg(*pArgs, void*);   // never written through: %n in a format is an attack, not a feature
            break;
        default:
            out += conv;   // "%%", and any character the runtime does not know, print themselves
            break;
        }
    }
}

thread_local unsigned int t_randState = 1;

} // namespace

std::string CrtVFormat(const char* pszFormat, va_list args)
{
    std::string out;
    if (!pszFormat)
        return out;
    va_list copy;
    va_copy(copy, args);
    FormatAll(out, pszFormat, &copy);
    va_end(copy);
    return out;
}

std::string CrtFormat(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string s = CrtVFormat(pszFormat, args);
    va_end(args);
    return s;
}

int CrtRand()
{
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7fff);
}

void CrtSrand(unsigned int seed) { t_randState = seed; }
