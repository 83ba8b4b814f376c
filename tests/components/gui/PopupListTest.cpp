// The popup list: its items and selection, the field's drawing, and the list window driven by
// synthetic mouse input and the fake clock (rows, width, arrow marks, scrolling, the choice, a
// release outside), and its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/gui/PopupList.h"
#include "core/ModuleGuiRecords.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Gdi.h"
#include "tests/components/gui/InteractionFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"

namespace {

enum { kInView, kInArea, kInFont, kInText, kInBackground, kInItems, kInRows, kInSelect };

std::string Numbered(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::string("item ") + std::to_string(i);
    return s;
}

class PopupListTest : public InteractionFixture {
protected:
    void SetUp() override
    {
        InteractionFixture::SetUp();
        RegisterTestClass("QnPopupListHost", 0, DefWindowProc);
        // the window that shows the panel, at (100, 100) on the screen
        ASSERT_TRUE(m_host.CreateEx(0, "QnPopupListHost", "host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 500),
                                    nullptr, 0));
        m_pView->m_parent.m_pWnd = &m_host;
        m_pView->m_control.SetRect(Gdiplus::RectF(50, 200, 80, 20));
        m_pList = static_cast<CInstGuiPopupList*>(Make(194));
        LinkView(m_pList);
        m_area = Feed(m_pList, kInArea, kConnectorArea);
        m_pValues->At(m_area).area = Gdiplus::RectF(1, 1, 10, 2);
        m_pValues->At(m_area).bAreaSet = true;
        m_items = Feed(m_pList, kInItems, kConnectorString);
        m_watchText = Watch(m_pList, 1);
        m_watchPosition = Watch(m_pList, 2);
        m_pLog->m_log.clear();
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        InteractionFixture::TearDown();
    }
    void Define(const std::string& items)
    {
        m_pValues->At(m_items).s = items.c_str();
        m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInItems);
    }
    // A left press on the field through the view.
    void Press()
    {
        CGuiMouseEvent event(kMouseLeftDown, Gdiplus::PointF(2, 2));
        m_pList->L2R_MouseEvent(m_pList->NewTriggerId(), &event, 0);
        EXPECT_TRUE(event.m_handled);
    }
    CQZGuiPopupList& List() { return m_pList->GetListWindow(); }
    CRect ListRect()
    {
        CRect r;
        List().GetWindowRect(&r);
        return r;
    }
    // Black pixels in the 8 x 8 box at (left, top) of the list window's image.
    int DarkIn(int left, int top)
    {
        Headless::RunUntilIdle();
        Gdiplus::Bitmap* pImage = Headless::WindowImage(List().m_hWnd);
        int dark = 0;
        for (int y = top; pImage && y < top + 8; ++y)
            for (int x = left; x < left + 8; ++x)
                dark += (probe::At(*pImage, x, y) & 0xFFFFFF) == 0;
        return dark;
    }
    // Screen y of the middle of visible row i.
    int RowY(int i) { return ListRect().top + i * List().m_rowHeight + List().m_rowHeight / 2; }

    CWnd m_host;
    CInstGuiPopupList* m_pList = nullptr;
    int m_area = 0, m_items = 0, m_watchText = 0, m_watchPosition = 0;
};

TEST_F(PopupListTest, ItemsAndSelection)
{
    Define("a,b");
    EXPECT_EQ(m_pList->R2L_GetString(0, 1), CString("a")) << "the selection falls back to the first item";
    Define("a,,b");
    EXPECT_EQ(m_pList->GetItems().size(), 3u) << "empty items are kept";
    EXPECT_EQ(m_pList->R2L_GetString(0, 1), CString("a"));
    const int select = Feed(m_pList, kInSelect, kConnectorInt);
    struct Case {
        int k;
        const char* text;
        int position;
    };
    for (const Case& c : {Case{2, "b", 2}, Case{30, "b", 2}, Case{-1, "b", 2}, Case{1, "", 1}}) {
        m_pValues->At(select).i = c.k;
        m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInSelect);
        EXPECT_EQ(m_pList->R2L_GetString(0, 1), CString(c.text)) << c.k;
        EXPECT_EQ(m_pList->R2L_GetInt(0, 2), c.position) << c.k;
    }
    // a definition without the selected text selects the first item; none when there is no item
    Define("x,y");
    EXPECT_EQ(m_pList->R2L_GetString(0, 1), CString("x"));
    Define("");
    EXPECT_EQ(m_pList->R2L_GetString(0, 1), CString(""));
    EXPECT_EQ(m_pList->R2L_GetInt(0, 2), 0);
    EXPECT_TRUE(m_pLog->m_log.empty()) << "no output fires";

    // the record is the selected text
    Define("p,q,r");
    m_pValues->At(select).i = 2;
    m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInSelect);
    const Bytes bytes = Write([&](CArchive& ar) { m_pList->SaveData(ar); });
    CInstGuiPopupList* pCopy = static_cast<CInstGuiPopupList*>(Make(194));
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 0); }), 0u);
    EXPECT_EQ(pCopy->GetSelectedText(), CString("r"));
}

TEST_F(PopupListTest, TwentyItemsShowEightRowsWithArrowMarks)
{
    Define(Numbered(20));
    Press();
    EXPECT_EQ(m_pView->m_captures, 1) << "the press captures upstream";
    ASSERT_TRUE(IsWindow(List().m_hWnd));
    EXPECT_EQ(List().m_visibleRows, 8);
    char className[32] = {};
    GetClassName(List().m_hWnd, className, sizeof className);
    EXPECT_STREQ(className, "QZPopupList");

    // as wide as the widest text plus 12, or the field when that is wider
    int widest = 0;
    HDC hdc = GetDC(List().m_hWnd);
    HGDIOBJ hOld = SelectObject(hdc, List().m_hFont);
    for (const CString& item : m_pList->GetItems()) {
        SIZE size{};
        GetTextExtentPoint32(hdc, item, item.GetLength(), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(hdc, hOld);
    ReleaseDC(List().m_hWnd, hdc);
    const CRect r = ListRect();
    EXPECT_EQ(r.Width(), std::max(widest + 12, 81));
    EXPECT_EQ(r.Height(), 8 * List().m_rowHeight + 2);
    // the first item, selected, lies over the field: (50, 200 + 1) in the host's client
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 301);

    // more items lie below only: the down mark, no up mark
    Headless::RunUntilIdle();
    Gdiplus::Bitmap* pImage = Headless::WindowImage(List().m_hWnd);
    ASSERT_NE(pImage, nullptr);
    const int w = static_cast<int>(pImage->GetWidth()), h = static_cast<int>(pImage->GetHeight());
    EXPECT_GT(DarkIn(w - 8, h - 8), 0);
    EXPECT_EQ(DarkIn(w - 8, 0), 0);
    probe::WritePng(*pImage, probe::OutputFolder() / probe::TestFileName(".png"));

    // a release without a move chooses the first item again
    Headless::MouseButton(Headless::Left, false, r.left + 5, RowY(0));
    Headless::RunUntilIdle();
    EXPECT_FALSE(IsWindow(List().m_hWnd));
}

TEST_F(PopupListTest, ThePointerAboveTheListScrollsUp)
{
    Define(Numbered(20));
    const int select = Feed(m_pList, kInSelect, kConnectorInt);
    m_pValues->At(select).i = 15;
    m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInSelect);
    Press();
    const int top = List().m_top;
    ASSERT_EQ(top, 11);
    const CRect r = ListRect();
    // items lie above and below: both marks
    EXPECT_GT(DarkIn(r.Width() - 8, 0), 0);
    EXPECT_GT(DarkIn(r.Width() - 8, r.Height() - 8), 0);
    Headless::MouseMove(r.left + 5, RowY(3));
    Headless::RunUntilIdle();
    EXPECT_EQ(List().m_marked, top + 3);
    Headless::MouseMove(r.left + 5, r.top - 120);
    Headless::RunUntilIdle();
    EXPECT_EQ(List().m_marked, -1);
    EXPECT_EQ(List().m_scrollStep, -2);
    Headless::Advance(100);
    EXPECT_EQ(List().m_top, top - 2);
    Headless::Advance(100);
    EXPECT_EQ(List().m_top, top - 4);
    Headless::Advance(1000);
    EXPECT_EQ(List().m_top, 0) << "never above the first item";
    // back inside, the timer stops
    Headless::MouseMove(r.left + 5, RowY(1));
    Headless::RunUntilIdle();
    Headless::Advance(300);
    EXPECT_EQ(List().m_top, 0);
    EXPECT_EQ(List().m_marked, 1);
    Headless::MouseButton(Headless::Left, false, r.left + 5, RowY(1));
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pList->GetSelectedText(), CString("item 1"));
}

TEST_F(PopupListTest, ChoosingTheEmptyItemAndReleasingOutside)
{
    Define("x,,y");
    Press();
    EXPECT_EQ(List().m_visibleRows, 3);
    CRect r = ListRect();
    Headless::MouseMove(r.left + 5, RowY(1));
    Headless::MouseButton(Headless::Left, false, r.left + 5, RowY(1));
    Headless::RunUntilIdle();
    EXPECT_FALSE(IsWindow(List().m_hWnd));
    EXPECT_EQ(m_pList->R2L_GetString(0, 1), CString(""));
    EXPECT_EQ(m_pList->R2L_GetInt(0, 2), 1);
    EXPECT_EQ(m_pLog->Inputs(), (std::vector<int>{m_watchText, m_watchPosition}));

    // a release outside closes the list and fires nothing, and so does the next release without a move
    for (const char* what : {"outside", "no move after a release outside"}) {
        SCOPED_TRACE(what);
        m_pLog->m_log.clear();
        Press();
        ASSERT_TRUE(IsWindow(List().m_hWnd));
        r = ListRect();
        if (std::string(what) == "outside")
            Headless::MouseMove(r.right + 40, r.bottom + 40);
        Headless::MouseButton(Headless::Left, false, r.right + 40, r.bottom + 40);
        Headless::RunUntilIdle();
        EXPECT_FALSE(IsWindow(List().m_hWnd));
        EXPECT_TRUE(m_pLog->m_log.empty());
        EXPECT_EQ(m_pList->R2L_GetString(0, 1), CString(""));
    }
}

TEST_F(PopupListTest, PressesOutsideTheFieldOrWhileCapturedPassOn)
{
    Define("a,b");
    struct Case {
        const char* what;
        Gdiplus::PointF point;
        bool captured;
    };
    for (const Case& c : {Case{"outside", Gdiplus::PointF(20, 20), false}, Case{"captured", Gdiplus::PointF(2, 2), true}}) {
        SCOPED_TRACE(c.what);
        m_pSynth->m_pCaptureHolder = c.captured ? m_pList : nullptr;
        CGuiMouseEvent event(kMouseLeftDown, c.point);
        m_pList->L2R_MouseEvent(m_pList->NewTriggerId(), &event, 0);
        EXPECT_FALSE(event.m_handled);
        EXPECT_FALSE(List().m_hWnd && IsWindow(List().m_hWnd));
    }
    m_pSynth->m_pCaptureHolder = nullptr;
    // the cursor answer over the field
    CMouseCursorInfo* pInfo = m_pList->L2R_GetMousePositionInfo(m_pList->NewTriggerId(), Gdiplus::PointF(2, 2), 0);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->m_cursorType, 0);
    EXPECT_EQ(m_pList->L2R_GetMousePositionInfo(m_pList->NewTriggerId(), Gdiplus::PointF(20, 2), 0), nullptr);
}

TEST_F(PopupListTest, TheFieldShowsTheSelectedText)
{
    Define("Selected,other");
    const int colour = Feed(m_pList, kInText, kConnectorColour);
    m_pValues->At(colour).colour = 0xFF0000FF;
    m_pValues->At(colour).bColourSet = true;
    Gdiplus::Bitmap bitmap(120, 40, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        m_pList->L2R_Draw(m_pList->NewTriggerId(), &g, Gdiplus::PointF(0, 0), 8, nullptr, 0, 0);
    }
    const probe::Box ink = probe::InkBounds(bitmap, 0xFF0000FF, 120);
    ASSERT_TRUE(ink.found);
    EXPECT_GE(ink.left, 8);
    EXPECT_GE(ink.top, 9);
    EXPECT_LE(ink.bottom, 24);
    probe::WritePng(bitmap, probe::OutputFolder() / probe::TestFileName(".png"));
}

} // namespace
