// The face of a Ruby component: where its parts are, the cursor each answers, the colours they are
// drawn in, the pane's scrolling, the watch and console texts, and the two submenus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/StyleIds.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Menu.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"
#include "RubySchematicFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
namespace S = SchematicStyle;

namespace {

void ExpectRectEq(const RectF& got, const RectF& expected, const char* what)
{
    EXPECT_FLOAT_EQ(got.X, expected.X) << what;
    EXPECT_FLOAT_EQ(got.Y, expected.Y) << what;
    EXPECT_FLOAT_EQ(got.Width, expected.Width) << what;
    EXPECT_FLOAT_EQ(got.Height, expected.Height) << what;
}

int CursorAt(CInstRubyEdit* p, float x, float y)
{
    const CMouseCursorInfo* pInfo = p->HitTest(PointF(x, y));
    return pInfo ? pInfo->m_cursorType : -1;
}


// The face at a zoom, its position one grid unit in from the bitmap's corner.
std::unique_ptr<Gdiplus::Bitmap> DrawFace(CInstRubyEdit* p, float s)
{
    auto pFace = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>((p->GetInnerWidth() + 6) * s),
                                                   static_cast<INT>((p->GetInnerHeight() + 4) * s), PixelFormat32bppARGB);
    Gdiplus::Graphics g(pFace.get());
    p->Draw(&g, PointF(1, 1), s, nullptr, 1);
    return pFace;
}

Gdiplus::ARGB PixelAt(const Gdiplus::Bitmap& face, float s, float x, float y)
{
    return probe::At(face, static_cast<INT>((1 + x) * s), static_cast<INT>((1 + y) * s));
}

// Whether a pixel near the colour lies in the part (grid units relative to the component).
bool HasInk(const Gdiplus::Bitmap& face, float s, const RectF& part, Gdiplus::ARGB colour, int tolerance)
{
    for (INT y = static_cast<INT>((1 + part.Y) * s); y < static_cast<INT>((1 + part.GetBottom()) * s); ++y)
        for (INT x = static_cast<INT>((1 + part.X) * s); x < static_cast<INT>((1 + part.GetRight()) * s); ++x)
            if (probe::Near(probe::At(face, x, y), colour, tolerance))
                return true;
    return false;
}

// Drawn with the built-in theme's colours.
class RubyEditFaceDrawing : public EditorStylesTest {};

}  // namespace

TEST(RubyEditFaceTest, PartsFollowTheConnectorColumnAndThePaneHeight)
{
    struct Case {
        int inputs;
        float width;   // 0: as constructed
        float pane;
        RectF button;
    } cases[] = {
        {0, 0, 6, RectF(38, 23, 3, 2)},
        {10, 0, 5, RectF(38, 23, 3, 2)},
        {13, 0, 0, RectF()},
        {0, 1, 6, RectF(0, 23, 2, 2)},
    };
    for (const Case& c : cases) {
        CRubySchematic s;
        CInstRubyEdit* p = s.Add();
        if (c.width > 0)
            p->Resize(Gdiplus::SizeF(c.width + 4, 27));
        for (int i = 0; i < c.inputs; ++i)
            CRubySchematic::AddInput(p, kConnectorFloat, "x");
        const float w = p->GetInnerWidth(), h = p->GetInnerHeight();
        ASSERT_EQ(h, 25) << c.inputs;
        EXPECT_EQ(p->GetOutputPaneHeight(), c.pane) << c.inputs;
        ExpectRectEq(p->GetCodeArea(), RectF(1, 0, w, h - c.pane), "code area");
        ExpectRectEq(p->GetOnOffButtonRect(PointF(0, 0), 1, PointF(0, 0)), c.button, "button");
        ExpectRectEq(p->GetInputGripRect(), RectF(-0.5f, 2.0f * c.inputs + 0.25f, 1.125f, 1), "input grip");
        if (c.pane > 0) {
            ExpectRectEq(p->GetSplitterRect(), RectF(1, h - c.pane, w, 0.5f), "splitter");
            ExpectRectEq(p->GetOutputPaneRect(), RectF(1, h - c.pane + 0.5f, w, c.pane - 0.5f), "pane");
        } else {
            // Nothing of the pane is hit: the grips, the splitter row and the button corner answer nothing.
            EXPECT_EQ(CursorAt(p, 0, 2.0f * c.inputs + 0.5f), -1);
            EXPECT_EQ(CursorAt(p, w + 2, 0.5f), -1);
            EXPECT_EQ(CursorAt(p, w, h - 0.1f), 1);
        }
    }
}

TEST(RubyEditFaceTest, EachPartAnswersItsCursor)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddOutput(p, kConnectorFloat, "y");
    struct Case {
        float x, y;
        int cursor;   // -1: none
    } plain[] = {
        {39.5f, 24.5f, 3},   // the button, over the pane
        {20, 10, 1},         // code
        {20, 19.2f, 9},      // splitter
        {0, 0.5f, 7},        // input grip, below no input
        {42, 2.5f, 7},       // output grip, below the one output
        {40.5f, 21, -1},     // the pane's right edge, nothing to scroll
        {20, 21, -1},
        {-5, -5, -1},
    };
    for (const Case& c : plain)
        EXPECT_EQ(CursorAt(p, c.x, c.y), c.cursor) << c.x << ", " << c.y;

    // Content taller than the pane: its right edge scrolls.
    p->AppendConsoleText(Lines(40));
    Gdiplus::Bitmap target(8, 8, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&target);
    p->RenderOutputPane(&g, 8);
    ASSERT_GT(p->GetMaxOutputScroll(), 0);
    EXPECT_EQ(CursorAt(p, 40.5f, 21), 2);
    EXPECT_EQ(CursorAt(p, 39, 21), -1);
}

TEST(RubyEditFaceTest, ScrollThumbRunsAlongItsTrack)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    p->AppendConsoleText(Lines(40));
    Gdiplus::Bitmap target(8, 8, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&target);
    constexpr float z = 8;
    p->RenderOutputPane(&g, z);
    ASSERT_NE(p->GetPaneBitmap(), nullptr);
    const float content = p->GetPaneBitmapHeight(), visible = p->GetOutputPaneHeight() - 0.5f;
    EXPECT_FLOAT_EQ(content, static_cast<float>(p->GetPaneBitmap()->GetHeight()) / z);
    const float max = p->GetMaxOutputScroll();
    EXPECT_FLOAT_EQ(max, content - visible);
    EXPECT_EQ(p->ClampOutputScroll(-3), 0);
    EXPECT_EQ(p->ClampOutputScroll(max + 50), max);

    const PointF origin(2, 3);
    const float track = visible * z - 2.25f * z;
    const float trackTop = (origin.Y + 25 - 6 + 0.5f) * z;
    const RectF top = p->GetScrollThumbRect(origin, z);
    EXPECT_FLOAT_EQ(top.X, (origin.X + 1 + 40) * z - 1.25f * z);
    EXPECT_FLOAT_EQ(top.Width, z);
    EXPECT_FLOAT_EQ(top.Y, trackTop);
    EXPECT_FLOAT_EQ(top.Height, std::max(z, track / (content / visible)));
    p->SetOutputScroll(max + 50);
    const RectF bottom = p->GetScrollThumbRect(origin, z);
    EXPECT_FLOAT_EQ(bottom.Y + bottom.Height, trackTop + track);

    // A very long pane still gives a thumb of one grid unit.
    p->ClearConsole();
    p->AppendConsoleText(Lines(2000));
    p->SetConsoleMaxLines(2000);
    p->AppendConsoleText(Lines(2000));
    p->RenderOutputPane(&g, z);
    EXPECT_FLOAT_EQ(p->GetScrollThumbRect(origin, z).Height, z);
}

TEST(RubyEditFaceTest, WatchesAndConsoleTexts)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    p->SetWatch("", "5");
    p->SetWatch("", "6");
    p->SetWatch("b", CString('x', 25000));
    p->SetWatch("a", "1");
    const auto watches = p->GetWatches();
    ASSERT_EQ(watches.size(), 3u);
    EXPECT_EQ(watches.begin()->first, "Quick Watch");
    EXPECT_EQ(watches.at("Quick Watch"), "6");
    EXPECT_EQ(watches.at("b").GetLength(), 20005);
    EXPECT_EQ(std::next(watches.begin())->first, "a");
    // New code starts with an empty watch list.
    CRubySchematic::SetCode(p, "1 + 1");
    EXPECT_TRUE(p->GetWatches().empty());

    const struct {
        const char* in;
        const char* stored;
    } console[] = {{"a\r\nb\r\n", "a\r\nb\r\n"}, {"a\nb\n", "a\r\nb\r\n"}, {"a\rb", "ab"}, {"", ""}};
    for (const auto& c : console) {
        p->ClearConsole();
        p->AppendConsoleText(c.in);
        EXPECT_EQ(p->GetConsoleText(), c.stored) << c.in;
    }
}

TEST_F(RubyEditFaceDrawing, PartsAreDrawnInTheColoursOfTheirState)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    ASSERT_NE(p->GetSymbol(), nullptr);
    ASSERT_NE(p->GetSymbol()->FindPrimitive(kKindEditPrimitiveBackground), nullptr);
    constexpr float z = 16;
    struct Probe {
        const char* what;
        float x, y;
        int style;   // the enabled entry; switched off draws its twin
    };
    // Grid points relative to the component; the input grip's box starts at (-0.5, 0.25).
    const Probe probes[] = {
        {"body", 0.5f, 10, S::ColorRubyPrimitiveEnabledBackground},
        {"code", 30, 15, S::ColorRubyCodeBackground},
        {"splitter", 4, 19.25f, S::ColorRubyPrimitiveEnabledSplitterBackground},
        {"splitter handle", 20 + 1 - 0.8125f + 0.0625f, 19.25f, S::ColorRubyPrimitiveEnabledSplitterHandle},
        {"pane", 3, 24, S::ColorRubyPrimitiveEnabledPaneBackground},
        {"button", 40.8f, 24.8f, S::ColorRubyPrimitiveEnabledOnOffButtonBackground},
        {"grip", -0.5f + 6 / z, 0.25f + 6 / z, S::ColorRubyPrimitiveEnabledConnectorGripperBackground},
        {"grip dot", -0.5f + 4 / z, 0.25f + 4 / z, S::ColorRubyPrimitiveEnabledConnectorGripperForeground},
        {"grip border", -0.5f, 0.25f + 5 / z, S::ColorRubyPrimitiveEnabledConnectorGripperBorder},
    };
    const int offset = S::ColorRubyPrimitiveDisabledBackground - S::ColorRubyPrimitiveEnabledBackground;
    // The theme's switched-off colours may equal the enabled ones; distinct ones show which is used.
    DWORD distinct = 0xFF203040;
    for (const Probe& c : probes)
        if (c.style != S::ColorRubyCodeBackground)
            SetTheme(c.style + offset, CStyleValue("", distinct += 0x00102010));
    for (const bool off : {false, true}) {
        p->SetInterpreterOff(off, false);
        const auto pFace = DrawFace(p, z);
        probe::WritePng(*pFace, probe::OutputFolder() / probe::TestFileName(off ? "-off.png" : "-on.png"));
        for (const Probe& c : probes) {
            const int style = off && c.style != S::ColorRubyCodeBackground ? c.style + offset : c.style;
            EXPECT_TRUE(probe::Near(PixelAt(*pFace, z, c.x, c.y), GetSchematicStyle(style).m_color, 2))
                << c.what << (off ? " off" : " on") << std::hex << " got " << PixelAt(*pFace, z, c.x, c.y);
        }
        // The empty pane names the state in its status colour.
        const DWORD status = GetSchematicStyle(off ? S::ColorRubyPrimitiveDisabledStatusMessageText
                                                   : S::ColorRubyPrimitiveEnabledStatusMessageText)
                                 .m_color;
        EXPECT_TRUE(p->IsPaneEmpty());
        EXPECT_TRUE(HasInk(*pFace, z, RectF(10, 20, 20, 4), status, 40));
    }
    p->SetInterpreterOff(false, false);

    // A drag shows its part in the active colours.
    const struct {
        CInstRubyEdit::EFaceDrag drag;
        Probe probe;
    } drags[] = {
        {CInstRubyEdit::EFaceDrag::Splitter, {"splitter", 4, 19.25f, S::ColorRubyPrimitiveEnabledSplitterActiveBackground}},
        {CInstRubyEdit::EFaceDrag::InputGrip,
         {"grip", -0.5f + 6 / z, 0.25f + 6 / z, S::ColorRubyPrimitiveEnabledConnectorGripperActiveBackground}},
        {CInstRubyEdit::EFaceDrag::OutputGrip,
         {"output grip", 41.5f + 6 / z, 0.25f + 6 / z, S::ColorRubyPrimitiveEnabledConnectorGripperActiveBackground}},
    };
    for (const auto& d : drags) {
        p->SetFaceDrag(d.drag);
        const auto pFace = DrawFace(p, z);
        EXPECT_TRUE(probe::Near(PixelAt(*pFace, z, d.probe.x, d.probe.y), GetSchematicStyle(d.probe.style).m_color, 2))
            << d.probe.what;
    }
}

TEST_F(RubyEditFaceDrawing, CodeShowsOnTheFaceWithTheMoreBelowMark)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, Lines(60));
    constexpr float z = 8;
    const auto pFace = DrawFace(p, z);
    probe::WritePng(*pFace, probe::OutputFolder() / probe::TestFileName(".png"));
    const DWORD ink = GetSchematicStyle(S::ColorRubyCodeForeground).m_color;
    EXPECT_TRUE(HasInk(*pFace, z, RectF(1, 0, 10, 10), ink, 24));
    ASSERT_TRUE(p->GetFaceEditor().IsMoreBelow());
    // The down mark's box: 0.8 wide, its left edge 1.3 in from the code area's right, its bottom 0.5 up.
    EXPECT_TRUE(probe::Near(PixelAt(*pFace, z, 41 - 0.9f, 19 - 0.7f),
                            GetSchematicStyle(S::ColorRubyPrimitiveScrollDown).m_color, 8));
    EXPECT_FALSE(probe::Near(PixelAt(*pFace, z, 41 - 0.9f, 0.7f), GetSchematicStyle(S::ColorRubyPrimitiveScrollUp).m_color, 8));
}

class RubyEditSnippetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        CInstRubyEdit::ResetSnippetCopyForTests();
    }
    void TearDown() override
    {
        SetAppFolderForTests("");
        SetRunMode(m_savedMode);
        CInstRubyEdit::ResetSnippetCopyForTests();
    }
    void Write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = m_dir.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // The application folder is the test's "app", the user's home its "home".
    CInstRubyEdit* BuildMenu()
    {
        SetAppFolderForTests((m_dir.path() / "app").c_str());
        SetRunMode(kRunModeEditor);
        m_home = std::make_unique<CHomeScope>((m_dir.path() / "home").string());
        CInstRubyEdit* p = m_schematic.Add();
        m_menu.CreatePopupMenu();
        p->BuildSnippetsMenu(&m_menu);
        return p;
    }
    static CString ItemText(CMenu* pMenu, int pos)
    {
        CString text;
        pMenu->GetMenuString(static_cast<UINT>(pos), text, MF_BYPOSITION);
        return text;
    }

    TempDir m_dir;
    int m_savedMode = kRunModeUnset;
    std::unique_ptr<CHomeScope> m_home;
    CRubySchematic m_schematic;
    CMenu m_menu;
};

TEST_F(RubyEditSnippetsTest, FoldersBecomeSubmenusAndSnippetsCommands)
{
    Write("app/Snippets/a.txt", "A");
    Write("app/Snippets/{default}.txt", "default");
    Write("app/Snippets/notes.md", "not a snippet");
    Write("app/Snippets/Other/d.txt", "D");
    Write("app/Snippets/Sub/b.txt", "B");
    Write("app/Snippets/Sub/Deep/c.txt", "C");
    std::filesystem::create_directories(m_dir.path() / "app/Snippets/Empty/Emptier");
    CInstRubyEdit* p = BuildMenu();
    CMenu& menu = m_menu;
    const std::vector<CString> names{"a", "Other", "d", "Sub", "b", "Deep", "c"};
    EXPECT_EQ(p->GetSnippetNames(), names);
    EXPECT_EQ(p->GetSnippetLevels(), (std::vector<int>{1, 1, 2, 1, 2, 2, 3}));
    EXPECT_EQ(p->GetSnippetFiles(), (std::vector<CString>{"A", "D", "B", "C"}));

    ASSERT_EQ(menu.GetMenuItemCount(), 7u);
    EXPECT_EQ(ItemText(&menu, 0), "a");
    EXPECT_EQ(menu.GetMenuItemID(0), 61200u);
    EXPECT_EQ(ItemText(&menu, 1), "Other");
    ASSERT_NE(menu.GetSubMenu(1), nullptr);
    EXPECT_EQ(menu.GetSubMenu(1)->GetMenuItemID(0), 61201u);
    CMenu* pSub = menu.GetSubMenu(2);
    ASSERT_NE(pSub, nullptr);
    ASSERT_EQ(pSub->GetMenuItemCount(), 2u);
    EXPECT_EQ(ItemText(pSub, 0), "b");
    EXPECT_EQ(pSub->GetMenuItemID(0), 61202u);
    EXPECT_EQ(ItemText(pSub, 1), "Deep");
    ASSERT_NE(pSub->GetSubMenu(1), nullptr);
    EXPECT_EQ(pSub->GetSubMenu(1)->GetMenuItemID(0), 61203u);
    const struct {
        int pos;
        const char* text;
        UINT id;
    } fixed[] = {{4, "Set Default", 61000}, {5, "Save Snippet...", 61001}, {6, "Open Snippets Folder...", 61002}};
    for (const auto& f : fixed) {
        EXPECT_EQ(ItemText(&menu, f.pos), f.text);
        EXPECT_EQ(menu.GetMenuItemID(f.pos), f.id);
    }

    // The copy is made once: the user's own edit of a snippet is what the next scan reads.
    const std::filesystem::path userCopy = std::filesystem::path(GetUserDataFolder().GetString()) / "Snippets/a.txt";
    ASSERT_TRUE(std::filesystem::exists(userCopy));
    std::ofstream(userCopy) << "mine";
    p->ScanSnippets();
    ASSERT_FALSE(p->GetSnippetFiles().empty());
    EXPECT_EQ(p->GetSnippetFiles()[0], "mine");
}

TEST_F(RubyEditSnippetsTest, WithoutApplicationSnippetsOnlyTheFixedCommandsShow)
{
    CInstRubyEdit* p = BuildMenu();
    CMenu& menu = m_menu;
    EXPECT_TRUE(p->GetSnippetNames().empty());
    ASSERT_EQ(menu.GetMenuItemCount(), 4u);
    EXPECT_EQ(ItemText(&menu, 1), "Set Default");
}

TEST(RubyEditFaceTest, FunctionsMenuListsEveryMethodStub)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CMenu menu;
    menu.CreatePopupMenu();
    p->BuildFunctionsMenu(&menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 33u);
    const struct {
        int row;
        const char* name;
    } rows[] = {{0, "draw"}, {6, "init"}, {31, "saveState"}, {32, "viewSize"}};
    for (const auto& r : rows) {
        CString text;
        menu.GetMenuString(static_cast<UINT>(r.row), text, MF_BYPOSITION);
        EXPECT_EQ(text, r.name);
        EXPECT_EQ(menu.GetMenuItemID(r.row), 61100u + static_cast<UINT>(r.row));
    }
    EXPECT_STREQ(CInstRubyEdit::GetFunctionStubs()[32].pszArgs, "i, x, y, w, h");
}
