#pragma once
// Lexemes of the assembler language: each scanner looks at [p, end) and answers how many
// characters it takes, or -1. Literals read their whole digit run, so one outside its range does
// not match at all instead of matching a shorter prefix.

#include <cstdint>

namespace asmlex {

inline bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

inline int Identifier(const char* p, const char* end)
{
    if (p == end || !IsIdentStart(*p))
        return -1;
    const char* q = p + 1;
    while (q != end && IsIdentChar(*q))
        ++q;
    return static_cast<int>(q - p);
}

// The word, not followed by an identifier character.
inline int Keyword(const char* p, const char* end, const char* word)
{
    const char* q = p;
    for (; *word; ++word, ++q)
        if (q == end || *q != *word)
            return -1;
    if (q != end && IsIdentChar(*q))
        return -1;
    return static_cast<int>(q - p);
}

// "0x" and minDigits..maxDigits hex digits (all that follow).
inline int Hex(const char* p, const char* end, int maxDigits)
{
    if (end - p < 3 || p[0] != '0' || p[1] != 'x' || !IsHexDigit(p[2]))
        return -1;
    const char* q = p + 2;
    while (q != end && IsHexDigit(*q))
        ++q;
    if (q - (p + 2) > maxDigits)
        return -1;
    return static_cast<int>(q - p);
}

// Decimal digits with a sign as allowed (0 none, 1 optional, 2 required), within [lo, hi].
inline int Decimal(const char* p, const char* end, int sign, int64_t lo, int64_t hi)
{
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) {
        if (sign == 0)
            return -1;
        negative = *q == '-';
        ++q;
    } else if (sign == 2) {
        return -1;
    }
    if (q == end || !IsDigit(*q))
        return -1;
    // Magnitude up to 2^63 fits in an unsigned accumulator; more digits are out of every range.
    uint64_t value = 0;
    const uint64_t limit = uint64_t(1) << 63;
    for (; q != end && IsDigit(*q); ++q) {
        uint64_t digit = static_cast<uint64_t>(*q - '0');
        if (value > (limit - digit) / 10)
            return -1;
        value = value * 10 + digit;
    }
    if (negative) {
        if (value > limit || (lo >= 0 && value != 0))
            return -1;
        if (value == limit) {
            if (lo != INT64_MIN)
                return -1;
        } else if (-static_cast<int64_t>(value) < lo) {
            return -1;
        }
    } else {
        if (value >= limit || static_cast<int64_t>(value) > hi || static_cast<int64_t>(value) < lo)
            return -1;
    }
    return static_cast<int>(q - p);
}

inline int TrueFalse(const char* p, const char* end)
{
    int n = Keyword(p, end, "true");
    return n > 0 ? n : Keyword(p, end, "false");
}

// Optional sign, digits with an optional point (either side may be empty), optional exponent.
inline int Real(const char* p, const char* end)
{
    const char* q = p;
    if (q != end && (*q == '+' || *q == '-'))
        ++q;
    int digits = 0;
    while (q != end && IsDigit(*q))
        ++q, ++digits;
    if (q != end && *q == '.') {
        ++q;
        while (q != end && IsDigit(*q))
            ++q, ++digits;
    }
    if (digits == 0)
        return -1;
    if (q != end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e != end && (*e == '+' || *e == '-'))
            ++e;
        if (e != end && IsDigit(*e)) {
            while (e != end && IsDigit(*e))
                ++e;
            q = e;
        }
    }
    return static_cast<int>(q - p);
}

inline int First(int a, int b) { return a > 0 ? a : b; }

// Text that starts like a hex literal is one or nothing: "0x123456789" is no int literal "0".
inline bool HexPrefix(const char* p, const char* end) { return end - p >= 2 && p[0] == '0' && p[1] == 'x'; }

inline int IntLiteral(const char* p, const char* end)
{
    if (HexPrefix(p, end))
        return Hex(p, end, 8);
    return First(Decimal(p, end, 1, INT32_MIN, INT32_MAX), TrueFalse(p, end));
}
inline int Int64Literal(const char* p, const char* end)
{
    if (HexPrefix(p, end))
        return Hex(p, end, 16);
    return First(Decimal(p, end, 1, INT64_MIN, INT64_MAX), TrueFalse(p, end));
}
inline int FloatLiteral(const char* p, const char* end)
{
    if (HexPrefix(p, end))
        return Hex(p, end, 8);
    return First(Real(p, end), TrueFalse(p, end));
}
inline int DoubleLiteral(const char* p, const char* end)
{
    if (HexPrefix(p, end))
        return Hex(p, end, 16);
    return First(Real(p, end), TrueFalse(p, end));
}

inline uint64_t HexValue(const char* p, const char* q)
{
    uint64_t v = 0;
    for (p += 2; p != q; ++p)
        v = v * 16 + static_cast<uint64_t>(IsDigit(*p) ? *p - '0' : (*p | 0x20) - 'a' + 10);
    return v;
}

inline int CountLiteral(const char* p, const char* end)
{
    if (HexPrefix(p, end)) {
        int n = Hex(p, end, 8);
        return n > 0 && HexValue(p, p + n) >= 1 && HexValue(p, p + n) <= 0x7FFFFFFF ? n : -1;
    }
    return Decimal(p, end, 0, 1, INT32_MAX);
}
inline int ByteLiteral(const char* p, const char* end)
{
    if (HexPrefix(p, end))
        return Hex(p, end, 2);
    return Decimal(p, end, 0, 0, 255);
}

// Optional "0x" and one character of the set.
inline int DigitOf(const char* p, const char* end, const char* set)
{
    const char* q = p;
    if (end - q >= 3 && q[0] == '0' && q[1] == 'x')
        q += 2;
    if (q == end)
        return -1;
    for (; *set; ++set)
        if (*q == *set)
            return static_cast<int>(q + 1 - p);
    return -1;
}
inline int Predicate(const char* p, const char* end) { return DigitOf(p, end, "01234567"); }
inline int Scale(const char* p, const char* end) { return DigitOf(p, end, "1248"); }

inline int Displacement(const char* p, const char* end)
{
    if (HexPrefix(p, end))
        return Hex(p, end, 8);
    return Decimal(p, end, 1, INT32_MIN, INT32_MAX);
}
inline int SignedDisplacement(const char* p, const char* end) { return Decimal(p, end, 2, INT32_MIN, INT32_MAX); }
inline int SignedDecimalInt(const char* p, const char* end) { return Decimal(p, end, 2, INT32_MIN, INT32_MAX); }

// Register names by number; bit n of a mask allows register n.
enum : unsigned { kAllRegisters = 0xFF, kNoStackPointer = 0xEF };
inline int RegisterNumber(char a, char b)
{
    static const char kNames[8][3] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    for (int i = 0; i < 8; ++i)
        if (kNames[i][0] == a && kNames[i][1] == b)
            return i;
    return -1;
}
// prefix 'e' or 'r'.
inline int Register(const char* p, const char* end, char prefix, unsigned mask)
{
    if (end - p < 3 || p[0] != prefix)
        return -1;
    int n = RegisterNumber(p[1], p[2]);
    if (n < 0 || !(mask & (1u << n)))
        return -1;
    if (end - p > 3 && IsIdentChar(p[3]))
        return -1;
    return 3;
}
// "xmm0" to "xmm7"; what follows the digit is not looked at.
inline int Xmm(const char* p, const char* end)
{
    if (end - p < 4 || p[0] != 'x' || p[1] != 'm' || p[2] != 'm' || p[3] < '0' || p[3] > '7')
        return -1;
    return 4;
}

// An identifier that names a 32-bit, 64-bit or xmm register as a whole word. "xmm8" and up count
// too, so that they are errors rather than variable names.
inline bool IsRegisterWord(const char* p, int n)
{
    if (n == 3)
        return Register(p, p + 3, 'e', kAllRegisters) == 3 || Register(p, p + 3, 'r', kAllRegisters) == 3;
    if (n < 4 || p[0] != 'x' || p[1] != 'm' || p[2] != 'm')
        return false;
    for (int i = 3; i < n; ++i)
        if (!IsDigit(p[i]))
            return false;
    return true;
}

}  // namespace asmlex
