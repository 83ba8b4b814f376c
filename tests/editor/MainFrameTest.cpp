// The editor application's main window, headless: its file commands and their questions, the
// undo and redo keys, the title's file name and modified mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "components/stream/MultiLineStateData.h"
#include "components/stream/StreamCode.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/MainFrame.h"
#include "editor/SchematicLink.h"
#include "editor/support/undo/ActionManager.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "editor/support/undo/LinkActions.h"
#include "engine/Synth.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "tests/support/HeadlessFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/TempDir.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CInstStreamCode* AddCode(CInstCustom* pModule, const char* pszText, float x, float y)
{
    const float at[2] = {x, y};
    auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, pModule, at));
    pModule->GetModuleContents().AddInst(pCode);
    CMultiLineStateData state;
    state.m_text = pszText;
    pCode->SetData(&state);
    return pCode;
}

class MainFrameTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        m_runMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        SetMessageSinkHeadless(true);
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        ClearCommonDialogAnswers();
        InstallModuleSeams();
        InstallSchematicFileSeams();
        // A file with an oscillator in its root.
        CSchematicDocument document;
        AddCode(document.GetRoot(), "streamout y; float ph = 0; ph = ph + 0.01; y = ph;", 4, 4);
        CString error;
        m_first = m_dir.file("first.qnm");
        ASSERT_TRUE(document.Save(m_first.c_str(), error)) << error.GetString();
        m_pFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_pFrame->Create(true, false, 800, 600));
        ASSERT_TRUE(m_pFrame->OpenFile(m_first.c_str()));
        Headless::RunUntilIdle();
    }
    void TearDown() override
    {
        m_pFrame.reset();
        TakeCommonDialogs();
        ClearMessageBoxes();
        SetRunMode(m_runMode);
        HeadlessTest::TearDown();
    }

    CInstCustom* Root() const { return m_pFrame->GetDocument().GetRoot(); }
    std::string Title() const
    {
        char text[256] = {};
        ::GetWindowText(m_pFrame->m_hWnd, text, sizeof text);
        return text;
    }
    // A component placed in the root and linked from the oscillator: two undo steps.
    void PlaceAndLink()
    {
        CInstStreamCode* pHalf = AddCode(Root(), "streamin x; streamout y; y = x * 0.5;", 30, 4);
        m_pFrame->GetSchematicWnd().AddItemsAndSelect({CSchematicItem(pHalf)});
        CInst* pOsc = Root()->GetContents().front();
        m_pFrame->GetSchematicWnd().PerformEdit(new CSchematicActionAddLink(
            &m_pFrame->GetSchematicWnd().GetViewport(),
            CSchematicLinkEnds(CSchematicItem(pOsc), pOsc->GetInputCount() + 1, CSchematicItem(pHalf), 0), false));
    }

    int m_runMode = kRunModeUnset;
    TempDir m_dir;
    // The toolbox keeps its usage in the user data folder.
    CHomeScope m_home{m_dir.file("home")};
    std::string m_first;
    std::unique_ptr<CMainFrame> m_pFrame;
};

TEST_F(MainFrameTest, EditsUndoAndRedoByKeysAndSurviveSaveAsAndReopen)
{
    EXPECT_EQ(Title(), "first.qnm - Quarnel");
    EXPECT_EQ(m_pFrame->GetSchematicWnd().GetToolbox(), &m_pFrame->GetToolbox());
    EXPECT_FALSE(m_pFrame->GetToolbox().GetEntries().empty());
    const size_t components = Root()->GetContents().size();
    PlaceAndLink();
    ASSERT_EQ(Root()->GetContents().size(), components + 1);
    ASSERT_EQ(Root()->GetModuleContents().GetLinkCount(), 1);
    EXPECT_EQ(Title(), "first.qnm* - Quarnel");

    // Undo both: back to the file as it was opened, which is not modified.
    PressHeadlessKey('Z', VK_CONTROL);
    PressHeadlessKey('Z', VK_CONTROL);
    EXPECT_EQ(Root()->GetContents().size(), components);
    EXPECT_EQ(Root()->GetModuleContents().GetLinkCount(), 0);
    EXPECT_EQ(Title(), "first.qnm - Quarnel");
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(kCmdEditUndo));
    // Redo both.
    PressHeadlessKey('Y', VK_CONTROL);
    PressHeadlessKey('Y', VK_CONTROL);
    EXPECT_EQ(Root()->GetContents().size(), components + 1);
    EXPECT_EQ(Root()->GetModuleContents().GetLinkCount(), 1);
    EXPECT_EQ(Title(), "first.qnm* - Quarnel");

    // Save as through the dialog (the extension is added), then open the saved file again.
    const std::string second = m_dir.file("second");
    PushCommonDialogAnswer({true, second.c_str()});
    PressHeadlessKey('S', VK_CONTROL);   // Ctrl+S on a named file saves without a dialog
    EXPECT_TRUE(TakeCommonDialogs().empty());
    m_pFrame->RunCommand(kCmdFileSaveAs);
    const std::vector<CommonDialogRecord> dialogs = TakeCommonDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, ECommonDialog::SaveFile);
    EXPECT_EQ(Title(), "second.qnm - Quarnel");
    EXPECT_EQ(ReadBytes(second + ".qnm"), ReadBytes(m_first));
    ASSERT_TRUE(m_pFrame->OpenFile((second + ".qnm").c_str()));
    EXPECT_EQ(Root()->GetContents().size(), components + 1);
    EXPECT_EQ(Root()->GetModuleContents().GetLinkCount(), 1);
    EXPECT_EQ(Title(), "second.qnm - Quarnel");
    EXPECT_FALSE(m_pFrame->IsModified());
}

// Closing, opening and new with unsaved changes ask first: Yes saves, No drops them, Cancel keeps
// the schematic and does nothing else.
TEST_F(MainFrameTest, UnsavedChangesAreAskedForBeforeTheSchematicGoes)
{
    const std::string saved = ReadBytes(m_first);
    struct SCase {
        const char* pszWhat;
        UINT command;
        int answer;
        bool bGone;    // the schematic was replaced or the window closed
        bool bSaved;   // the file holds the change
    };
    const SCase cases[] = {
        {"close, cancel", kCmdAppExit, IDCANCEL, false, false},
        {"open, cancel", kCmdFileOpen, IDCANCEL, false, false},
        {"new, no", kCmdFileNew, IDNO, true, false},
        {"new, yes", kCmdFileNew, IDYES, true, true},
        {"close, yes", kCmdAppExit, IDYES, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::ofstream(m_first, std::ios::binary) << saved;
        if (!m_pFrame->m_hWnd) {
            m_pFrame = std::make_unique<CMainFrame>();
            ASSERT_TRUE(m_pFrame->Create(true, false, 800, 600));
        }
        ASSERT_TRUE(m_pFrame->OpenFile(m_first.c_str()));
        PlaceAndLink();
        CInstCustom* pRoot = Root();
        PushMessageBoxAnswer(c.answer);
        m_pFrame->RunCommand(c.command);
        Headless::RunUntilIdle();
        const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(std::string(boxes[0].text.GetString()), "Save the changes to first.qnm?");
        EXPECT_TRUE(TakeCommonDialogs().empty()) << "no file dialog after the question";
        const bool gone = !m_pFrame->m_hWnd || Root() != pRoot;
        EXPECT_EQ(gone, c.bGone);
        EXPECT_EQ(ReadBytes(m_first) != saved, c.bSaved);
        ClearMessageBoxAnswers();
        MSG msg;
        while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
}

TEST_F(MainFrameTest, DamagedFileIsRefusedAndTheOpenSchematicStays)
{
    CInstCustom* pRoot = Root();
    const std::string damaged = m_dir.file("damaged.qnm");
    std::ofstream(damaged, std::ios::binary) << ReadBytes(m_first).substr(0, 40);
    PushCommonDialogAnswer({true, damaged.c_str()});
    m_pFrame->RunCommand(kCmdFileOpen);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(boxes[0].text.GetString()).rfind("Could not open " + damaged + ": ", 0), 0u)
        << boxes[0].text.GetString();
    EXPECT_EQ(Root(), pRoot);
    EXPECT_EQ(Title(), "first.qnm - Quarnel");
}

CRect ChildRect(HWND hParent, HWND hChild)
{
    CRect r;
    ::GetWindowRect(hChild, &r);
    POINT origin{0, 0};
    ::ClientToScreen(hParent, &origin);
    r.OffsetRect(-origin.x, -origin.y);
    return r;
}

// The toolbox is a pane left of the schematic window with its list filled; the splitter between
// them is dragged with the mouse, each pane keeps a usable width, and a resized window keeps the
// toolbox's width while the schematic window takes the rest.
TEST_F(MainFrameTest, ToolboxPaneBesideTheSchematicWithItsSplitter)
{
    CToolboxWnd& toolbox = m_pFrame->GetToolbox();
    CSchematicWnd& schematic = m_pFrame->GetSchematicWnd();
    ASSERT_TRUE(toolbox.m_hWnd);
    EXPECT_TRUE(::IsWindowVisible(toolbox.m_hWnd));
    EXPECT_FALSE(toolbox.GetItemsWnd().GetItems().empty());
    CRect client;
    ::GetClientRect(m_pFrame->m_hWnd, &client);
    const CRect splitter = m_pFrame->GetSplitterRect();
    CRect box = ChildRect(m_pFrame->m_hWnd, toolbox.m_hWnd);
    CRect view = ChildRect(m_pFrame->m_hWnd, schematic.m_hWnd);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, splitter.left);
    EXPECT_EQ(view.left, splitter.right);
    EXPECT_EQ(view.right, client.right);
    EXPECT_EQ(box.bottom, view.bottom);
    // The list window's rows are painted in the toolbox's part of the frame: not one flat colour.
    std::set<DWORD> colours;
    for (int y = 0; y < 200; y += 4)
        colours.insert(Headless::ClientPixel(toolbox.GetItemsWnd().m_hWnd, 40, y));
    EXPECT_GE(colours.size(), 3u);

    struct SCase {
        const char* pszWhat;
        int toX;        // the drag's end, client x of the frame
        int expected;   // toolbox width
    };
    const int widest = client.Width() - splitter.Width() - 200;
    const SCase cases[] = {
        {"wider", 400, 400 - 2}, {"narrower", 200, 200 - 2}, {"past the left", 10, 140}, {"past the right", 790, widest},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const CRect from = m_pFrame->GetSplitterRect();
        POINT press{from.left + 2, 300}, release{c.toX, 300};
        ::ClientToScreen(m_pFrame->m_hWnd, &press);
        ::ClientToScreen(m_pFrame->m_hWnd, &release);
        Headless::MouseMove(press.x, press.y);
        Headless::RunUntilIdle();
        EXPECT_EQ(Headless::CurrentCursor(), ::LoadCursor(nullptr, IDC_SIZEWE));
        for (const auto& step : {std::pair{0, press}, {1, POINT{(press.x + release.x) / 2, release.y}}, {2, release}}) {
            if (step.first == 1)
                Headless::MouseMove(step.second.x, step.second.y);
            else
                Headless::MouseButton(Headless::Left, step.first == 0, step.second.x, step.second.y);
            Headless::RunUntilIdle();
        }
        EXPECT_EQ(m_pFrame->GetToolboxWidth(), c.expected);
        box = ChildRect(m_pFrame->m_hWnd, toolbox.m_hWnd);
        view = ChildRect(m_pFrame->m_hWnd, schematic.m_hWnd);
        EXPECT_EQ(box.Width(), c.expected);
        EXPECT_EQ(view.left, box.right + splitter.Width());
        EXPECT_EQ(view.right, client.right);
    }

    // A wider window: the toolbox keeps its width.
    m_pFrame->SetToolboxWidth(300);
    CRect frame;
    ::GetWindowRect(m_pFrame->m_hWnd, &frame);
    m_pFrame->MoveWindow(frame.left, frame.top, frame.Width() + 200, frame.Height(), TRUE);
    Headless::RunUntilIdle();
    box = ChildRect(m_pFrame->m_hWnd, toolbox.m_hWnd);
    view = ChildRect(m_pFrame->m_hWnd, schematic.m_hWnd);
    EXPECT_EQ(box.Width(), 300);
    EXPECT_EQ(view.Width(), client.Width() + 200 - 300 - splitter.Width());
}

// The windows' status texts reach the status line, posted (the record is the receiver's to delete)
// or sent.
TEST_F(MainFrameTest, StatusTextsShowInTheStatusLine)
{
    for (const bool bSend : {false, true}) {
        SCOPED_TRACE(bSend ? "sent" : "posted");
        const CString title = bSend ? "Sent" : "Posted";
        PostStatusText(m_pFrame->GetSchematicWnd(), title, "over a component", bSend);
        Headless::RunUntilIdle();
        EXPECT_EQ(m_pFrame->GetStatusTitle(), title);
        EXPECT_EQ(m_pFrame->GetStatusText(), "over a component");
    }
}

} // namespace
