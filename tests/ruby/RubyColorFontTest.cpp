#include <gtest/gtest.h>

#include "platform/gdiplus/StringFormat.h"
#include "plugin/FontDescription.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawingFixture.h"

using rubydraw::ErrorClass;
using rubydraw::ExpectInspections;
using rubydraw::WithValue;

TEST(RubyColorTest, ArgumentFormsAndTextForm)
{
    ExpectInspections({
        {"Color.new.getARGB", "[255, 0, 0, 0]"},
        {"Color.new(128, 200).getARGB", "[128, 200, 200, 200]"},
        {"Color.new(1, 2, 3).getARGB", "[255, 1, 2, 3]"},
        {"Color.new(300, 0, 0, 0).getARGB", "[44, 0, 0, 0]"},
        {"Color.new(1, 2, 3, 4, 5).getARGB", "[1, 2, 3, 4]"},
        {"Color.new(9.9, 1, 2, 3).getARGB", "[9, 1, 2, 3]"},
        {"Color.new([10, 20, 30]).getARGB", "[255, 10, 20, 30]"},
        {"Color.new(:red).getARGB", "[255, 255, 0, 0]"},
        {"c = Color.new; c.setARGB(5, 6, 7, 8); c.getARGB", "[5, 6, 7, 8]"},
        {"Color.new(10, 20, 30, 40)._dump(0)", "\"10:20:30:40\""},
        {"Color._load('10:20:30:40').getARGB", "[10, 20, 30, 40]"},
        {"Color._load('1:2').getARGB", "[1, 0, 0, 2]"},
        {"Color._load('junk').getARGB", "[0, 0, 0, 0]"},
        {"Marshal.load(Marshal.dump(Color.new(1, 2, 3, 4))).getARGB", "[1, 2, 3, 4]"},
        {"Color.new(4, 3, 2, 1).dup.getARGB", "[4, 3, 2, 1]"},
    });
}

TEST(RubyColorTest, BadComponentRaisesAndLeavesTheColour)
{
    EXPECT_EQ(ErrorClass("Color.new(1, 'x', 3)"), "TypeError");
    EXPECT_EQ(ErrorClass("Color.new(nil, 1)"), "TypeError");
    ExpectInspections({
        {"c = Color.new(1, 2, 3); (c.setARGB(1, 2, 'x') rescue nil); c.getARGB", "[255, 1, 2, 3]"},
        {"(Color.new.send(:initialize_copy, 5) rescue $!.class)", "TypeError"},
        {"(Color.new.getARGB(1) rescue $!.class)", "ArgumentError"},
    });
}

TEST(RubyFontTest, NewAndTextForm)
{
    struct Case {
        const char* code;
        const char* face;
        float size;
        int style;
    };
    const Case cases[] = {
        {"Font.new('', 10, 'Bold Italic')", "Arial Black", 10.0f, 3},
        {"Font.new('Arial', 12, 5)", "Arial", 12.0f, 5},
        {"Font.new('Arial', 7.5, 'underline strike')", "Arial", 7.5f, 12},
        {"Font.new('Arial', 7, '9 bold')", "Arial", 7.0f, 9},
        {"Font._load('Arial')", "Arial", 0.0f, 0},
        {"Font._load(':10:2')", "Arial", 10.0f, 2},
        {"Marshal.load(Marshal.dump(Font.new('Verdana', 3, 1)))", "Verdana", 3.0f, 1},
    };
    for (const Case& c : cases) {
        WithValue(c.code, [&](RubyValue v) {
            const CFontSpec* pSpec = RubyGetFont(v);
            ASSERT_NE(pSpec, nullptr) << c.code;
            EXPECT_EQ(pSpec->GetFace(), c.face) << c.code;
            EXPECT_FLOAT_EQ(pSpec->GetSize(), c.size) << c.code;
            EXPECT_EQ(pSpec->GetStyle(), c.style) << c.code;
        });
    }
    ExpectInspections({{"Font.new('Arial', 12, 1)._dump(0)", "\"Arial:12.000000:1\""}});
    EXPECT_EQ(ErrorClass("Font.new('Arial', '10', 0)"), "TypeError");
    EXPECT_EQ(ErrorClass("Font.new('Arial', 10)"), "ArgumentError");
}

TEST(RubyStringFormatTest, KeywordsSetTheFormat)
{
    struct Case {
        const char* code;   // run on f, a new format
        int flags, align, line, trimming;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 1},
        {"f.setFlags('NoWrap NoClip')", 0x5000, 0, 0, 1},
        {"f.setFlags('linelimit')", 0x2000, 0, 0, 1},
        {"f.setFlags(:vertical)", 0x0002, 0, 0, 1},
        {"f.setFlags(3)", 3, 0, 0, 1},
        {"f.setFlags('r2l measuretrailing nofallback')", 0x0C01, 0, 0, 1},
        {"f.setAlignment('Right')", 0, 2, 0, 1},
        {"f.setAlignment(:left)", 0, 0, 0, 1},
        {"f.setAlignment('bottom')", 0, 0, 0, 1},
        {"f.setAlignment('Centre')", 0, 1, 0, 1},
        {"f.setLineAlignment('bottom')", 0, 0, 2, 1},
        {"f.setLineAlignment(1)", 0, 0, 1, 1},
        {"f.setTrimming('ellipsisword')", 0, 0, 0, 4},
        {"f.setTrimming('EllipsisCharacter')", 0, 0, 0, 3},
        {"f.setTrimming('ellipsis_path')", 0, 0, 0, 5},
        {"f.setTrimming('none')", 0, 0, 0, 0},
        {"f.setTrimming('word')", 0, 0, 0, 2},
        {"f.setTrimming(2)", 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        WithValue(std::string("f = StringFormat.new; ") + c.code + "; f", [&](RubyValue v) {
            const Gdiplus::StringFormat* p = RubyGetStringFormat(v);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetFormatFlags(), c.flags) << c.code;
            EXPECT_EQ(p->GetAlignment(), c.align) << c.code;
            EXPECT_EQ(p->GetLineAlignment(), c.line) << c.code;
            EXPECT_EQ(p->GetTrimming(), c.trimming) << c.code;
        });
    }
}

TEST(RubyStringFormatTest, TabStopsAndTextForm)
{
    struct Case {
        const char* code;
        std::vector<float> stops;
    };
    const Case cases[] = {
        {"f.setTabStops([])", {}},
        {"f.setTabStops(20)", {20.0f}},
        {"f.setTabStops([8, '4.5'])", {8.0f, 4.5f}},
    };
    for (const Case& c : cases) {
        WithValue(std::string("f = StringFormat.new; ") + c.code + "; f", [&](RubyValue v) {
            const Gdiplus::StringFormat* p = RubyGetStringFormat(v);
            ASSERT_NE(p, nullptr);
            std::vector<float> stops(static_cast<size_t>(p->GetTabStopCount()));
            float first = -1;
            p->GetTabStops(static_cast<INT>(stops.size()), &first, stops.data());
            EXPECT_EQ(stops, c.stops) << c.code;
        });
    }
    ExpectInspections({
        {"StringFormat.new._dump(0)", "\"0:0:0\""},
        {"f = StringFormat.new; f.setFlags(0x1000); f.setAlignment(2); f.setLineAlignment(1); f._dump(0)",
         "\"4096:2:1\""},
        {"StringFormat._load('4096:2:1')._dump(0)", "\"4096:2:1\""},
        {"StringFormat._load('7')._dump(0)", "\"7:0:0\""},
        {"Marshal.load(Marshal.dump(StringFormat._load('0:1:2')))._dump(0)", "\"0:1:2\""},
        {"StringFormat.new.setFlags(1)", "nil"},
        {"(StringFormat.allocate rescue $!.class)", "TypeError"},
    });
}

TEST(RubyDrawingClassesTest, InterpreterKeepsTheClassHandles)
{
    StartRubyThread();
    for (ERubyClass which : {ERubyClass::Color, ERubyClass::Font, ERubyClass::StringFormat, ERubyClass::Pen,
                             ERubyClass::Brush, ERubyClass::HatchBrush, ERubyClass::LinearGradientBrush,
                             ERubyClass::PathGradientBrush, ERubyClass::TextureBrush, ERubyClass::Bitmap,
                             ERubyClass::View}) {
        // 0 is also Ruby's false, which marks a class that was not found.
        EXPECT_NE(GetRubyInterpreter()->GetClass(which), 0u) << static_cast<int>(which);
    }
}
