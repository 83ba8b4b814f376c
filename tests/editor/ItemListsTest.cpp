#include <gtest/gtest.h>

#include <memory>

#include "editor/SchematicViewport.h"
#include "editor/support/Styles.h"
#include "editor/support/graphics/ItemLists.h"
#include "editor/support/toolbox/BookmarkButtons.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Resources.h"
#include "support/ImageProbe.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

class CFixedWindow : public ISchematicViewportWindow {
public:
    void OnSelectionChanged() override {}
    bool GetClientRect(CRect& rect) override
    {
        rect = CRect(0, 0, 400, 300);
        return true;
    }
};

// A box that paints its body and counts its draws.
class CDrawnBox : public CBox {
public:
    CDrawnBox(CInstCustom* pParent, const RectF& body) : CBox(pParent, 0, 0, body) {}
    void Draw(Gdiplus::Graphics* pGraphics, const PointF& position, float scale, const RectF*, int) override
    {
        ++m_draws;
        m_scale = scale;
        const Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF808080)};
        pGraphics->FillRectangle(&brush, (m_body.X + position.X) * scale, (m_body.Y + position.Y) * scale,
                                 m_body.Width * scale, m_body.Height * scale);
    }
    int m_draws = 0;
    float m_scale = 0;
};

constexpr ARGB kListBackground = 0xFF101010;
constexpr ARGB kItemBackground = 0xFF202020;
constexpr ARGB kMarker = 0xFFFF0000;
constexpr ARGB kLink = 0xFF00FF00;
constexpr ARGB kOther = 0xFF0000FF;

void SetUi(int id, ARGB colour) { GetUiThemeStyles().SetValue(id, CStyleValue(CString(), DWORD(colour))); }

class ItemListsTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        LoadUiStyles();
        SetUi(UiStyle::ColorNavigatorBackground, kListBackground);
        SetUi(UiStyle::ColorBookmarkBackground, kListBackground);
        for (int i = 0; i < 4; ++i) {
            SetUi(UiStyle::ColorNavigatorItemBackground + i, kItemBackground);
            SetUi(UiStyle::ColorNavigatorItemBorder + i, kItemBackground);
            SetUi(UiStyle::ColorNavigatorItemCaption + i, kItemBackground);
        }
        SetUi(UiStyle::ColorNavigatorViewAreaBackground, kItemBackground);
        SetUi(UiStyle::ColorNavigatorViewAreaBorder, kItemBackground);
        SetUi(UiStyle::ColorNavigatorParentBackground, kMarker);
        SetUi(UiStyle::ColorNavigatorParentBorder, kMarker);
        SetUi(UiStyle::ColorNavigatorParentArrow, kLink);
        SetUi(UiStyle::ColorNavigatorWirelessCurrent, kMarker);
        SetUi(UiStyle::ColorNavigatorWirelessOther, kOther);
        SetUi(UiStyle::ColorNavigatorWirelessLink, kLink);
        m_viewport.BindEngine(m_pSynth.get());
    }
    void TearDown() override
    {
        ResetStylesForTest();
        SchematicFixture::TearDown();
    }

    CFixedWindow m_window;
    CSchematicViewport m_viewport{&m_window};
    Gdiplus::Bitmap m_page{600, 120};
    Gdiplus::Graphics m_graphics{&m_page};
};

TEST_F(ItemListsTest, ItemsAreLaidOutByTheListsHeightAndScroll)
{
    CGONavigatorItemList list(&m_viewport);
    EXPECT_EQ(list.GetKind(), 903);
    EXPECT_EQ(list.GetMinScrollOffset(), 0);
    for (int i = 0; i < 3; ++i)
        list.AddItem(new CGONavigatorItem(&m_viewport, AddModule(m_pModule)));
    EXPECT_TRUE(list.SetRect(RectF(0, 0, 300, 100)));
    EXPECT_FALSE(list.SetRect(RectF(0, 0, 300, 100)));
    const RectF first = list.GetItems()[0]->GetRect();
    EXPECT_EQ(first.X, 3);
    EXPECT_EQ(first.Width, 133);
    EXPECT_EQ(list.GetItems()[1]->GetRect().X, 136);
    EXPECT_EQ(list.GetItems()[0]->GetKind(), 902);
    EXPECT_FLOAT_EQ(list.GetMinScrollOffset(), -105);
    EXPECT_EQ(list.GetFirstVisible(), 0);
    EXPECT_EQ(list.GetLastVisible(), 2);

    EXPECT_TRUE(list.SetScrollOffset(-140.7f));
    EXPECT_FALSE(list.SetScrollOffset(-140.7f));
    EXPECT_EQ(list.GetItems()[0]->GetRect().X, -137);   // the offset cut towards zero, plus 3
    EXPECT_EQ(list.GetFirstVisible(), 1);

    CGONavigatorItemList single(&m_viewport);
    single.AddItem(new CGONavigatorItem(&m_viewport, m_pModule));
    single.SetRect(RectF(0, 0, 300, 100));
    EXPECT_EQ(single.GetMinScrollOffset(), 0);

    // Hits: an item, the list between nothing, null outside.
    EXPECT_EQ(list.HitTest(PointF(150, 50)), list.GetItems()[2]);
    EXPECT_EQ(list.HitTest(PointF(310, 50)), nullptr);
    list.SetVisible(false);
    EXPECT_EQ(list.HitTest(PointF(150, 50)), nullptr);
}

TEST_F(ItemListsTest, AnEmptyListDrawsOnlyItsBackgroundAndTheCurrentItemIsSelected)
{
    CGONavigatorItemList list(&m_viewport);
    list.SetRect(RectF(0, 0, 600, 100));
    m_graphics.Clear(Gdiplus::Color(0));
    list.Draw(&m_graphics, 1, PointF());
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    const probe::Box fill = probe::InkBounds(m_page, kListBackground);
    EXPECT_EQ(fill.Width() * fill.Height(), 600 * 100);
    EXPECT_FALSE(probe::InkBounds(m_page, kItemBackground).found);

    CInstCustom* pChild = AddModule(m_pModule);
    list.AddItem(new CGONavigatorItem(&m_viewport, m_pModule));
    list.AddItem(new CGONavigatorItem(&m_viewport, pChild));
    Show(pChild);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    EXPECT_TRUE(list.GetItems()[1]->IsCurrent());
    Show(m_pModule);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    list.DeleteAllItems();
    EXPECT_TRUE(list.GetItems().empty());
}

TEST_F(ItemListsTest, ItemColoursFollowHoverAndCurrent)
{
    SetUi(UiStyle::ColorBookmarkItemHovBackground, 0xFF000001);
    SetUi(UiStyle::ColorBookmarkItemCurHovBackground, 0xFF000003);
    SetUi(UiStyle::ColorBookmarkItemCurBorder, 0xFF000005);
    CGOBookmarkItem item(&m_viewport, m_pModule);
    EXPECT_TRUE(item.SetHover(true));
    EXPECT_FALSE(item.SetHover(true));
    EXPECT_EQ(item.GetColour(0), 0xFF000001u);
    EXPECT_EQ(item.GetColour(9), 0xFF000001u);   // other parts as the background
    Show(m_pModule);
    EXPECT_EQ(item.GetColour(0), 0xFF000003u);
    item.SetHover(false);
    EXPECT_EQ(item.GetColour(1), 0xFF000005u);
}

TEST_F(ItemListsTest, EmptyModulesShowTheirTextByThumbnailSize)
{
    struct Case {
        float w, h;
        bool bText;
        bool bLong;
    } cases[] = {{54, 40, false, false}, {55, 11, false, false}, {55, 12, true, false}, {110, 12, true, true}};
    int shortWidth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CGONavigatorItem item(&m_viewport, AddModule(m_pModule));
        item.SetRect(RectF(0, 0, c.w + 10, c.h + 23));
        m_graphics.Clear(Gdiplus::Color(0));
        item.Draw(&m_graphics, 1, PointF());
        ASSERT_NE(item.GetThumbnail(), nullptr);
        const probe::Box text = probe::PaintedBounds(*item.GetThumbnail());
        ASSERT_EQ(text.found, c.bText);
        if (c.bText && !c.bLong) {
            shortWidth = text.Width();
        } else if (c.bLong) {
            EXPECT_GT(text.Width(), shortWidth + 10);
        }
    }
}

TEST_F(ItemListsTest, ThumbnailsRenderOnceForASizeAndNeverEnlargeSmallModules)
{
    CInstCustom* pChild = AddModule(m_pModule);
    CGONavigatorItem item(&m_viewport, pChild);
    item.SetRect(RectF(0, 0, 120, 101));   // thumbnail 110 x 78
    EXPECT_FLOAT_EQ(item.GetThumbnailScale(110, 78), 2.0f);   // 55 x 39 at most
    item.Draw(&m_graphics, 1, PointF());
    item.Draw(&m_graphics, 1, PointF());
    EXPECT_EQ(item.GetRenderCount(), 1);
    item.SetRect(RectF(0, 0, 140, 101));
    item.Draw(&m_graphics, 1, PointF());
    EXPECT_EQ(item.GetRenderCount(), 2);
    CGONavigatorItemList list(&m_viewport);
    list.ReleaseThumbnails(false);
    item.ReleaseThumbnail();
    EXPECT_EQ(item.GetThumbnail(), nullptr);

    // A larger module is fitted with a 5-unit margin right and below, and its contents drawn.
    auto* pBox = new CDrawnBox(pChild, RectF(0, 0, 100, 60));
    pChild->GetModuleContents().AddInst(pBox);
    EXPECT_FLOAT_EQ(item.GetThumbnailScale(210, 130), 2.0f);
    item.SetRect(RectF(0, 0, 220, 153));
    item.Draw(&m_graphics, 1, PointF());
    EXPECT_EQ(pBox->m_draws, 1);
    EXPECT_FLOAT_EQ(pBox->m_scale, 2.0f);
    ASSERT_NE(item.GetThumbnail(), nullptr);
    EXPECT_TRUE(probe::PaintedBounds(*item.GetThumbnail()).found);
    EXPECT_FLOAT_EQ(CGONavigatorItem(&m_viewport, nullptr).GetThumbnailScale(0, 0), 0.00001f);
}

TEST_F(ItemListsTest, ComponentRectanglesAndCaptions)
{
    CInstCustom* pChild = AddModule(m_pModule);
    CBox* pBox = AddBox(pChild, 0, 0, RectF(10, 10, 4, 2));
    CGONavigatorItem item(&m_viewport, pChild);
    item.SetRect(RectF(0, 0, 120, 101));   // scale 2, thumbnail at (5, 15)
    const RectF r = item.GetComponentRect(pBox, 5);
    EXPECT_FLOAT_EQ(r.X, 5 + 5 * 2);
    EXPECT_FLOAT_EQ(r.Y, 15 + 5 * 2);
    EXPECT_FLOAT_EQ(r.Width, 14 * 2);
    EXPECT_FLOAT_EQ(r.Height, 12 * 2);
    CBox* pElsewhere = AddBox(m_pModule, 0, 0, RectF(1, 1, 4, 2));
    EXPECT_EQ(item.GetComponentRect(pElsewhere, 5).Width, 0);
    EXPECT_EQ(item.GetComponentRect(nullptr, 5).Width, 0);

    EXPECT_EQ(CGONavigatorItem(&m_viewport, nullptr).GetCaption(), CString());
    EXPECT_EQ(CGONavigatorItem(&m_viewport, m_pSynth->m_pTopModule).GetCaption(), LoadResString(kRootModuleCaptionId));
    EXPECT_FALSE(LoadResString(kRootModuleCaptionId).IsEmpty());
}

TEST_F(ItemListsTest, ParentMarkersOnlyForChildren)
{
    CInstCustom* pChild = AddModule(m_pModule);
    CInstCustom* pStranger = AddModule(m_pSynth->m_pTopModule);
    for (bool bChild : {true, false}) {
        SCOPED_TRACE(bChild);
        CGONavigatorItemList list(&m_viewport);
        list.AddItem(new CGONavigatorItem(&m_viewport, m_pModule));
        list.AddItem(new CGONavigatorItem(&m_viewport, bChild ? pChild : pStranger));
        list.SetRect(RectF(0, 0, 600, 100));
        m_graphics.Clear(Gdiplus::Color(0));
        list.Draw(&m_graphics, 1, PointF());
        EXPECT_EQ(probe::InkBounds(m_page, kMarker).found, bChild);
        EXPECT_EQ(probe::InkBounds(m_page, kLink, 40).found, bChild);
    }
}

TEST_F(ItemListsTest, ParentArrowEndsInAThreeByThreeHeadAtTheNextThumbnail)
{
    CInstCustom* pChild = AddModule(m_pModule);
    CGONavigatorItemList list(&m_viewport);
    list.AddItem(new CGONavigatorItem(&m_viewport, m_pModule));
    auto* pNext = new CGONavigatorItem(&m_viewport, pChild);
    list.AddItem(pNext);
    list.SetRect(RectF(0, 0, 600, 100));
    m_graphics.Clear(Gdiplus::Color(0));
    list.Draw(&m_graphics, 1, PointF());
    const INT tip = static_cast<INT>(pNext->GetThumbnailRect().X);
    // How many pixels of a column the arrow covers, partial ones summed.
    const auto coverage = [&](INT x) {
        float sum = 0;
        for (INT y = 0; y < 120; ++y) {
            const ARGB v = probe::At(m_page, x, y);
            const int green = static_cast<int>((v >> 8) & 0xFF) - static_cast<int>((v >> 16) & 0xFF);
            if (green > 0)
                sum += static_cast<float>(green) / 0xFF;
        }
        return sum;
    };
    // The 1-pixel line, then a head that narrows from 3 pixels to the tip over its 3-pixel length.
    const struct {
        INT dx;
        float covered;
    } columns[] = {{-6, 1}, {-3, 3}, {-2, 2}, {-1, 1}, {1, 0}};
    for (const auto& c : columns)
        EXPECT_NEAR(coverage(tip + c.dx), c.covered, 0.5f) << c.dx;
}

TEST_F(ItemListsTest, WirelessMarksOneCircleWithoutLineWhenOriginIsCurrent)
{
    CInstCustom* pChild = AddModule(m_pModule);
    CBox* pCurrent = AddBox(pChild, 0, 0, RectF(10, 10, 4, 2));
    CBox* pOrigin = AddBox(pChild, 0, 0, RectF(40, 25, 4, 2));
    for (bool bSame : {true, false}) {
        SCOPED_TRACE(bSame);
        m_pSynth->m_follow.pWirelessCurrent = pCurrent;
        m_pSynth->m_follow.pWirelessStart = bSame ? pCurrent : pOrigin;
        CGONavigatorItemList list(&m_viewport);
        list.AddItem(new CGONavigatorItem(&m_viewport, pChild));
        list.SetRect(RectF(0, 0, 600, 100));
        m_graphics.Clear(Gdiplus::Color(0));
        list.Draw(&m_graphics, 1, PointF());
        const probe::Box current = probe::InkBounds(m_page, kMarker, 40);
        ASSERT_TRUE(current.found);
        EXPECT_EQ(probe::InkBounds(m_page, kOther, 40).found, !bSame);
        // The link colour strokes the circles; a line reaches beyond the current circle.
        const probe::Box link = probe::InkBounds(m_page, kLink, 40);
        ASSERT_TRUE(link.found);
        EXPECT_EQ(link.right > current.right + 2, !bSame);
    }
    m_pSynth->m_follow = SFollowState();
}

TEST_F(ItemListsTest, BookmarksAreFoundByModuleAndNumber)
{
    CInstCustom* pChild = AddModule(m_pModule);
    CGOBookmarkItemList list(&m_viewport);
    auto* pFirst = new CGOBookmarkItem(&m_viewport, m_pModule);
    auto* pSecond = new CGOBookmarkItem(&m_viewport, pChild);
    pSecond->m_number = 4;
    list.AddItem(pFirst);
    list.AddItem(pSecond);
    EXPECT_EQ(pFirst->m_number, -1);
    EXPECT_EQ(list.FindItemForModule(CSchematicItem(pChild)), pSecond);
    EXPECT_EQ(list.FindItemForModule(CSchematicItem()), nullptr);
    EXPECT_EQ(list.FindItemForModule(CSchematicItem(AddBox(m_pModule, 0, 0, RectF(1, 1, 2, 2)))), nullptr);
    EXPECT_EQ(list.FindItemByNumber(4), pSecond);
    EXPECT_EQ(list.FindItemByNumber(3), nullptr);
    EXPECT_TRUE(list.m_returnItem.IsEmpty());
}

TEST_F(ItemListsTest, BookmarkButtonsShowTheLabelOrAPlusOnTheCurrentItem)
{
    CInstCustom* pChild = AddModule(m_pModule);
    CGONavigatorItem item(&m_viewport, pChild);
    item.SetRect(RectF(0, 0, 133, 100));   // thumbnail (5, 15, 123, 77)
    CGOViewportItemBookmarkBtn* pButton = item.GetBookmarkButton();
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(item.GetBookmarkButton(), pButton);
    EXPECT_EQ(pButton->GetKind(), 904);
    const RectF r = pButton->GetRect();
    EXPECT_EQ(r.X, 99);
    EXPECT_EQ(r.Y, 75);
    EXPECT_EQ(r.Width, 24);
    EXPECT_EQ(r.Height, 12);
    EXPECT_EQ(item.HitTest(PointF(100, 80)), pButton);

    // Hidden on an item that is neither current nor bookmarked.
    EXPECT_FALSE(pButton->IsVisible());

    // Current without a bookmark: the add chip with its plus, bars 2 t = 2 and 2 g = 8 around (111, 81).
    SetUi(UiStyle::ColorNavigatorItemAddBookmarkBackground, 0xFF0000A0);
    SetUi(UiStyle::ColorNavigatorItemAddBookmarkBorder, 0xFF0000A0);
    SetUi(UiStyle::ColorNavigatorItemAddBookmarkText, 0xFFFFFF00);
    Show(pChild);
    EXPECT_TRUE(pButton->IsVisible());
    m_graphics.Clear(Gdiplus::Color(0));
    pButton->Draw(&m_graphics, 1, PointF());
    EXPECT_EQ(probe::At(m_page, 107, 80), 0xFFFFFF00u);
    EXPECT_EQ(probe::At(m_page, 114, 81), 0xFFFFFF00u);
    EXPECT_EQ(probe::At(m_page, 110, 77), 0xFFFFFF00u);
    EXPECT_EQ(probe::At(m_page, 111, 84), 0xFFFFFF00u);
    EXPECT_EQ(probe::At(m_page, 108, 78), 0xFF0000A0u);
    EXPECT_EQ(probe::At(m_page, 115, 80), 0xFF0000A0u);
    const probe::Box plus = probe::InkBounds(m_page, 0xFFFFFF00u);
    EXPECT_EQ(plus.Width(), 8);
    EXPECT_EQ(plus.Height(), 8);

    // Bookmarked: the label in the text colour on the chip, shown also when not current.
    SetUi(UiStyle::ColorNavigatorItemBookmarkBackground, 0xFF00A000);
    SetUi(UiStyle::ColorNavigatorItemBookmarkBorder, 0xFF00A000);
    SetUi(UiStyle::ColorNavigatorItemBookmarkText, 0xFFFFFFFF);
    m_viewport.BindEngine(m_pSynth.get());
    ASSERT_TRUE(m_viewport.SetBookmark(CSchematicItem(pChild), 2));
    EXPECT_EQ(item.GetBookmarkLabel(), "F3");
    Show(m_pModule);
    EXPECT_TRUE(pButton->IsVisible());
    m_graphics.Clear(Gdiplus::Color(0));
    pButton->Draw(&m_graphics, 1, PointF());
    EXPECT_EQ(probe::At(m_page, 101, 77), 0xFF00A000u);
    const probe::Box text = probe::InkBounds(m_page, 0xFFFFFFFFu, 90);
    ASSERT_TRUE(text.found);
    EXPECT_NEAR((text.left + text.right) / 2.0, 111, 2);
    EXPECT_NEAR((text.top + text.bottom) / 2.0, 81, 2);
    EXPECT_FALSE(probe::InkBounds(m_page, 0xFFFFFF00u).found);
    pButton->SetVisible(false);
    EXPECT_FALSE(pButton->IsVisible());
}

TEST_F(ItemListsTest, BookmarkButtonColoursByListKindAndState)
{
    using namespace UiStyle;
    CGOBookmarkItem bookmark(&m_viewport, m_pModule);
    CGONavigatorItem navigator(&m_viewport, m_pModule);
    struct Case {
        CGOViewportItemBookmarkBtn* pButton;
        int kind, base;
    } cases[] = {
        {bookmark.GetBookmarkButton(), 0, ColorBookmarkItemBookmarkBackground},
        {bookmark.GetBookmarkButton(), 2, ColorBookmarkItemBookmarkText},
        {bookmark.GetBookmarkButton(), 5, ColorBookmarkItemAddBookmarkText},
        {bookmark.GetBookmarkButton(), 9, ColorBookmarkItemBookmarkBackground},
        {navigator.GetBookmarkButton(), 1, ColorNavigatorItemBookmarkBorder},
        {navigator.GetBookmarkButton(), 3, ColorNavigatorItemAddBookmarkBackground},
        {navigator.GetBookmarkButton(), 4, ColorNavigatorItemAddBookmarkBorder},
        {navigator.GetBookmarkButton(), -1, ColorNavigatorItemBookmarkBackground},
    };
    EXPECT_EQ(ColorBookmarkItemBookmarkBackground, 429);
    EXPECT_EQ(ColorNavigatorItemBookmarkBackground, 382);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " of " << c.base);
        for (int state = 0; state < 3; ++state)
            SetUi(c.base + state, 0xFF000100u + static_cast<ARGB>(state));
        c.pButton->SetDown(false);
        c.pButton->SetHover(false);
        EXPECT_EQ(c.pButton->GetColor(c.kind), 0xFF000100u);
        c.pButton->SetHover(true);
        EXPECT_EQ(c.pButton->GetColor(c.kind), 0xFF000101u);
        c.pButton->SetDown(true);
        EXPECT_EQ(c.pButton->GetColor(c.kind), 0xFF000102u);
    }
}

} // namespace

#include "editor/support/graphics/ZoomIndicatorParts.h"

namespace {

TEST(ZoomReadoutsTest, ThePercentageValueIsFormattedByRange)
{
    CGOZoomReadouts readouts;
    EXPECT_EQ(readouts.GetText(3).GetText(), CString("---"));
    struct Case {
        float v;
        const char* text;
    } cases[] = {{-1, "---"}, {0.005f, "0.50%"}, {0.5f, "50.0%"}, {2, "100.0%"}, {0, "0.00%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        readouts.SetValue(c.v);
        EXPECT_EQ(readouts.GetText(3).GetText(), CString(c.text));
        EXPECT_FALSE(readouts.SetValue(c.v));
    }
    EXPECT_TRUE(readouts.SetRect(RectF(100, 0, 210, 26)));
    EXPECT_FALSE(readouts.SetRect(RectF(100, 0, 210, 26)));
    const RectF value = readouts.GetText(3).GetRect();
    EXPECT_FLOAT_EQ(value.X, 100 + 110 + 45);
    EXPECT_FLOAT_EQ(value.X + value.Width, 310);
    EXPECT_FLOAT_EQ(readouts.GetText(4).GetRect().Y, 12 + 2);

    CGOZoomCaption caption;
    caption.SetRect(RectF(0, 0, 200, 45));
    EXPECT_FLOAT_EQ(caption.GetFirstLine().GetRect().Y, 22.5f - 20);
    EXPECT_FLOAT_EQ(caption.GetSecondLine().GetFontSize(), 16);
    caption.GetFirstLine().SetVisible(false);
    caption.Layout();
    EXPECT_FLOAT_EQ(caption.GetSecondLine().GetRect().Height, 45);
    EXPECT_FLOAT_EQ(caption.GetSecondLine().GetFontSize(), 0.38f * 45);
}

} // namespace
