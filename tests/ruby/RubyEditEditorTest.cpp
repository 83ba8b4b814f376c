// A Ruby component as the owner of its code editors and its face under the mouse: the editor window
// over the code area, typing, the end of an edit and its notice, restoring a state, the context
// menu's commands and files, syntax colours, the grips, the splitter, the pane's scrolling and the
// code's wheel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "components/gui/EditNotifications.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/StyleIds.h"
#include "editor/support/Styles.h"
#include "editor/support/controls/ShellOpen.h"
#include "engine/EngineSeams.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Menu.h"
#include "platform/textedit/TextEditCommands.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Threads.h"
#include "plugin/RunMode.h"
#include "tests/support/HeadlessFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/StateEditNotice.h"
#include "tests/support/TempDir.h"
#include "RubySchematicFixture.h"

using Gdiplus::PointF;

static void PrintTo(const CRect& r, std::ostream* os)
{
    *os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}
namespace S = SchematicStyle;

namespace {

struct SCommand {
    int index;
    CString command;
    bool operator==(const SCommand& o) const { return index == o.index && command == o.command; }
};

std::ostream& operator<<(std::ostream& os, const SCommand& c) { return os << c.index << ' ' << c.command.GetString(); }

// The schematic window, which also performs connector commands on a script component as the editor's undo steps would, at the end of its lists.
class CScriptWindow : public CSchematicNoticeWindow {
public:
    void ApplyConnectorCommand(CSchematicWnd*, CInst* pInst, int index, const CString& command) override
    {
        m_commands.push_back({index, command});
        auto* p = dynamic_cast<CInstRubyEdit*>(pInst);
        const bool input = index == -1 || (index >= 0 && index < p->GetInputCount());
        if (command == "*Add") {
            if (input)
                CRubySchematic::AddInput(p, kConnectorFloat, "");
            else
                CRubySchematic::AddOutput(p, kConnectorFloat, "");
        } else if (input) {
            p->OnInputRemoved(p->GetInputCount() - 1);
            delete p->GetInputs().back();
            p->GetInputs().pop_back();
        } else {
            p->OnOutputRemoved(p->GetOutputCount() - 1);
            delete p->GetOutputs().back();
            p->GetOutputs().pop_back();
        }
    }

    // Item areas come out at zoom 8 with no scroll, so a grid area maps to pixels exactly.
    bool GetViewMapping(CSchematicWnd*, float& zoom, float& scrollX, float& scrollY) override
    {
        zoom = 8.0f;
        scrollX = scrollY = 0.0f;
        return true;
    }
    void RedrawItem(CSchematicWnd* pWnd, CInst* pItem) override
    {
        CSchematicNoticeWindow::RedrawItem(pWnd, pItem);
        ++m_wholeItems;
    }
    void RedrawItemRect(CSchematicWnd* pWnd, CInst* pItem, const CRect& rect) override
    {
        CSchematicNoticeWindow::RedrawItemRect(pWnd, pItem, rect);
        m_rects.push_back(rect);
    }

    std::vector<SCommand> m_commands;
    int m_wholeItems = 0;
    std::vector<CRect> m_rects;
};

const CString& TextOf(const std::unique_ptr<CStateData>& p)
{
    static const CString none("<none>");
    auto* pState = dynamic_cast<const CMultiLineStateData*>(p.get());
    return pState ? pState->m_text : none;
}


// The component sits at (5, 3) of a module shown at zoom 8, scrolled by (16, 8) pixels.
class RubyEditEditorTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        RegisterTestClass("QnRubySchematic", 0, DefWindowProc);
        ASSERT_TRUE(m_window.CreateEx(0, "QnRubySchematic", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        SetWindowSeam(&m_window);
        m_schematic.synth.m_pWnd = reinterpret_cast<CSchematicWnd*>(&m_window);
        m_schematic.synth.SetUiThread(GetCurrentThreadId());
        m_schematic.root.SetZoom(8.0f);
        m_schematic.root.SetViewOrigin(PointF(16, 8));
        const float at[2] = {5, 3};
        m_pRuby = dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, &m_schematic.root, at));
        ASSERT_NE(m_pRuby, nullptr);
        m_schematic.root.GetModuleContents().AddInst(m_pRuby);
        m_window.SetFocus();
        ClearMessageBoxes();
        ClearCommonDialogAnswers();
        TakeCommonDialogs();
    }
    void TearDown() override
    {
        m_schematic.synth.m_pWnd = nullptr;
        m_window.DestroyWindow();
        ResetEngineSeams();
        ClearMessageBoxes();
        ClearCommonDialogAnswers();
        SetRunMode(m_savedMode);
        HeadlessTest::TearDown();
    }
    // An event at a point relative to the component (grid units); whether it was taken.
    bool Mouse(int kind, float x, float y, float value = 0)
    {
        CGuiMouseEvent e(kind, PointF(5 + x, 3 + y));
        e.m_value = value;
        m_pRuby->OnMouseEvent(&e);
        return e.m_handled;
    }
    // A press on the code that opens the editor window, and the button coming up there.
    void PressCode(float x, float y)
    {
        Mouse(kMouseLeftDown, x, y);
        Headless::MouseButton(Headless::Left, false, static_cast<int>((5 + x) * 8 - 16),
                              static_cast<int>((3 + y) * 8 - 8));
        Headless::RunUntilIdle();
    }
    void Code(const char* code) { CRubySchematic::SetCode(m_pRuby, code); }
    // The pane rendered at zoom 8 with 60 console lines, far more than it shows.
    void FillPane()
    {
        m_pRuby->SetConsoleMaxLines(60);
        m_pRuby->AppendConsoleText(Lines(60));
        Gdiplus::Bitmap target(8, 8, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&target);
        m_pRuby->RenderOutputPane(&g, 8);
        ASSERT_GT(m_pRuby->GetMaxOutputScroll(), 0.0f);
    }

    // The redraws queued since the last call, as the window is asked for them.
    void DrainRedraws()
    {
        m_window.m_wholeItems = 0;
        m_window.m_rects.clear();
        m_schematic.synth.DrainRedraws();
    }
    // A grid area relative to the component at (5, 3), in the window's pixels at zoom 8.
    static CRect Pixels(float x, float y, float w, float h)
    {
        return CRect(static_cast<int>((5 + x) * 8), static_cast<int>((3 + y) * 8), static_cast<int>((5 + x + w) * 8),
                     static_cast<int>((3 + y + h) * 8));
    }

    CScriptWindow m_window;
    CRubySchematic m_schematic;
    CInstRubyEdit* m_pRuby = nullptr;
    int m_savedMode = kRunModeUnset;
};

// ---- the editor window --------------------------------------------------------------------------------

TEST_F(RubyEditEditorTest, APressOnTheCodeOpensTheEditorWindowInsideTheCodeArea)
{
    Code("x = 1\r\ny = 2");
    PressCode(10, 1.5f);
    CMultiLineEditor& editor = m_pRuby->GetEditorWindow();
    ASSERT_NE(editor.m_hWnd, nullptr);
    RECT rc;
    GetWindowRect(editor.m_hWnd, &rc);
    // The code area (6 * 8 - 16, 3 * 8 - 8, 40 x 19 grid units) less a pixel on every side.
    EXPECT_EQ(rc.left, 33);
    EXPECT_EQ(rc.top, 17);
    EXPECT_EQ(rc.right, 32 + 320 - 1);
    EXPECT_EQ(rc.bottom, 16 + 152 - 1);
    EXPECT_EQ(GetParent(editor.m_hWnd), m_window.m_hWnd);
    EXPECT_EQ(GetDlgCtrlID(editor.m_hWnd), 3);
    EXPECT_EQ(GetFocus(), editor.m_hWnd);
    EXPECT_EQ(editor.GetText(), "x = 1\r\ny = 2");
    EXPECT_EQ(editor.GetCursorPos(), editor.ClientToText(CPoint(72, 12)));

    // A second press leaves the open window as it is.
    const HWND hEditor = editor.m_hWnd;
    PressCode(2, 0.5f);
    EXPECT_EQ(editor.m_hWnd, hEditor);
    EXPECT_EQ(editor.GetCursorPos(), editor.ClientToText(CPoint(72, 12)));
    m_window.SetFocus();
    Headless::RunUntilIdle();
}

TEST_F(RubyEditEditorTest, TypingRunsTheCodeAndTheEndOfTheEditBecomesAnUndoStep)
{
    Code("1 + 1");
    EXPECT_EQ(m_pRuby->GetValueText(), "2");
    PressCode(10, 0.5f);
    CMultiLineEditor& editor = m_pRuby->GetEditorWindow();
    const HWND hEditor = editor.m_hWnd;
    PressHeadlessKey(VK_END);
    Headless::TypeText("0");
    Headless::RunUntilIdle();
    EXPECT_EQ(editor.GetText(), "1 + 10") << (GetFocus() == hEditor);
    EXPECT_EQ(m_pRuby->GetCode(), "1 + 10");
    EXPECT_EQ(m_pRuby->GetValueText(), "11");

    m_window.SetFocus();
    Headless::RunUntilIdle();
    EXPECT_EQ(editor.m_hWnd, nullptr);
    ASSERT_EQ(m_window.m_notices.size(), 1u);
    const SStateNotice& n = m_window.m_notices[0];
    EXPECT_EQ(n.hwndFrom, hEditor);
    EXPECT_EQ(n.pInst, m_pRuby);
    // A script's edit recompiles no streams.
    EXPECT_EQ(n.flag, 1);
    EXPECT_EQ(n.flag2, 0);
    EXPECT_EQ(TextOf(n.pBefore), "1 + 1");
    EXPECT_EQ(TextOf(n.pAfter), "1 + 10");
    EXPECT_EQ(m_pRuby->GetFaceEditor().GetText(), "1 + 10");

    // Undo hands the old state back: both editors and the code follow.
    m_pRuby->SetData(n.pBefore.get());
    EXPECT_EQ(m_pRuby->GetFaceEditor().GetText(), "1 + 1");
    EXPECT_EQ(editor.GetText(), "1 + 1");
    EXPECT_EQ(m_pRuby->GetValueText(), "2");
    m_pRuby->SetData(nullptr);
    EXPECT_EQ(m_pRuby->GetCode(), "1 + 1");
}

TEST_F(RubyEditEditorTest, SyntaxColoursComeFromTheRubyFormatStyles)
{
    struct Case {
        int code;
        bool background;
        DWORD expected;
    };
    const Case cases[] = {
        {0, false, GetSchematicStyle(S::ColorRubyFormatForeground).m_color},
        {3, false, GetSchematicStyle(S::ColorRubyFormatKeywordForeground).m_color},
        {6, true, GetSchematicStyle(S::ColorRubyFormatCommentBackground).m_color},
        {19, false, GetSchematicStyle(S::ColorRubyFormatSchematicForeground).m_color},
        {20, false, 0xFFFFFF},
        {25, false, 0xFFFFFF},
        {-1, true, 0xFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_pRuby->GetSyntaxColor(c.code, c.background), c.expected) << c.code << " " << c.background;
}

TEST_F(RubyEditEditorTest, MovingTheErrorMarkerRedrawsTheFaceOrTheErrorFrameAroundTheOpenWindow)
{
    m_schematic.synth.m_pShownModule = &m_schematic.root;
    Code("x = 1\r\nnosuch_name");
    ASSERT_TRUE(m_pRuby->HasError());
    const float w = m_pRuby->GetInnerWidth(), h = m_pRuby->GetInnerHeight();

    // With the window closed the whole face shows the marker.
    DrainRedraws();
    m_pRuby->RefreshEditorErrorLine();
    DrainRedraws();
    EXPECT_EQ(m_window.m_wholeItems, 1);
    EXPECT_TRUE(m_window.m_rects.empty());

    // The window opened over an error: the frame stays while the error does, and its four strips
    // are drawn again once, when the error has gone.
    PressCode(10, 0.5f);
    ASSERT_NE(m_pRuby->GetEditorWindow().m_hWnd, nullptr);
    DrainRedraws();
    m_pRuby->RefreshEditorErrorLine();
    DrainRedraws();
    EXPECT_EQ(m_window.m_wholeItems, 0);
    EXPECT_TRUE(m_window.m_rects.empty());
    m_pRuby->ClearErrors();
    DrainRedraws();
    m_pRuby->RefreshEditorErrorLine();
    DrainRedraws();
    EXPECT_EQ(m_window.m_wholeItems, 0);
    EXPECT_EQ(m_window.m_rects, (std::vector<CRect>{Pixels(0, 2, 1, h), Pixels(0, -1, w + 4, 1),
                                                    Pixels(0, h, w + 4, 1), Pixels(w + 2, 0, 1, h)}));
    m_pRuby->RefreshEditorErrorLine();
    DrainRedraws();
    EXPECT_TRUE(m_window.m_rects.empty());

    // A module not shown gets no redraws.
    m_window.SetFocus();
    Headless::RunUntilIdle();
    DrainRedraws();
    m_schematic.synth.m_pShownModule = nullptr;
    m_pRuby->RefreshEditorErrorLine();
    DrainRedraws();
    EXPECT_EQ(m_window.m_wholeItems, 0);
    EXPECT_TRUE(m_window.m_rects.empty());
}

TEST_F(RubyEditEditorTest, SwitchingTheInterpreterRedrawsTheFacesEdgesAndPane)
{
    Code("1 + 1");
    const float w = m_pRuby->GetInnerWidth(), h = m_pRuby->GetInnerHeight(), p = m_pRuby->GetOutputPaneHeight();
    const std::vector<CRect> edges{Pixels(-1, -1, 2, h + 2), Pixels(-1, -1, w + 4, 1), Pixels(w + 1, -1, 2, h + 2),
                                   Pixels(-1, h - p, w + 4, p + 1)};
    for (bool off : {true, false}) {
        SCOPED_TRACE(off);
        DrainRedraws();
        m_pRuby->SetInterpreterOff(off, false);
        DrainRedraws();
        EXPECT_EQ(m_window.m_rects, edges);
    }
    EXPECT_EQ(m_pRuby->GetValueText(), "2");
    // Setting the state it already has does nothing.
    m_pRuby->SetInterpreterOff(false, false);
    DrainRedraws();
    EXPECT_TRUE(m_window.m_rects.empty());
}

TEST_F(RubyEditEditorTest, AnInputRunningTheWholeCodeAgainRedrawsThePane)
{
    m_schematic.synth.m_pShownModule = &m_schematic.root;
    CRubySchematic::AddInput(m_pRuby, kConnectorFloat, "x");
    Code("@x.to_s");
    const float w = m_pRuby->GetInnerWidth(), h = m_pRuby->GetInnerHeight(), p = m_pRuby->GetOutputPaneHeight();
    ASSERT_GT(p, 0.5f);
    DrainRedraws();
    CRubyEventValue v;
    v.SetFloat(2.5f);
    m_pRuby->PostInputEvent(0, v, 0.0);
    EXPECT_EQ(m_pRuby->GetValueText(), "2.5");
    DrainRedraws();
    EXPECT_EQ(m_window.m_rects, (std::vector<CRect>{Pixels(1, h - p + 0.5f, w, p - 0.5f)}));
}

// ---- the context menu ---------------------------------------------------------------------------------

TEST_F(RubyEditEditorTest, TheContextMenuBeginsWithFunctionsAndSnippets)
{
    TempDir dir;
    CHomeScope home(dir.path().string());
    CInstRubyEdit::ResetSnippetCopyForTests();
    CMenu plain;
    plain.LoadMenu(kTextEditContextMenuId);
    const UINT plainCount = plain.GetSubMenu(0)->GetMenuItemCount();
    CMenu menu;
    m_pRuby->OnContextMenu(&menu);
    CMenu* pSub = menu.GetSubMenu(0);
    ASSERT_NE(pSub, nullptr);
    ASSERT_EQ(pSub->GetMenuItemCount(), plainCount + 3);
    CString text;
    pSub->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Functions");
    pSub->GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Snippets");
    EXPECT_NE(pSub->GetMenuState(2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(pSub->GetSubMenu(0)->GetMenuItemCount(), CInstRubyEdit::GetFunctionStubs().size());
    EXPECT_EQ(pSub->GetMenuItemID(3), plain.GetSubMenu(0)->GetMenuItemID(0));
}

TEST_F(RubyEditEditorTest, FunctionCommandsInsertMethodStubsAtTheCaret)
{
    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {61100 + 18, "def mouseLDown(i, x, y)\r\n\t\r\nend\r\n"},
        {61100 + 6, "def init\r\n\t\r\nend\r\n"},
        {61100 + 99, ""},   // beyond the table
        {61200 + 5, ""},    // no such snippet
        {60999, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Code("");
        PressCode(10, 0.5f);
        m_pRuby->OnMenuCommand(c.id);
        EXPECT_EQ(m_pRuby->GetEditorWindow().GetText(), c.text);
        m_window.SetFocus();
        Headless::RunUntilIdle();
    }
}

TEST_F(RubyEditEditorTest, DefaultCodeAndSnippetsAreWrittenFromTheEditor)
{
    TempDir dir;
    CHomeScope home(dir.path().string());
    const std::filesystem::path snippets = std::filesystem::path(GetUserDataFolder().GetString()) / "Snippets";
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    Code("abc\r\ndef");
    PressCode(10, 0.5f);
    CMultiLineEditor& editor = m_pRuby->GetEditorWindow();

    // Without the snippets folder the default code cannot be written.
    m_pRuby->OnMenuCommand(CInstRubyEdit::kCmdSetDefault);
    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There was a problem updating the default code file");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));

    // With a selection only the selection is saved.
    std::filesystem::create_directories(snippets);
    editor.SetSelection(STextPos{1, 0}, STextPos{1, 3});
    m_pRuby->OnMenuCommand(CInstRubyEdit::kCmdSetDefault);
    boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Default code for Ruby Components has been updated");
    EXPECT_EQ(read(snippets / "{default}.txt"), "def");

    // A snippet takes the whole text when nothing is selected; its folder is remembered.
    editor.SetSelection(STextPos{0, 0}, STextPos{0, 0});
    const std::filesystem::path chosen = dir.path() / "mine" / "loop.txt";
    std::filesystem::create_directories(chosen.parent_path());
    PushCommonDialogAnswer({true, chosen.c_str(), 0});
    m_pRuby->OnMenuCommand(CInstRubyEdit::kCmdSaveSnippet);
    EXPECT_EQ(read(chosen), "abc\r\ndef");
    const std::vector<CommonDialogRecord> dialogs = TakeCommonDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, ECommonDialog::SaveFile);
    EXPECT_EQ(dialogs[0].title, "Save Code Snippet");
    EXPECT_EQ(dialogs[0].initialName, "New Snippet");
    EXPECT_EQ(dialogs[0].initialFolder, CString(snippets.c_str()));
    EXPECT_EQ(dialogs[0].filter, "Snippet Files (*.txt)|*.txt|");
    EXPECT_EQ(GetAppSettings().m_lastSnippetFolder, CString(chosen.parent_path().c_str()));
    // A cancelled dialog writes nothing.
    PushCommonDialogAnswer({false, "", 0});
    EXPECT_FALSE(m_pRuby->SaveSnippetAs("x"));

    static CString s_opened;
    SetShellOpener([](const CString& target, const CString&) {
        s_opened = target;
        return true;
    });
    m_pRuby->OnMenuCommand(CInstRubyEdit::kCmdOpenSnippetsFolder);
    SetShellOpener(nullptr);
    EXPECT_EQ(s_opened, CString(snippets.c_str()));
}

// ---- the face under the mouse -------------------------------------------------------------------------

TEST_F(RubyEditEditorTest, GripsAddAndRemoveOneConnectorPerMove)
{
    struct Step {
        float y;
        int count;
    };
    // The input grip of a component without connectors sits at y 0.25.
    Mouse(kMouseLeftDown, 0, 0.5f);
    EXPECT_EQ(m_schematic.synth.m_pCaptureHolder, m_pRuby);
    for (const Step& s : {Step{2.7f, 1}, Step{2.7f, 1}, Step{4.7f, 2}, Step{0.7f, 1}, Step{0.7f, 0}, Step{0.7f, 0}}) {
        Mouse(kMouseCapturedMove, 0, s.y);
        EXPECT_EQ(m_pRuby->GetInputCount(), s.count) << s.y;
    }
    Mouse(kMouseLeftUpCaptured, 0, 0.7f);
    EXPECT_EQ(m_schematic.synth.m_pCaptureHolder, nullptr);
    EXPECT_EQ(m_window.m_commands,
              (std::vector<SCommand>{{-1, "*Add"}, {0, "*Add"}, {1, "*Delete"}, {0, "*Delete"}}));

    // Outputs are numbered after the inputs; before the first one the number is -2.
    m_window.m_commands.clear();
    CRubySchematic::AddInput(m_pRuby, kConnectorFloat, "in");
    Mouse(kMouseLeftDown, 41.6f, 0.5f);
    for (float y : {2.7f, 4.7f, 2.7f})
        Mouse(kMouseCapturedMove, 41.6f, y);
    Mouse(kMouseLeftUpCaptured, 41.6f, 2.7f);
    EXPECT_EQ(m_window.m_commands, (std::vector<SCommand>{{-2, "*Add"}, {1, "*Add"}, {2, "*Delete"}}));
    EXPECT_EQ(m_pRuby->GetOutputCount(), 1);
    // Moves after the button came up change nothing.
    Mouse(kMouseCapturedMove, 41.6f, 9);
    EXPECT_EQ(m_pRuby->GetOutputCount(), 1);
}

TEST_F(RubyEditEditorTest, TheSplitterKeepsThePaneWithinItsLimits)
{
    struct Case {
        int inputs;
        float y;
        float height;
    };
    // The splitter of a fresh component lies at y 19 (a pane of 6 below a code area of 19).
    const Case cases[] = {{0, 2, 23}, {0, 30, 0.5f}, {0, 15, 10}, {3, 2, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " " << c.y);
        while (m_pRuby->GetInputCount() < c.inputs)
            CRubySchematic::AddInput(m_pRuby, kConnectorFloat, "");
        const float top = m_pRuby->GetSplitterRect().Y;
        Mouse(kMouseLeftDown, 10, top + 0.25f);
        Mouse(kMouseCapturedMove, 10, c.y);
        EXPECT_FLOAT_EQ(m_pRuby->GetSavedPaneHeight(), c.height);
        Mouse(kMouseLeftUpCaptured, 10, c.y);
    }
}

TEST_F(RubyEditEditorTest, ADoubleClickOnTheSplitterCollapsesAndRestoresThePane)
{
    Mouse(kMouseLeftDoubleClick, 10, 19.25f);
    EXPECT_FLOAT_EQ(m_pRuby->GetSavedPaneHeight(), 0.5f);
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputPaneOther(), 6);
    // A drag that ends collapsed keeps the height to come back to; one that ends open forgets it.
    Mouse(kMouseLeftDown, 10, 24.6f);
    Mouse(kMouseLeftUpCaptured, 10, 24.6f);
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputPaneOther(), 6);
    Mouse(kMouseLeftDoubleClick, 10, 24.6f);
    EXPECT_FLOAT_EQ(m_pRuby->GetSavedPaneHeight(), 6);
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputPaneOther(), 0.5f);

    // A pane shorter than its content grows to it.
    FillPane();
    Mouse(kMouseLeftDoubleClick, 10, 19.25f);
    EXPECT_FLOAT_EQ(m_pRuby->GetSavedPaneHeight(), m_pRuby->GetPaneBitmapHeight());
}

TEST_F(RubyEditEditorTest, ThePaneScrollsByWheelStripAndThumb)
{
    FillPane();
    const float max = m_pRuby->GetMaxOutputScroll();
    EXPECT_TRUE(Mouse(kMouseWheel, 10, 22, -1));
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputScroll(), 3 * 1.525f);
    Mouse(kMouseWheel, 10, 22, 5);
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputScroll(), 0);

    // Presses on the strip below the thumb page down by the pane height, above it up.
    ASSERT_GT(max, 12.0f);
    Mouse(kMouseLeftDown, 40, 22.5f);
    Mouse(kMouseLeftDown, 40, 22.5f);
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputScroll(), 12);
    ASSERT_GT(m_pRuby->GetScrollThumbRect(PointF(0, 0), 1).Y, 19.8f);
    Mouse(kMouseLeftDown, 40, 19.8f);
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputScroll(), 6);
    Mouse(kMouseWheel, 10, 22, 5);

    // Dragging the thumb over its whole track scrolls to the end.
    const Gdiplus::RectF thumb = m_pRuby->GetScrollThumbRect(PointF(0, 0), 1);
    const float grab = thumb.Y + 0.5f;
    Mouse(kMouseLeftDown, 40, grab);
    const float track = 6 - 0.5f - 2.25f;
    Mouse(kMouseCapturedMove, 40, grab + (track - thumb.Height) / 2);
    EXPECT_NEAR(m_pRuby->GetOutputScroll(), max / 2, 1e-4);
    Mouse(kMouseCapturedMove, 40, grab + 20);
    EXPECT_FLOAT_EQ(m_pRuby->GetOutputScroll(), max);
    Mouse(kMouseLeftUpCaptured, 40, grab + 20);
}

TEST_F(RubyEditEditorTest, TheWheelScrollsTheFaceCodeAndTheButtonSwitchesTheInterpreter)
{
    Code(Lines(60));
    Gdiplus::Bitmap face(400, 300, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&face);
    m_pRuby->Draw(&g, PointF(1, 1), 8, nullptr, 1);
    CMultiLineEditor& editor = m_pRuby->GetFaceEditor();
    struct Case {
        float notches;
        int top;
    };
    for (const Case& c : {Case{-1, 3}, Case{-2, 9}, Case{4, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.notches);
        EXPECT_TRUE(Mouse(kMouseWheel, 10, 5, c.notches));
        EXPECT_EQ(editor.GetTopLine(), c.top);
        EXPECT_EQ(m_pRuby->GetState().m_topLine, c.top);
    }
    // Not past the last page.
    Mouse(kMouseWheel, 10, 5, -100);
    EXPECT_EQ(editor.GetTopLine(), editor.GetLineCount() - editor.GetDrawnLines());

    // The ON/OFF button in the pane's lower right corner (38, 23, 3, 2).
    Mouse(kMouseLeftDown, 39, 24);
    EXPECT_TRUE(m_pRuby->IsInterpreterOff());
    Mouse(kMouseLeftDown, 39, 24);
    EXPECT_FALSE(m_pRuby->IsInterpreterOff());
}

}  // namespace
