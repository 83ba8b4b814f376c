#include <gtest/gtest.h>

#include "platform/textedit/TextBuffer.h"

namespace {

struct SRoundTrip {
    const char* in;
    const char* out;
    int lines;
};

class TextBufferLineBreaks : public ::testing::TestWithParam<SRoundTrip> {};

TEST_P(TextBufferLineBreaks, EveryBreakBecomesCrLf)
{
    CTextBuffer buffer;
    buffer.SetText(GetParam().in);
    EXPECT_EQ(buffer.GetText(), GetParam().out);
    EXPECT_EQ(buffer.GetLineCount(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextBufferLineBreaks,
                         ::testing::Values(SRoundTrip{"", "", 1}, SRoundTrip{"a", "a", 1},
                                           SRoundTrip{"a\r\nb", "a\r\nb", 2}, SRoundTrip{"a\nb", "a\r\nb", 2},
                                           SRoundTrip{"a\rb", "a\r\nb", 2}, SRoundTrip{"a\n\rb", "a\r\nb", 2},
                                           SRoundTrip{"\n\r\n", "\r\n\r\n", 3}, SRoundTrip{"x\r\n", "x\r\n", 2},
                                           SRoundTrip{"a\n\nb", "a\r\n\r\nb", 3}));

TEST(TextBuffer, TextEndsAtItsFirstNul)
{
    CTextBuffer buffer;
    const char text[] = "ab\0cd";
    buffer.SetText(text);
    EXPECT_EQ(buffer.GetText(), "ab");
}

TEST(TextBuffer, OffsetsCountEachBreakAsTwo)
{
    CTextBuffer buffer;
    buffer.SetText("abc\ndefg\n\nh");   // lines start at 0, 5, 11, 13
    const struct {
        int offset;
        int line;
    } cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 1}, {10, 1}, {11, 2}, {12, 2}, {13, 3}, {14, 3}, {15, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(buffer.OffsetToLine(c.offset), c.line) << c.offset;
    EXPECT_EQ(buffer.LineToOffset(2), 11);
}

// Text and flags of every line, to compare whole states.
std::vector<std::pair<std::string, DWORD>> Snapshot(const CTextBuffer& b)
{
    std::vector<std::pair<std::string, DWORD>> s;
    for (int i = 0; i < b.GetLineCount(); ++i)
        s.emplace_back(b.GetLineChars(i), b.GetLineFlags(i));
    return s;
}

struct SEdit {
    const char* name;
    bool bInsert;
    STextPos a;
    STextPos b;   // deletion end
    const char* text;
    const char* expected;
};

class TextBufferEdits : public ::testing::TestWithParam<SEdit> {};

TEST_P(TextBufferEdits, UndoAndRedoGiveBackTextsAndFlags)
{
    const SEdit& e = GetParam();
    CTextBuffer buffer;
    buffer.SetText("first\nsecond\nthird\nfourth");
    for (int i = 0; i < buffer.GetLineCount(); ++i)
        buffer.SetLineFlags(i, 0x100u << i);
    const auto before = Snapshot(buffer);
    if (e.bInsert)
        buffer.InsertText(nullptr, e.a, e.text, kTextActionPaste);
    else
        buffer.DeleteText(nullptr, e.a, e.b, kTextActionDelete);
    EXPECT_EQ(buffer.GetText(), e.expected);
    const auto after = Snapshot(buffer);
    STextPos caret;
    ASSERT_TRUE(buffer.Undo(nullptr, caret));
    EXPECT_EQ(Snapshot(buffer), before);
    ASSERT_TRUE(buffer.Redo(nullptr, caret));
    EXPECT_EQ(Snapshot(buffer), after);
    EXPECT_FALSE(buffer.CanRedo());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferEdits,
    ::testing::Values(
        SEdit{"InsideALine", true, {1, 3}, {}, "XY", "first\r\nsecXYond\r\nthird\r\nfourth"},
        SEdit{"AcrossLines", true, {1, 3}, {}, "X\nY\nZ", "first\r\nsecX\r\nY\r\nZond\r\nthird\r\nfourth"},
        SEdit{"AtLineStart", true, {2, 0}, {}, "new\n", "first\r\nsecond\r\nnew\r\nthird\r\nfourth"},
        SEdit{"DeleteInLine", false, {0, 1}, {0, 3}, nullptr, "fst\r\nsecond\r\nthird\r\nfourth"},
        SEdit{"DeleteAcrossEnds", false, {0, 2}, {2, 1}, nullptr, "fihird\r\nfourth"},
        SEdit{"DeleteWholeLine", false, {1, 0}, {2, 0}, nullptr, "first\r\nthird\r\nfourth"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBuffer, FlagsMoveWithTheirLines)
{
    CTextBuffer buffer;
    buffer.SetText("a\nb\nc");
    buffer.SetLineFlags(2, 7);
    buffer.InsertText(nullptr, {0, 1}, "\nx\ny", kTextActionPaste);   // two lines above
    EXPECT_EQ(buffer.GetLineFlags(4), 7u);
    EXPECT_STREQ(buffer.GetLineChars(4), "c");
    buffer.InsertText(nullptr, {4, 0}, "z\n", kTextActionPaste);       // a line put in front of it
    EXPECT_EQ(buffer.GetLineFlags(5), 7u);
    EXPECT_EQ(buffer.GetLineFlags(4), 0u);
    buffer.DeleteText(nullptr, {0, 0}, {3, 0}, kTextActionDelete);     // three lines above go
    EXPECT_STREQ(buffer.GetLineChars(2), "c");
    EXPECT_EQ(buffer.GetLineFlags(2), 7u);
}

TEST(TextBuffer, TypingUndoesAsOneStep)
{
    CTextBuffer buffer;
    buffer.SetText("x");
    STextPos at{0, 1};
    for (const char* ch : {"a", "b", "c"})
        at = buffer.InsertText(nullptr, at, ch, kTextActionTyping);
    buffer.EndUndoGroup();
    at = buffer.InsertText(nullptr, at, "d", kTextActionTyping);
    EXPECT_EQ(buffer.GetText(), "xabcd");
    STextPos caret;
    ASSERT_TRUE(buffer.Undo(nullptr, caret));
    EXPECT_EQ(buffer.GetText(), "xabc");
    ASSERT_TRUE(buffer.Undo(nullptr, caret));
    EXPECT_EQ(buffer.GetText(), "x");
    EXPECT_EQ(caret, (STextPos{0, 1}));
    EXPECT_FALSE(buffer.CanUndo());
    ASSERT_TRUE(buffer.Redo(nullptr, caret));
    EXPECT_EQ(buffer.GetText(), "xabc");
}

TEST(TextBuffer, SetTextDropsHistoryAndFlags)
{
    CTextBuffer buffer;
    buffer.InsertText(nullptr, {0, 0}, "abc", kTextActionTyping);
    buffer.SetLineFlags(0, 1);
    buffer.SetText("new");
    EXPECT_FALSE(buffer.CanUndo());
    EXPECT_EQ(buffer.GetLineFlags(0), 0u);
}

}  // namespace
