// The code component's parser in an editor: colours per line, the error marker on the line of
// the first error and the component's code-error flag, both cleared once the text is mended.
#include <gtest/gtest.h>

#include <string>

#include "codeeditor/CodeParser.h"
#include "components/stream/StreamCode.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/codeeditor/EditorOwnerFixture.h"
#include "tests/support/HeadlessFixture.h"
#include "tests/support/ImageProbe.h"

namespace {

std::string Runs(const CLineSpans& line)
{
    std::string out;
    for (const CColourSpan* p : line)
        out += "(" + std::to_string(p->start) + "," + std::to_string(p->end) + "," + std::to_string(p->code) + ")";
    return out;
}

struct CCodeEditorFixture : HeadlessTest {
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

TEST_F(CCodeEditorFixture, TheErrorLineIsPaintedInTheErrorLineColours)
{
    const DWORD kTypeText = 0xFFF0F000;
    m_owner.m_syntax[{5, false}] = kTypeText;
    auto render = [this](int line, int& inErrorColour, int& inBackground, bool& typeColoured) {
        Gdiplus::Bitmap bitmap(400, 120, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&bitmap);
        m_editor.ResetBackBuffer();
        m_editor.DrawToGraphics(&g, RECT{0, 0, 400, 120}, 8.0f);
        const int lh = m_editor.GetLineHeight(), cw = m_editor.GetCharWidth(), margin = m_editor.GetMarginWidth();
        // Past the end of the line's text only its background shows.
        const DWORD pixel = probe::At(bitmap, margin + 20 * cw, line * lh + lh / 2);
        inErrorColour = probe::Near(pixel, CTestEditorOwner::PartColor(kColorErrorLineBackground), 8);
        inBackground = probe::Near(pixel, CTestEditorOwner::PartColor(kColorBackground), 8);
        typeColoured = false;
        for (int y = 0; y < lh && !typeColoured; ++y)
            for (int x = margin; x < margin + 3 * cw && !typeColoured; ++x)
                typeColoured = probe::Near(probe::At(bitmap, x, y), kTypeText, 24);
    };
    int inError = 0, inBackground = 0;
    bool typeColoured = false;
    Edit("int a;\r\nint bb;\r\na = q;");
    render(2, inError, inBackground, typeColoured);
    EXPECT_TRUE(inError);
    EXPECT_TRUE(typeColoured);
    Edit("int a;\r\nint bb;\r\na = bb;");
    render(2, inError, inBackground, typeColoured);
    EXPECT_FALSE(inError);
    EXPECT_TRUE(inBackground);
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

TEST(CodeComponentParser, TheComponentsEditorsMarkItsErrors)
{
    const float position[2] = {0, 0};
    CInstStreamCode component(kDspCodeTypeId, nullptr, position);
    CMultiLineEditor& editor = component.GetDrawEditor();
    editor.SetText("float a;\r\na = b;");
    editor.Reparse();
    EXPECT_EQ(editor.GetLineSpanTable().size(), 2u);
    EXPECT_EQ(editor.GetLineFlags(1), 1u);
    EXPECT_TRUE(component.HasCodeError());
    editor.SetText("float a, b;\r\na = b;");
    editor.Reparse();
    EXPECT_EQ(editor.GetLineFlags(1), 0u);
    EXPECT_FALSE(component.HasCodeError());
}

}  // namespace
