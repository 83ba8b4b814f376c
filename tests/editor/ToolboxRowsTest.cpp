// Toolbox rows: layout by image scale and width, the cut name, shortcut chip, tags, badge, state
// colours and hatches, checked on rendered pixels.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "components/gui/DrawingFunctions.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "editor/support/toolbox/ShortcutKeys.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxItemsWnd.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "support/ImageProbe.h"
#include "tests/editor/SchematicWndFixture.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

static_assert(UiStyle::ColorToolboxItemBackground == 273 && UiStyle::ColorToolboxItemBorder == 279);
static_assert(UiStyle::ColorToolboxItemFavIcon == 283 && UiStyle::ColorToolboxItemFavFill == 295);
static_assert(UiStyle::ColorToolboxItemText == 307 && UiStyle::ColorToolboxItemTagBackground == 311);
static_assert(UiStyle::ColorToolboxItemAddTagIcon == 327 && UiStyle::ColorToolboxItemAddTagFill == 333);
static_assert(UiStyle::ColorToolboxItemShortcutBackground == 339 && UiStyle::ColorToolboxItemInsertCountBackground == 345);
static_assert(UiStyle::ColorToolboxItemExperimentalFill1 == 348 && UiStyle::ColorToolboxItemSelHovExperimentalFill2 == 355);

// A component of a chosen type, name and body size in grid squares.
class CSizedInst : public CInst {
public:
    CSizedInst(WORD typeId, const char* pszName, float w, float h)
        : CInst(typeId, nullptr, nullptr), m_name(pszName), m_w(w), m_h(h)
    {
    }
    CString GetName() override { return m_name; }
    RectF GetBodyRect(float scale) override { return RectF(0, 0, m_w * scale, m_h * scale); }
    CString m_name;
    float m_w, m_h;
};

constexpr WORD kPlainType = 1042;

// The first type id whose descriptor passes the test, or 0.
template <class Test> int FindType(Test test)
{
    for (int id = 1; id < 4000; ++id)
        if (CInstSymbol* pSymbol = GetInstSymbol(id))
            if (test(id, pSymbol))
                return id;
    return 0;
}

void SetUi(int id, ARGB colour) { GetUiThemeStyles().SetValue(id, CStyleValue(CString(), DWORD(colour))); }

class ToolboxRowsTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        LoadUiStyles();
        ResetShortcutTableForTest();
        // Rows hatch every entry while no schematic window can take it.
        Open();
        m_toolbox.AttachSchematicWindow(m_pWnd.get());
    }
    void TearDown() override
    {
        m_toolbox.GetItemsWnd().SetItems({});
        m_entries.clear();
        m_toolbox.AttachSchematicWindow(nullptr);
        ResetShortcutTableForTest();
        SchematicWndTest::TearDown();
    }
    CGOToolboxItem& Entry(WORD typeId, const char* pszName, float w = 4, float h = 3)
    {
        m_entries.push_back(std::make_unique<CGOToolboxItem>(&m_toolbox, new CSizedInst(typeId, pszName, w, h)));
        return *m_entries.back();
    }
    // The row drawn alone on a white page.
    void Render(CGOToolboxItem& entry)
    {
        m_graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
        entry.Draw(&m_graphics, 1, PointF());
    }
    void MakeCurrent(CGOToolboxItem& entry, int insertCount)
    {
        m_toolbox.GetItemsWnd().SetItems({&entry});
        m_toolbox.GetItemsWnd().SetCurrentItem(&entry, false);
        m_toolbox.GetItemsWnd().SetInsertCount(insertCount);
    }

    CToolboxWnd m_toolbox;
    std::vector<std::unique_ptr<CGOToolboxItem>> m_entries;
    Gdiplus::Bitmap m_page{260, 80, PixelFormat32bppARGB};
    Gdiplus::Graphics m_graphics{&m_page};
};

TEST_F(ToolboxRowsTest, RowHeightAndImageFollowTheScaleAndTheWidth)
{
    struct Case {
        float w, h, scale;
        float row;
        bool image;
        RectF imageRect;
    } cases[] = {
        {4, 3, 8, 54, true, RectF(12, 7, 32, 24)},
        // (200 - 24) / 30 per square: 17.6 high, rounded to 18.
        {30, 3, 8, 48, true, RectF(12, 7, 180, 18)},
        {4, 3, 0, 21, false, {}},
        {0, 3, 8, 21, false, {}},
        {4, 0.1f, 8, 21, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale);
        CGOToolboxItem& entry = Entry(kPlainType, "Row", c.w, c.h);
        EXPECT_EQ(entry.GetKind(), 504);
        entry.Layout(&m_graphics, PointF(0, 10), 200, c.scale);
        const RectF r = entry.GetRect();
        EXPECT_EQ(r.Y, 10);
        EXPECT_EQ(r.Width, 200);
        EXPECT_EQ(r.Height, c.row);
        EXPECT_EQ(entry.IsImageHidden(), !c.image);
        EXPECT_EQ(entry.GetImage().IsVisible(), c.image);
        if (c.image) {
            const RectF i = entry.GetImage().GetRect();
            EXPECT_EQ(i.X, c.imageRect.X);
            EXPECT_EQ(i.Y, 10 + c.imageRect.Y);
            EXPECT_FLOAT_EQ(i.Width, c.imageRect.Width);
            EXPECT_EQ(i.Height, c.imageRect.Height);
            // The text line keeps its 20 pixels under the picture.
            EXPECT_EQ(entry.GetTagsPart().GetRect().Height, 20);
        }
    }
}

TEST_F(ToolboxRowsTest, LongNamesAreCutToTheLongestPrefixThatFitsWithAnEllipsis)
{
    const CString name = "A component with a rather long name indeed";
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(25, 10));
    auto width = [&](const CString& text) { return MeasureStringBounds(&m_graphics, text, pFont.get(), 1000).Width; };
    // Room for the label: width - 34 - 13 (the star); the shortcut is hidden for this type.
    struct Case {
        float rowWidth;
        const char* shown;   // null: a cut that must be the longest that fits
    } cases[] = {{2000, "A component with a rather long name indeed"}, {200, nullptr}, {47 + 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowWidth);
        CGOToolboxItem& entry = Entry(kPlainType, name);
        const float room = c.rowWidth - 47;
        entry.Layout(&m_graphics, PointF(), c.rowWidth, 0);
        const CString shown = entry.GetLabel().GetShownText();
        if (c.shown && *c.shown) {
            EXPECT_EQ(shown, c.shown);
            continue;
        }
        if (c.shown) {   // nothing fits, not even "...": the first choice stays
            EXPECT_EQ(entry.GetLabel().GetShownLength(), -1);
            continue;
        }
        const int n = entry.GetLabel().GetShownLength();
        ASSERT_GT(n, 0);
        EXPECT_EQ(shown, name.Left(n) + "...");
        EXPECT_LE(width(shown), room);
        EXPECT_GT(width(name.Left(n + 1) + "..."), room);
    }
    // Down to the ellipsis alone, and an empty name stays empty.
    CGOToolboxItem& narrow = Entry(kPlainType, name);
    narrow.Layout(&m_graphics, PointF(), 47 + width("...") + 1, 0);
    EXPECT_EQ(narrow.GetLabel().GetShownText(), "...");
    CGOToolboxItem& empty = Entry(kPlainType, "");
    empty.Layout(&m_graphics, PointF(), 200, 0);
    EXPECT_EQ(empty.GetLabel().GetShownText(), "");
}

TEST_F(ToolboxRowsTest, AShortcutChipTakesRoomFromTheLabelOnlyWhenTheTypeHasOne)
{
    const int shortcutType = FindType([](int id, CInstSymbol*) { return !FormatShortcut(GetShortcutForType(id)).IsEmpty(); });
    ASSERT_NE(shortcutType, 0);
    ASSERT_TRUE(FormatShortcut(GetShortcutForType(kPlainType)).IsEmpty());
    const CString name = "A component with a rather long name indeed";
    CGOToolboxItem& with = Entry(static_cast<WORD>(shortcutType), name);
    CGOToolboxItem& without = Entry(kPlainType, name);
    with.Layout(&m_graphics, PointF(), 200, 0);
    without.Layout(&m_graphics, PointF(), 200, 0);
    EXPECT_TRUE(with.GetShortcut().IsVisible());
    EXPECT_FALSE(without.GetShortcut().IsVisible());
    EXPECT_LT(with.GetLabel().GetShownLength(), without.GetLabel().GetShownLength());
    // The chip sits right of the label, 4 pixels into its gap.
    const RectF label = with.GetLabel().GetRect(), chip = with.GetShortcut().GetRect();
    EXPECT_FLOAT_EQ(chip.X, label.X + label.Width + 1);
    EXPECT_GE(chip.Width, chip.Height);
    // Drawn: the chip's fill shows, a row without one has none.
    SetUi(UiStyle::ColorToolboxItemShortcutBackground, 0xFF00C0C0);
    Render(with);
    EXPECT_TRUE(probe::InkBounds(m_page, 0xFF00C0C0).found);
    Render(without);
    EXPECT_FALSE(probe::InkBounds(m_page, 0xFF00C0C0).found);
}

TEST_F(ToolboxRowsTest, TagsThatDoNotFitAreLeftOutWhole)
{
    SetUi(UiStyle::ColorToolboxItemTagBackground, 0xFFC000C0);
    SetUi(UiStyle::ColorToolboxItemTagBorder, 0xFFC000C0);
    struct Case {
        float width;
        bool second;   // the long second tag drawn
    } cases[] = {{260, true}, {150, false}};
    int bothSpan = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CGOToolboxItem& entry = Entry(kPlainType, "Tg");
        // The tags are the type's own: put them back for the other cases.
        const std::vector<CString> saved = entry.GetTags();
        entry.SetTags({"ab", "a much longer tag"});
        struct CRestore {
            CGOToolboxItem& entry;
            std::vector<CString> tags;
            ~CRestore() { entry.SetTags(tags); }
        } restore{entry, saved};
        entry.Layout(&m_graphics, PointF(), c.width, 0);
        Render(entry);
        const RectF tags = entry.GetTagsPart().GetRect();
        const RectF add = entry.GetTagsPart().GetAddTagButton().GetRect();
        EXPECT_EQ(add.X, tags.X + tags.Width - 10);
        EXPECT_EQ(add.Width, 10);
        const probe::Box chips = probe::InkBounds(m_page, 0xFFC000C0, 8);
        ASSERT_TRUE(chips.found);
        // The first tag sits right next to the add button, later ones go leftwards.
        EXPECT_NEAR(chips.right, add.X - 3, 1.5);
        EXPECT_GE(chips.left, tags.X - 1);
        if (c.second) {
            bothSpan = chips.Width();
        } else {
            EXPECT_LT(chips.Width(), 30);   // "ab" alone
            EXPECT_GT(bothSpan, chips.Width() + 40);
        }
    }
}

TEST_F(ToolboxRowsTest, BackgroundBadgeAndStarFollowTheEntrysState)
{
    using namespace UiStyle;
    for (int i = 0; i < 4; ++i) {
        SetUi(ColorToolboxItemBackground + i, 0xFF100000u + static_cast<ARGB>(i));
        SetUi(ColorToolboxItemBorder + i, 0xFF200000u + static_cast<ARGB>(i));
    }
    SetUi(ColorToolboxItemInsertCountBackground, 0xFF00FF00);
    SetUi(ColorToolboxItemFavActiveFill, 0xFFFFD700);
    struct Case {
        bool hover;
        int insertCount;   // 0: not current
        int state;         // index into the four-key runs
    } cases[] = {{false, 0, 0}, {true, 0, 1}, {false, 1, 2}, {true, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CGOToolboxItem& entry = Entry(kPlainType, "State");
        if (c.insertCount)
            MakeCurrent(entry, c.insertCount);
        entry.Layout(&m_graphics, PointF(0, 20), 200, 0);
        entry.SetHover(c.hover);
        EXPECT_EQ(entry.IsSelected(), c.insertCount > 0);
        Render(entry);
        EXPECT_EQ(probe::At(m_page, 150, 30), 0xFF100000u + static_cast<ARGB>(c.state));
        EXPECT_EQ(probe::At(m_page, 150, 40), 0xFF200000u + static_cast<ARGB>(c.state));   // bottom row
        // Hot or current: one pixel higher, with a line along the top.
        const bool raised = c.state != 0;
        EXPECT_EQ(probe::At(m_page, 150, 19), raised ? 0xFF200000u + static_cast<ARGB>(c.state) : 0xFFFFFFFFu);
        // The badge only for a current entry inserted more than once.
        EXPECT_EQ(probe::InkBounds(m_page, 0xFF00FF00).found, c.insertCount > 1);
        m_toolbox.GetItemsWnd().SetItems({});
    }
    // A favourite's star in its active fill at its centre.
    CGOToolboxItem& fav = Entry(kPlainType, "Star");
    fav.SetFavourite(true);
    fav.Layout(&m_graphics, PointF(), 200, 0);
    EXPECT_THROW(fav.GetFavoriteButton().SetSelected(false), std::runtime_error);
    Render(fav);
    const RectF star = fav.GetFavoriteButton().GetRect();
    EXPECT_EQ(probe::At(m_page, static_cast<INT>(star.X + 6), static_cast<INT>(star.Y + 6)), 0xFFFFD700u);
}

TEST_F(ToolboxRowsTest, HitTestsFindTheStarTheAddButtonTheTagsAndTheRow)
{
    CGOToolboxItem& entry = Entry(kPlainType, "Hit");
    entry.Layout(&m_graphics, PointF(0, 0), 200, 0);
    const RectF star = entry.GetFavoriteButton().GetRect();
    const RectF add = entry.GetTagsPart().GetAddTagButton().GetRect();
    const RectF tags = entry.GetTagsPart().GetRect();
    EXPECT_EQ(entry.HitTest(PointF(star.X + 2, star.Y + 2)), &entry.GetFavoriteButton());
    EXPECT_EQ(entry.HitTest(PointF(add.X + 2, add.Y + 2)), &entry.GetTagsPart().GetAddTagButton());
    EXPECT_EQ(entry.HitTest(PointF(tags.X + 1, tags.Y + 1)), &entry.GetTagsPart());
    EXPECT_EQ(entry.HitTest(PointF(3, 1)), &entry);
    EXPECT_EQ(entry.HitTest(PointF(3, 30)), nullptr);
}

TEST_F(ToolboxRowsTest, HatchesMarkExperimentalTypesAndEntriesTheShownModuleCannotTake)
{
    // The experimental strip takes the Sel keys while the entry is not current.
    const int experimental = FindType([](int, CInstSymbol* p) { return (p->GetFlags() & 0x10) != 0; });
    ASSERT_NE(experimental, 0);
    SetUi(UiStyle::ColorToolboxItemSelExperimentalFill1, 0xFFFF0000);
    SetUi(UiStyle::ColorToolboxItemExperimentalFill1, 0xFF0000FF);
    CGOToolboxItem& strip = Entry(static_cast<WORD>(experimental), "Exp");
    strip.Layout(&m_graphics, PointF(), 200, 0);
    ASSERT_NE(strip.GetExperimentalStrip(), nullptr);
    const RectF s = strip.GetExperimentalStrip()->GetRect();
    EXPECT_EQ(s.Width, 4);
    EXPECT_EQ(s.Height, 20);
    Render(strip);
    EXPECT_TRUE(probe::InkBounds(m_page, 0xFFFF0000).found);
    EXPECT_FALSE(probe::InkBounds(m_page, 0xFF0000FF).found);
    MakeCurrent(strip, 1);
    strip.Layout(&m_graphics, PointF(), 200, 0);
    Render(strip);
    EXPECT_TRUE(probe::InkBounds(m_page, 0xFF0000FF).found);
    EXPECT_EQ(Entry(kPlainType, "Plain").GetExperimentalStrip(), nullptr);
    m_toolbox.GetItemsWnd().SetItems({});

    // A module input cannot go into the root: hatched there, not inside a module.
    SetUi(UiStyle::ColorToolboxItemDisabledLine1, 0xFF00FF00);
    m_entries.push_back(std::make_unique<CGOToolboxItem>(&m_toolbox, CreateInstById(kAllInTypeId, nullptr, nullptr)));
    CGOToolboxItem& input = *m_entries.back();
    input.Layout(&m_graphics, PointF(), 200, 0);
    Show(m_pSynth->m_pRootModule);
    Render(input);
    const probe::Box hatch = probe::InkBounds(m_page, 0xFF00FF00);
    ASSERT_TRUE(hatch.found);
    EXPECT_GT(hatch.Width(), 150);
    Show(m_pModule);
    Render(input);
    EXPECT_FALSE(probe::InkBounds(m_page, 0xFF00FF00).found);
}

// With the built-in styles the hatch of an entry the shown module cannot take lets its picture
// show through: the row is not a grey slab.
TEST_F(ToolboxRowsTest, AHatchedEntryKeepsItsPictureUnderTheBuiltInHatch)
{
    m_entries.push_back(std::make_unique<CGOToolboxItem>(&m_toolbox, CreateInstById(kAllInTypeId, nullptr, nullptr)));
    CGOToolboxItem& input = *m_entries.back();
    Gdiplus::Bitmap page(260, 200, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&page);
    input.Layout(&graphics, PointF(), 200, 8);
    ASSERT_FALSE(input.IsImageHidden());
    Show(m_pSynth->m_pRootModule);
    ASSERT_FALSE(m_toolbox.CanInsertEntry(&input));
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    input.Draw(&graphics, 1, PointF());
    const RectF r = input.GetImage().GetRect();
    std::set<ARGB> colours;
    for (int y = static_cast<int>(r.Y); y < static_cast<int>(r.Y + r.Height); ++y)
        for (int x = static_cast<int>(r.X); x < static_cast<int>(r.X + r.Width); ++x)
            colours.insert(probe::At(page, x, y) & 0xFFE0E0E0);
    EXPECT_GE(colours.size(), 3u) << "the picture is covered";
}

TEST_F(ToolboxRowsTest, StarAndTagIconsFillOnlyInsideTheirOutline)
{
    Gdiplus::Bitmap page(40, 40, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&page);
    CGOIconFavorite star(RectF(4, 4, 32, 32), true);
    EXPECT_EQ(star.GetKind(), 12);
    star.SetFillColour(0xFFFFD700);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    star.Draw(&g, 1, PointF());
    EXPECT_EQ(probe::At(page, 20, 22), 0xFFFFD700u);    // the middle
    EXPECT_EQ(probe::At(page, 5, 34), 0xFFFFFFFFu);     // between the lower points
    EXPECT_EQ(probe::At(page, 20, 35), 0xFFFFFFFFu);
    // A transparent fill draws only the outline.
    star.SetFillColour(0x00FFD700);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    star.Draw(&g, 1, PointF());
    EXPECT_EQ(probe::At(page, 20, 22), 0xFFFFFFFFu);
    EXPECT_NE(probe::At(page, 20, 5), 0xFFFFFFFFu);     // the top point's outline

    CGOIconTag tag(RectF(0, 0, 40, 40), true);
    EXPECT_EQ(tag.GetKind(), 25);
    tag.SetFillColour(0xFF00C000);
    tag.SetOutlineColour(0x00000000);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    tag.Draw(&g, 1, PointF());
    EXPECT_EQ(probe::At(page, 20, 30), 0xFF00C000u);    // the body
    EXPECT_EQ(probe::At(page, 11, 29), 0xFFFFFFFFu);    // the hole at (7.2, 25.6, 7.2, 7.2)
    EXPECT_EQ(probe::At(page, 38, 38), 0xFFFFFFFFu);    // past the slanted edge
}

} // namespace
