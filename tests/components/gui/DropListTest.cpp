// Drop lists: parsing definitions into numbered entries, and the component's menu (columns,
// submenus, check mark, the choice through the headless menu queue) and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/gui/DropList.h"
#include "tests/components/gui/InteractionFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

struct SEntry {
    const char* text;
    int level;
    int index;
    bool submenu;
};

TEST(DropListItemsTest, DefinitionsGiveNumberedEntries)
{
    struct Case {
        const char* definition;
        std::vector<SEntry> entries;
    };
    const Case cases[] = {
        {"File,<<,Open,Save,>>,-----,Quit",
         {{"File", 0, -1, true}, {"Open", 1, 0, false}, {"Save", 1, 1, false}, {"-----", 0, 2, false},
          {"Quit", 0, 3, false}}},
        {"File\r\n<<\r\nOpen\r\nSave\r\n>>\r\n-----\r\nQuit",
         {{"File", 0, -1, true}, {"Open", 1, 0, false}, {"Save", 1, 1, false}, {"-----", 0, 2, false},
          {"Quit", 0, 3, false}}},
        {"a,,b", {{"a", 0, 0, false}, {"b", 0, 1, false}}},
        {"a, b , c", {{"a", 0, 0, false}, {"b", 0, 1, false}, {"c", 0, 2, false}}},
        {"a,b,<<", {{"a", 0, 0, false}, {"b", 0, 1, false}}},
        {"x,>>,>>,y", {{"x", 0, 0, false}, {"y", 0, 1, false}}},
        {"<<,a,b", {{"a", 1, 0, false}, {"b", 1, 1, false}}},
        // only the last entry before a deeper one becomes a title, whatever the jump
        {"a,<<,<<,b,>>,>>,c", {{"a", 0, -1, true}, {"b", 2, 0, false}, {"c", 0, 1, false}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        CDropListItems items(c.definition);
        EXPECT_EQ(items.GetText(), CString(c.definition));
        ASSERT_EQ(items.GetEntries().size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const CDropListItem& e = items.GetEntries()[i];
            EXPECT_EQ(e.m_text, CString(c.entries[i].text)) << i;
            EXPECT_EQ(e.m_level, c.entries[i].level) << i;
            EXPECT_EQ(e.m_index, c.entries[i].index) << i;
            EXPECT_EQ(e.m_bSubmenu, c.entries[i].submenu) << i;
        }
    }
}

TEST(DropListItemsTest, FindItemSkipsSeparatorsOnlyWhenAsked)
{
    CDropListItems items("a,-----,b");
    ASSERT_NE(items.FindItem(1, false), nullptr);
    EXPECT_TRUE(items.FindItem(1, false)->IsSeparator());
    EXPECT_EQ(items.FindItem(1, true), nullptr);
    ASSERT_NE(items.FindItem(2, true), nullptr);
    EXPECT_EQ(items.FindItem(2, true)->m_text, CString("b"));
    EXPECT_EQ(items.FindItem(3, true), nullptr);
    // a new text replaces every entry
    items.SetText("z");
    EXPECT_EQ(items.GetEntries().size(), 1u);
}

enum { kInView, kInX, kInY, kInItems, kInShow, kInSelect, kInStyle };

class DropListTest : public InteractionFixture {
protected:
    void SetUp() override
    {
        InteractionFixture::SetUp();
        m_pList = static_cast<CInstGuiDropList*>(Make(237));
        LinkView(m_pList);
        m_x = Feed(m_pList, kInX, kConnectorFloat);
        m_y = Feed(m_pList, kInY, kConnectorFloat);
        m_items = Feed(m_pList, kInItems, kConnectorString);
        m_style = Feed(m_pList, kInStyle, kConnectorString);
        for (int out = 0; out < 4; ++out)
            Watch(m_pList, out);
        m_pLog->m_log.clear();
    }
    void Define(const char* definition)
    {
        m_pValues->At(m_items).s = definition;
        m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInItems);
    }
    // Shows the menu with the answer queued; the menu as it was shown.
    SShownMenu Show(UINT_PTR answer)
    {
        Headless::PushMenuAnswer(answer);
        m_pLog->m_log.clear();
        m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInShow);
        std::vector<SShownMenu> shown = Headless::TakeShownMenus();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? SShownMenu() : shown[0];
    }

    CInstGuiDropList* m_pList = nullptr;
    int m_x = 0, m_y = 0, m_items = 0, m_style = 0;
};

TEST_F(DropListTest, ChoosingAnEntryFiresTextThenNumber)
{
    Define("File,<<,Open,Save,>>,-----,Quit");
    m_pView->m_control.SetRect(Gdiplus::RectF(10.4f, 20.6f, 8, 8));
    m_pValues->At(m_x).f = 3;
    m_pValues->At(m_y).f = 4;
    const SShownMenu menu = Show(kDropListFirstCommand + 1);

    // the window area asked at (x, y, 1, 1), scale 1; the menu at the rounded control-area origin
    ASSERT_FALSE(m_pView->m_asked.empty());
    EXPECT_FLOAT_EQ(m_pView->m_asked.back().first.X, 3);
    EXPECT_FLOAT_EQ(m_pView->m_asked.back().first.Y, 4);
    EXPECT_FLOAT_EQ(m_pView->m_asked.back().first.Width, 1);
    EXPECT_FLOAT_EQ(m_pView->m_asked.back().second, 1);
    ASSERT_EQ(m_pView->m_parent.m_points.size(), 1u);
    EXPECT_EQ(m_pView->m_parent.m_points[0].x, 10);
    EXPECT_EQ(m_pView->m_parent.m_points[0].y, 21);

    // File opens a submenu of Open and Save; the separator and Quit follow at the top level
    struct SShown {
        const char* text;
        UINT_PTR id;
        int depth;
        bool separator;
    };
    const SShown expected[] = {{"File", 0, 0, false},
                               {"Open", kDropListFirstCommand + 0, 1, false},
                               {"Save", kDropListFirstCommand + 1, 1, false},
                               {"-----", 0, 0, true},
                               {"Quit", kDropListFirstCommand + 3, 0, false}};
    ASSERT_EQ(menu.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        if (!expected[i].separator) {
            EXPECT_EQ(menu.items[i].text, expected[i].text);
        }
        if (expected[i].id) {
            EXPECT_EQ(menu.items[i].id, expected[i].id);
        }
        EXPECT_EQ(menu.items[i].depth, expected[i].depth);
        EXPECT_EQ((menu.items[i].flags & MF_SEPARATOR) != 0, expected[i].separator);
    }

    EXPECT_EQ(m_pList->GetSelected(), 1);
    EXPECT_EQ(m_pList->R2L_GetString(m_pList->NewTriggerId(), 0), CString("Save"));
    EXPECT_EQ(m_pList->R2L_GetInt(m_pList->NewTriggerId(), 1), 1);
    EXPECT_EQ(m_pList->R2L_GetInt(m_pList->NewTriggerId(), 2), 5);
    EXPECT_EQ(m_pLog->Inputs(), (std::vector<int>{0, 1}));
    ASSERT_EQ(m_pLog->m_log.size(), 2u);
    EXPECT_NE(m_pLog->m_log[0].second, m_pLog->m_log[1].second);
}

TEST_F(DropListTest, DismissedMenusAndSeparatorsFireTheCloseOutput)
{
    struct Case {
        const char* what;
        const char* definition;
        UINT_PTR answer;
    };
    const Case cases[] = {
        {"dismissed", "a,b", 0},
        {"empty definition", "", 0},
        {"a separator cannot be chosen", "a,-----,b", kDropListFirstCommand + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Define(c.definition);
        Show(c.answer);
        EXPECT_EQ(m_pLog->Inputs(), (std::vector<int>{3}));
        EXPECT_EQ(m_pList->GetSelected(), 0);
    }
    EXPECT_EQ(m_pList->R2L_GetInt(m_pList->NewTriggerId(), 2), 3);
}

TEST_F(DropListTest, ColumnsFollowTheStyle)
{
    std::string definition;
    for (int i = 0; i < 12; ++i)
        definition += (i ? "," : "") + std::to_string(i);
    Define(definition.c_str());
    auto columnSizes = [](const SShownMenu& menu) {
        std::vector<int> sizes;
        for (const SShownMenuItem& item : menu.items) {
            if (item.column >= static_cast<int>(sizes.size()))
                sizes.resize(static_cast<size_t>(item.column) + 1);
            ++sizes[static_cast<size_t>(item.column)];
        }
        return sizes;
    };
    struct Case {
        const char* style;
        std::vector<int> columns;
    };
    const Case cases[] = {{"5", {5, 5, 2}}, {"Scroll", {12}}, {"AutoCol", {12}}, {"", {12}}, {"0", {12}}, {"x", {12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        m_pValues->At(m_style).s = c.style;
        EXPECT_EQ(columnSizes(Show(0)), c.columns);
    }

    // a list taller than the screen breaks into columns by itself, unless it scrolls
    definition.clear();
    const int h = GetSystemMetrics(SM_CYMENUSIZE);
    const int n = GetSystemMetrics(SM_CYSCREEN) / h + 5;
    for (int i = 0; i < n; ++i)
        definition += (i ? "," : "") + std::to_string(i);
    Define(definition.c_str());
    m_pValues->At(m_style).s = "";
    const std::vector<int> automatic = columnSizes(Show(0));
    ASSERT_EQ(automatic.size(), 2u);
    EXPECT_EQ(automatic[0], GetSystemMetrics(SM_CYSCREEN) / h - 1);
    m_pValues->At(m_style).s = "Scroll";
    EXPECT_EQ(columnSizes(Show(0)).size(), 1u);
}

TEST_F(DropListTest, TheSelectedEntryIsCheckedAndSetByInputFive)
{
    const int select = Feed(m_pList, kInSelect, kConnectorInt);
    m_pValues->At(select).i = 2;
    Define("a,-----,b,c");
    EXPECT_EQ(m_pList->GetSelected(), 2);
    const SShownMenu menu = Show(0);
    m_pLog->m_log.clear();
    for (const SShownMenuItem& item : menu.items)
        EXPECT_EQ((item.flags & MF_CHECKED) != 0, item.id == kDropListFirstCommand + 2) << item.text;

    // a trigger at input 5 takes a number only when a non-separator entry has it
    struct Case {
        int number;
        int selected;
    };
    for (const Case& c : {Case{3, 3}, Case{1, 3}, Case{9, 3}, Case{0, 0}}) {
        m_pValues->At(select).i = c.number;
        m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInSelect);
        EXPECT_EQ(m_pList->GetSelected(), c.selected) << c.number;
    }
    // a reread definition takes input 5's number, or 0 when no entry has it
    m_pValues->At(select).i = 9;
    Define("a,b");
    EXPECT_EQ(m_pList->GetSelected(), 0);
    EXPECT_TRUE(m_pLog->m_log.empty()) << "no output fires on a definition or a selection";
}

TEST_F(DropListTest, EntriesPastSixteenBitCommandsAreChosen)
{
    std::string definition;
    // 63000 + 2537 is 65537, which 16 bits would turn into 1
    for (int i = 0; i < 2538; ++i)
        definition += (i ? "," : "") + std::to_string(i);
    Define(definition.c_str());
    m_pValues->At(m_style).s = "Scroll";
    Show(kDropListFirstCommand + 2537);
    EXPECT_EQ(m_pList->GetSelected(), 2537);
    EXPECT_EQ(m_pList->R2L_GetString(m_pList->NewTriggerId(), 0), CString("2537"));
}

TEST_F(DropListTest, WithoutAWindowNothingShowsAndNothingFires)
{
    Define("a,b");
    m_pView->m_bAnswer = false;
    m_pList->L2R_TriggerId(m_pList->NewTriggerId(), kInShow);
    EXPECT_TRUE(Headless::TakeShownMenus().empty());
    EXPECT_TRUE(m_pLog->m_log.empty());
}

TEST_F(DropListTest, AFirstPullReadsTheDefinitionWithoutSelecting)
{
    CInstGuiDropList* pFresh = static_cast<CInstGuiDropList*>(Make(237));
    m_pModule->AddLink(m_pValues->GetOutput(m_items), pFresh->GetInput(kInItems));
    m_pValues->At(m_items).s = "p,q,r";
    // a loaded selection that no entry has answers an empty text but keeps its number
    EXPECT_EQ(Read(Write([](CArchive& ar) { ar << 7; }), [&](CArchive& ar) { pFresh->LoadData(ar, 0); }), 0u);
    EXPECT_EQ(pFresh->R2L_GetInt(pFresh->NewTriggerId(), 2), 3);
    EXPECT_EQ(pFresh->R2L_GetString(pFresh->NewTriggerId(), 0), CString(""));
    EXPECT_EQ(pFresh->R2L_GetInt(pFresh->NewTriggerId(), 1), 7);
}

} // namespace

namespace {

TEST_F(DropListTest, AChoiceRefreshesTheViewByRunMode)
{
    Define("a,b");
    OpenWindow();
    struct Case {
        int mode;
        int rebuilds;
        bool redraws;
    };
    for (const Case& c : {Case{kRunModeEditor, 1, false}, Case{kRunModeExe, 1, false}, Case{kRunModeVst2, 0, true},
                          Case{kRunModeVst3, 0, true}}) {
        SCOPED_TRACE(c.mode);
        SetRunMode(c.mode);
        m_window.m_rebuilds = 0;
        m_window.m_redraws = 0;
        Show(kDropListFirstCommand + 1);
        EXPECT_EQ(m_window.m_rebuilds, c.rebuilds);
        EXPECT_EQ(m_window.m_redraws > 0, c.redraws);
    }
}

} // namespace
