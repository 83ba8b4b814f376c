// The toolbox's item list window on the headless screen and the fake clock: the empty texts and
// the progress strip, offsets kept in range, the current entry scrolled into view at once or in
// five frames, and previews kept only near the view; the toolbox window tiling it under the search
// row and the filter panel.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "core/InstCustom.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxItemsWnd.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/win32/Headless.h"
#include "support/ImageProbe.h"
#include "tests/editor/SchematicWndFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

class CPlainInst : public CInst {
public:
    CPlainInst() : CInst(1042, nullptr, nullptr) {}
    CString GetName() override { return "Entry"; }
};

// Notes the offset of every painted frame.
class CCountingItemsWnd : public CToolboxItemsWnd {
public:
    void Paint(Gdiplus::Graphics* pGraphics) override
    {
        CToolboxItemsWnd::Paint(pGraphics);
        m_frames.push_back(GetScrollOffset());
    }
    std::vector<float> m_frames;
};

class CParent : public CWnd {};

class ToolboxItemsWndTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        LoadUiStyles();
        WNDCLASSEX wc{};
        if (!GetClassInfoEx(nullptr, "QnItemsWndTest", &wc)) {
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "QnItemsWndTest";
            ASSERT_NE(RegisterClassEx(&wc), 0);
        }
        ASSERT_TRUE(m_parent.CreateEx(0, "QnItemsWndTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr));
        ASSERT_TRUE(m_list.Create(&m_parent, 3, CRect(0, 0, 200, 120)));
        m_list.SetImageScale(0);   // 21-pixel rows
    }
    void TearDown() override
    {
        m_list.SetItems({});
        m_entries.clear();
        m_list.DestroyWindow();
        m_parent.DestroyWindow();
        SchematicWndTest::TearDown();
    }
    std::vector<CGOToolboxItem*> Rows(int n)
    {
        std::vector<CGOToolboxItem*> rows;
        for (int i = 0; i < n; ++i) {
            m_entries.push_back(std::make_unique<CGOToolboxItem>(&m_toolbox, new CPlainInst));
            rows.push_back(m_entries.back().get());
        }
        return rows;
    }
    Gdiplus::Bitmap& Window() { return *Headless::WindowImage(m_parent.GetSafeHwnd()); }

    CParent m_parent;
    CCountingItemsWnd m_list;
    CToolboxWnd m_toolbox;
    std::vector<std::unique_ptr<CGOToolboxItem>> m_entries;
};

TEST_F(ToolboxItemsWndTest, AnEmptyListSaysLoadingUntilTheToolboxIsFilled)
{
    GetUiThemeStyles().SetValue(UiStyle::ColorToolboxListText, CStyleValue(CString(), DWORD(0xFF00FF00)));
    GetUiThemeStyles().SetValue(UiStyle::ColorToolboxListProgress, CStyleValue(CString(), DWORD(0xFFFF0000)));
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(29, 11));
    Gdiplus::Bitmap measureOn(1, 1);
    Gdiplus::Graphics measure(&measureOn);
    struct Case {
        float progress;
        const char* text;
        bool strip;
    } cases[] = {{0, "Loading...", false}, {0.5f, "Loading...", true}, {1, "<no items>", false}};
    int loadingInk = 0;
    float loadingMeasured = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        m_list.SetLoadProgress(c.progress);
        m_list.Redraw();
        Gdiplus::Bitmap page(200, 120, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&page);
        m_list.Paint(&g);
        const probe::Box text = probe::InkBounds(page, 0xFF00FF00, 100);
        ASSERT_TRUE(text.found);
        // The two texts told apart by how much wider one is than the other.
        const float measured = MeasureStringBounds(&measure, c.text, pFont.get(), 1000).Width;
        if (c.progress == 0) {
            loadingInk = text.Width();
            loadingMeasured = measured;
        } else {
            EXPECT_NEAR(text.Width() - loadingInk, measured - loadingMeasured, 2);
        }
        EXPECT_NEAR((text.left + text.right) / 2.0, 100, 3);
        EXPECT_EQ(probe::At(page, 98, 1) == 0xFFFF0000u, c.strip);
        EXPECT_NE(probe::At(page, 102, 1), 0xFFFF0000u);
    }
}

TEST_F(ToolboxItemsWndTest, AListShorterThanTheWindowStaysAtTheTop)
{
    m_list.SetItems(Rows(3));
    m_list.SetScrollOffset(-50);
    EXPECT_EQ(m_list.GetScrollOffset(), 0);
    EXPECT_EQ(m_list.GetScrollFraction(-50), 0);
    EXPECT_EQ(m_list.GetScrollBar().GetThumbSize(), 1);
    EXPECT_TRUE(RectsEqual(m_list.GetScrollBar().GetRect(), RectF(190, 0, 10, 120)));

    // 40 rows of 21: the lowest offset is 120 - 840.
    m_list.SetItems(Rows(40));
    EXPECT_FLOAT_EQ(m_list.GetScrollBar().GetThumbSize(), 120.0f / 840);
    EXPECT_FLOAT_EQ(m_list.GetEntriesPerPage(), 120.0f / 21);
    m_list.SetScrollOffset(-1000);
    EXPECT_EQ(m_list.GetScrollOffset(), -720);
    EXPECT_EQ(m_list.GetScrollBar().GetPosition(), 1);
    EXPECT_FLOAT_EQ(m_list.GetScrollFraction(-360), 0.5f);
    EXPECT_EQ(m_list.GetItems()[39]->GetRect().Y, 819);
}

TEST_F(ToolboxItemsWndTest, TheCurrentEntryScrollsIntoViewInFiveFramesOrAtOnce)
{
    const std::vector<CGOToolboxItem*> rows = Rows(40);
    m_list.SetItems(rows);
    // Row 19 ends at 420: 300 pixels below the window's bottom.
    m_list.m_frames.clear();
    m_list.SetCurrentItem(rows[19], true);
    EXPECT_EQ(m_list.GetCurrentItem(), rows[19]);
    EXPECT_EQ(m_list.GetInsertCount(), 1);
    EXPECT_EQ(m_list.m_frames, (std::vector<float>{-60, -120, -180, -240, -300}));

    // 8 pixels off: one frame, straight there.
    m_list.SetScrollOffset(-155);   // row 7 (147 to 168) starts 8 above the top
    m_list.m_frames.clear();
    m_list.SetInsertCount(3);
    m_list.SetCurrentItem(rows[7], true);
    EXPECT_EQ(m_list.m_frames, std::vector<float>{-147});
    EXPECT_EQ(m_list.GetInsertCount(), 1);

    // The same entry again keeps the count; an entry that is not listed clears the current one.
    m_list.SetInsertCount(2);
    m_list.SetCurrentItem(rows[7], false);
    EXPECT_EQ(m_list.GetInsertCount(), 2);
    CGOToolboxItem stranger(&m_toolbox, new CPlainInst);
    m_list.SetCurrentItem(&stranger, false);
    EXPECT_EQ(m_list.GetCurrentItem(), nullptr);
    EXPECT_EQ(m_list.GetInsertCount(), 1);

    // A list that leaves the current entry out drops it at the next layout.
    m_list.SetCurrentItem(rows[0], false);
    m_list.SetItems(std::vector<CGOToolboxItem*>(rows.begin() + 1, rows.end()));
    EXPECT_EQ(m_list.GetCurrentItem(), nullptr);
}

TEST_F(ToolboxItemsWndTest, OnlyEntriesNearTheViewAreDrawnOrKeepTheirModules)
{
    const std::vector<CGOToolboxItem*> rows = Rows(40);
    m_list.SetItems(rows);
    struct Case {
        int row;
        float pages;
        bool near;
    } cases[] = {{0, 0, true}, {5, 0, true}, {6, 0, false}, {11, 1, true}, {12, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(m_list.IsNearView(rows[c.row], c.pages), c.near) << c.row << " at " << c.pages;

    // A module entry far below gives up its module; one at the top keeps it and gets its preview.
    CInstCustom* pSource = AddModule(m_pModule);
    auto* pNear = new CGOToolboxItem(&m_toolbox, std::make_unique<CModule>("Near", pSource));
    auto* pFar = new CGOToolboxItem(&m_toolbox, std::make_unique<CModule>("Far", pSource));
    m_entries.emplace_back(pNear);
    m_entries.emplace_back(pFar);
    std::vector<CGOToolboxItem*> mixed = rows;
    mixed.insert(mixed.begin(), pNear);
    mixed.push_back(pFar);
    ASSERT_NE(pFar->GetModule()->GetLoadedModule(), nullptr);
    m_list.SetImageScale(8);
    m_list.SetItems(mixed);
    EXPECT_EQ(pFar->GetModule()->GetLoadedModule(), nullptr);
    ASSERT_NE(pNear->GetModule()->GetLoadedModule(), nullptr);
    if (!pNear->IsImageHidden()) {
        ASSERT_NE(pNear->GetModule()->GetPreview(), nullptr);
        EXPECT_EQ(pNear->GetModule()->GetPreview()->GetHeight(),
                  static_cast<UINT>(pNear->GetImage().GetRect().Height) + 10);
    }
    m_list.ReleaseBuffers(true);
    EXPECT_EQ(pNear->GetModule()->GetPreview(), nullptr);
}

TEST_F(ToolboxItemsWndTest, ResettingTheHoverPostsEmptyStatusTexts)
{
    struct CMain : CWnd {
        BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT*) override
        {
            auto* pRecord = reinterpret_cast<CStatusTextRecord*>(lParam);
            if (wParam == kStatusTextNotifyId) {
                m_deleteFlags.push_back(pRecord->deleteFlag);
                m_empty = pRecord->first.IsEmpty() && pRecord->second.IsEmpty();
                if (pRecord->deleteFlag)
                    delete pRecord;
            }
            return TRUE;
        }
        std::vector<BYTE> m_deleteFlags;
        bool m_empty = false;
    } main;
    ASSERT_TRUE(main.CreateEx(0, "QnItemsWndTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    AfxSetMainWnd(&main);
    const std::vector<CGOToolboxItem*> rows = Rows(3);
    m_list.SetItems(rows);
    m_list.SetHover(rows[1], &rows[1]->GetFavoriteButton());
    EXPECT_TRUE(rows[1]->IsHover());
    m_list.ResetHover();
    EXPECT_FALSE(rows[1]->IsHover());
    EXPECT_FALSE(rows[1]->GetFavoriteButton().IsHover());
    Headless::RunUntilIdle();
    EXPECT_EQ(main.m_deleteFlags, std::vector<BYTE>{1});
    EXPECT_TRUE(main.m_empty);
    AfxSetMainWnd(nullptr);
    main.DestroyWindow();
}

} // namespace

TEST_F(ToolboxItemsWndTest, TheToolboxTilesItsSearchRowFilterPanelAndListAndKeepsThemTiledOnResize)
{
    GetUiThemeStyles().SetValue(UiStyle::ColorToolboxListText, CStyleValue(CString(), DWORD(0xFF00FF00)));
    // A style file's number reads as a decimal one.
    GetUiThemeStyles().SetValue(UiStyle::IntToolboxSearchFieldHeight, CStyleValue(CString(), 30.0f));
    ASSERT_TRUE(m_toolbox.CreateEx(0, "QnItemsWndTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr, nullptr));
    CWnd* children[] = {&m_toolbox.GetSearchWnd(), &m_toolbox.GetFilterWnd(), &m_toolbox.GetItemsWnd()};
    // The search row holds the field at the styles' height, its edit tall enough for typed text.
    CRect row, edit;
    m_toolbox.GetSearchWnd().GetWindowRect(&row);
    EXPECT_EQ(row.Height(), 30 + 8);
    const HWND hEdit = ::GetWindow(m_toolbox.GetSearchWnd().GetSafeHwnd(), GW_CHILD);
    ASSERT_NE(hEdit, nullptr);
    ::GetWindowRect(hEdit, &edit);
    EXPECT_GE(edit.Height(), 16);
    for (int height : {600, 400}) {
        SCOPED_TRACE(height);
        m_toolbox.MoveWindow(0, 0, 300, height);
        CRect outer;
        m_toolbox.GetWindowRect(&outer);
        int top = 0;
        for (CWnd* pChild : children) {
            ASSERT_TRUE(pChild->GetSafeHwnd());
            EXPECT_TRUE(pChild->IsWindowVisible());
            CRect r;
            pChild->GetWindowRect(&r);
            EXPECT_EQ(r.left - outer.left, 0);
            EXPECT_EQ(r.Width(), 300);
            EXPECT_EQ(r.top - outer.top, top);
            EXPECT_GT(r.Height(), 0);
            top = r.bottom - outer.top;
        }
        EXPECT_EQ(top, height);
    }
    // The empty list's text lands inside the list's part of the toolbox's picture.
    m_toolbox.GetItemsWnd().Redraw();
    Headless::RunUntilIdle();
    const probe::Box text = probe::InkBounds(*Headless::WindowImage(m_toolbox.GetSafeHwnd()), 0xFF00FF00, 100);
    ASSERT_TRUE(text.found);
    EXPECT_GE(text.top, CToolboxWnd::GetSearchRowHeight() + CToolboxWnd::kFilterPanelHeight);
    EXPECT_LT(text.bottom, 400);
    m_toolbox.DestroyWindow();
}
