// The code editor's colouring through the component's own "parse" method.
#include <gtest/gtest.h>

#include "codeeditor/MultiLineEditor.h"
#include "ruby/RubyParser.h"
#include "tests/ruby/RubyScriptFixture.h"

namespace {

class CQuietOwner : public IMultiLineEditorOwner {
public:
    float GetFontSize() override { return 16.0f; }
    void OnTextChanged() override {}
    void OnEditorClosed(const CMultiLineStateData&, const CMultiLineStateData&) override {}
    DWORD GetEditorColor(int) override { return 0xFF000000; }
};

// Each line: its first word as a keyword, the rest as a comment; the calls counted in $parses.
const char* const kColouringCode =
    "def parse t, f\n"
    "  $parses = ($parses || 0) + 1\n"
    "  t.each_line do |l|\n"
    "    l = l.chomp\n"
    "    f.newLine\n"
    "    w = l.index(' ') || l.length\n"
    "    f.addSection 0, w - 1, :keyword\n"
    "    f.addSection w, l.length - 1, :comment if w < l.length\n"
    "    f.endLine l.length\n"
    "  end\n"
    "  @kept = f\n"
    "end\n"
    "def scribble\n  @kept.newLine\n  @kept.addSection 0, 1, :string\nend\n";

struct SSpan {
    int start, end, code;
};

std::vector<std::vector<SSpan>> Flatten(const CLineSpanTable& table)
{
    std::vector<std::vector<SSpan>> lines;
    for (const CLineSpans& line : table) {
        lines.emplace_back();
        for (const CColourSpan* p : line)
            lines.back().push_back({p->start, p->end, p->code});
    }
    return lines;
}

bool operator==(const SSpan& a, const SSpan& b) { return a.start == b.start && a.end == b.end && a.code == b.code; }

struct CParserFixture : CRubyScriptFixture {
    CParserFixture() : editor(&owner), parser(pRuby) {}
    ~CParserFixture() { FreeLineSpanTable(table); }
    void SetCode(const char* code)
    {
        CMultiLineStateData state;
        state.m_text = code;
        pRuby->SetData(&state);
    }
    CLineSpanTable& Parse(const CString& text)
    {
        FreeLineSpanTable(table);
        editor.SetText(text);
        parser.Parse(&editor, table);
        return table;
    }
    CQuietOwner owner;
    CMultiLineEditor editor;
    CRubyParser parser;
    CLineSpanTable table;
};

TEST(RubyParserTest, TheCodesParseColoursTheEditorLines)
{
    CParserFixture f;
    f.SetCode(kColouringCode);
    ASSERT_FALSE(f.pRuby->HasError()) << f.pRuby->GetErrorText().GetString();
    const std::vector<std::vector<SSpan>> expected = {{{0, 2, 3}, {3, 7, 6}}, {{0, 2, 3}, {3, 3, 6}}};
    EXPECT_EQ(Flatten(f.Parse("def ab c\r\nend ")), expected);
    // The table holds copies: the parser keeps its own lines.
    ASSERT_EQ(f.parser.GetLines().size(), 2u);
    EXPECT_NE(f.table[0][0], f.parser.GetLines()[0][0]);

    // Colouring runs while the interpreter is off; an empty text asks nothing.
    f.pRuby->SetInterpreterOff(true, false);
    EXPECT_EQ(Flatten(f.Parse("x")), (std::vector<std::vector<SSpan>>{{{0, 0, 3}}}));
    f.pRuby->SetInterpreterOff(false, false);
    const CString before = f.Eval("$parses");
    EXPECT_TRUE(f.Parse("").empty());
    EXPECT_EQ(f.Eval("$parses"), before);

    // A LineFormat the code keeps writes nowhere after its call.
    CRubyEventValue result;
    f.pRuby->PostRunMethod(result, "scribble", 0, nullptr);
    EXPECT_FALSE(f.pRuby->HasError()) << f.pRuby->GetErrorText().GetString();
    EXPECT_EQ(f.parser.GetLines().size(), 1u);
}

TEST(RubyParserTest, WithoutParseOrWithAFailingOneTheCodeStaysUncoloured)
{
    CParserFixture f;
    f.SetCode("1");
    EXPECT_TRUE(f.Parse("a\r\nb").empty());
    EXPECT_FALSE(f.pRuby->HasError());

    f.SetCode("def parse t, f\n  f.newLine\n  raise 'bad colour'\nend\n");
    EXPECT_EQ(f.Parse("a").size(), 1u);
    const CString error = f.pRuby->GetErrorText();
    EXPECT_NE(error.Find("parse"), -1) << error.GetString();
    EXPECT_NE(error.Find("bad colour"), -1) << error.GetString();
    // The first error stays as it is.
    f.Parse("b");
    EXPECT_EQ(f.pRuby->GetErrorText(), error);
}

}  // namespace
