// The editor's tooltip on the headless screen: delay, placement, display time, lines and colours.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/support/Styles.h"
#include "editor/support/controls/ToolTip.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/HeadlessFixture.h"

namespace {

LRESULT OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// An owner that relays what it pre-translates and records the show notice.
class COwner : public CWnd {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        m_pTip->RelayEvent(pMsg);
        return FALSE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        (void)lParam, (void)pResult;
        m_notices.push_back(wParam);
        m_shownAtNotice = m_pTip->IsShown();
        return TRUE;
    }
    CToolTip* m_pTip = nullptr;
    std::vector<WPARAM> m_notices;
    bool m_shownAtNotice = false;
};

} // namespace

class ToolTipTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("QnTipOwner", 0, OwnerProc);
        m_owner.m_pTip = &m_tip;
        ASSERT_TRUE(m_owner.CreateEx(0, "QnTipOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr));
        ASSERT_TRUE(m_tip.Create(&m_owner));
        m_tip.SetText("hello");
    }
    void TearDown() override
    {
        m_tip.DestroyWindow();
        m_owner.DestroyWindow();
        HeadlessTest::TearDown();
    }
    // Rests the mouse at the point inside a hot rectangle around it and arms the tooltip.
    void RestAt(int x, int y)
    {
        m_tip.m_hotRect = CRect(x - 50, y - 50, x + 50, y + 50);
        Headless::MouseMove(x, y);
        Headless::RunUntilIdle();
        m_tip.Activate();
    }
    CRect TipRect()
    {
        CRect r;
        m_tip.GetWindowRect(&r);
        return r;
    }

    COwner m_owner;
    CToolTip m_tip;
};

TEST_F(ToolTipTest, ShowsAfterRestingForTheDelayBelowRightOfTheRestPoint)
{
    RestAt(300, 200);
    Headless::Advance(990);
    EXPECT_FALSE(m_tip.IsShown());
    Headless::Advance(20);
    ASSERT_TRUE(m_tip.IsShown());
    EXPECT_EQ(TipRect().left, 308);
    EXPECT_EQ(TipRect().top, 224);
    EXPECT_EQ(m_owner.m_notices, std::vector<WPARAM>{kToolTipShowNotify});
    EXPECT_FALSE(m_owner.m_shownAtNotice);
}

TEST_F(ToolTipTest, AMouseThatKeepsMovingNeverShowsIt)
{
    RestAt(300, 200);
    for (int i = 0; i < 10; ++i) {
        Headless::Advance(500);
        Headless::MouseMove(300 + (i % 2 ? 5 : -5), 200);
        Headless::RunUntilIdle();
    }
    EXPECT_FALSE(m_tip.IsShown());
}

TEST_F(ToolTipTest, OnlyTheRightEdgeIsHeldOnTheScreen)
{
    RestAt(1900, 1060);
    Headless::Advance(1010);
    ASSERT_TRUE(m_tip.IsShown());
    EXPECT_EQ(TipRect().right, 1920);
    EXPECT_EQ(TipRect().top, 1084);
}

TEST_F(ToolTipTest, HidesAfterTheDisplayTimeUntilRearmed)
{
    RestAt(300, 200);
    Headless::Advance(1010);
    ASSERT_TRUE(m_tip.IsShown());
    Headless::Advance(60000, 1000);
    EXPECT_FALSE(m_tip.IsShown());
    EXPECT_FALSE(m_tip.IsActive());
    m_tip.Activate();
    Headless::Advance(5000);
    EXPECT_FALSE(m_tip.IsShown()) << "the hot rectangle was emptied";
    m_tip.Hide();
    RestAt(300, 200);
    Headless::Advance(1010);
    EXPECT_TRUE(m_tip.IsShown());
}

TEST_F(ToolTipTest, APressOrMoveAwayHidesIt)
{
    RestAt(300, 200);
    Headless::Advance(1010);
    ASSERT_TRUE(m_tip.IsShown());
    Headless::MouseMove(310, 200);
    Headless::RunUntilIdle();
    EXPECT_FALSE(m_tip.IsShown());
    RestAt(300, 200);
    Headless::Advance(1010);
    ASSERT_TRUE(m_tip.IsShown());
    Headless::MouseButton(Headless::Left, true, 300, 200);
    Headless::RunUntilIdle();
    EXPECT_FALSE(m_tip.IsShown());
}

TEST_F(ToolTipTest, TextSplitsIntoLinesWithoutEmptyOnes)
{
    struct {
        const char* text;
        std::vector<CString> lines;
    } const cases[] = {{"a\nb", {"a", "b"}}, {"\na\n\n\nb\n", {"a", "b"}}, {"", {}}, {"one", {"one"}}};
    for (const auto& c : cases) {
        m_tip.SetText(c.text);
        EXPECT_EQ(m_tip.GetLines(), c.lines) << c.text;
    }
}

TEST_F(ToolTipTest, CreateWithoutOwnerFails)
{
    CToolTip tip;
    EXPECT_FALSE(tip.Create(nullptr));
    EXPECT_EQ(tip.m_hWnd, nullptr);
}

class ToolTipPaintTest : public ToolTipTest {
protected:
    void SetUp() override
    {
        m_savedRunMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        ResetStylesForTest();
        ToolTipTest::SetUp();
        for (auto [id, colour] : {std::pair{UiStyle::ColorTooltipBackground, kBack}, {UiStyle::ColorTooltipBorder, kBorder},
                                  {UiStyle::ColorTooltipTitle, kTitle}, {UiStyle::ColorTooltipText, kText}}) {
            GetUiStyle(id);
            GetUiThemeStyles().SetValue(id, CStyleValue("", colour));
        }
    }
    void TearDown() override
    {
        ToolTipTest::TearDown();
        SetRunMode(m_savedRunMode);
        ResetStylesForTest();
    }
    // Every pixel inside the border with ink of the red title or the blue text (text is smoothed,
    // so the hue decides, not the exact colour), row by row.
    template <class Visit> void ForEachInk(DWORD colour, Visit visit)
    {
        const CRect r = TipRect();
        const bool red = colour == kTitle;
        for (int y = 1; y < r.Height() - 1; ++y)
            for (int x = 1; x < r.Width() - 1; ++x) {
                const DWORD p = Headless::ClientPixel(m_tip.m_hWnd, x, y);
                const int cr = (p >> 16) & 0xFF, cg = (p >> 8) & 0xFF, cb = p & 0xFF;
                if (red ? cr - cg > 60 && cr - cb > 60 : cb - cr > 60 && cb - cg > 60)
                    visit(x, y);
            }
    }
    std::vector<int> RowsWith(DWORD colour)
    {
        std::vector<int> rows;
        ForEachInk(colour, [&](int, int y) {
            if (rows.empty() || rows.back() != y)
                rows.push_back(y);
        });
        return rows;
    }
    // How many pixels carry the colour's hue, and the rightmost of them.
    std::pair<int, int> InkOf(DWORD colour)
    {
        int count = 0, right = -1;
        ForEachInk(colour, [&](int x, int) {
            ++count;
            right = std::max(right, x);
        });
        return {count, right};
    }
    static constexpr DWORD kBack = 0xFFFFFFE0, kBorder = 0xFF101010, kTitle = 0xFFC00000, kText = 0xFF0000C0;
    int m_savedRunMode = kRunModeUnset;
};

TEST_F(ToolTipPaintTest, TitleLineInTheTitleColourThenTextLines)
{
    m_tip.SetText("Title\nbody");
    RestAt(300, 200);
    Headless::Advance(1010);
    ASSERT_TRUE(m_tip.IsShown());
    Headless::RunUntilIdle();
    const CRect r = TipRect();
    EXPECT_EQ(Headless::ClientPixel(m_tip.m_hWnd, 0, 0), kBorder & 0xFFFFFF);
    EXPECT_EQ(Headless::ClientPixel(m_tip.m_hWnd, r.Width() - 1, r.Height() - 1), kBorder & 0xFFFFFF);
    EXPECT_EQ(Headless::ClientPixel(m_tip.m_hWnd, 3, 3), kBack & 0xFFFFFF);
    const std::vector<int> title = RowsWith(kTitle), text = RowsWith(kText);
    ASSERT_FALSE(title.empty());
    ASSERT_FALSE(text.empty());
    EXPECT_LT(title.back(), text.front()) << "the title line lies above the text line";
    // One line only: the text colour and no title.
    m_tip.Hide();
    m_tip.SetText("alone");
    RestAt(300, 200);
    Headless::Advance(1010);
    Headless::RunUntilIdle();
    EXPECT_TRUE(RowsWith(kTitle).empty());
    EXPECT_FALSE(RowsWith(kText).empty());
}

TEST_F(ToolTipPaintTest, TitleLineIsSetBoldAndTextLinesRegular)
{
    // The same words on both lines: the bold title takes more ink and more width.
    m_tip.SetText("Wave Mixer\nWave Mixer");
    RestAt(300, 200);
    Headless::Advance(1010);
    ASSERT_TRUE(m_tip.IsShown());
    Headless::RunUntilIdle();
    const auto [titleInk, titleRight] = InkOf(kTitle);
    const auto [textInk, textRight] = InkOf(kText);
    ASSERT_GT(textInk, 0);
    EXPECT_GT(titleInk, textInk * 5 / 4) << titleInk << " " << textInk;
    EXPECT_GT(titleRight, textRight);
}
