// The editor application's main window, headless: its file commands and their questions, the
// undo and redo keys, the title's file name and modified mark, and its sound output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/stream/MultiLineStateData.h"
#include "components/stream/StreamCode.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Connector.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "editor/AudioDeviceDlg.h"
#include "editor/ComponentClipboard.h"
#include "editor/MainFrame.h"
#include "editor/SchematicLink.h"
#include "editor/SeqViewWnd.h"
#include "editor/support/undo/ActionManager.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxItemsWnd.h"
#include "editor/support/undo/LinkActions.h"
#include "engine/AudioDevices.h"
#include "engine/DeviceStreams.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Registry.h"
#include "plugin/AppSettings.h"
#include "plugin/BundleReader.h"
#include "plugin/DemoSchematics.h"
#include "plugin/Export.h"
#include "plugin/ProcessCapture.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "plugin/SystemModules.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "support/ImageProbe.h"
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

    // Press, moves at most 4 pixels apart, release, in screen points; the loop runs after each, as
    // a user's hand gives the program time between them.
    static void Drag(POINT from, POINT to)
    {
        Headless::MouseMove(from.x, from.y);
        Headless::MouseButton(Headless::Left, true, from.x, from.y);
        Headless::RunUntilIdle();
        const int steps = std::max(1, std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 4);
        for (int k = 1; k <= steps; ++k) {
            Headless::MouseMove(from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps);
            Headless::RunUntilIdle();
        }
        Headless::MouseButton(Headless::Left, false, to.x, to.y);
        Headless::RunUntilIdle();
    }
    // The id of the Options menu's item of that text; 0 without one.
    UINT OptionsMenuId(const char* pszName) const
    {
        HMENU hOptions = ::GetSubMenu(::GetMenu(m_pFrame->m_hWnd), 3);
        for (int i = 0; hOptions && i < ::GetMenuItemCount(hOptions); ++i) {
            char text[128] = {};
            ::GetMenuString(hOptions, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (std::string(text) == pszName)
                return ::GetMenuItemID(hOptions, i);
        }
        return 0;
    }
    // The engine's events and the queued redraws, which the window's timers serve.
    static void ServeTimers()
    {
        for (int i = 0; i < 10; ++i) {
            AdvanceFakeClock(20);
            Headless::RunUntilIdle();
        }
    }
    static POINT OnScreen(const CWnd& wnd, float x, float y)
    {
        POINT p{static_cast<int>(x), static_cast<int>(y)};
        ::ClientToScreen(wnd.m_hWnd, &p);
        return p;
    }
    // Just inside the body beside a connector's pin, on the screen.
    POINT PinOnScreen(CInst* pInst, int connector)
    {
        CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
        const CSchematicItem item(pInst);
        const Gdiplus::PointF p = wnd.GetViewport().ModuleToView(item.GetPinPoint(connector, wnd.GetViewport().GetZoom()));
        return OnScreen(wnd, p.X + (item.IsInputIndex(connector) ? 3.0f : -3.0f), p.Y);
    }
    // Through the toolbox and the mouse: the search text typed, the entry dragged from the list onto
    // the schematic, then a link drawn from the oscillator's output to the new component's input.
    CInst* PlaceFromToolboxAndLinkByMouse()
    {
        CToolboxWnd& toolbox = m_pFrame->GetToolbox();
        CEdit& search = toolbox.GetSearchWnd().GetEdit();
        CRect field;
        ::GetWindowRect(search.m_hWnd, &field);
        Headless::Click(Headless::Left, field.CenterPoint().x, field.CenterPoint().y);
        Headless::RunUntilIdle();
        Headless::TypeText("stream to float");
        Headless::RunUntilIdle();
        CToolboxItemsWnd& list = toolbox.GetItemsWnd();
        const CGOToolboxItem* pEntry = nullptr;
        for (const CGOToolboxItem* pListed : list.GetItems())
            if (pListed->GetName() == "Stream to Float" && pListed->GetTypeId() == 227)
                pEntry = pListed;
        EXPECT_TRUE(pEntry) << "the search lists the entry";
        if (!pEntry)
            return nullptr;
        EXPECT_LE(list.GetItems().size(), 10u) << "the search narrows the list";
        const Gdiplus::RectF row = pEntry->GetRect();
        const size_t before = Root()->GetContents().size();
        Drag(OnScreen(list, row.X + 30, row.Y + row.Height / 2 + list.GetScrollOffset()),
             OnScreen(m_pFrame->GetSchematicWnd(), 300, 160));
        EXPECT_EQ(Root()->GetContents().size(), before + 1);
        if (Root()->GetContents().size() != before + 1)
            return nullptr;
        CInst* pMade = Root()->GetContents().back();
        EXPECT_EQ(pMade->GetTypeId(), 227);
        const std::vector<CSchematicItem>& selected = m_pFrame->GetSchematicWnd().GetViewport().Selection();
        EXPECT_TRUE(selected.size() == 1 && selected.front().GetInst() == pMade);
        CInst* pOsc = Root()->GetContents().front();
        // The oscillator's stream output comes after its code output.
        Drag(PinOnScreen(pOsc, pOsc->GetInputCount() + 1), PinOnScreen(pMade, 0));
        return pMade;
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
    ASSERT_TRUE(PlaceFromToolboxAndLinkByMouse());
    ASSERT_EQ(Root()->GetContents().size(), components + 1);
    ASSERT_EQ(Root()->GetModuleContents().GetLinkCount(), 1);
    EXPECT_EQ(Root()->GetContents().back()->GetInputs()[0]->GetLinks().size(), 1u);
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
    // Nothing of the schematic shown before stays hovered (it is gone).
    EXPECT_FALSE(m_pFrame->GetSchematicWnd().GetHoverConnector());
}

// A toolbox entry released anywhere but over the schematic window places nothing; the wheel
// scrolls the list.
TEST_F(MainFrameTest, ToolboxEntryReleasedElsewhereAndTheWheel)
{
    CToolboxItemsWnd& list = m_pFrame->GetToolbox().GetItemsWnd();
    ASSERT_GE(list.GetItems().size(), 2u);
    const Gdiplus::RectF row = list.GetItems()[1]->GetRect();
    const POINT onRow = OnScreen(list, 30, row.Y + row.Height / 2);
    const size_t before = Root()->GetContents().size();
    CRect status;
    ::GetWindowRect(m_pFrame->GetToolbox().GetSearchWnd().m_hWnd, &status);
    Drag(onRow, POINT{onRow.x + 40, status.top + 2});
    EXPECT_EQ(Root()->GetContents().size(), before);
    EXPECT_EQ(list.GetCurrentItem(), list.GetItems()[1]) << "the pressed entry became current";
    EXPECT_FALSE(m_pFrame->IsModified());

    Headless::Wheel(-2, onRow.x, onRow.y);
    Headless::RunUntilIdle();
    EXPECT_LT(list.GetScrollOffset(), 0.0f);
    Headless::Wheel(5, onRow.x, onRow.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(list.GetScrollOffset(), 0.0f);
}

// The zoom keys with Ctrl, Shift or not: Shift with "=" types "+" on many layouts.
TEST_F(MainFrameTest, ZoomKeysZoomWithAndWithoutShift)
{
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    ::SetFocus(wnd.m_hWnd);
    struct Case {
        UINT vk;
        bool bShift;
        int direction;   // 1 in, -1 out
    } cases[] = {
        {VK_OEM_PLUS, false, 1}, {VK_OEM_PLUS, true, 1},    {VK_ADD, false, 1},
        {VK_OEM_MINUS, false, -1}, {VK_OEM_MINUS, true, -1}, {VK_SUBTRACT, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vk << (c.bShift ? " with Shift" : ""));
        PressHeadlessKey('0', VK_CONTROL);
        const float before = wnd.GetViewport().GetZoom();
        Headless::Key(VK_CONTROL, true);
        if (c.bShift)
            Headless::Key(VK_SHIFT, true);
        PressHeadlessKey(c.vk);
        if (c.bShift)
            Headless::Key(VK_SHIFT, false);
        Headless::Key(VK_CONTROL, false);
        Headless::RunUntilIdle();
        const float after = wnd.GetViewport().GetZoom();
        EXPECT_TRUE(c.direction > 0 ? after > before : after < before) << before << " to " << after;
    }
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

// The oscillator and a component it feeds, linked with two bend points, both selected.
std::vector<CSchematicItem> LinkedPair(CMainFrame& frame, CInstCustom* pRoot)
{
    CInstStreamCode* pHalf = AddCode(pRoot, "streamin x; streamout y; y = x * 0.5;", 30, 10);
    CInst* pOsc = pRoot->GetContents().front();
    CLink* pLink = CSchematicItem(pOsc).AddLinkTo(pOsc->GetInputCount() + 1, CSchematicItem(pHalf), 0, false, 0, 0);
    std::vector<Gdiplus::PointF> bends = {{100, 40}, {120, 90}};
    CSchematicLink(pLink).SetBendPoints(bends, 1.0f);
    CSchematicViewport& viewport = frame.GetSchematicWnd().GetViewport();
    viewport.ClearSelection(false);
    const std::vector<CSchematicItem> items = {CSchematicItem(pOsc), CSchematicItem(pHalf)};
    for (const CSchematicItem& item : items)
        viewport.SetSelected(item, true);
    return items;
}

// The record pasted elsewhere and copied again is the same record, byte for byte: the copies keep
// every stored field, the link between them with its order and bend points; a link to a component
// left behind is not copied.
TEST_F(MainFrameTest, ComponentRecordRoundTripsIntoAnotherSchematic)
{
    std::vector<CSchematicItem> items = LinkedPair(*m_pFrame, Root());
    // A third component linked from the oscillator stays out of the copy, and so does its link.
    CInstStreamCode* pLeft = AddCode(Root(), "streamin x; streamout y; y = x;", 30, 30);
    CInst* pOsc = Root()->GetContents().front();
    CSchematicItem(pOsc).AddLinkTo(pOsc->GetInputCount() + 1, CSchematicItem(pLeft), 0, false, 0, 0);
    const std::vector<BYTE> record = WriteComponentRecord(items);
    ASSERT_FALSE(record.empty());

    CSchematicDocument other;
    CString error;
    const std::vector<CSchematicItem> pasted = ReadComponentRecord(record, CSchematicItem(other.GetRoot()), error);
    ASSERT_TRUE(error.IsEmpty()) << error.GetString();
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(other.GetRoot()->GetContents().size(), 2u);
    ASSERT_EQ(other.GetRoot()->GetModuleContents().GetLinkCount(), 1);
    const CSchematicLink link(other.GetRoot()->GetModuleContents().GetLinks().front());
    EXPECT_EQ(link.GetFromItem().GetInst(), pasted[0].GetInst());
    EXPECT_EQ(link.GetToItem().GetInst(), pasted[1].GetInst());
    EXPECT_EQ(link.GetBendPoints(1.0f).size(), 2u);
    EXPECT_EQ(WriteComponentRecord(pasted), record);
}

// Through the menu's keys: copy in one schematic, paste at the pointer in another as one undo
// step, selected; cut takes the selection away as one step; without the format, paste is greyed;
// in the toolbox's search field the keys are the field's.
TEST_F(MainFrameTest, CutCopyAndPasteComponentsByKeys)
{
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(kCmdEditPaste));
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(kCmdEditCopy));
    LinkedPair(*m_pFrame, Root());
    // Focus in the search field: Ctrl+C copies no components.
    ::SetFocus(m_pFrame->GetToolbox().GetSearchWnd().GetEdit().m_hWnd);
    PressHeadlessKey('C', VK_CONTROL);
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(kCmdEditPaste));
    ::SetFocus(m_pFrame->GetSchematicWnd().m_hWnd);
    PressHeadlessKey('C', VK_CONTROL);
    ASSERT_TRUE(m_pFrame->IsCommandEnabled(kCmdEditPaste));

    m_pFrame->NewDocument();
    const CActionManager& manager = *m_pFrame->GetDocument().GetSynth().m_pActionManager;
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    const POINT at = OnScreen(wnd, 200, 120);
    Headless::MouseMove(at.x, at.y);
    Headless::RunUntilIdle();
    PressHeadlessKey('V', VK_CONTROL);
    ASSERT_EQ(Root()->GetContents().size(), 2u);
    EXPECT_EQ(Root()->GetModuleContents().GetLinkCount(), 1);
    EXPECT_EQ(manager.GetUndoList().size(), 1u);
    EXPECT_EQ(wnd.GetViewport().Selection().size(), 2u);
    // The group's top-left at the pointer's grid square.
    const float z = wnd.GetViewport().GetZoom();
    const Gdiplus::RectF placed = wnd.GetViewport().GetItemsExtents(wnd.GetViewport().Selection(), false, false, false);
    const Gdiplus::PointF pointer = wnd.GetViewport().ViewToModule(Gdiplus::PointF(200, 120));
    EXPECT_NEAR(placed.X, std::round(pointer.X / z) * z, 0.5f);
    EXPECT_NEAR(placed.Y, std::round(pointer.Y / z) * z, 0.5f);
    EXPECT_EQ(Title(), "Untitled* - Quarnel");
    PressHeadlessKey('Z', VK_CONTROL);
    EXPECT_TRUE(Root()->GetContents().empty());
    PressHeadlessKey('Y', VK_CONTROL);
    EXPECT_EQ(Root()->GetContents().size(), 2u);

    // Cut: gone as one step, back by undo; the clipboard holds them for another paste.
    for (CInst* pInst : Root()->GetContents())
        wnd.GetViewport().SetSelected(CSchematicItem(pInst), true);
    PressHeadlessKey('X', VK_CONTROL);
    EXPECT_TRUE(Root()->GetContents().empty());
    EXPECT_EQ(manager.GetUndoList().size(), 2u);
    PressHeadlessKey('Z', VK_CONTROL);
    EXPECT_EQ(Root()->GetContents().size(), 2u);
    EXPECT_EQ(Root()->GetModuleContents().GetLinkCount(), 1);
    PressHeadlessKey('V', VK_CONTROL);
    EXPECT_EQ(Root()->GetContents().size(), 4u);
    EXPECT_EQ(Root()->GetModuleContents().GetLinkCount(), 2);
}

// A damaged record on the clipboard (cut short anywhere, or a type id no component has) pastes
// nothing, records no step and says why.
TEST_F(MainFrameTest, DamagedComponentRecordPastesNothing)
{
    const std::vector<BYTE> record = WriteComponentRecord(LinkedPair(*m_pFrame, Root()));
    m_pFrame->NewDocument();
    std::vector<std::vector<BYTE>> damaged;
    for (size_t cut : {size_t(1), size_t(2), size_t(5), record.size() / 3, record.size() / 2, record.size() - 1})
        damaged.emplace_back(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
    // The holder's type id follows the 16-bit version; a version newer than this build's is
    // refused too.
    std::vector<BYTE> unknownType = record, newer = record;
    unknownType[2] = unknownType[3] = 0x7F;
    newer[1] = 0x7F;
    damaged.push_back(unknownType);
    damaged.push_back(newer);
    for (const std::vector<BYTE>& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(PutComponentRecordOnClipboard(m_pFrame->m_hWnd, bytes));
        m_pFrame->RunCommand(kCmdEditPaste);
        EXPECT_TRUE(Root()->GetContents().empty());
        EXPECT_FALSE(m_pFrame->IsModified());
        const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(std::string(boxes[0].text.GetString()).rfind("Could not paste the components: ", 0), 0u);
        if (&bytes == &damaged[damaged.size() - 2]) {
            EXPECT_EQ(std::string(boxes[0].text.GetString()),
                      "Could not paste the components: Schematic Load: Type (32639) not found");
        }
    }
}

// Each preference switch of the Options menu flips its preference, shows as its check mark and is
// kept in the registry; the toolbox's switches change what it lists.
TEST_F(MainFrameTest, PreferenceSwitchesOfTheOptionsMenu)
{
    HMENU hOptions = ::GetSubMenu(::GetMenu(m_pFrame->m_hWnd), 3);
    ASSERT_TRUE(hOptions);
    struct SCase {
        const char* pszName;
        bool bToolbox;
    };
    const SCase cases[] = {
        {"Display exact floats", false}, {"Auto close properties", false}, {"Warn Overwrites", false},
        {"Show Experimental Components", true}, {"Show Ximea in Toolbox", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const UINT id = OptionsMenuId(c.pszName);
        ASSERT_GE(id, static_cast<UINT>(kCmdPreferenceFirst));
        const bool before = m_pFrame->IsPreferenceOn(id);
        const size_t listed = m_pFrame->GetToolbox().GetItemsWnd().GetItems().size();
        m_pFrame->RunCommand(id);
        EXPECT_EQ(m_pFrame->IsPreferenceOn(id), !before);
        ::SendMessage(m_pFrame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hOptions), 3);
        EXPECT_EQ((::GetMenuState(hOptions, id, MF_BYCOMMAND) & MF_CHECKED) != 0, !before);
        if (c.bToolbox && !before) {
            EXPECT_GT(m_pFrame->GetToolbox().GetItemsWnd().GetItems().size(), listed);
        }
        // Read again from the registry: kept.
        ResetAppSettingsForTest();
        EXPECT_EQ(m_pFrame->IsPreferenceOn(id), !before);
        m_pFrame->RunCommand(id);
        EXPECT_EQ(m_pFrame->IsPreferenceOn(id), before);
        EXPECT_EQ(m_pFrame->GetToolbox().GetItemsWnd().GetItems().size(), listed);
    }
    ResetAppSettingsForTest();
}

// Auto recovery switched on from the Options menu: an edit once the period is due leaves a copy
// of the schematic in the recovery folder, which opens as the schematic it copies.
TEST_F(MainFrameTest, AutoRecoveryWritesACopyOnceThePeriodIsDue)
{
    const UINT enable = OptionsMenuId("Enable Auto Recovery");
    const UINT period = OptionsMenuId("Recovery Save Frequency: 10 seconds");
    ASSERT_NE(enable, 0u);
    ASSERT_NE(period, 0u);
    ASSERT_FALSE(m_pFrame->IsPreferenceOn(enable));
    m_pFrame->RunCommand(enable);
    m_pFrame->RunCommand(period);
    EXPECT_TRUE(GetAppSettings().m_bEnableAutoRecovery);
    EXPECT_EQ(GetAppSettings().m_nRecoverySaveFrequency, 10);
    EXPECT_TRUE(m_pFrame->IsPreferenceOn(period));
    EXPECT_FALSE(m_pFrame->IsPreferenceOn(OptionsMenuId("Recovery Save Frequency: 30 seconds")));

    const std::filesystem::path copy = std::filesystem::path(GetUserDataFolder().GetString()) / "Recovery" / "first.qnm";
    PlaceAndLink();   // starts the period
    Headless::Advance(9000, 100);
    PlaceAndLink();
    EXPECT_FALSE(std::filesystem::exists(copy)) << "not due yet";
    Headless::Advance(2000, 100);
    // One edit once due: the copy holds the schematic with it.
    m_pFrame->GetSchematicWnd().AddItemsAndSelect({CSchematicItem(AddCode(Root(), "streamout y; y = 1;", 50, 4))});
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_TRUE(GetAppSettings().m_bEnableAutoRecovery);

    CString error;
    std::unique_ptr<CSchematicDocument> pCopy = CSchematicDocument::Load(copy.c_str(), error);
    ASSERT_TRUE(pCopy) << error.GetString();
    EXPECT_EQ(pCopy->GetRoot()->GetContents().size(), Root()->GetContents().size());
    EXPECT_EQ(pCopy->GetRoot()->GetModuleContents().GetLinkCount(), Root()->GetModuleContents().GetLinkCount());
    ResetAppSettingsForTest();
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

// Each poly-to-mono form is one entry with a name of its own, and its row on the toolbox page (the
// list's own picture) shows that name and the form's face: the folding and the lane-keeping twins
// once looked alike in both.
TEST_F(MainFrameTest, PolyToMonoFormsStandOnceOnTheToolboxPageWithNameAndFace)
{
    CToolboxWnd& toolbox = m_pFrame->GetToolbox();
    toolbox.GetFilter().m_search = "poly to";
    toolbox.RebuildList(true);
    CToolboxItemsWnd& list = toolbox.GetItemsWnd();
    list.SetImageScale(8);
    std::map<std::string, int> counts;
    for (const CGOToolboxItem* pEntry : list.GetItems())
        ++counts[pEntry->GetName().GetString()];
    for (const char* pszName : {"Poly to Mono", "Poly to Mono Max", "Poly to Mono Min", "Poly to Mono Hop",
                                "Poly to Packed Mono", "Poly to Packed Mono Max", "Poly to Packed Mono Min",
                                "Poly to Packed Mono Hop", "Poly to Mono Selective"})
        EXPECT_EQ(counts[pszName], 1) << pszName;

    CRect client;
    ::GetClientRect(list.m_hWnd, &client);
    Gdiplus::Bitmap page(client.Width(), 2000, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics graphics(&page);
        list.Paint(&graphics);
    }
    const Gdiplus::ARGB background = probe::At(page, client.Width() - 30, 2);
    const auto inked = [&page, background](const Gdiplus::RectF& r) {
        int n = 0;
        for (int y = static_cast<int>(r.Y); y < static_cast<int>(r.Y + r.Height); ++y)
            for (int x = static_cast<int>(r.X); x < static_cast<int>(r.X + r.Width); ++x)
                n += !probe::Near(probe::At(page, x, y), background, 24);
        return n;
    };
    for (CGOToolboxItem* pEntry : list.GetItems()) {
        if (pEntry->GetRect().Y + pEntry->GetRect().Height > 2000)
            break;
        SCOPED_TRACE(pEntry->GetName().GetString());
        EXPECT_EQ(pEntry->GetLabel().GetShownText(), pEntry->GetName());
        EXPECT_GT(inked(pEntry->GetLabel().GetRect()), 10) << "no name on the row";
        ASSERT_FALSE(pEntry->IsImageHidden());
        EXPECT_GT(inked(pEntry->GetImage().GetRect()), 10) << "no face on the row";
    }
}

// A module's front panel on its body in the parent's schematic (the action bar's Toggle Front Panel
// where it is not shown yet): its knobs turn there under the mouse, and the panel redraws.
TEST_F(MainFrameTest, ModulePanelOnItsBodyTurnsItsKnobsInPlace)
{
    m_pFrame->NewDocument();
    const float origin[2] = {4, 4};
    auto* pModule = static_cast<CInstCustom*>(CreateInstById(kModuleTypeId, Root(), origin));
    Root()->GetModuleContents().AddInst(pModule);
    ASSERT_EQ(BuildSynthDemo(pModule), "");
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    wnd.RebuildView();
    wnd.AddItemsAndSelect({CSchematicItem(pModule)});
    if (pModule->GetCurrentGui() != pModule->GetFrontPanelGui())
        wnd.ToggleFrontPanel();
    ASSERT_EQ(pModule->GetCurrentGui(), pModule->GetFrontPanelGui());
    wnd.GetViewport().ClearSelection(false);
    Headless::RunUntilIdle();

    const float z = wnd.GetViewport().GetZoom();
    const Gdiplus::RectF panel = pModule->GetCurrentGui()->GetPanelRect();
    const Gdiplus::RectF knob = SynthKnobRect(0);
    const auto view = [&wnd, &panel, pModule, z](float gx, float gy) {
        return wnd.GetViewport().ModuleToView(Gdiplus::PointF((pModule->GetX() + panel.X + gx) * z,
                                                              (pModule->GetY() + panel.Y + gy) * z));
    };
    const auto pixel = [&wnd, &view](float gx, float gy) {
        const Gdiplus::PointF p = view(gx, gy);
        return Headless::ClientPixel(wnd.m_hWnd, static_cast<int>(std::lround(p.X)), static_cast<int>(std::lround(p.Y)));
    };
    constexpr DWORD kKnobBody = 0x20262C;
    const float cx = knob.X + knob.Width / 2, cy = knob.Y + knob.Height / 2;
    EXPECT_EQ(pixel(cx, cy), kKnobBody);
    const DWORD before = pixel(cx, knob.Y + 1.0f);
    const Gdiplus::PointF centre = view(cx, cy);
    const POINT at = OnScreen(wnd, centre.X, centre.Y);
    Drag(at, POINT{at.x, at.y + 80});
    ServeTimers();
    EXPECT_NE(pixel(cx, knob.Y + 1.0f), before) << "the knob did not turn";
    EXPECT_EQ(pModule->GetX(), origin[0]) << "the module moved instead";
}

// The View menu's Front Panel shows the root's panel as the exported program does: its knobs are
// drawn at the panel's top-left corner and turn under the mouse, nothing can be edited meanwhile,
// and the second time the schematic is back as it was.
TEST_F(MainFrameTest, PanelViewShowsTheRootsPanelLiveAndGivesTheSchematicBack)
{
    // Without a front panel (nor modules with panels) the view stays as it is.
    m_pFrame->RunCommand(kCmdViewPanel);
    EXPECT_FALSE(m_pFrame->IsPanelView());
    EXPECT_NE(m_pFrame->GetStatusText().Find("no front panel"), -1);
    EXPECT_FALSE(Root()->GetCurrentGui()) << "no hidden panel left on";

    m_pFrame->NewDocument();
    ASSERT_EQ(BuildSynthDemo(Root()), "");
    CSynth& synth = m_pFrame->GetDocument().GetSynth();
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    wnd.RebuildView();
    Headless::RunUntilIdle();
    CInstModuleGui* pGuiBefore = Root()->GetCurrentGui();
    const size_t contentsBefore = Root()->GetContents().size();

    m_pFrame->RunCommand(kCmdViewPanel);
    ASSERT_TRUE(m_pFrame->IsPanelView());
    EXPECT_EQ(synth.m_pShownModule, synth.m_pTopModule);
    EXPECT_EQ(Root()->GetCurrentGui(), Root()->GetFrontPanelGui());
    Headless::RunUntilIdle();
    const float z = wnd.GetViewport().GetZoom();
    const Gdiplus::RectF knob = SynthKnobRect(0);
    const auto pixel = [&wnd, z](float gx, float gy) {
        return Headless::ClientPixel(wnd.m_hWnd, static_cast<int>(std::lround(gx * z)), static_cast<int>(std::lround(gy * z)));
    };
    constexpr DWORD kKnobBody = 0x20262C;
    EXPECT_EQ(pixel(knob.X + knob.Width / 2, knob.Y + knob.Height / 2), kKnobBody);
    for (UINT id : {kCmdEditUndo, kCmdEditPaste, kCmdEditDelete})
        EXPECT_FALSE(m_pFrame->IsCommandEnabled(id)) << id;
    EXPECT_FALSE(::IsWindowEnabled(m_pFrame->GetToolbox().m_hWnd));

    // Dragged down, the knob's lit arc falls back below the top of its ring.
    const Gdiplus::PointF top(knob.X + knob.Width / 2, knob.Y + 1.0f);
    const DWORD before = pixel(top.X, top.Y);
    const POINT at = OnScreen(wnd, (knob.X + knob.Width / 2) * z, (knob.Y + knob.Height / 2) * z);
    Drag(at, POINT{at.x, at.y + 80});
    ServeTimers();
    EXPECT_NE(pixel(top.X, top.Y), before) << "the knob did not turn";
    EXPECT_EQ(Root()->GetContents().size(), contentsBefore);

    m_pFrame->RunCommand(kCmdViewPanel);
    EXPECT_FALSE(m_pFrame->IsPanelView());
    EXPECT_EQ(synth.m_pShownModule, Root());
    EXPECT_EQ(Root()->GetCurrentGui(), pGuiBefore);
    EXPECT_TRUE(::IsWindowEnabled(m_pFrame->GetToolbox().m_hWnd));
}

// Focus Mode shows the one selected module's front panel alone, live, with the focus mode flag set;
// each way out gives the schematic back with its selection, scroll and zoom, and a schematic's leave
// button (the Focus Mode component's close of the main window) leaves the mode, not the editor.
TEST_F(MainFrameTest, FocusModeShowsTheModulesPanelAloneAndEachWayOutRestoresTheSchematic)
{
    constexpr UINT kFocusModeComponentId = 1067;
    m_pFrame->NewDocument();
    const float origin[2] = {4, 4};
    auto* pModule = static_cast<CInstCustom*>(CreateInstById(kModuleTypeId, Root(), origin));
    Root()->GetModuleContents().AddInst(pModule);
    ASSERT_EQ(BuildSynthDemo(pModule), "");
    ASSERT_TRUE(pModule->GetFrontPanelGui());
    const float leaveAt[2] = {2, 2};
    CInst* pLeave = CreateInstById(kFocusModeComponentId, pModule, leaveAt);
    ASSERT_TRUE(pLeave);
    pModule->GetModuleContents().AddInst(pLeave);
    const Gdiplus::RectF panel = pModule->GetFrontPanelGui()->GetPanelRect();
    // Below the panel, where the view would show it were the panel not alone.
    CInst* pOther = AddCode(Root(), "streamout y; y = 0;", origin[0] + panel.X + 2, origin[1] + panel.Y + panel.Height + 4);
    CSynth& synth = m_pFrame->GetDocument().GetSynth();
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    CSchematicViewport& viewport = wnd.GetViewport();
    viewport.SetZoom(viewport.GetZoom() + 2);
    viewport.SetScrollOffset(Gdiplus::PointF(6, 10), false);
    wnd.RebuildView();
    Headless::RunUntilIdle();
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(kCmdFocusMode)) << "nothing selected";
    m_pFrame->RunCommand(kCmdFocusMode);
    EXPECT_FALSE(m_pFrame->IsFocusMode());
    wnd.AddItemsAndSelect({CSchematicItem(pOther)});
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(kCmdFocusMode)) << "a component without a panel";

    const float z = viewport.GetZoom();
    const Gdiplus::PointF scroll = viewport.GetScrollOffset();
    CInstModuleGui* pGuiBefore = pModule->GetCurrentGui();
    const Gdiplus::RectF knob = SynthKnobRect(0);
    const auto pixel = [&wnd, &panel, z](float gx, float gy) {
        return Headless::ClientPixel(wnd.m_hWnd, static_cast<int>(std::lround((gx - panel.X) * z)),
                                     static_cast<int>(std::lround((gy - panel.Y) * z)));
    };
    constexpr DWORD kKnobBody = 0x20262C;
    const float cx = panel.X + knob.X + knob.Width / 2, cy = panel.Y + knob.Y + knob.Height / 2;
    const auto otherCentre = [&viewport, pOther, z] {
        const Gdiplus::RectF body = CSchematicItem(pOther).GetRect(z);
        return viewport.ModuleToView(Gdiplus::PointF(body.X + body.Width / 2, body.Y + body.Height / 2));
    };

    const auto pixelAt = [&wnd](const Gdiplus::PointF& p) {
        return Headless::ClientPixel(wnd.m_hWnd, static_cast<int>(std::lround(p.X)), static_cast<int>(std::lround(p.Y)));
    };
    const DWORD otherDrawn = pixelAt(otherCentre());

    enum { kAgain, kEscape, kFrontPanel, kLeaveButton };
    for (int way : {kAgain, kEscape, kFrontPanel, kLeaveButton}) {
        SCOPED_TRACE(way);
        viewport.ClearSelection(false);
        wnd.AddItemsAndSelect({CSchematicItem(pModule)});
        ASSERT_TRUE(m_pFrame->IsCommandEnabled(kCmdFocusMode));
        // The action bar's button and the item menu's entry.
        constexpr int kFocusModeAction = 13;
        if (way % 2)
            wnd.RunAction(kFocusModeAction, false);
        else
            m_pFrame->SendMessage(WM_COMMAND, kCmdFocusMode, 0);
        ASSERT_TRUE(m_pFrame->IsFocusMode());
        EXPECT_EQ(GetFocusModeFlag(), 1);
        EXPECT_EQ(pModule->GetCurrentGui(), pModule->GetFrontPanelGui());
        EXPECT_EQ(synth.m_pShownModule, Root());
        for (UINT id : {kCmdEditUndo, kCmdEditPaste, kCmdEditDelete})
            EXPECT_FALSE(m_pFrame->IsCommandEnabled(id)) << id;
        EXPECT_FALSE(::IsWindowEnabled(m_pFrame->GetToolbox().m_hWnd));
        Headless::RunUntilIdle();
        EXPECT_EQ(pixel(cx, cy), kKnobBody) << "the panel at the view's top-left corner";
        CSchematicItem hit;
        const Gdiplus::PointF other = otherCentre();
        EXPECT_FALSE(viewport.ItemAt(viewport.ViewToModule(other), hit)) << "the component beside is not there";
        CRect client;
        ::GetClientRect(wnd.m_hWnd, &client);
        ASSERT_TRUE(client.PtInRect(CPoint(static_cast<int>(other.X), static_cast<int>(other.Y))));
        EXPECT_NE(pixelAt(other), otherDrawn) << "the component beside is drawn";
        if (way == kAgain) {
            // Dragged down, the knob's lit arc falls back below the top of its ring.
            const DWORD before = pixel(cx, panel.Y + knob.Y + 1.0f);
            const POINT at = OnScreen(wnd, (cx - panel.X) * z, (cy - panel.Y) * z);
            Drag(at, POINT{at.x, at.y + 80});
            ServeTimers();
            EXPECT_NE(pixel(cx, panel.Y + knob.Y + 1.0f), before) << "the knob did not turn";
            EXPECT_EQ(pModule->GetX(), origin[0]);
        }

        switch (way) {
        case kAgain: m_pFrame->RunCommand(kCmdFocusMode); break;
        case kEscape:
            Headless::Key(VK_ESCAPE, true);
            Headless::Key(VK_ESCAPE, false);
            break;
        case kFrontPanel: m_pFrame->RunCommand(kCmdViewPanel); break;
        case kLeaveButton: pLeave->L2R_TriggerId(pLeave->NewTriggerId(), 0); break;
        }
        Headless::RunUntilIdle();
        ASSERT_FALSE(m_pFrame->IsFocusMode());
        EXPECT_TRUE(::IsWindow(m_pFrame->m_hWnd)) << "the editor stays";
        EXPECT_FALSE(m_pFrame->IsPanelView());
        EXPECT_EQ(GetFocusModeFlag(), 0);
        EXPECT_EQ(pModule->GetCurrentGui(), pGuiBefore);
        EXPECT_EQ(viewport.GetZoom(), z);
        EXPECT_EQ(viewport.GetScrollOffset().X, scroll.X);
        EXPECT_EQ(viewport.GetScrollOffset().Y, scroll.Y);
        const std::vector<CSchematicItem>& selected = viewport.Selection();
        EXPECT_TRUE(selected.size() == 1 && selected.front().GetInst() == pModule);
        EXPECT_TRUE(::IsWindowEnabled(m_pFrame->GetToolbox().m_hWnd));
        EXPECT_TRUE(viewport.ItemAt(viewport.ViewToModule(otherCentre()), hit) && hit.GetInst() == pOther);
    }
    // Outside focus mode the leave button closes nothing.
    pLeave->L2R_TriggerId(pLeave->NewTriggerId(), 0);
    Headless::RunUntilIdle();
    EXPECT_TRUE(::IsWindow(m_pFrame->m_hWnd));
}

// The item menu's commands reach the schematic through the main window, enabled as the action bar
// offers them for the selection.
TEST_F(MainFrameTest, ItemMenuCommandsRunThroughTheMainWindowAsTheActionBarOffersThem)
{
    constexpr UINT kLinkSelected = 10043, kMakeModule = 10060;
    CInst* pOsc = Root()->GetContents().front();
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    wnd.AddItemsAndSelect({CSchematicItem(pOsc)});
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(kLinkSelected)) << "one item has nothing to link";
    ASSERT_TRUE(m_pFrame->IsCommandEnabled(kMakeModule));
    m_pFrame->RunCommand(kMakeModule);
    ASSERT_EQ(Root()->GetContents().size(), 1u);
    EXPECT_NE(dynamic_cast<CInstCustom*>(Root()->GetContents().front()), nullptr) << "the oscillator is in a module";
}

// A root of system modules has no panel component of its own: the view and the exported program
// both show its knob on the root's hidden panel, and the view takes that panel away again after.
TEST_F(MainFrameTest, PanelViewAndProgramShowTheKnobOfARootWithoutPanel)
{
    m_pFrame->NewDocument();
    std::string failure;
    ASSERT_TRUE(AddSystemModule(Root(), "Knob", SAt{{10, 10}}, failure)) << failure;
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    wnd.RebuildView();
    Headless::RunUntilIdle();
    const float z = wnd.GetViewport().GetZoom();
    const Gdiplus::RectF disc = KnobDiscRect();
    const int cx = static_cast<int>(std::lround((disc.X + disc.Width / 2) * z));
    const int cy = static_cast<int>(std::lround((disc.Y + disc.Height / 2) * z));
    constexpr DWORD kKnobBody = 0x20262C;

    m_pFrame->RunCommand(kCmdViewPanel);
    ASSERT_TRUE(m_pFrame->IsPanelView());
    ASSERT_TRUE(Root()->GetCurrentGui());
    EXPECT_EQ(Root()->GetCurrentGui(), Root()->GetImplicitGui());
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::ClientPixel(wnd.m_hWnd, cx, cy), kKnobBody);

    m_pFrame->RunCommand(kCmdViewPanel);
    EXPECT_FALSE(m_pFrame->IsPanelView());
    EXPECT_FALSE(Root()->GetCurrentGui());
    EXPECT_FALSE(Root()->IsImplicitGuiEnabled());

    const std::filesystem::path bin = std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path();
    if (!std::filesystem::exists(bin / "exe_64.dll"))
        GTEST_SKIP() << "runtime template not built";
    CExportExeSettings record(true);
    record.m_nRubyLibraries = 0;
    record.m_bPack = 0;
    const std::string program = m_dir.file("knob"), shot = m_dir.file("knob.png");
    ASSERT_TRUE(ExportExe(Root(), program.c_str(), record, true));
    const CProcessOutput ran =
        RunProcess(program.c_str(), {"--headless", "--seconds", "0", "--screenshot", shot.c_str()}, "", true, false);
    ASSERT_EQ(ran.nExitCode, 0) << ran.text.GetString();
    std::unique_ptr<Gdiplus::Bitmap> pShot = probe::ReadPng(shot);
    ASSERT_NE(pShot, nullptr);
    EXPECT_GE(static_cast<float>(pShot->GetWidth()), kKnobPanelWidth * z);
    EXPECT_GE(static_cast<float>(pShot->GetHeight()), kControlPanelHeight * z);
    EXPECT_EQ(probe::At(*pShot, cx, cy) & 0xFFFFFFu, kKnobBody);
}

// A module made of a knob, a voice and an output: Toggle Front Panel grows its hidden panel to hold
// the knob's, so the knob turns on the module's body in the parent (a press there no longer drags
// the module); undo gives the plain view and the old size back.
TEST_F(MainFrameTest, MadeModulesPanelHoldsItsKnobAndTurnsItOnItsBody)
{
    m_pFrame->NewDocument();
    std::string failure;
    CInstCustom* pKnob = AddSystemModule(Root(), "Knob", SAt{{10, 10}}, failure);
    CInstCustom* pVoice = AddSystemModule(Root(), "Poly Synth Voice", SAt{{30, 10}}, failure);
    CInstCustom* pOut = AddSystemModule(Root(), "Stereo Output", SAt{{50, 10}}, failure);
    ASSERT_TRUE(pKnob && pVoice && pOut) << failure;
    CSchematicWnd& wnd = m_pFrame->GetSchematicWnd();
    wnd.RebuildView();
    wnd.AddItemsAndSelect({CSchematicItem(pKnob), CSchematicItem(pVoice), CSchematicItem(pOut)});
    wnd.MakeModuleFromSelection();
    ASSERT_EQ(Root()->GetContents().size(), 1u);
    auto* pModule = dynamic_cast<CInstCustom*>(Root()->GetContents().front());
    ASSERT_TRUE(pModule);
    const int plainWidth = pModule->GetPanelWidth(), plainHeight = pModule->GetPanelHeight();
    wnd.AddItemsAndSelect({CSchematicItem(pModule)});
    wnd.ToggleFrontPanel();
    CInstModuleGui* pGui = pModule->GetCurrentGui();
    ASSERT_TRUE(pGui);
    ASSERT_EQ(pGui, pModule->GetImplicitGui());
    const Gdiplus::RectF panel = pGui->GetPanelRect();
    EXPECT_GE(panel.Width, kKnobPanelWidth);
    EXPECT_GE(panel.Height, kControlPanelHeight);
    const int grownWidth = pModule->GetPanelWidth(), grownHeight = pModule->GetPanelHeight();
    // Undone: the plain view at its old size; redone: the panel as grown.
    m_pFrame->RunCommand(kCmdEditUndo);
    EXPECT_FALSE(pModule->GetCurrentGui());
    EXPECT_EQ(pModule->GetPanelWidth(), plainWidth);
    EXPECT_EQ(pModule->GetPanelHeight(), plainHeight);
    m_pFrame->RunCommand(kCmdEditRedo);
    ASSERT_EQ(pModule->GetCurrentGui(), pGui);
    EXPECT_EQ(pModule->GetPanelWidth(), grownWidth);
    EXPECT_EQ(pModule->GetPanelHeight(), grownHeight);
    wnd.GetViewport().ClearSelection(false);
    Headless::RunUntilIdle();

    const int x = pModule->GetX(), y = pModule->GetY();
    const float z = wnd.GetViewport().GetZoom();
    const Gdiplus::RectF disc = KnobDiscRect();
    const auto view = [&wnd, &panel, x, y, z](float gx, float gy) {
        return wnd.GetViewport().ModuleToView(Gdiplus::PointF((x + panel.X + gx) * z, (y + panel.Y + gy) * z));
    };
    const auto pixel = [&wnd, &view](float gx, float gy) {
        const Gdiplus::PointF p = view(gx, gy);
        return Headless::ClientPixel(wnd.m_hWnd, static_cast<int>(std::lround(p.X)), static_cast<int>(std::lround(p.Y)));
    };
    const float cx = disc.X + disc.Width / 2, cy = disc.Y + disc.Height / 2;
    constexpr DWORD kKnobBody = 0x20262C;
    EXPECT_EQ(pixel(cx, cy), kKnobBody) << "the knob's panel is not on the module's body";
    const DWORD ring = pixel(cx, disc.Y + 0.5f);
    const Gdiplus::PointF centre = view(cx, cy);
    const POINT at = OnScreen(wnd, centre.X, centre.Y);
    Drag(at, POINT{at.x, at.y - 60});
    ServeTimers();
    EXPECT_NE(pixel(cx, disc.Y + 0.5f), ring) << "the knob did not turn";
    EXPECT_EQ(pModule->GetX(), x) << "the module moved instead";
    EXPECT_EQ(pModule->GetY(), y) << "the module moved instead";
}

// The engines made from here on have a sequencer, as in the application; the fixture's own frame
// goes first so that no engine outlives the seams.
class MainFrameSequencerTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        InstallSequencerSeams();
        m_pFrame->NewDocument();
    }
    void TearDown() override
    {
        m_pFrame.reset();
        SHostSeam& seam = GetHostSeam();
        seam.pfnCreateSeqManager = nullptr;
        seam.pfnDeleteSeqManager = nullptr;
        seam.pfnSeqSetSampleRate = nullptr;
        seam.pfnSeqPlanBlock = nullptr;
        seam.pfnSeqFinishBlock = nullptr;
        MainFrameTest::TearDown();
    }
    CSeqManager& Sequencer() { return *m_pFrame->GetDocument().GetSynth().GetSeqManager(); }
};

// The View menu's Sequencer entry opens the open schematic's sequencer view and closes it again;
// a view closed by its frame opens anew, and a schematic that goes takes its view with it.
TEST_F(MainFrameSequencerTest, SequencerCommandOpensAndClosesTheView)
{
    HMENU hView = ::GetSubMenu(::GetMenu(m_pFrame->m_hWnd), 2);
    ASSERT_TRUE(hView);
    ASSERT_NE(::GetMenuState(hView, kCmdViewSequencer, MF_BYCOMMAND), static_cast<UINT>(-1));
    auto checked = [&] {
        ::SendMessage(m_pFrame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hView), 2);
        return (::GetMenuState(hView, kCmdViewSequencer, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    EXPECT_EQ(m_pFrame->GetSequencerView(), nullptr);
    EXPECT_FALSE(checked());

    ::SendMessage(m_pFrame->m_hWnd, WM_COMMAND, kCmdViewSequencer, 0);
    Headless::RunUntilIdle();
    CSeqViewWnd* pView = m_pFrame->GetSequencerView();
    ASSERT_NE(pView, nullptr);
    EXPECT_TRUE(::IsWindowVisible(pView->m_hWnd));
    EXPECT_EQ(pView->GetSynth(), &m_pFrame->GetDocument().GetSynth());
    EXPECT_EQ(Sequencer().GetView(), pView);
    EXPECT_TRUE(checked());

    ::SendMessage(m_pFrame->m_hWnd, WM_COMMAND, kCmdViewSequencer, 0);
    EXPECT_EQ(m_pFrame->GetSequencerView(), nullptr);
    EXPECT_EQ(Sequencer().GetView(), nullptr);
    EXPECT_FALSE(checked());

    m_pFrame->RunCommand(kCmdViewSequencer);
    ASSERT_NE(m_pFrame->GetSequencerView(), nullptr);
    ::SendMessage(m_pFrame->GetSequencerView()->m_hWnd, WM_CLOSE, 0, 0);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pFrame->GetSequencerView(), nullptr);
    EXPECT_EQ(Sequencer().GetView(), nullptr);
    m_pFrame->RunCommand(kCmdViewSequencer);
    EXPECT_NE(m_pFrame->GetSequencerView(), nullptr);

    m_pFrame->NewDocument();
    EXPECT_EQ(m_pFrame->GetSequencerView(), nullptr);
    EXPECT_EQ(Sequencer().GetView(), nullptr);
}

// A save stores each track's place in the sequencer's list, so the reopened schematic shows the
// tracks in the order they had.
TEST_F(MainFrameSequencerTest, SavedTracksKeepTheSequencersOrder)
{
    for (float x : {4.0f, 30.0f}) {
        const float at[2] = {x, 4.0f};
        CInst* pPreset = CreateInstById(189, Root(), at);
        ASSERT_NE(pPreset, nullptr);
        Root()->GetModuleContents().AddInst(pPreset);
    }
    std::vector<ISeqIO*> tracks = Sequencer().GetTracks();
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_TRUE(Sequencer().MoveTrack(tracks[1], tracks[0], false));
    const std::string path = m_dir.file("tracks.qnm");
    ASSERT_TRUE(m_pFrame->SaveFile(path.c_str()));
    ASSERT_TRUE(m_pFrame->OpenFile(path.c_str()));
    tracks = Sequencer().GetTracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(dynamic_cast<CInst*>(tracks[0])->GetX(), 30);
    EXPECT_EQ(dynamic_cast<CInst*>(tracks[1])->GetX(), 4);
}

// ALSA's configuration for the case: a default PCM on a card that is not there (no sound card), or
// one that takes whatever it is given and runs as fast as asked.
const char kNoCard[] = "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
const char kNullCard[] = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";

std::vector<std::string> ComboTexts(HWND hDlg, int id)
{
    std::vector<std::string> texts;
    const int n = static_cast<int>(SendDlgItemMessage(hDlg, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[256] = {};
        SendDlgItemMessage(hDlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

int IndexOf(const std::vector<std::string>& texts, const std::string& text)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return static_cast<int>(i);
    return -1;
}

// The frames made here have their sound on, over a schematic whose root plays through the device
// output: a machine without a sound card opens it with no box and a status-line word once; the
// device dialog lists what the audio layer offers and "No device"; the choice is kept and used.
class MainFrameSoundTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        m_pFrame.reset();
        InstallAudioDeviceSeams();
        // The settings of this case only.
        m_savedRegistry = GetRegistryFile();
        SetRegistryFile(m_dir.file("registry").c_str());
        ResetAppSettingsForTest();
        const char* pszConfig = std::getenv("ALSA_CONFIG_PATH");
        m_bHadConfig = pszConfig != nullptr;
        m_savedConfig = pszConfig ? pszConfig : "";
        CSchematicDocument document;
        const float at[2] = {4, 4};
        document.GetRoot()->GetModuleContents().AddInst(
            CreateInstById(kTypeIdStreamDirectSoundOut, document.GetRoot(), at));
        CString error;
        m_file = m_dir.file("out.qnm");
        ASSERT_TRUE(document.Save(m_file.c_str(), error)) << error.GetString();
    }
    void TearDown() override
    {
        m_pFrame.reset();
        Headless::ClearDialogScripts();
        SetRegistryFile(m_savedRegistry.GetString());
        ResetAppSettingsForTest();
        if (m_bHadConfig)
            setenv("ALSA_CONFIG_PATH", m_savedConfig.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        MainFrameTest::TearDown();
    }

    void UseAlsaConfig(const char* pszText)
    {
        const std::string path = m_dir.file("alsa-" + std::to_string(++m_nConfigs) + ".conf");
        std::ofstream(path) << pszText;
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }
    void OpenWithSound()
    {
        m_pFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_pFrame->Create(true, true, 800, 600));
        ASSERT_TRUE(m_pFrame->OpenFile(m_file.c_str()));
        Headless::RunUntilIdle();
    }
    CAudioDeviceOutput& Device() { return GetDirectSoundOutput(); }

    std::string m_file;
    CString m_savedRegistry;
    bool m_bHadConfig = false;
    std::string m_savedConfig;
    int m_nConfigs = 0;
};

TEST_F(MainFrameSoundTest, NoSoundCardOpensWithoutABoxAndOffersNoDevice)
{
    UseAlsaConfig(kNoCard);
    testing::internal::CaptureStderr();
    OpenWithSound();
    const std::string probing = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_EQ(probing, "");
    EXPECT_FALSE(Device().IsRunning());
    EXPECT_NE(m_pFrame->GetStatusText().Find("No sound output device was found"), -1)
        << m_pFrame->GetStatusText().GetString();

    // The word is given once: opening again leaves the status line to the windows.
    PostStatusText(m_pFrame->GetSchematicWnd(), "Title", "over a component", true);
    ASSERT_TRUE(m_pFrame->OpenFile(m_file.c_str()));
    EXPECT_EQ(m_pFrame->GetStatusText(), "over a component");
    EXPECT_TRUE(TakeMessageBoxes().empty());

    // The dialog offers the default and "No device"; no device is a choice that fails nothing.
    std::vector<std::string> devices;
    Headless::PushDialogScript([&devices](HWND hDlg) {
        devices = ComboTexts(hDlg, kIdAudioDeviceCombo);
        SendDlgItemMessage(hDlg, kIdAudioDeviceCombo, CB_SETCURSEL, static_cast<WPARAM>(IndexOf(devices, "No device")), 0);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    m_pFrame->RunCommand(kCmdAudioDevice);
    EXPECT_EQ(devices, (std::vector<std::string>{kDefaultAudioDeviceText, "No device"}));
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_FALSE(Device().IsRunning());
    ResetAppSettingsForTest();
    EXPECT_EQ(GetAppSettings().m_audioDevice, "No device");
}

TEST_F(MainFrameSoundTest, ChosenDeviceRateAndBufferAreKeptAndUsed)
{
    UseAlsaConfig(kNullCard);
    OpenWithSound();
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_TRUE(Device().IsRunning());

    std::vector<std::string> devices;
    Headless::PushDialogScript([&devices](HWND hDlg) {
        devices = ComboTexts(hDlg, kIdAudioDeviceCombo);
        SendDlgItemMessage(hDlg, kIdAudioDeviceCombo, CB_SETCURSEL, static_cast<WPARAM>(IndexOf(devices, "default")), 0);
        const std::vector<std::string> rates = ComboTexts(hDlg, kIdAudioRateCombo);
        SendDlgItemMessage(hDlg, kIdAudioRateCombo, CB_SETCURSEL, static_cast<WPARAM>(IndexOf(rates, "48000 Hz")), 0);
        const std::vector<std::string> sizes = ComboTexts(hDlg, kIdAudioBufferCombo);
        SendDlgItemMessage(hDlg, kIdAudioBufferCombo, CB_SETCURSEL, static_cast<WPARAM>(IndexOf(sizes, "256 frames")), 0);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    m_pFrame->RunCommand(kCmdAudioDevice);
    ASSERT_NE(IndexOf(devices, "default"), -1);
    EXPECT_EQ(devices[1], "No device");
    EXPECT_TRUE(TakeMessageBoxes().empty());
    ASSERT_TRUE(Device().IsRunning());
    EXPECT_EQ(Device().GetStreamRate(), 48000.0);
    EXPECT_EQ(Device().GetParams().nFramesPerBuffer, 256);
    EXPECT_EQ(m_pFrame->GetDocument().GetSynth().GetSampleRate(), 48000.0f);

    // Kept: a new editor opens the device with the same choice.
    m_pFrame.reset();
    ResetAppSettingsForTest();
    EXPECT_EQ(GetAppSettings().m_audioDevice, "default");
    EXPECT_EQ(GetAppSettings().m_nAudioSampleRate, 48000);
    EXPECT_EQ(GetAppSettings().m_nAudioBufferSize, 256);
    OpenWithSound();
    ASSERT_TRUE(Device().IsRunning());
    EXPECT_EQ(Device().GetStreamRate(), 48000.0);
}

// A device the user named that is gone: no box at open, but the user hears of it on stderr too.
TEST_F(MainFrameSoundTest, GoneChosenDeviceIsToldWithoutABox)
{
    UseAlsaConfig(kNullCard);
    GetAppSettings().m_audioDevice = "Gone card";
    ASSERT_TRUE(GetAppSettings().Save());
    testing::internal::CaptureStderr();
    OpenWithSound();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_FALSE(Device().IsRunning());
    EXPECT_NE(told.find("\"Gone card\""), std::string::npos) << told;
    EXPECT_NE(m_pFrame->GetStatusText().Find("Gone card"), -1) << m_pFrame->GetStatusText().GetString();

    // Asked for in the dialog, the failure is a message.
    Headless::PushDialogScript([](HWND hDlg) { SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    m_pFrame->RunCommand(kCmdAudioDevice);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.Find("Gone card"), -1);
}

} // namespace
