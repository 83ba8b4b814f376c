// The styled edit and the in-place edit on the headless screen: how editing ends, the owner's
// notices, word deletion, the edit menu's enabling and the font height.
#include <gtest/gtest.h>

#include <tuple>

#include "editor/support/controls/EditStyled.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Menu.h"
#include "tests/support/HeadlessFixture.h"

namespace {

LRESULT HostProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hWnd, message, wParam, lParam);
}

class COwner : public IEditorOwner {
public:
    void OnEditChanged(const CString& text) override { m_changes.push_back(text); }
    void OnEditFinished(const CString& previous, const CString& text, bool bTab, bool bSecond) override
    {
        m_finished.emplace_back(previous, text, bTab);
        EXPECT_FALSE(bSecond);
    }
    std::vector<CString> m_changes;
    std::vector<std::tuple<CString, CString, bool>> m_finished;
};

} // namespace

class EditControlsTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("QnEditHost", 0, HostProc);
        ASSERT_TRUE(m_host.CreateEx(0, "QnEditHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        m_hOther = CreateWindowEx(0, "QnEditHost", "", WS_POPUP | WS_VISIBLE, 500, 0, 200, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    void TearDown() override
    {
        m_edit.DestroyWindow();
        m_host.DestroyWindow();
        HeadlessTest::TearDown();
    }
    // Creates the in-place edit over (10, 10) .. (210, 30) with the text and gives it the focus.
    void StartEdit(const char* pszText, DWORD extraStyle = 0)
    {
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | extraStyle, CRect(10, 10, 210, 30), &m_host, 1));
        m_edit.SetWindowText(pszText);
        m_edit.SetFocus();
        m_edit.SetSel(0, -1);
        Headless::RunUntilIdle();
    }
    CString Text()
    {
        CString text;
        m_edit.GetWindowText(text);
        return text;
    }
    void Press(UINT vk)
    {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
        Headless::RunUntilIdle();
    }

    CWnd m_host;
    HWND m_hOther = nullptr;
    COwner m_owner;
    CEditAutoClose m_edit{&m_owner};
};

TEST_F(EditControlsTest, EscapeRestoresTheTextFromWhenTheEditGotTheFocus)
{
    StartEdit("start");
    Headless::TypeText("xy");
    Headless::RunUntilIdle();
    EXPECT_EQ(Text(), "xy");
    EXPECT_FALSE(m_owner.m_changes.empty());
    Press(VK_ESCAPE);
    ASSERT_EQ(m_owner.m_finished.size(), 1u);
    EXPECT_EQ(m_owner.m_finished[0], std::make_tuple(CString("start"), CString("start"), false));
    EXPECT_EQ(m_edit.m_hWnd, nullptr);
}

TEST_F(EditControlsTest, ReturnAndTabEndASingleLineEditOnly)
{
    struct {
        UINT key;
        bool tab;
    } const cases[] = {{VK_RETURN, false}, {VK_TAB, true}};
    for (const auto& c : cases) {
        m_owner.m_finished.clear();
        StartEdit("name");
        Headless::TypeText("new");
        Press(c.key);
        ASSERT_EQ(m_owner.m_finished.size(), 1u);
        EXPECT_EQ(m_owner.m_finished[0], std::make_tuple(CString("name"), CString("new"), c.tab));
        // In a multi-line edit both keys are input.
        m_owner.m_finished.clear();
        StartEdit("", ES_MULTILINE | ES_WANTRETURN);
        Press(c.key);
        EXPECT_TRUE(m_owner.m_finished.empty());
        EXPECT_NE(m_edit.m_hWnd, nullptr);
        m_edit.EndEdit(false, false);
    }
}

TEST_F(EditControlsTest, AClickElsewhereEndsTheEditAndStillReachesItsWindow)
{
    StartEdit("name");
    Headless::StartLog(m_hOther);
    Headless::Click(Headless::Left, 550, 50);
    Headless::RunUntilIdle();
    ASSERT_EQ(m_owner.m_finished.size(), 1u);
    int presses = 0;
    for (const auto& m : Headless::TakeLog(m_hOther))
        presses += m.message == WM_LBUTTONDOWN;
    EXPECT_EQ(presses, 1);
}

TEST_F(EditControlsTest, AClickOnTheEditOrWhileACaptureIsHeldChangesNothing)
{
    StartEdit("name");
    Headless::Click(Headless::Left, 50, 20);
    Headless::RunUntilIdle();
    EXPECT_TRUE(m_owner.m_finished.empty());
    ::SetCapture(m_host.m_hWnd);
    Headless::MouseButton(Headless::Left, true, 550, 50);
    Headless::RunUntilIdle();
    EXPECT_TRUE(m_owner.m_finished.empty());
    EXPECT_EQ(::GetFocus(), m_edit.m_hWnd);
    ::ReleaseCapture();
}

TEST_F(EditControlsTest, LosingTheFocusTwiceGivesOneNotice)
{
    StartEdit("name");
    ::SetFocus(m_hOther);
    Headless::RunUntilIdle();
    m_edit.EndEdit(false, false);
    ASSERT_EQ(m_owner.m_finished.size(), 1u);
    EXPECT_EQ(std::get<2>(m_owner.m_finished[0]), false);
    EXPECT_EQ(CEditAutoClose::GetCurrent(), nullptr);
}

TEST_F(EditControlsTest, CtrlBackspaceDeletesTheWordBeforeTheCaret)
{
    struct {
        int selStart, selEnd;
        const char* expected;
    } const cases[] = {{12, 12, "alpha"}, {0, 2, "pha beta  "}, {0, 0, "alpha beta  "}};
    for (const auto& c : cases) {
        StartEdit("alpha beta  ");
        m_edit.SetSel(c.selStart, c.selEnd);
        Headless::Key(VK_CONTROL, true);
        Press(VK_BACK);
        Headless::Key(VK_CONTROL, false);
        Headless::RunUntilIdle();
        EXPECT_EQ(Text(), c.expected) << c.selStart << ".." << c.selEnd;
        m_edit.EndEdit(false, false);
    }
}

TEST_F(EditControlsTest, SelectAllIsDisabledForAnEmptyOrWhollySelectedText)
{
    StartEdit("");
    EXPECT_FALSE(m_edit.OnUpdateEditSelectAll());
    m_edit.SetWindowText("text");
    m_edit.SetSel(1, 2);
    EXPECT_TRUE(m_edit.OnUpdateEditSelectAll());
    EXPECT_TRUE(m_edit.OnUpdateEditCopy());
    m_edit.SetSel(0, 4);
    EXPECT_FALSE(m_edit.OnUpdateEditSelectAll());
    m_edit.SetSel(2, 2);
    EXPECT_FALSE(m_edit.OnUpdateEditCut());
    m_edit.SetReadOnly(TRUE);
    m_edit.SetSel(1, 3);
    EXPECT_FALSE(m_edit.OnUpdateEditCut());
    EXPECT_TRUE(m_edit.OnUpdateEditCopy());
}

TEST_F(EditControlsTest, EditMenuShowsAtTheRequestPointOrTheClientCentre)
{
    StartEdit("text");
    m_edit.SetSel(0, 4);
    m_edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_edit.m_hWnd), MAKELPARAM(-1, -1));
    m_edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_edit.m_hWnd), MAKELPARAM(30, 40));
    const auto menus = Headless::TakeShownMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].pt.x, 110);   // client centre (100, 10) at (10, 10)
    EXPECT_EQ(menus[0].pt.y, 20);
    EXPECT_EQ(menus[1].pt.x, 30);
    EXPECT_EQ(menus[1].pt.y, 40);
    bool selectAllGreyed = false, copyEnabled = false;
    for (const auto& item : menus[0].items) {
        if (item.id == kEditSelectAllId)
            selectAllGreyed = (item.flags & MF_GRAYED) != 0;
        if (item.id == kEditCopyId)
            copyEnabled = !(item.flags & MF_GRAYED);
    }
    EXPECT_TRUE(selectAllGreyed);
    EXPECT_TRUE(copyEnabled);
}

TEST_F(EditControlsTest, FontHeightIsRoundedAndZeroMeansTheClientHeight)
{
    StartEdit("text");
    struct {
        float height;
        int cell;
    } const cases[] = {{0.0f, 20}, {10.4f, 10}, {10.5f, 11}};
    for (const auto& c : cases) {
        m_edit.SetEditFont("Arial", 1, c.height);
        LOGFONT lf{};
        ASSERT_NE(GetObject(m_edit.GetFont(), sizeof lf, &lf), 0);
        EXPECT_EQ(lf.lfHeight, c.cell) << c.height;
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        // The whole cell, descenders included, fits the height asked for.
        HDC hdc = ::GetDC(m_edit.m_hWnd);
        const HGDIOBJ hOld = ::SelectObject(hdc, m_edit.GetFont());
        TEXTMETRIC tm{};
        ASSERT_TRUE(::GetTextMetrics(hdc, &tm));
        ::SelectObject(hdc, hOld);
        ::ReleaseDC(m_edit.m_hWnd, hdc);
        EXPECT_NEAR(tm.tmAscent + tm.tmDescent, c.cell, 1) << c.height;
    }
}

TEST_F(EditControlsTest, TheEditAnswersItsOwnColourRequest)
{
    m_edit.SetBackColor(0xFF102030);
    m_edit.m_textColour = 0xFF405060;
    StartEdit("text");
    HDC hdc = ::GetDC(m_edit.m_hWnd);
    const HBRUSH hBrush = reinterpret_cast<HBRUSH>(
        m_host.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(m_edit.m_hWnd)));
    EXPECT_EQ(hBrush, m_edit.GetBackBrush());
    EXPECT_EQ(::GetBkColor(hdc), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(::GetTextColor(hdc), RGB(0x40, 0x50, 0x60));
    ::ReleaseDC(m_edit.m_hWnd, hdc);
}
