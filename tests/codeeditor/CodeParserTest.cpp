// The code component's parser in an editor: colours per line, the error marker on the line of
// the first error and the component's code-error flag, both cleared once the text is mended.
#include <gtest/gtest.h>

#include <string>

#include "codeeditor/CodeParser.h"
#include "components/stream/StreamCode.h"
#include "tests/codeeditor/EditorOwnerFixture.h"

namespace {

std::string Runs(const CLineSpans& line)
{
    std::string out;
    for (const CColourSpan* p : line)
        out += "(" + std::to_string(p->start) + "," + std::to_string(p->end) + "," + std::to_string(p->code) + ")";
    return out;
}

struct CCodeEditorFixture : testing::Test {
    explicit CCodeEditorFixture(WORD typeId = kDspCodeTypeId) : m_component(typeId, nullptr, kPosition), m_parser(&m_component)
    {
        m_owner.m_pParser = &m_parser;
    }
    void Edit(const char* pszText)
    {
        m_editor.SetText(pszText);
        m_editor.Reparse();
    }
    DWORD Flags(int line) const { return m_editor.GetLineFlags(line); }

    static constexpr float kPosition[2] = {0, 0};
    CInstStreamCode m_component;
    CCodeParser m_parser;
    CTestEditorOwner m_owner;
    CMultiLineEditor m_editor{&m_owner};
};

TEST_F(CCodeEditorFixture, MarksTheErrorLineAndKeepsTheColoursBeforeIt)
{
    // Lines of 6 and 7 characters: the third line starts at offset 17, where "q" is unknown.
    Edit("int a;\r\nint bb;\r\na = q;\r\nint c;");
    const CLineSpanTable& table = m_editor.GetLineSpanTable();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(Runs(table[0]), "(0,2,5)(3,3,-1)(4,4,6)(5,5,2)");
    EXPECT_EQ(Runs(table[2]), "(0,0,16)(1,1,-1)(2,2,2)(3,5,-1)");
    EXPECT_EQ(Runs(table[3]), "(0,5,-1)");
    EXPECT_EQ(Flags(2) & 1u, 1u);
    EXPECT_EQ(Flags(0) | Flags(1) | Flags(3), 0u);
    EXPECT_TRUE(m_component.HasCodeError());

    // Other markers stay while an error remains; a clean parse clears markers 0 to 7 and the flag.
    m_editor.SetErrorMarker(0, 3, false);
    m_editor.Reparse();
    EXPECT_EQ(Flags(0), 1u << 3);
    EXPECT_EQ(Flags(2), 1u);
    // The error moves to the line it is on now.
    m_editor.SetText("int a;\r\nint bb;\r\nint c;\r\na = q;");
    m_editor.SetErrorMarker(2, 0, false);
    m_editor.Reparse();
    EXPECT_EQ(Flags(2), 0u);
    EXPECT_EQ(Flags(3), 1u);
    m_editor.SetText("int a;\r\nint bb;\r\nint c;\r\na = bb;");
    m_editor.SetErrorMarker(0, 3, false);
    m_editor.SetErrorMarker(2, 7, false);
    m_editor.Reparse();
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(Flags(line), 0u) << line;
    EXPECT_FALSE(m_component.HasCodeError());
}

TEST_F(CCodeEditorFixture, ATextWithoutSpansLeavesTheTableEmpty)
{
    Edit("a");
    EXPECT_TRUE(m_editor.GetLineSpanTable().empty());
    EXPECT_TRUE(m_component.HasCodeError());
    Edit("");
    EXPECT_TRUE(m_editor.GetLineSpanTable().empty());
    EXPECT_FALSE(m_component.HasCodeError());
}

struct CAsmCodeEditorFixture : CCodeEditorFixture {
    CAsmCodeEditorFixture() : CCodeEditorFixture(kAsmCodeTypeId) {}
};

TEST_F(CAsmCodeEditorFixture, ColoursAssemblerCode)
{
    Edit("mov eax,ebx;\r\nret");
    const CLineSpanTable& table = m_editor.GetLineSpanTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(Runs(table[0]), "(0,2,5)(3,3,-1)(4,6,32)(7,7,-1)(8,10,33)(11,11,-1)");
    EXPECT_EQ(Flags(1) & 1u, 1u);
    EXPECT_TRUE(m_component.HasCodeError());
}

}  // namespace
