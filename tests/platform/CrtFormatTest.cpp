#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "platform/mfc/CrtFormat.h"

namespace {

// One row: what the formatter made of a call, what the runtime prints, and the call as written.
struct FormatRow {
    std::string actual;
    std::string expected;
    const char* call;
};

#define ROW(expected, ...) FormatRow{CrtFormat(__VA_ARGS__), expected, #__VA_ARGS__}

void CheckRows(const std::vector<FormatRow>& rows)
{
    for (const FormatRow& row : rows)
        EXPECT_EQ(row.actual, row.expected) << "CrtFormat(" << row.call << ")";
}

double FromBits(unsigned long long bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kQNaN = FromBits(0x7FF8000000000000ull);
const double kNegQNaN = FromBits(0xFFF8000000000001ull);
const double kInd = FromBits(0xFFF8000000000000ull);
const double kSNaN = FromBits(0x7FF0000000000001ull);

} // namespace

TEST(CrtFormat, IntegerFlagsWidthPrecision)
{
    CheckRows({
        ROW("42", "%d", 42),
        ROW("-7", "%i", -7),
        ROW("-2147483648", "%d", INT_MIN),
        ROW("   42", "%5d", 42),
        ROW("42   |", "%-5d|", 42),
        ROW("-0042", "%05d", -42),
        ROW("42   |", "%-05d|", 42),
        ROW("+5", "%+d", 5),
        ROW(" 5", "% d", 5),
        ROW("+5", "%+ d", 5),
        ROW("007", "%.3d", 7),
        ROW("     007", "%08.3d", 7),   // a precision turns the '0' flag off
        ROW("", "%.0d", 0),
        ROW("   |", "%3.0d|", 0),
        ROW("4294967295", "%u", -1),
        ROW("5", "%+u", 5u),   // no sign on unsigned conversions
        ROW("10", "%o", 8),
        ROW("010", "%#o", 8),
        ROW("0", "%#o", 0),
        ROW("0", "%#.0o", 0),
        ROW("ff", "%x", 255),
        ROW("FF", "%X", 255),
        ROW("0xff", "%#x", 255),
        ROW("0XFF", "%#X", 255),
        ROW("0", "%#x", 0),
        ROW("0x000000ff", "%#010x", 255),
        ROW("   42", "%*d", 5, 42),
        ROW("42   |", "%*d|", -5, 42),
        ROW("005", "%.*d", 3, 5),
        ROW("5", "%.*d", -1, 5),
        ROW(" 5", "% wi", 5),
    });
}

TEST(CrtFormat, LengthModifiersReadWindowsWidths)
{
    CheckRows({
        // long is 32-bit: only the low half of a 64-bit argument is read
        ROW("5", "%ld", 0x100000005LL),
        ROW("1", "%lu", 0xFFFFFFFF00000001ULL),
        ROW("ffffffff", "%lx", -1LL),
        ROW("5 7", "%ld %d", 0x100000005LL, 7),
        ROW("5", "%I32d", 0x100000005LL),
        ROW("-1", "%lld", -1LL),
        ROW("18446744073709551615", "%llu", -1LL),
        ROW("-9000000000", "%I64d", -9000000000LL),
        ROW("18446744073709551615", "%I64u", ~0ULL),
        ROW("123456789ab", "%I64x", 0x123456789ABULL),
        ROW("1099511627776", "%Id", 1LL << 40),
        ROW("10000000000", "%Ix", 1ULL << 40),
        ROW("8589934592", "%zu", size_t(1) << 33),
        ROW("-1099511627776", "%jd", -(1LL << 40)),
        ROW("-34359738368", "%td", static_cast<ptrdiff_t>(-(1LL << 35))),
        ROW("4464", "%hd", 70000),
        ROW("-25536", "%hd", 40000),
        ROW("65535", "%hu", -1),
        ROW("-56", "%hhd", 200),
        ROW("255", "%hhu", 511),
        ROW("ff", "%hhx", 0x1FF),
        ROW("1.500000", "%Lf", 1.5L),
        ROW("1.500000", "%lf", 1.5),
    });
}

TEST(CrtFormat, FixedRoundsHalfAwayOnSeventeenDigits)
{
    CheckRows({
        ROW("3.141590", "%f", 3.14159),
        ROW(" 3.14", "%5.2f", 3.14159),
        ROW("1", "%.0f", 0.5),
        ROW("3", "%.0f", 2.5),
        ROW("0.13", "%.2f", 0.125),
        ROW("0.3", "%.1f", 0.25),
        ROW("2.67", "%.2f", 2.675),   // 2.67499999... in binary
        ROW("3.", "%#.0f", 3.0),
        ROW("-00003.142", "%010.3f", -3.14159),
        ROW("2.3       |", "%-10.1f|", 2.25),
        ROW("+0.0", "%+.1f", 0.0),
        ROW("-0.000000", "%f", -0.0),
        ROW("0.001", "%.3f", 0.0005),
        ROW("0.00", "%.2f", 0.0009),
        ROW("0.01", "%.2f", 0.005),
        ROW("0.00", "%.2f", 0.004),
        ROW("100.00", "%.2f", 99.999),
        ROW("0.10000", "%-.05f", 0.1),
        // beyond 17 significant digits the runtime prints zeros
        ROW("1208925819614629200000000", "%.0f", 1208925819614629174706176.0),
        ROW("0.10000000000000001000", "%.20f", 0.1),
    });
}

TEST(CrtFormat, ExponentsHaveThreeDigits)
{
    CheckRows({
        ROW("1.000000e+004", "%e", 10000.0),
        ROW("0.000000e+000", "%e", 0.0),
        ROW("1.500000E-010", "%E", 1.5e-10),
        ROW("1.23e+004", "%.2e", 12345.0),
        ROW("2e+004", "%.0e", 15000.0),
        ROW("1.e+000", "%#.0e", 1.0),
        ROW("1.23456e+005", "%.05e", 123456.0),
        ROW("1.000000e+300", "%e", 1e300),
        ROW("1.000000e-300", "%e", 1e-300),
        ROW(" -1.235e+003|", "%12.3e|", -1234.5),
        ROW("1.00e+010", "%.2e", 9.9999999e9),
        ROW("4.940656e-324", "%e", 5e-324),
    });
}

TEST(CrtFormat, GeneralPicksFixedOrExponent)
{
    CheckRows({
        ROW("10000", "%g", 10000.0),
        ROW("100000", "%g", 100000.0),
        ROW("1e+006", "%g", 1e6),
        ROW("1e-005", "%g", 1e-5),
        ROW("0.0001", "%g", 0.0001),
        ROW("1E+300", "%G", 1e300),
        ROW("1.23457e+008", "%g", 123456789.0),
        ROW("1.234e-005", "%g", 0.00001234),
        ROW("0", "%g", 0.0),
        ROW("-0", "%g", -0.0),
        ROW("1e+006", "%g", 999999.5),   // rounding moves it into exponent form
        ROW("1.00000", "%#g", 1.0),
        ROW("1.00000e+006", "%#g", 1e6),
        ROW("1.23e+003", "%.3g", 1234.0),
        ROW("3", "%.0g", 2.5),
        ROW("3.1415927", "%.8g", 3.14159265358979),
        ROW("      3.14|", "%10.3g|", 3.14159),
        ROW("+2.5    |", "%-+8g|", 2.5),
        ROW(" 1.5", "%0 g", 1.5),
        ROW("0.5", "%.6g", 0.5),
    });
}

TEST(CrtFormat, HexFloatDefaultsToSixDigits)
{
    CheckRows({
        ROW("0x1.000000p+0", "%a", 1.0),
        ROW("-0X1.99999AP-4", "%A", -0.1),
        ROW("0x2p+0", "%.0a", 1.5),
        ROW("0x1.p+0", "%#.0a", 1.0),
        ROW("0x0.000000p+0", "%a", 0.0),
        ROW("0x0.000000p-1022", "%a", 5e-324),
        ROW("0x1.8000000000000000p+1", "%.16a", 3.0),
        ROW("0x0001.000000p+0", "%016a", 1.0),
    });
}

TEST(CrtFormat, InfinityAndNanUseRuntimeSpelling)
{
    volatile double zero = 0.0;
    const double defaultNaN = zero / zero;
    CheckRows({
        ROW("1.#INF00", "%f", kInf),
        ROW("-1.#INF00", "%f", -kInf),
        ROW("1.#INF00e+000", "%e", kInf),
        ROW("1.#INF00E+000", "%E", kInf),
        ROW("1.#INF", "%g", kInf),
        ROW("1.#INF", "%G", kInf),
        ROW("-1.#INF", "%g", -kInf),
        ROW("1.#QNAN0", "%f", kQNaN),
        ROW("1.#QNAN", "%g", kQNaN),
        ROW("-1.#QNAN0", "%f", kNegQNaN),
        ROW("1.#SNAN0", "%f", kSNaN),
        ROW("-1.#IND00", "%f", kInd),
        ROW("-1.#IND", "%g", kInd),
        ROW("-1.#IND00", "%f", defaultNaN),
        // the runtime rounds the text as if it were digits
        ROW("1", "%.0f", kInf),
        ROW("1.$", "%.1f", kInf),
        ROW("1.#J", "%.2f", kInf),
        ROW("1.#IO", "%.3f", kInf),
        ROW("1.#INF000000", "%.10f", kInf),
        ROW("-1.#J", "%.2f", kInd),
        ROW("1.#R", "%.2f", kQNaN),
        ROW("-1.#Je+000", "%.2e", kInd),
        ROW("1.$", "%.2g", kInf),
        ROW("1.#INF0", "%#g", kInf),
        // width and flags apply to the whole text
        ROW("  1.#INF00|", "%10f|", kInf),
        ROW("-1.#INF00 |", "%-10f|", -kInf),
        ROW("+1.#INF00", "%+f", kInf),
        ROW(" 1.#INF", "% g", kInf),
        ROW("-01.#INF00", "%010f", -kInf),
    });
}

TEST(CrtFormat, TextAndCharacters)
{
    const char* pNull = nullptr;
    const char16_t* pwNull = nullptr;
    CheckRows({
        ROW("abc", "%s", "abc"),
        ROW("   ab|", "%5s|", "ab"),
        ROW("ab   |", "%-5s|", "ab"),
        ROW("ab", "%.2s", "abc"),
        ROW("000ab", "%05s", "ab"),   // the runtime zero-pads text too
        ROW("(null)", "%s", pNull),
        ROW("(nu", "%.3s", pNull),
        ROW("nar", "%hs", "nar"),
        ROW("nar", "%hS", "nar"),
        ROW("\xE9t\xE9", "%S", u"\u00E9t\u00E9"),
        ROW("\x80", "%ls", u"\u20AC"),
        ROW("wide", "%ws", u"wide"),
        ROW("?", "%S", u"\u4E2D"),
        ROW("(null)", "%S", pwNull),
        ROW("a", "%.1S", u"ab"),
        ROW("  \xE9|", "%3S|", u"\u00E9"),
        ROW("A", "%c", 'A'),
        ROW("  x|", "%3c|", 'x'),
        ROW("x  |", "%-3c|", 'x'),
        ROW("\xE9", "%C", static_cast<int>(u'\u00E9')),
        ROW("\x80", "%lc", 0x20AC),
        ROW("w", "%wc", 'w'),
        ROW("n", "%hC", 'n'),
        ROW(std::string(1, '\0'), "%c", 0),
    });
}

TEST(CrtFormat, PointerIsSixteenUpperCaseDigits)
{
    void* p = reinterpret_cast<void*>(uintptr_t(0x12ABCD));
    CheckRows({
        ROW("000000000012ABCD", "%p", p),
        ROW("0000000000000000", "%p", static_cast<void*>(nullptr)),
        ROW("    000000000012ABCD|", "%20p|", p),
        ROW("000000000012ABCD  |", "%-18p|", p),
        ROW("0X000000000012ABCD", "%#p", p),
        ROW("000000000012ABCD", "%.4p", p),
        ROW("    000000000012ABCD", "%020p", p),
    });
}

TEST(CrtFormat, PercentUnknownAndWriteBack)
{
    int written = 12345;
    CheckRows({
        ROW("100%", "100%%"),
        ROW("%", "%5%"),
        ROW("ab5", "a%nb%d", &written, 5),
        ROW("y", "%y"),
        ROW("100", "100%"),
        ROW("", "%l"),
    });
    EXPECT_EQ(written, 12345);   // %n never writes
    EXPECT_EQ(CrtFormat(nullptr), "");
}

TEST(CrtFormat, HugeWidthAndPrecisionAreBounded)
{
    EXPECT_EQ(CrtFormat("%*d", INT_MAX, 1).size(), size_t(1) << 20);
    EXPECT_EQ(CrtFormat("%2147483648d", 1).size(), size_t(1) << 20);
    EXPECT_EQ(CrtFormat("%.600d", 1).size(), 512u);
    EXPECT_EQ(CrtFormat("%.9999999999f", 1.0).size(), 514u);
    EXPECT_EQ(CrtFormat("%*d|", INT_MIN, 1).size(), (size_t(1) << 20) + 1);
}

TEST(CrtRand, SeedOneGivesRuntimeSequence)
{
    CrtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected)
        EXPECT_EQ(CrtRand(), v);
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41);
}

TEST(CrtRand, EachThreadStartsFromSeedOne)
{
    CrtSrand(99);
    CrtRand();
    int first = -1;
    std::thread([&] { first = CrtRand(); }).join();
    EXPECT_EQ(first, 41);
}
