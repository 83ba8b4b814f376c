#include <gtest/gtest.h>

#include "platform/mfc/Dialog.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Menu.h"
#include "tests/codeeditor/EditorOwnerFixture.h"
#include "tests/support/HeadlessFixture.h"

namespace {

// A "schematic" top-level window at the screen origin with a windowed editor over part of it.
class MultiLineEditorWindow : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("C66Schematic", 0, DefWindowProc);
        m_hSchematic = CreateWindowEx(0, "C66Schematic", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(m_hSchematic, nullptr);
        m_pEditor = std::make_unique<CMultiLineEditor>(&m_owner);
        CMultiLineStateData state;
        state.m_text = "first line\r\n\tsecond\r\nthird";
        state.m_lineFlags = {{1, 4}};
        m_pEditor->RestoreState(state);
        ASSERT_TRUE(m_pEditor->CreateEditorWindow(CWnd::FromHandle(m_hSchematic), RECT{100, 100, 400, 300}, 3,
                                                  WS_CHILD | WS_VISIBLE));
        SetFocus(m_hSchematic);
        Headless::RunUntilIdle();
    }
    void TearDown() override
    {
        m_pEditor.reset();
        HeadlessTest::TearDown();
    }
    // Clicks into the editor's text at a client point and lets the loop run.
    void ClickEditor(int x = 150, int y = 5)
    {
        Headless::Click(Headless::Left, 100 + x, 100 + y);
        Headless::RunUntilIdle();
    }
    static void PressKey(UINT vk, UINT modifier = 0) { PressHeadlessKey(vk, modifier); }
    HWND EditorWnd() const { return m_pEditor->m_hWnd; }

    CTestEditorOwner m_owner;
    HWND m_hSchematic = nullptr;
    std::unique_ptr<CMultiLineEditor> m_pEditor;
};

TEST_F(MultiLineEditorWindow, CreationTakesTheOwnersFontAndShowsTheMargin)
{
    EXPECT_EQ(m_pEditor->GetSelectionMargin(), true);   // 14 x 20 < 300 and 14 < 200
    EXPECT_GE(m_pEditor->GetLineHeight(), 14);
    CTestEditorOwner bigOwner;
    bigOwner.m_fontSize = 16.0f;   // 320 pixels would be needed
    CMultiLineEditor big(&bigOwner);
    ASSERT_TRUE(big.CreateEditorWindow(CWnd::FromHandle(m_hSchematic), RECT{0, 0, 300, 100}, 4));
    EXPECT_FALSE(big.GetSelectionMargin());
}

TEST_F(MultiLineEditorWindow, EscapeRightAfterTheFocusRestoresAndEndsTheEdit)
{
    ClickEditor();
    ASSERT_EQ(GetFocus(), EditorWnd());
    EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), m_pEditor.get());
    PressKey(VK_ESCAPE);
    EXPECT_EQ(m_owner.m_textChanged, 1);
    ASSERT_EQ(m_owner.m_closed.size(), 1u);
    EXPECT_EQ(m_owner.m_closed[0].first, m_owner.m_closed[0].second);
    EXPECT_EQ(m_owner.m_closed[0].second.m_lineFlags, (std::map<int, int>{{1, 4}}));
    EXPECT_EQ(GetFocus(), m_hSchematic);
    EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), nullptr);
}

TEST_F(MultiLineEditorWindow, EscapeAfterTypingBringsTheStartBack)
{
    ClickEditor(0, 5);   // the margin: the caret at the start of line 0
    Headless::TypeText("ab");
    Headless::RunUntilIdle();
    EXPECT_EQ(m_owner.m_textChanged, 2);
    EXPECT_TRUE(m_pEditor->GetText().Find("ab") >= 0);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(m_pEditor->GetText(), "first line\r\n\tsecond\r\nthird");
    ASSERT_EQ(m_owner.m_closed.size(), 1u);
    EXPECT_EQ(m_owner.m_closed[0].second.m_text, m_owner.m_closed[0].first.m_text);
}

TEST_F(MultiLineEditorWindow, TypedLineBreakKeepsTheIndentAndUndoRedoTellTheOwner)
{
    ClickEditor(250, m_pEditor->GetLineHeight() * 3 / 2);   // past the end of "\tsecond"
    ASSERT_EQ(m_pEditor->GetCursorPos().line, 1);
    PressKey(VK_END);
    PressKey(VK_RETURN);
    Headless::TypeText("x");
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pEditor->GetText(), "first line\r\n\tsecond\r\n\tx\r\nthird");
    const int changed = m_owner.m_textChanged;
    PressKey('Z', VK_CONTROL);
    EXPECT_EQ(m_pEditor->GetText(), "first line\r\n\tsecond\r\nthird");
    PressKey('Y', VK_CONTROL);
    EXPECT_EQ(m_pEditor->GetText(), "first line\r\n\tsecond\r\n\tx\r\nthird");
    EXPECT_EQ(m_owner.m_textChanged, changed + 2);
    // The warning flag stayed with "\tsecond".
    EXPECT_EQ(m_pEditor->GetLineFlags(1), 4u);
    PressKey(VK_DELETE);   // at the end: joins "\tx" and "third"
    EXPECT_EQ(m_pEditor->GetText(), "first line\r\n\tsecond\r\n\txthird");
    EXPECT_EQ(m_owner.m_textChanged, changed + 3);
}

TEST_F(MultiLineEditorWindow, ClipboardCommandsTellTheOwner)
{
    ClickEditor(m_pEditor->GetMarginWidth() + 1, 5);
    PressKey(VK_END, VK_SHIFT);   // "first line" selected
    PressKey('X', VK_CONTROL);
    EXPECT_EQ(m_pEditor->GetText(), "\r\n\tsecond\r\nthird");
    PressKey(VK_DOWN);
    PressKey('V', VK_CONTROL);
    EXPECT_EQ(m_pEditor->GetText(), "\r\nfirst line\tsecond\r\nthird");
    EXPECT_EQ(m_owner.m_textChanged, 2);
}

TEST_F(MultiLineEditorWindow, FindDialogKeepsTheEditAndGivesTheFocusBack)
{
    ClickEditor();
    bool bStillEditing = false;
    Headless::PushDialogScript([&](HWND hDlg) {
        bStillEditing = m_owner.m_closed.empty() && m_pEditor->IsModalDialogOpen();
        SetDlgItemText(hDlg, 1001, "third");
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    PressKey('F', VK_CONTROL);
    EXPECT_TRUE(bStillEditing);
    EXPECT_TRUE(m_owner.m_closed.empty());
    EXPECT_EQ(GetFocus(), EditorWnd());
    STextPos a, b;
    m_pEditor->GetSelection(a, b);
    EXPECT_EQ(a, (STextPos{2, 0}));
    EXPECT_EQ(b, (STextPos{2, 5}));
    // The edit still ends on a click elsewhere afterwards.
    Headless::Click(Headless::Left, 20, 20);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_owner.m_closed.size(), 1u);
}

TEST_F(MultiLineEditorWindow, GoToLineMovesTheCaret)
{
    ClickEditor();
    Headless::PushDialogScript([](HWND hDlg) { SetDlgItemText(hDlg, 1006, "3"); });
    PressKey('G', VK_CONTROL);
    EXPECT_EQ(m_pEditor->GetCursorPos(), (STextPos{2, 0}));
    EXPECT_TRUE(m_owner.m_closed.empty());
}

TEST_F(MultiLineEditorWindow, ClicksElsewhereEndTheEditButNotOnItsScrollBar)
{
    const struct {
        const char* name;
        Headless::EButton button;
        int x, y;   // screen
        bool ends;
    } cases[] = {
        {"ScrollBar", Headless::Left, 400 - GetSystemMetrics(SM_CXVSCROLL) / 2, 280, false},
        {"Text", Headless::Left, 250, 150, false},
        {"Schematic", Headless::Left, 20, 20, true},
        {"RightClickOnSchematic", Headless::Right, 500, 400, true},
    };
    for (const auto& c : cases) {
        m_owner.m_closed.clear();
        ClickEditor();
        ASSERT_EQ(GetFocus(), EditorWnd()) << c.name;
        Headless::Click(c.button, c.x, c.y);
        Headless::RunUntilIdle();
        EXPECT_EQ(m_owner.m_closed.size(), c.ends ? 1u : 0u) << c.name;
        EXPECT_EQ(GetFocus() == EditorWnd(), !c.ends) << c.name;
        SetFocus(m_hSchematic);
        Headless::RunUntilIdle();
    }
}

TEST_F(MultiLineEditorWindow, ContextMenuComesFromTheOwnerAndOtherCommandsReachIt)
{
    ClickEditor();
    Headless::PushMenuAnswer(ID_TEXTEDIT_SELECT_ALL);
    SendMessage(EditorWnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(EditorWnd()), MAKELPARAM(250, 150));
    Headless::RunUntilIdle();
    const auto shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    STextPos a, b;
    m_pEditor->GetSelection(a, b);
    EXPECT_EQ(b, (STextPos{2, 5}));
    // Not in the margin.
    SendMessage(EditorWnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(EditorWnd()), MAKELPARAM(102, 150));
    EXPECT_TRUE(Headless::TakeShownMenus().empty());
    // From the keyboard: at the centre.
    SendMessage(EditorWnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(EditorWnd()), MAKELPARAM(0xFFFF, 0xFFFF));
    const auto centred = Headless::TakeShownMenus();
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_GT(centred[0].pt.x, 200);
    SendMessage(EditorWnd(), WM_COMMAND, 4711, 0);
    EXPECT_EQ(m_owner.m_commands, (std::vector<UINT>{4711}));
}

}  // namespace

namespace {

TEST_F(MultiLineEditorWindow, AFocusedEditorDestroyedWithItsParentIsNoLongerTheFocusedOne)
{
    ClickEditor();
    ASSERT_EQ(CMultiLineEditor::GetFocusedEditor(), m_pEditor.get());
    DestroyWindow(m_hSchematic);
    EXPECT_EQ(m_pEditor->m_hWnd, nullptr);
    EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), nullptr);
}

} // namespace
