#include <gtest/gtest.h>

#include "tests/codeeditor/EditorOwnerFixture.h"

namespace {

CString Lines(int n)
{
    CString text;
    for (int i = 0; i < n; ++i)
        text.AppendFormat(i ? "\r\nline %d" : "line %d", i);
    return text;
}

TEST(MultiLineEditorState, EmptyBufferGivesEmptyText)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    EXPECT_EQ(editor.GetText(), "");
    editor.SetText("a\nb\rc");
    EXPECT_EQ(editor.GetText(), "a\r\nb\r\nc");
}

TEST(MultiLineEditorState, SaveAndRestoreKeepFlagsTopLineAndBookmarks)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText(Lines(40));
    editor.SetErrorMarker(3, 0, true);
    editor.SetWarningMarker(5, 2, false);
    editor.ToggleBookmark(9, 4);
    editor.ToggleBookmark(20, -1);
    editor.ScrollToLine(7);
    CMultiLineStateData state;
    editor.SaveState(state);
    EXPECT_EQ(state.m_lineFlags, (std::map<int, int>{{3, 1}, {5, 0x400}, {9, 1 << 25}, {20, int(0x80000000)}}));
    EXPECT_EQ(state.m_topLine, 7);

    CMultiLineEditor other(&owner);
    other.RestoreState(state);
    CMultiLineStateData again;
    other.SaveState(again);
    EXPECT_EQ(again, state);
    EXPECT_TRUE(other.HasBookmarks());
    EXPECT_EQ(other.GetSavedState(), state);

    state.m_lineFlags = {{2, 1}};
    other.RestoreState(state);
    EXPECT_FALSE(other.HasBookmarks());
}

TEST(MultiLineEditorState, StoredStatesOutsideTheTextAreIgnored)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    CMultiLineStateData state;
    state.m_text = CString("one\r\ntwo\r\nthree\0four", 20);
    state.m_lineFlags = {{-4, 1}, {1, 2}, {3, 4}, {1000000, 8}};
    state.m_topLine = 99;
    editor.RestoreState(state);
    EXPECT_EQ(editor.GetText(), "one\r\ntwo\r\nthree");
    EXPECT_EQ(editor.GetTopLine(), 2);
    EXPECT_EQ(editor.GetSavedState().m_lineFlags, (std::map<int, int>{{1, 2}}));
}

TEST(MultiLineEditorState, ReparseFillsTheTableFromTheOwnersParser)
{
    CTestEditorOwner owner;
    CFixedParser parser;
    parser.m_lines = {{{0, 2, 1}, {3, 4, -1}}, {}};
    CMultiLineEditor editor(&owner);
    editor.SetText("hello\nx");
    editor.Reparse();
    EXPECT_TRUE(editor.GetLineSpanTable().empty());
    owner.m_pParser = &parser;
    editor.Reparse();
    editor.Reparse();
    ASSERT_EQ(editor.GetLineSpanTable().size(), 2u);
    EXPECT_EQ(editor.GetLineSpanTable()[0].size(), 2u);
    EXPECT_EQ(editor.GetLineSpanTable()[0][1]->start, 3);
    EXPECT_EQ(parser.m_parses, 2);
    // Restoring a state leaves the spans to the caller.
    editor.RestoreState(CMultiLineStateData());
    EXPECT_EQ(editor.GetLineSpanTable().size(), 2u);
}

// ---- markers ----

TEST(MultiLineEditorMarkers, ExclusiveErrorMarkerMovesFromItsLine)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText(Lines(20));
    editor.SetErrorMarker(4, 0, true);
    editor.SetErrorMarker(12, 0, true);
    EXPECT_EQ(editor.GetLineFlags(4), 0u);
    EXPECT_EQ(editor.GetLineFlags(12), 1u);
    editor.SetErrorMarker(2, 1, false);
    editor.SetErrorMarker(-1, 0, false);   // a negative line clears marker 0 everywhere
    EXPECT_EQ(editor.GetLineFlags(12), 0u);
    EXPECT_EQ(editor.GetLineFlags(2), 2u);
    editor.SetInfoMarker(6, 4, false);
    editor.SetWarningMarker(6, 7, false);
    editor.ClearErrorMarker(-1);
    editor.ClearWarningMarker(-1);
    EXPECT_EQ(editor.GetLineFlags(2), 0u);
    EXPECT_EQ(editor.GetLineFlags(6), 0x100000u);
    editor.SetErrorMarker(30, 0, true);   // outside the text: nothing
    EXPECT_EQ(editor.FindLineWithFlag(kLineErrorMask), -1);
}

TEST(MultiLineEditorMarkers, BookmarkToggles)
{
    struct {
        DWORD before;
        int n;
        DWORD after;
    } const cases[] = {
        {LineNrBookmark(2), 5, LineNrBookmark(5)},
        {LineNrBookmark(5), 5, 0},
        {LineNrBookmark(5), -1, LineNrBookmark(5)},
        {0, -1, kLineBookmark},
        {kLineBookmark, -1, 0},
        {kLineBookmark | 1, 3, LineNrBookmark(3) | 1},
    };
    for (const auto& c : cases) {
        CTestEditorOwner owner;
        CMultiLineEditor editor(&owner);
        editor.SetText(Lines(3));
        editor.SetLineFlag(1, c.before, true, false);
        editor.ToggleBookmark(1, c.n);
        EXPECT_EQ(editor.GetLineFlags(1), c.after) << c.before << " " << c.n;
        EXPECT_EQ(editor.HasBookmarks(), (c.after & kLineAnyBookmarkMask) != 0);
    }
}

TEST(MultiLineEditorMarkers, NumberedBookmarkIsOnOneLine)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText(Lines(5));
    editor.ToggleBookmark(0, 7);
    editor.ToggleBookmark(3, 7);
    EXPECT_EQ(editor.GetLineFlags(0), 0u);
    EXPECT_EQ(editor.GetLineFlags(3), LineNrBookmark(7));
}

TEST(MultiLineEditorMarkers, BookmarkCommandsMoveTheCaretAndWrapOnce)
{
    CTestEditorOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText(Lines(10));
    editor.ToggleBookmark(2, -1);
    editor.ToggleBookmark(6, 1);
    editor.SetCursorPos({4, 3});
    const struct {
        UINT id;
        int line;
    } steps[] = {{ID_TEXTEDIT_NEXT_BOOKMARK, 6}, {ID_TEXTEDIT_NEXT_BOOKMARK, 2}, {ID_TEXTEDIT_PREV_BOOKMARK, 6},
                 {ID_TEXTEDIT_PREV_BOOKMARK, 2}, {ID_TEXTEDIT_GO_BOOKMARK0 + 1, 6}, {ID_TEXTEDIT_GO_BOOKMARK0 + 3, 6}};
    for (const auto& s : steps) {
        editor.OnViewCommand(s.id);
        EXPECT_EQ(editor.GetCursorPos(), (STextPos{s.line, 0})) << s.id;
    }
    editor.OnViewCommand(ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 9);   // caret line 6: 1 becomes 9
    EXPECT_EQ(editor.GetLineFlags(6), LineNrBookmark(9));
    editor.OnViewCommand(ID_TEXTEDIT_CLEAR_NR_BOOKMARKS);
    EXPECT_EQ(editor.GetLineFlags(6), 0u);
    EXPECT_TRUE(editor.HasBookmarks());
    editor.OnViewCommand(ID_TEXTEDIT_CLEAR_ALL_BOOKMARKS);
    EXPECT_FALSE(editor.HasBookmarks());
    EXPECT_EQ(editor.FindLineWithFlag(kLineAnyBookmarkMask), -1);
    // With one bookmark on the caret line, next comes round to it.
    editor.ToggleBookmark(6, -1);
    editor.OnViewCommand(ID_TEXTEDIT_NEXT_BOOKMARK);
    EXPECT_EQ(editor.GetCursorPos().line, 6);
}

}  // namespace
