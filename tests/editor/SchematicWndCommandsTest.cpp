// The window's context menus, link and item commands, the sync painter and the undo steps of data
// edits (WM_NOTIFY 99000 and 99001), on a real headless window with the engine's action manager.
#include <string>

#include "components/gui/EditNotifications.h"
#include "components/gui/StateSnapshots.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "editor/support/undo/ActionManager.h"
#include "platform/win32/Menu.h"
#include "tests/editor/SchematicWndFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kAdderTypeId = 1042;

int g_statesAlive = 0;

// Snapshots that count how many of them are alive.
class CCountedEditState : public CEditStateData {
public:
    explicit CCountedEditState(const CString& text) : CEditStateData(text) { ++g_statesAlive; }
    CCountedEditState(const CCountedEditState& other) : CEditStateData(other) { ++g_statesAlive; }
    ~CCountedEditState() override { --g_statesAlive; }
    CStateData* Clone() const override { return new CCountedEditState(*this); }
};

class CCountedTextState : public CMultiLineStateData {
public:
    explicit CCountedTextState(const CString& text) { m_text = text, ++g_statesAlive; }
    CCountedTextState(const CCountedTextState& other) : CMultiLineStateData(other) { ++g_statesAlive; }
    ~CCountedTextState() override { --g_statesAlive; }
    CStateData* Clone() const override { return new CCountedTextState(*this); }
};

// An edit component whose data is its text.
class CEditBox : public CBox {
public:
    CEditBox(CInstCustom* pParent, const RectF& body) : CBox(pParent, 1, 1, body) {}
    bool IsEditComponent() override { return true; }
    CStateData* GetData() override { return new CEditStateData(m_text); }
    void SetData(CStateData* pData) override
    {
        if (auto* p = dynamic_cast<CEditStateData*>(pData))
            m_text = p->m_value;
    }
    CString m_text = "1";
};

class SchematicWndCommandsTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        g_statesAlive = 0;
        Headless::ClearMenuAnswers();
        Headless::TakeShownMenus();
    }
    void TearDown() override
    {
        // The recorded actions hold the window's viewport.
        delete m_pSynth->m_pActionManager;
        m_pSynth->m_pActionManager = nullptr;
        Headless::ClearMenuAnswers();
        Headless::Key(VK_SHIFT, false);
        Headless::RunUntilIdle();
        SchematicWndTest::TearDown();
    }
    CActionManager& Manager() { return *m_pSynth->m_pActionManager; }
    // Box a's output 0 linked to box b's input 0; the link is the window's hovered one.
    CSchematicLink HoverLinkBetweenBoxes()
    {
        m_pA = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
        m_pB = AddBox(m_pModule, 1, 0, RectF(20, 10, 4, 4));
        CLink* pLink = CSchematicItem(m_pA).AddLinkTo(0, CSchematicItem(m_pB), 0, false);
        const CSchematicLink link(pLink);
        m_pWnd->SetHoverLink(link);
        m_pWnd->SetLinkHover(true);
        return link;
    }
    // The states of the link menu's items after it closed unanswered.
    std::vector<SShownMenuItem> LinkMenuAt(CPoint point)
    {
        Headless::PushMenuAnswer(0);
        m_pWnd->ShowContextMenu(0, point, CSchematicItem());
        std::vector<SShownMenu> shown = Headless::TakeShownMenus();
        return shown.empty() ? std::vector<SShownMenuItem>() : shown.back().items;
    }
    static UINT FlagsOf(const std::vector<SShownMenuItem>& items, UINT_PTR id)
    {
        for (const SShownMenuItem& item : items)
            if (item.id == id)
                return item.flags;
        return ~0u;
    }
    void SendNotice(UINT code, LPARAM record) { ::SendMessage(m_pWnd->m_hWnd, WM_NOTIFY, code, record); }

    CBox* m_pA = nullptr;
    CBox* m_pB = nullptr;
};

} // namespace

TEST_F(SchematicWndCommandsTest, LinkMenuEnablesThePointCommandsByTheBendPoints)
{
    CSchematicWnd& wnd = Open();
    const CSchematicLink link = HoverLinkBetweenBoxes();
    // The straight line from (48, 24) to (160, 88): (104, 56) lies on it.
    const CPoint onLine(104, 56);
    std::vector<SShownMenuItem> items = LinkMenuAt(onLine);
    ASSERT_FALSE(items.empty());
    EXPECT_FALSE(FlagsOf(items, kCmdAddBendPoint) & MF_GRAYED);
    EXPECT_TRUE(FlagsOf(items, kCmdRemoveBendPoint) & MF_GRAYED);
    EXPECT_TRUE(FlagsOf(items, kCmdRemoveAllBendPoints) & MF_GRAYED);
    EXPECT_TRUE(FlagsOf(items, kCmdToggleForcedStraight) & MF_GRAYED);
    EXPECT_TRUE(FlagsOf(items, kCmdToggleForcedStraight) & MF_CHECKED) << "curved";
    EXPECT_FALSE(FlagsOf(items, kCmdDeleteLink) & MF_GRAYED);

    // Chosen, the command comes back to the window and adds the point as one undo step.
    wnd.SetLinkHover(true);
    Headless::PushMenuAnswer(kCmdAddBendPoint);
    wnd.ShowContextMenu(0, onLine, CSchematicItem());
    Headless::RunUntilIdle();
    ASSERT_TRUE(link.HasBendPoints());
    EXPECT_EQ(Manager().GetUndoName(), "Change Link Points");

    wnd.SetLinkHover(true);
    items = LinkMenuAt(onLine);
    EXPECT_TRUE(FlagsOf(items, kCmdAddBendPoint) & MF_GRAYED) << "a bend point is under the cursor";
    EXPECT_FALSE(FlagsOf(items, kCmdRemoveBendPoint) & MF_GRAYED);
    EXPECT_FALSE(FlagsOf(items, kCmdRemoveAllBendPoints) & MF_GRAYED);
    EXPECT_FALSE(FlagsOf(items, kCmdToggleForcedStraight) & MF_GRAYED);
}

TEST_F(SchematicWndCommandsTest, LinkCommandsMakeOneStepOnlyWhenTheyChangeSomething)
{
    CSchematicWnd& wnd = Open();
    const CSchematicLink link = HoverLinkBetweenBoxes();
    // No bend point anywhere: nothing to remove, nothing to straighten.
    wnd.SetLastPoint(CPoint(104, 56));
    wnd.RemoveBendPoint();
    wnd.RemoveAllBendPoints();
    wnd.ToggleForcedStraight();
    EXPECT_FALSE(Manager().CanUndo());

    wnd.AddBendPoint();
    ASSERT_TRUE(link.HasBendPoints());
    wnd.SetLastPoint(CPoint(300, 250));
    wnd.RemoveBendPoint();
    EXPECT_EQ(Manager().GetUndoList().size(), 1u) << "no bend point within reach";

    wnd.ToggleForcedStraight();
    EXPECT_TRUE(link.IsForcedStraight());
    EXPECT_EQ(Manager().GetUndoName(), "Change Link Curved state");
    wnd.SetLastPoint(CPoint(104, 56));
    wnd.RemoveBendPoint();
    EXPECT_FALSE(link.HasBendPoints());
    ASSERT_TRUE(Manager().Undo());
    EXPECT_TRUE(link.HasBendPoints());

    wnd.DeleteLinkCommand();
    EXPECT_EQ(Manager().GetUndoName(), "Delete Link");
    EXPECT_TRUE(m_pB->GetInputs()[0]->GetLinks().empty());
    EXPECT_TRUE(wnd.GetHoverLink().IsEmpty());
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(m_pB->GetInputs()[0]->GetLinks().size(), 1u);
}

TEST_F(SchematicWndCommandsTest, BackgroundMenuListsAtMostNinetyNineOfEachToolboxList)
{
    CToolboxWnd toolbox;
    for (int k = 0; k < 120; ++k) {
        auto pModule = std::make_unique<CModule>();
        pModule->SetName(("Fav " + std::to_string(k)).c_str());
        auto* pEntry = new CGOToolboxItem(&toolbox, std::move(pModule));
        pEntry->SetFavourite(true);
        toolbox.AddEntry(pEntry);
    }
    CSchematicWnd& wnd = Open();
    wnd.SetToolbox(&toolbox);
    Headless::PushMenuAnswer(0);
    wnd.ShowContextMenu(0, CPoint(40, 50), CSchematicItem());
    const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    std::vector<UINT_PTR> favourites, ranked;
    for (const SShownMenuItem& item : shown[0].items) {
        if (item.id >= kFirstFavouriteEntryCommand && item.id < kFirstFavouriteEntryCommand + 100)
            favourites.push_back(item.id);
        else if (item.id >= kFirstRankedEntryCommand && item.id < kFirstRankedEntryCommand + 100)
            ranked.push_back(item.id);
    }
    ASSERT_EQ(favourites.size(), 99u);
    EXPECT_EQ(favourites.front(), 10300u);
    EXPECT_EQ(favourites.back(), 10398u);
    EXPECT_TRUE(ranked.empty()) << "nothing used yet, and the placeholder is gone";
    // The click point is where new items go (grid units at zoom 8).
    EXPECT_EQ(wnd.GetViewport().GetInsertPoint().X, 5.0f);
    wnd.SetToolbox(nullptr);
}

// The item menu offers what the action bar offers for the selection, and its commands are the
// action bar's, each one undo step.
TEST_F(SchematicWndCommandsTest, ItemMenuCommandsAreTheActionBars)
{
    CSchematicWnd& wnd = Open();
    m_pA = AddBox(m_pModule, 0, 1, RectF(2, 2, 4, 4));
    m_pB = AddBox(m_pModule, 1, 0, RectF(20, 2, 4, 4));
    const CPoint onA(30, 30);
    wnd.AddItemsAndSelect({CSchematicItem(m_pA)});
    Headless::PushMenuAnswer(0);
    wnd.ShowContextMenu(0, onA, CSchematicItem(m_pA));
    const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    for (int code = 0; CSchematicViewport::GetActionCommand(code) != 0; ++code) {
        const UINT flags = FlagsOf(shown[0].items, static_cast<UINT_PTR>(CSchematicViewport::GetActionCommand(code)));
        if (flags == ~0u)
            continue;   // not in the menu here
        SCOPED_TRACE(CSchematicViewport::GetActionName(code).GetString());
        EXPECT_EQ((flags & MF_GRAYED) == 0, wnd.GetViewport().IsActionOffered(code));
    }
    EXPECT_TRUE(FlagsOf(shown[0].items, 10043) & MF_GRAYED) << "one item has nothing to link";

    struct SCase {
        const char* pszCommand;
        std::vector<CInst*> selection;
        const char* pszUndoName;
        size_t contentsAfter;
    };
    const SCase cases[] = {
        {"Make Module", {m_pA}, "Make Module", 2},
        {"Link Selected", {m_pA, m_pB}, "Add Link", 2},
        {"Delete", {m_pA, m_pB}, "Delete", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszCommand);
        int code = 0;
        while (CSchematicViewport::GetActionName(code) != c.pszCommand)
            ++code;
        std::vector<CSchematicItem> items;
        for (CInst* pInst : c.selection)
            items.push_back(CSchematicItem(pInst));
        wnd.AddItemsAndSelect(items);
        Headless::PushMenuAnswer(static_cast<UINT_PTR>(CSchematicViewport::GetActionCommand(code)));
        wnd.ShowContextMenu(0, onA, items.front());
        Headless::RunUntilIdle();
        EXPECT_EQ(std::string(Manager().GetUndoName().GetString()).rfind(c.pszUndoName, 0), 0u)
            << Manager().GetUndoName().GetString();
        EXPECT_EQ(m_pModule->GetContents().size(), c.contentsAfter);
        ASSERT_TRUE(Manager().Undo());
    }
}

TEST_F(SchematicWndCommandsTest, ValueEditNoticeRecordsTheChangeAndTabMovesOn)
{
    CSchematicWnd& wnd = Open();
    CEditBox* pBoxes[3];
    for (int k = 0; k < 3; ++k) {
        pBoxes[k] = new CEditBox(m_pModule, RectF(2.0f + 10.0f * static_cast<float>(k), 2, 4, 2));
        m_pModule->GetModuleContents().AddInst(pBoxes[k]);
    }
    struct Case {
        bool shift;
        CEditBox* pNext;
    };
    for (const Case& c : {Case{false, pBoxes[2]}, Case{true, pBoxes[0]}}) {
        SCOPED_TRACE(c.shift);
        Headless::Key(VK_SHIFT, c.shift);
        Headless::RunUntilIdle();
        SEditFinishedNotification n{};
        n.pInst = pBoxes[1];
        n.bTab = 1;
        n.pBefore = new CEditStateData(pBoxes[1]->m_text);
        n.pAfter = new CEditStateData(pBoxes[1]->m_text + "5");
        const CString typed = pBoxes[1]->m_text + "5";
        SendNotice(kEditFinishedNotification, reinterpret_cast<LPARAM>(&n));
        EXPECT_EQ(pBoxes[1]->m_text, typed);
        EXPECT_EQ(Manager().GetUndoName(), "Change Data");
        ASSERT_EQ(wnd.GetViewport().Selection().size(), 1u);
        EXPECT_EQ(wnd.GetViewport().Selection().front().GetInst(), c.pNext);
    }
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(pBoxes[1]->m_text, "15");
}

TEST_F(SchematicWndCommandsTest, EqualNoticesMakeNoStepAndFreeBothStates)
{
    Open();
    CEditBox* pBox = new CEditBox(m_pModule, RectF(2, 2, 4, 2));
    m_pModule->GetModuleContents().AddInst(pBox);

    SEditFinishedNotification value{};
    value.pInst = pBox;
    value.pBefore = new CCountedEditState("7");
    value.pAfter = new CCountedEditState("7");
    SendNotice(kEditFinishedNotification, reinterpret_cast<LPARAM>(&value));

    SStateEditFinishedNotification text{};
    text.pInst = pBox;
    text.flag = text.flag2 = 1;
    text.pBefore = new CCountedTextState("puts 1");
    text.pAfter = new CCountedTextState("puts 1");
    SendNotice(kStateEditFinishedNotification, reinterpret_cast<LPARAM>(&text));

    EXPECT_FALSE(Manager().CanUndo());
    EXPECT_EQ(g_statesAlive, 0);

    // A changed text is kept by its undo step, which the manager frees.
    text.pBefore = new CCountedTextState("puts 1");
    text.pAfter = new CCountedTextState("puts 2");
    SendNotice(kStateEditFinishedNotification, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(Manager().GetUndoName(), "Change Data");
    EXPECT_EQ(g_statesAlive, 2);
    delete m_pSynth->m_pActionManager;
    m_pSynth->m_pActionManager = nullptr;
    EXPECT_EQ(g_statesAlive, 0);
}

TEST_F(SchematicWndCommandsTest, ComponentDataChangesBecomeUndoSteps)
{
    Open();
    CEditBox* pBox = new CEditBox(m_pModule, RectF(2, 2, 4, 2));
    m_pModule->GetModuleContents().AddInst(pBox);
    pBox->RecordDataChange(new CEditStateData("42"));
    EXPECT_EQ(pBox->m_text, "42");
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(pBox->m_text, "1");
    ASSERT_TRUE(Manager().Redo());
    EXPECT_EQ(pBox->m_text, "42");
}

TEST_F(SchematicWndCommandsTest, SyncPainterClearsASharedIdAndLeavesAnUnfitModule)
{
    CSchematicWnd& wnd = Open();
    // Modules of one adder each, but one of two.
    const auto addModule = [this](int adders) {
        CInstCustom* pModule = AddModule(m_pModule);
        for (int k = 0; k < adders; ++k) {
            const float position[2] = {2.0f + 10.0f * static_cast<float>(k), 2.0f};
            pModule->GetModuleContents().AddInst(CreateInstById(kAdderTypeId, pModule, position));
        }
        return pModule;
    };
    CInstCustom* pSource = addModule(1);
    pSource->SetSyncId(5);
    CInstCustom* pShared = addModule(1);
    pShared->SetSyncId(5);
    CInstCustom* pUnfit = addModule(2);
    CInstCustom* pFit = addModule(1);

    wnd.SetGestureMode(kGestureSyncPainter);
    wnd.SetSyncSource(CSchematicItem(pSource));
    struct Case {
        CInstCustom* pTarget;
        short expectedId;
        size_t steps;
    };
    for (const Case& c : {Case{pShared, 0, 1}, Case{pUnfit, 0, 1}, Case{pFit, 5, 2}}) {
        wnd.GetViewport().ClearSelection(false);
        wnd.GetViewport().SetSelected(CSchematicItem(c.pTarget), true);
        wnd.ApplySyncPainter();
        EXPECT_EQ(c.pTarget->GetSyncId(), c.expectedId);
        EXPECT_EQ(Manager().GetUndoList().size(), c.steps);
    }
    EXPECT_EQ(wnd.GetGestureMode(), kGestureSyncPainter) << "the painter stays on";
    wnd.EndSyncPainter();
    EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
    EXPECT_TRUE(wnd.GetSyncSource().IsEmpty());
}

TEST_F(SchematicWndCommandsTest, ItemCommandsActOnTheSelection)
{
    CSchematicWnd& wnd = Open();
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(2, 2, 4, 4));
    CBox* pOther = AddBox(m_pModule, 1, 1, RectF(12, 2, 4, 4));
    CSchematicViewport& view = wnd.GetViewport();

    // Nothing selected: no command makes a step.
    wnd.DeleteSelection();
    wnd.MakeModuleFromSelection();
    wnd.ToggleProperty();
    EXPECT_FALSE(Manager().CanUndo());

    view.SetSelected(CSchematicItem(pBox), true);
    view.SetSelected(CSchematicItem(pOther), true);
    wnd.SetGestureMode(kGestureSyncPainter);
    wnd.MakeModuleFromSelection();
    EXPECT_EQ(Manager().GetUndoName(), "Make Module");
    EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
    ASSERT_TRUE(Manager().Undo());

    view.ClearSelection(false);
    view.SetSelected(CSchematicItem(pBox), true);
    wnd.ToggleProperty();
    EXPECT_EQ(Manager().GetUndoName(), "Make Property");
    wnd.DeleteSelection();
    EXPECT_EQ(Manager().GetUndoName(), "Delete Items");
    EXPECT_EQ(m_pModule->GetModuleContents().GetInsts().size(), 1u);
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(m_pModule->GetModuleContents().GetInsts().size(), 2u);
}

TEST_F(SchematicWndCommandsTest, ShortcutPlacesTheNewComponentBelowTheOneSelected)
{
    CSchematicWnd& wnd = Open();
    // Body (2, 2, 4, 4): the new one starts a square below it (then two up, as every creation by code),
    // moved right by a square, by nothing for the wireless types.
    struct Case {
        WORD typeId;
        float x, y;
    };
    for (const Case& c : {Case{kAdderTypeId, 3, 5}, Case{402, 2, 5}}) {
        SCOPED_TRACE(c.typeId);
        CBox* pBox = AddBox(m_pModule, 1, 1, RectF(2, 2, 4, 4));
        wnd.GetViewport().ClearSelection(false);
        wnd.GetViewport().SetSelected(CSchematicItem(pBox), true);
        ASSERT_TRUE(wnd.CreateFromShortcut(c.typeId));
        ASSERT_EQ(wnd.GetViewport().Selection().size(), 1u);
        CInst* pNew = wnd.GetViewport().Selection().front().GetInst();
        EXPECT_EQ(pNew->GetTypeId(), c.typeId);
        EXPECT_EQ(static_cast<float>(pNew->GetX()), c.x);
        EXPECT_EQ(static_cast<float>(pNew->GetY()), c.y);
        EXPECT_EQ(Manager().GetUndoName(), "Add Items");
    }
    // Without a selection the last pointer position counts.
    wnd.GetViewport().ClearSelection(false);
    wnd.SetLastPoint(CPoint(80, 160));
    ASSERT_TRUE(wnd.CreateFromShortcut(kAdderTypeId));
    EXPECT_EQ(wnd.GetViewport().Selection().front().GetInst()->GetX(), 10);
    EXPECT_EQ(wnd.GetViewport().Selection().front().GetInst()->GetY(), 18);
}
