#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Evaluates expr on the interpreter thread and hands the value to check, still on that thread.
void WithValue(const char* expr, const std::function<void(RubyValue)>& check)
{
    StartRubyThread();
    const bool ran = GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
        int state = 0;
        const RubyValue v = RubyEvalProtected(expr, state);
        ASSERT_EQ(state, 0) << expr << ": " << RubyTakeErrorText().GetString();
        check(v);
    }, false, "Test"));
    ASSERT_TRUE(ran);
}

// The error that f raises on value, as "Class: message"; empty when it raises none.
CString ErrorOf(RubyValue (*f)(RubyValue), RubyValue value)
{
    int state = 0;
    RubyProtect(f, value, state);
    return state == 0 ? CString() : RubyTakeErrorText();
}

RubyValue ToInt(RubyValue value)
{
    RubyValueToInt(value);
    return value;
}

RubyValue ToColor(RubyValue value)
{
    RubyValueToColor(value);
    return value;
}

}  // namespace

TEST(RubyValuesTest, ScalarsFromRuby)
{
    struct Case {
        const char* expr;
        float f;
        double d;
        int i;
        bool b;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"nil", 0, 0, 0, false, ""},
        {"false", 0, 0, 0, false, ""},
        {"true", 1, 1, 1, true, "True"},
        {"7", 7, 7, 7, true, "7"},
        {"-1", -1, -1, -1, true, "-1"},
        {"0", 0, 0, 0, false, "0"},
        {"4294967296", 0, 0, 0, false, "4294967296"},
        {"3.9", 3.9f, 3.9, 3, true, "3.9"},
        {"-3.9", -3.9f, -3.9, -3, true, "-3.9"},
        {"0.0", 0, 0, 0, false, "0.0"},
        {"0.1", 0.1f, 0.1, 0, true, "0.1"},
        {"Float::NAN", static_cast<float>(nan), nan, INT32_MIN, true, "NaN"},
        {"'2.5abc'", 2.5f, 2.5, 2, false, "2.5abc"},
        {"'abc'", 0, 0, 0, false, "abc"},
        {"'12px'", 12, 12, 12, false, "12px"},
        {"'0x10'", 16, 16, 0, false, "0x10"},
        {"''", 0, 0, 0, false, ""},
        {":abc", 0, 0, 0, false, "abc"},
        {"[1, 2]", 0, 0, 0, false, "[1, 2]"},
        {"[]", 0, 0, 0, false, "[]"},
        {"{a: 1}", 0, 0, 0, false, "{:a=>1}"},
        {"'a' + 0.chr + 'b'", 0, 0, 0, false, "a"},
    };
    for (const Case& c : cases) {
        WithValue(c.expr, [&](RubyValue v) {
            if (std::isnan(c.d)) {
                EXPECT_TRUE(std::isnan(RubyValueToFloat(v))) << c.expr;
                EXPECT_TRUE(std::isnan(RubyValueToDouble(v))) << c.expr;
            } else {
                EXPECT_FLOAT_EQ(RubyValueToFloat(v), c.f) << c.expr;
                EXPECT_DOUBLE_EQ(RubyValueToDouble(v), c.d) << c.expr;
            }
            EXPECT_EQ(RubyValueToInt(v), c.i) << c.expr;
            EXPECT_EQ(RubyValueToBool(v), c.b) << c.expr;
            EXPECT_EQ(RubyValueToText(v), c.text) << c.expr;
        });
    }
}

TEST(RubyValuesTest, TextsCrossInWindows1252AndUtf8)
{
    // A UTF-8 e with acute accent comes out as the one byte 0xE9; a character outside the code
    // page leaves the bytes as they are.
    WithValue("\"\\u00e9t\\u00e9\"", [](RubyValue v) { EXPECT_EQ(RubyValueToText(v), "\xE9t\xE9"); });
    WithValue("\"\\u4e2d\"", [](RubyValue v) { EXPECT_EQ(RubyValueToText(v), "\xE4\xB8\xAD"); });
    WithValue("\"\\u20ac\".encode('UTF-16LE')", [](RubyValue v) { EXPECT_EQ(RubyValueToText(v), "\x80"); });
    // A to_s that raises gives an empty text.
    WithValue("o = Object.new; def o.to_s; raise 'no'; end; o", [](RubyValue v) { EXPECT_EQ(RubyValueToText(v), ""); });

    struct Case {
        const char* ansi;
        const char* inspect;
    };
    const Case cases[] = {
        {"plain", "[\"UTF-8\", [112, 108, 97, 105, 110]]"},
        {"\xE9\x80", "[\"UTF-8\", [195, 169, 226, 130, 172]]"},
        {"", "[\"UTF-8\", []]"},
    };
    for (const Case& c : cases) {
        CString inspect;
        GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
            int state = 0;
            const RubyValue s = RubyTextToString(c.ansi);
            inspect = RubyValueToText(RubyInstanceEvalProtected(s, "[encoding.name, bytes].inspect", state));
            EXPECT_EQ(RubyValueToText(s), c.ansi);
        }, false, "Test"));
        EXPECT_EQ(inspect, c.inspect);
    }
}

TEST(RubyValuesTest, RubysConvertersRaiseInsideAProtectedCall)
{
    struct Case {
        const char* expr;
        RubyValue (*f)(RubyValue);
        const char* error;
    };
    const Case cases[] = {
        {"2**70", ToInt, "RangeError"},
        {"2**40", ToInt, ""},
        {"2**31 - 1", ToInt, ""},
        {"[nil]", ToColor, "TypeError"},
        {"2**70", ToColor, "RangeError"},
        {"[2**70]", ToColor, "RangeError"},
        {"'2**70'", ToInt, ""},
    };
    for (const Case& c : cases) {
        WithValue(c.expr, [&](RubyValue v) {
            const CString error = ErrorOf(c.f, v);
            EXPECT_EQ(error.Left(error.Find(':') < 0 ? error.GetLength() : error.Find(':')), c.error) << c.expr;
        });
    }
}

TEST(RubyValuesTest, Colours)
{
    struct Case {
        const char* expr;
        ARGB argb;
    };
    const Case cases[] = {
        {"[128]", 0xFF808080},
        {"[64, 128]", 0x40808080},
        {"[1, 2, 3]", 0xFF010203},
        {"[10, 20, 30, 40, 50]", 0x0A141E28},
        {"[]", 0xFF000000},
        {"[300]", 0xFF2C2C2C},
        {"[1.9, 2, 3]", 0xFF010203},
        {"200", 0xFFC8C8C8},
        {"0x12345678", 0x12345678},
        {"255", 0xFFFFFFFF},
        {"256", 0x00000100},
        {"-1", 0xFFFFFFFF},
        {"100.7", 0xFF646464},
        {"'  red '", 0xFFFF0000},
        {":Transparent", 0x00FFFFFF},
        {"'AliceBlue'", 0xFFF0F8FF},
        {"'coral'", 0xFFFF7F50},
        {"'Gray'", 0xFF808080},
        {"'light gray'", 0xFF000000},
        {"'nocolour'", 0xFF000000},
        {"nil", 0xFF000000},
        {"true", 0xFF000000},
        {"{}", 0xFF000000},
    };
    for (const Case& c : cases)
        WithValue(c.expr, [&](RubyValue v) { EXPECT_EQ(RubyValueToColor(v), c.argb) << c.expr; });

    ARGB argb = 0;
    EXPECT_TRUE(FindNamedColor("YELLOWGREEN", argb));
    EXPECT_EQ(argb, 0xFF9ACD32u);
    EXPECT_FALSE(FindNamedColor("yellowgreen", argb));
}

TEST(RubyValuesTest, PointsAndRectangles)
{
    struct Case {
        const char* expr;
        float scale;
        bool isPoint;
        PointF point;
        bool isRect;
        RectF rect;
    };
    const Case cases[] = {
        {"[1e9, 2]", 1, true, {100000000, 2}, false, {}},
        {"[-1e9, Float::NAN]", 1, true, {-100000000, -100000000}, false, {}},
        {"[5]", 1, false, {}, false, {}},
        {"[1, '2', 3, 4.5]", 8, true, {8, 16}, true, {8, 16, 24, 36}},
        {"[1e9, 0, 1, 1]", 1, true, {100000000, 0}, true, {1e9f, 0, 1, 1}},
        {"'1, 2'", 1, false, {}, false, {}},
    };
    for (const Case& c : cases) {
        WithValue(c.expr, [&](RubyValue v) {
            PointF point(-7, -7);
            RectF rect(-7, -7, -7, -7);
            EXPECT_EQ(RubyValueToPoint(v, c.scale, point), c.isPoint) << c.expr;
            EXPECT_EQ(RubyValueToRect(v, c.scale, rect), c.isRect) << c.expr;
            if (c.isPoint) {
                EXPECT_EQ(point.X, c.point.X) << c.expr;
                EXPECT_EQ(point.Y, c.point.Y) << c.expr;
            }
            if (c.isRect) {
                EXPECT_EQ(rect.X, c.rect.X) << c.expr;
                EXPECT_EQ(rect.Y, c.rect.Y) << c.expr;
                EXPECT_EQ(rect.Width, c.rect.Width) << c.expr;
                EXPECT_EQ(rect.Height, c.rect.Height) << c.expr;
            }
        });
    }
}

TEST(RubyValuesTest, ArraysAppendToWhatIsThere)
{
    WithValue("[1.5, '2', nil, true]", [](RubyValue v) {
        std::vector<float> floats = {9};
        EXPECT_TRUE(RubyArrayToFloats(v, floats));
        EXPECT_EQ(floats, (std::vector<float>{9, 1.5f, 2, 0, 1}));
        std::vector<std::int32_t> ints;
        EXPECT_TRUE(RubyArrayToInts(v, ints));
        EXPECT_EQ(ints, (std::vector<std::int32_t>{1, 2, 0, 1}));
        std::vector<CString> texts;
        EXPECT_TRUE(RubyArrayToStrings(v, texts));
        EXPECT_EQ(texts, (std::vector<CString>{"1.5", "2", "", "True"}));
        std::vector<PointF> points;
        EXPECT_FALSE(RubyArrayToPoints(v, points, 1));
        EXPECT_TRUE(points.empty());
    });
    for (const char* notAnArray : {"[]", "5", "nil"}) {
        WithValue(notAnArray, [&](RubyValue v) {
            std::vector<float> floats;
            std::vector<std::int32_t> ints;
            std::vector<CString> texts;
            EXPECT_FALSE(RubyArrayToFloats(v, floats) || RubyArrayToInts(v, ints) || RubyArrayToStrings(v, texts))
                << notAnArray;
            PointF* pPoints = reinterpret_cast<PointF*>(1);
            EXPECT_EQ(RubyArrayToPointArray(v, 1, pPoints), 0) << notAnArray;
            EXPECT_EQ(pPoints, nullptr);
        });
    }
    WithValue("[[1, 2], 3, [4, 5, 6]]", [](RubyValue v) {
        std::vector<PointF> points;
        EXPECT_TRUE(RubyArrayToPoints(v, points, 2));
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points[0].X, 2);
        EXPECT_EQ(points[0].Y, 4);
        EXPECT_EQ(points[1].X, 0);
        EXPECT_EQ(points[1].Y, 0);
        EXPECT_EQ(points[2].X, 8);
        PointF* pPoints = nullptr;
        ASSERT_EQ(RubyArrayToPointArray(v, 1, pPoints), 3);
        EXPECT_EQ(pPoints[2].Y, 5);
        delete[] pPoints;
    });
    WithValue("[3, [1, 2]]", [](RubyValue v) {
        std::vector<PointF> points;
        EXPECT_FALSE(RubyArrayToPoints(v, points, 1));
        EXPECT_TRUE(points.empty());
    });
}

TEST(RubyValuesTest, StringBytesKeepZeroBytes)
{
    WithValue("\"a\\0b\\xff\".b", [](RubyValue v) {
        std::uint8_t* pBytes = nullptr;
        ASSERT_EQ(RubyStringToBytes(v, pBytes), 4);
        EXPECT_EQ(std::vector<std::uint8_t>(pBytes, pBytes + 4), (std::vector<std::uint8_t>{'a', 0, 'b', 0xFF}));
        delete[] pBytes;
    });
    WithValue(":sym", [](RubyValue v) {
        std::uint8_t* pBytes = reinterpret_cast<std::uint8_t*>(1);
        EXPECT_EQ(RubyStringToBytes(v, pBytes), 0);
        EXPECT_EQ(pBytes, nullptr);
    });
}

TEST(RubyValuesTest, EvaluationAndSingletonMethods)
{
    WithValue("o = Object.new\n"
              "def o.a; 1; end\n"
              "def o.hrwdEvalProc; 2; end\n"
              "def o.b; 3; end\n"
              "o",
              [](RubyValue o) {
                  std::vector<CString> names;
                  RubyListSingletonMethods(o, names);
                  std::sort(names.begin(), names.end());
                  EXPECT_EQ(names, (std::vector<CString>{"a", "b", "hrwdEvalProc"}));
                  EXPECT_TRUE(RubyUndefSingletonMethodsExcept(o, {"hrwdEvalProc"}));
                  names.clear();
                  RubyListSingletonMethods(o, names);
                  EXPECT_EQ(names, (std::vector<CString>{"hrwdEvalProc"}));
                  int state = 0;
                  EXPECT_EQ(RubyValueToText(RubyInstanceEvalProtected(o, "hrwdEvalProc + 40", state)), "42");
                  RubyInstanceEvalProtected(o, "a()", state);
                  EXPECT_NE(state, 0);
                  EXPECT_EQ(RubyTakeErrorText().Left(13), "NoMethodError");
                  EXPECT_TRUE(RubyUndefSingletonMethodsExcept(o, {}));
                  names.clear();
                  RubyListSingletonMethods(o, names);
                  EXPECT_TRUE(names.empty());
              });
    // ANSI code is evaluated as UTF-8.
    WithValue("'\xE9'.bytes", [](RubyValue v) { EXPECT_EQ(RubyValueToText(v), "[195, 169]"); });
}
