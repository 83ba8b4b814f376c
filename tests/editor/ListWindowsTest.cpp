// The navigator and bookmark panels, the zoom indicator and the status-text notice, headless on the
// fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "editor/SchematicViewport.h"
#include "editor/support/Styles.h"
#include "editor/support/graphics/ItemLists.h"
#include "editor/support/toolbox/ItemListPanel.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "editor/support/toolbox/ToolboxFilterWnd.h"
#include "editor/support/toolbox/ToolboxSearchWnd.h"
#include "editor/support/toolbox/ZoomIndicator.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Time.h"
#include "support/ImageProbe.h"
#include "tests/editor/SchematicFixture.h"
#include "tests/editor/StatusReceiver.h"

using Gdiplus::RectF;

namespace {

// A panel that notes the strip's offset at every paint and can let time pass while it paints.
class CRecordingPanel : public CItemListPanel {
public:
    CRecordingPanel() : CItemListPanel(UiStyle::ColorBookmarkScrollbarTrack, UiStyle::ColorBookmarkScrollbarHandle) {}
    void DrawContent(Gdiplus::Graphics* pGraphics) override
    {
        CItemListPanel::DrawContent(pGraphics);
        m_offsets.push_back(GetList() ? GetList()->GetScrollOffset() : 0);
        if (m_msPerPaint)
            AdvanceFakeClock(m_msPerPaint);
    }
    void OnItemCountChanged(int count) override { m_counts.push_back(count); }
    std::vector<float> m_offsets;
    std::vector<int> m_counts;
    ULONGLONG m_msPerPaint = 0;
};

class ListWindowsTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        Headless::Reset();
        SetFakeClock(1000);
        LoadUiStyles();
        WNDCLASSEX wc{};
        if (!GetClassInfoEx(nullptr, "QnListWindowsTest", &wc)) {
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "QnListWindowsTest";
            ASSERT_NE(RegisterClassEx(&wc), 0);
        }
        ASSERT_TRUE(m_main.CreateEx(0, "QnListWindowsTest", "main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                    nullptr));
        m_viewport.BindEngine(m_pSynth.get());
    }
    void TearDown() override
    {
        AfxSetMainWnd(nullptr);
        m_main.DestroyWindow();
        Headless::Reset();
        ClearFakeClock();
        ResetStylesForTest();
        SchematicFixture::TearDown();
    }
    // n modules side by side in a strip of the viewport's bookmarks.
    CGOBookmarkItemList& Strip(int n)
    {
        for (int i = 0; i < n; ++i)
            m_viewport.SetBookmark(CSchematicItem(AddModule(m_pModule)), i);
        return m_viewport.GetBookmarks();
    }
    // The moves between successive paints.
    static std::vector<float> Moves(const std::vector<float>& offsets, float start)
    {
        std::vector<float> moves;
        for (float o : offsets) {
            moves.push_back(start - o);
            start = o;
        }
        return moves;
    }

    CStatusReceiver m_main;
    CSchematicViewport m_viewport{nullptr};
};

TEST_F(ListWindowsTest, PanelSizesTheStripAndKeepsTheOffsetInRange)
{
    GetUiThemeStyles().SetValue(UiStyle::ColorBookmarkBackground, CStyleValue(CString(), DWORD(0xFF123456)));
    CRecordingPanel panel;
    ASSERT_TRUE(panel.Create(&m_main, 7, CRect(0, 0, 300, 100)));
    EXPECT_TRUE(panel.IsReady());
    panel.AttachList(&Strip(3));
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::ClientPixel(panel.GetSafeHwnd(), 1, 50), 0x123456u);   // the strip's background
    EXPECT_EQ(panel.m_counts, (std::vector<int>{0, 3}));
    CGOViewportItemList& list = *panel.GetList();
    EXPECT_TRUE(RectsEqual(list.GetRect(), RectF(0, 0, 300, 100)));
    EXPECT_FLOAT_EQ(list.GetMinScrollOffset(), -105);
    EXPECT_FLOAT_EQ(panel.GetScrollBar().GetThumbSize(), 195.0f / 300);
    EXPECT_TRUE(RectsEqual(panel.GetScrollBar().GetRect(), RectF(0, 90, 300, 10)));

    struct Case {
        float by, offset, position;
    } cases[] = {{-500, -105, 1}, {20, -85, 85.0f / 105}, {200, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        panel.ScrollBy(c.by);
        EXPECT_FLOAT_EQ(list.GetScrollOffset(), c.offset);
        EXPECT_FLOAT_EQ(panel.GetScrollBar().GetPosition(), c.position);
    }

    // A strip that fits keeps offset and position 0 and a whole thumb.
    CGONavigatorItemList empty(&m_viewport);
    panel.AttachList(&empty);
    panel.ScrollBy(-50);
    EXPECT_EQ(empty.GetScrollOffset(), 0);
    EXPECT_EQ(panel.GetScrollBar().GetPosition(), 0);
    EXPECT_EQ(panel.GetScrollBar().GetThumbSize(), 1);
    EXPECT_EQ(panel.m_counts.back(), 0);
}

TEST_F(ListWindowsTest, AnimatedScrollHalvesUntilAPixelIsLeftUnlessFiftyMillisecondsPass)
{
    struct Case {
        ULONGLONG msPerPaint;
        std::vector<float> moves;
    } cases[] = {
        {0, {50, 25, 12.5f, 6.25f, 3.125f, 1.5625f, 0.78125f, 0.78125f}},
        // 30 ms per paint: the third pass starts 60 ms in and takes the rest.
        {30, {50, 25, 25}},
    };
    CGOBookmarkItemList& strip = Strip(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msPerPaint);
        CRecordingPanel panel;
        ASSERT_TRUE(panel.Create(&m_main, 7, CRect(0, 0, 300, 100)));
        panel.AttachList(&strip);
        panel.ScrollBy(1000);
        panel.m_offsets.clear();
        panel.m_msPerPaint = c.msPerPaint;
        panel.AnimateScrollBy(-100);
        EXPECT_EQ(Moves(panel.m_offsets, 0), c.moves);
        EXPECT_FLOAT_EQ(strip.GetScrollOffset(), -100);
        panel.AttachList(nullptr);
    }
}

TEST_F(ListWindowsTest, SelectedItemIsScrolledIntoViewAtOnceOrAnimated)
{
    CGOBookmarkItemList& strip = Strip(3);
    CInstCustom* pLast = strip.GetItems()[2]->GetModule();   // at x = 269, 133 wide: 102 past the edge
    Show(pLast);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        CRecordingPanel panel;
        ASSERT_TRUE(panel.Create(&m_main, 7, CRect(0, 0, 300, 100)));
        panel.AttachList(&strip);   // shows the selected item without animation
        EXPECT_FLOAT_EQ(strip.GetScrollOffset(), -102);
        panel.ScrollBy(1000);
        panel.m_offsets.clear();
        panel.ShowSelectedItem(smooth);
        EXPECT_FLOAT_EQ(strip.GetScrollOffset(), -102);
        // At once: one repaint; animated: a paint for every halving step.
        EXPECT_EQ(panel.m_offsets.size() > 2, smooth);
        // Already in view: nothing moves.
        panel.m_offsets.clear();
        panel.ShowSelectedItem(smooth);
        EXPECT_FLOAT_EQ(strip.GetScrollOffset(), -102);
        panel.AttachList(nullptr);
    }
}

TEST_F(ListWindowsTest, ViewportRefreshesItsPanelsUnlessRedrawIsOff)
{
    Strip(2);
    CRecordingPanel navigator, bookmarks;
    ASSERT_TRUE(navigator.Create(&m_main, 7, CRect(0, 0, 300, 100)));
    ASSERT_TRUE(bookmarks.Create(&m_main, 8, CRect(0, 100, 300, 200)));
    m_viewport.SetNavigatorPanel(&navigator);
    m_viewport.SetBookmarkPanel(&bookmarks);
    EXPECT_EQ(navigator.GetList(), &m_viewport.GetNavigator());
    EXPECT_EQ(bookmarks.GetList(), &m_viewport.GetBookmarks());
    bookmarks.m_offsets.clear();
    m_viewport.RefreshPanels(false, true);
    EXPECT_EQ(bookmarks.m_offsets.size(), 1u);
    m_viewport.DisablePanelRedraw();
    m_viewport.RefreshPanels(false, true);
    EXPECT_EQ(bookmarks.m_offsets.size(), 1u);
    m_viewport.EnablePanelRedraw();
    m_viewport.RefreshPanels(true, false);
    EXPECT_EQ(bookmarks.m_offsets.size(), 2u);
    m_viewport.SetBookmarkPanel(nullptr);
    EXPECT_EQ(bookmarks.GetList(), nullptr);
    m_viewport.SetNavigatorPanel(nullptr);
}

TEST_F(ListWindowsTest, ZoomPositionIsLogarithmicFromOneToTwoHundred)
{
    struct Case {
        float zoom, position;
    } cases[] = {{1, 0}, {200, 1}, {1 + 9 * 199 / 99.0f, 0.5f}, {8, 0.3258f}, {400, 1}, {0.5f, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(CZoomIndicator::ZoomPosition(c.zoom), c.position, 1e-4) << c.zoom;
}

TEST_F(ListWindowsTest, ZoomIndicatorLaysOutFromTheRightAndFollowsItsViewport)
{
    CZoomIndicator bar;
    ASSERT_TRUE(bar.Create(&m_main, 9, CRect(0, 0, 600, 30)));
    // Without a viewport: no icons or slider, "---".
    EXPECT_TRUE(bar.IsDetached());
    EXPECT_FALSE(bar.GetSlider().IsVisible());
    EXPECT_EQ(bar.GetReadouts().GetText(3).GetText(), "---");
    EXPECT_TRUE(RectsEqual(bar.GetReadouts().GetRect(), RectF(380, 2, 210, 25)));
    EXPECT_TRUE(RectsEqual(bar.GetCaption().GetRect(), RectF(10, 2, 360, 27)));

    Show(m_pModule);
    m_pModule->SetZoom(8);
    m_viewport.SetZoomIndicator(&bar);
    EXPECT_EQ(bar.GetViewport(), &m_viewport);
    EXPECT_FALSE(bar.IsDetached());
    EXPECT_TRUE(RectsEqual(bar.GetIcons().GetRect(), RectF(574, 7.5f, 16, 16)));
    EXPECT_TRUE(RectsEqual(bar.GetReadouts().GetRect(), RectF(354, 2, 210, 25)));
    EXPECT_TRUE(RectsEqual(bar.GetSlider().GetRect(), RectF(212, 6.5f, 132, 18)));
    EXPECT_TRUE(RectsEqual(bar.GetCaption().GetRect(), RectF(10, 2, 192, 27)));
    EXPECT_TRUE(RectsEqual(bar.GetSlider().GetTrack().GetRect(), RectF(228, 6.5f, 100, 18)));
    EXPECT_NEAR(bar.GetSlider().GetPosition(), 0.3258f, 1e-4);
    m_viewport.SetZoom(200);
    EXPECT_FLOAT_EQ(bar.GetSlider().GetPosition(), 1);

    // Detaching from either side clears both.
    bar.SetViewport(nullptr);
    EXPECT_EQ(m_viewport.GetZoomIndicator(), nullptr);
    EXPECT_TRUE(bar.IsDetached());
    m_viewport.SetZoomIndicator(&bar);
    m_viewport.SetZoomIndicator(nullptr);
    EXPECT_EQ(bar.GetViewport(), nullptr);
}

TEST_F(ListWindowsTest, ZoomSliderDrawsItsKnobAtThePositionAndHitsItsParts)
{
    GetUiThemeStyles().SetValue(UiStyle::ColorToolboxFilterZoomKnobFill, CStyleValue(CString(), DWORD(0xFFFF00FF)));
    CGOZoomSlider slider;
    slider.SetRect(RectF(0, 0, 132, 18));   // track from 16 to 116
    Gdiplus::Bitmap page(140, 20, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&page);
    struct Case {
        float position;
        int centre;
    } cases[] = {{0, 16 + 9}, {0.5f, 66}, {1, 116 - 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        slider.SetPosition(c.position);
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        slider.Draw(&g, 1, Gdiplus::PointF());
        const probe::Box knob = probe::InkBounds(page, 0xFFFF00FF, 40);
        ASSERT_TRUE(knob.found);
        EXPECT_NEAR((knob.left + knob.right) / 2.0, c.centre, 1.5);
    }
    EXPECT_EQ(slider.HitTest(Gdiplus::PointF(5, 9)), &slider.GetOutButton());
    EXPECT_EQ(slider.HitTest(Gdiplus::PointF(60, 9)), &slider.GetTrack());
    EXPECT_EQ(slider.HitTest(Gdiplus::PointF(127, 9)), &slider.GetInButton());
    EXPECT_EQ(slider.HitTest(Gdiplus::PointF(14, 1)), &slider);
    EXPECT_FALSE(slider.SetPosition(1.5f));   // already at the end
}

TEST_F(ListWindowsTest, StatusTextsAreSentOnTheStackOrPostedForTheReceiverToDelete)
{
    CZoomIndicator bar;
    ASSERT_TRUE(bar.Create(&m_main, 9, CRect(0, 0, 600, 30)));
    bar.PostStatusText("a", "b", false);   // no main window yet: nothing goes anywhere
    Headless::RunUntilIdle();
    EXPECT_TRUE(m_main.m_received.empty());

    AfxSetMainWnd(&m_main);
    bar.PostStatusText("sent", "now", true);
    ASSERT_EQ(m_main.m_received.size(), 1u);
    EXPECT_EQ(m_main.m_received[0].deleteFlag, 0);
    bar.PostStatusText("posted", "later", false);
    EXPECT_EQ(m_main.m_received.size(), 1u);
    Headless::RunUntilIdle();
    ASSERT_EQ(m_main.m_received.size(), 2u);
    const CStatusReceiver::Received& posted = m_main.m_received[1];
    EXPECT_EQ(posted.first, "posted");
    EXPECT_EQ(posted.second, "later");
    EXPECT_EQ(posted.deleteFlag, 1);
    EXPECT_EQ(posted.from, bar.GetSafeHwnd());
    EXPECT_EQ(posted.id, 9u);
}

// A button that fills its rectangle.
class CFilledButton : public CGOButton {
public:
    explicit CFilledButton(const RectF& r) : CGOButton(r, true) {}
    void Draw(Gdiplus::Graphics* pGraphics, float, const Gdiplus::PointF&) override
    {
        const Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF00FF00)};
        pGraphics->FillRectangle(&brush, m_rect);
    }
};

TEST_F(ListWindowsTest, FilterPanelClearsEveryButtonsSelectionAndPaintsItsLists)
{
    GetUiThemeStyles().SetValue(UiStyle::ColorToolboxFilterBackground, CStyleValue(CString(), DWORD(0xFF202020)));
    CToolboxFilterWnd filter;
    ASSERT_TRUE(filter.Create(&m_main, 5, CRect(0, 0, 200, 40)));
    filter.AddButton(std::make_unique<CFilledButton>(RectF(10, 10, 10, 10)));
    filter.AddObject(std::make_unique<CFilledButton>(RectF(30, 10, 10, 10)));
    filter.GetButtons()[0]->SetSelected(true);
    static_cast<CGOButton*>(filter.GetObjects()[0].get())->SetSelected(true);
    filter.ClearSelection(true);
    EXPECT_FALSE(filter.GetButtons()[0]->IsSelected());
    EXPECT_FALSE(static_cast<CGOButton*>(filter.GetObjects()[0].get())->IsSelected());
    EXPECT_EQ(Headless::ClientPixel(filter.GetSafeHwnd(), 2, 2), 0x202020u);
    EXPECT_EQ(Headless::ClientPixel(filter.GetSafeHwnd(), 15, 15), 0x00FF00u);
    EXPECT_EQ(Headless::ClientPixel(filter.GetSafeHwnd(), 35, 15), 0x00FF00u);
}

TEST_F(ListWindowsTest, SearchFieldTellsItsParentOfTypedTextButNotOfAQuietClear)
{
    CToolboxSearchWnd search;
    ASSERT_TRUE(search.Create(&m_main, 6, CRect(0, 0, 200, 30)));
    EXPECT_FALSE(search.GetClearButton().IsVisible());
    search.Activate();
    EXPECT_EQ(CWnd::GetFocus(), &search.GetEdit());
    Headless::TypeText("osc");
    Headless::RunUntilIdle();
    EXPECT_EQ(search.GetText(), "osc");
    EXPECT_TRUE(search.GetClearButton().IsVisible());
    const WPARAM change = MAKEWPARAM(6, EN_CHANGE);
    EXPECT_EQ(std::count(m_main.m_commands.begin(), m_main.m_commands.end(), change), 3);

    // Activating the focused field keeps the caret; from elsewhere it selects everything.
    search.Activate();
    int start = -1, end = -1;
    search.GetEdit().GetSel(start, end);
    EXPECT_EQ(start, end);
    m_main.SetFocus();
    search.Activate();
    search.GetEdit().GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);

    m_main.m_commands.clear();
    search.Clear(false);
    EXPECT_TRUE(m_main.m_commands.empty());
    EXPECT_EQ(search.GetText(), "");
    EXPECT_FALSE(search.GetClearButton().IsVisible());
    CString shown;
    search.GetEdit().GetWindowText(shown);
    EXPECT_EQ(shown, "");
    search.Clear(true);
    EXPECT_EQ(m_main.m_commands, std::vector<WPARAM>{change});
}

} // namespace
