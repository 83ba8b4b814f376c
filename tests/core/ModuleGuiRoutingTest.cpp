#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "core/PlaceholderInsts.h"
#include "core/Wireless.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Geometry.h"
#include "platform/win32/Threads.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

CMouseCursorInfo* const kPositionAnswer = reinterpret_cast<CMouseCursorInfo*>(0x40);

// A panel component: View input 0 from a GUI, View output 0 towards a GUI. It records what reaches it
// and answers position and window-area queries.
class CPanelNode : public CInst {
public:
    explicit CPanelNode(CInstCustom* pParent) : CInst(0, pParent, nullptr), m_area(nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorView);
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(kConnectorView);
    }
    void L2R_MouseEvent(DWORD, CGuiMouseEvent* pEvent, int) override
    {
        m_kinds.push_back(pEvent->m_kind);
        m_points.push_back(pEvent->m_point);
    }
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD, const PointF& point, int) override
    {
        m_points.push_back(point);
        return kPositionAnswer;
    }
    void R2L_RedrawArea(DWORD, const RectF& area, int) override { m_redraws.push_back(area); }
    CSchematicControlArea* R2L_GetWndArea(DWORD, const RectF& area, float, int) override
    {
        m_wndAsks.push_back(area);
        return m_answerWndArea ? &m_area : nullptr;
    }
    void Capture() { GetInput(0)->R2L_CaptureMouse(NewTriggerId()); }
    void Release() { GetInput(0)->R2L_ReleaseMouse(NewTriggerId()); }

    std::vector<int> m_kinds;
    std::vector<PointF> m_points;
    std::vector<RectF> m_redraws;
    std::vector<RectF> m_wndAsks;
    bool m_answerWndArea = false;
    CSchematicControlArea m_area;
};

class CRepaintLog : public IWindowSeam {
public:
    bool IsVisible(CSchematicWnd*) override { return true; }
    void RedrawItem(CSchematicWnd*, CInst*) override {}
    void RedrawItemRect(CSchematicWnd*, CInst* pItem, const CRect& rect) override
    {
        m_items.push_back(pItem);
        m_rects.push_back(rect);
    }
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override {}
    void RedrawView(CSchematicWnd*, UINT) override {}
    std::vector<CInst*> m_items;
    std::vector<CRect> m_rects;
};

class CControlParent : public ISchematicControlParent {
public:
    UINT TrackPopupMenu(const POINT&, CMenu*) override { return 0; }
    CWnd* GetWnd() override { return nullptr; }
};

CSchematicWnd* const kWindow = reinterpret_cast<CSchematicWnd*>(0x1000);
CControlParent g_controlParent;

class ModuleGuiRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        InstallModuleGuiSeams();
        InstallPropertyLinkSeams();
        m_pSynth = std::make_unique<CSynth>();
        const float at[2] = {10, 20};
        m_pModule = new CInstCustom(kModuleTypeId, Top(), at);
        Top()->GetModuleContents().AddInst(m_pModule);
        m_pGui = AddGui(m_pModule);
        m_pGui->SetSize(SizeF(10, 6));
        m_pGui->SetPanelRect(RectF(2, 1, 4, 3), true);
        m_pGui->SetOrigin(PointF(5, 5));
        m_pBelow = Add<CPanelNode>(m_pModule);
        m_pModule->AddLink(m_pGui->GetOutput(0), m_pBelow->GetInput(0));
    }
    void TearDown() override
    {
        m_pSynth.reset();
        SetWindowSeam(nullptr);
        SetControlParentQuery(nullptr);
        GetModuleGuiAccess() = SModuleGuiAccess();
        GetImplicitPanelFactory() = SImplicitPanelFactory();
        GetPropertyLinkAccess() = SPropertyLinkAccess();
        GetGuiRecordAccess() = SGuiRecordAccess();
        GetModuleContentsServices() = SModuleContentsServices();
        SetPropertyLabelHandler(nullptr);
        ResetEngineSeams();
        SetRunMode(m_savedMode);
    }

    CInstCustom* Top() { return m_pSynth->m_pTopModule; }
    template <class T> T* Add(CInstCustom* pModule)
    {
        T* p = new T(pModule);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    CInstModuleGui* AddGui(CInstCustom* pModule)
    {
        auto* p = new CInstModuleGui(kFrontPanelGuiTypeId, pModule, nullptr, true);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    CInstCustom* AddModule(CInstCustom* pParent)
    {
        auto* p = new CInstCustom(kModuleTypeId, pParent, nullptr);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }
    // A node above the GUI: its output feeds the GUI's View input.
    CPanelNode* AddAbove()
    {
        auto* p = Add<CPanelNode>(m_pModule);
        m_pModule->AddLink(p->GetOutput(0), m_pGui->GetInput(0));
        return p;
    }
    void ShowWindow()
    {
        m_pSynth->m_pWnd = kWindow;
        m_pSynth->m_pShownModule = Top();
        m_pSynth->SetUiThread(GetCurrentThreadId());
        SetWindowSeam(&m_repaints);
    }

    int m_savedMode = kRunModeEditor;
    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pModule = nullptr;
    CInstModuleGui* m_pGui = nullptr;
    CPanelNode* m_pBelow = nullptr;
    CRepaintLog m_repaints;
};

} // namespace

TEST_F(ModuleGuiRoutingTest, WindowMouseEventsArriveRelativeToThePanel)
{
    struct Case {
        const char* what;
        int kind;
        bool moveDefault;
        bool delivered;
    };
    const Case cases[] = {
        {"press", kMouseLeftDown, false, true},
        {"move with the gate input unlinked is dropped", kMouseMove, false, false},
        {"move in a hidden panel passes", kMouseMove, true, true},
        {"right press", kMouseRightDown, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pBelow->m_points.clear();
        m_pSynth->m_pMouseSource = nullptr;
        m_pGui->SetMoveDefault(c.moveDefault);
        CGuiMouseEvent event(c.kind, PointF(15, 23));
        m_pGui->OnMouseEvent(&event);
        EXPECT_EQ(m_pSynth->m_pMouseSource, m_pGui);
        EXPECT_FLOAT_EQ(event.m_point.X, 15) << "the point is given back";
        ASSERT_EQ(m_pBelow->m_points.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            // Module at (10, 20), panel at (2, 1) in the body.
            EXPECT_FLOAT_EQ(m_pBelow->m_points[0].X, 3);
            EXPECT_FLOAT_EQ(m_pBelow->m_points[0].Y, 2);
        }
    }
}

TEST_F(ModuleGuiRoutingTest, ParentPanelMouseEventsPassByKindAndPlace)
{
    struct Case {
        const char* what;
        int kind;
        PointF point;
        bool delivered;
    };
    // Origin (5, 5), panel 4 x 3.
    const Case cases[] = {
        {"press inside", kMouseLeftDown, PointF(6, 6), true},
        {"press on the right edge", kMouseLeftDown, PointF(9, 6), false},
        {"release on the bottom edge", kMouseLeftUp, PointF(6, 8), false},
        {"left of the panel", kMouseRightDown, PointF(4.5f, 6), false},
        {"drag leave far outside", kMouseDragLeave, PointF(50, 50), true},
        {"drag over outside", kMouseDragOver, PointF(-3, 0), true},
        {"move without the gate", kMouseMove, PointF(6, 6), false},
        {"release without capture", kMouseLeftUpCaptured, PointF(6, 6), false},
        {"captured move without capture", kMouseCapturedMove, PointF(6, 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pBelow->m_points.clear();
        CGuiMouseEvent event(c.kind, c.point);
        m_pGui->L2R_MouseEvent(m_pGui->NewTriggerId(), &event, 0);
        EXPECT_FLOAT_EQ(event.m_point.X, c.point.X);
        ASSERT_EQ(m_pBelow->m_points.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_FLOAT_EQ(m_pBelow->m_points[0].X, c.point.X - 5);
            EXPECT_FLOAT_EQ(m_pBelow->m_points[0].Y, c.point.Y - 5);
        }
    }
}

TEST_F(ModuleGuiRoutingTest, CapturedEventsGoOnlyThroughTheCapturingLink)
{
    CPanelNode* pOther = Add<CPanelNode>(m_pModule);
    m_pModule->AddLink(m_pGui->GetOutput(0), pOther->GetInput(0));
    CPanelNode* pAbove = AddAbove();
    (void)pAbove;

    m_pBelow->Capture();
    ASSERT_NE(m_pGui->GetCaptureLink(), nullptr);
    EXPECT_EQ(m_pGui->GetCaptureLink()->GetTo()->GetOwner(), m_pBelow);

    struct Step {
        int kind;
        size_t belowCount;
        size_t otherCount;
    };
    const Step steps[] = {
        {kMouseCapturedMove, 1, 0},
        {kMouseLeftUpCaptured, 2, 0},
    };
    for (const Step& s : steps) {
        CGuiMouseEvent event(s.kind, PointF(100, 100));
        m_pGui->L2R_MouseEvent(m_pGui->NewTriggerId(), &event, 0);
        EXPECT_EQ(m_pBelow->m_kinds.size(), s.belowCount) << s.kind;
        EXPECT_EQ(pOther->m_kinds.size(), s.otherCount) << s.kind;
    }
    m_pBelow->Release();
    EXPECT_EQ(m_pGui->GetCaptureLink(), nullptr);
    CGuiMouseEvent event(kMouseCapturedMove, PointF(6, 6));
    m_pGui->L2R_MouseEvent(m_pGui->NewTriggerId(), &event, 0);
    EXPECT_EQ(m_pBelow->m_kinds.size(), 2u);
}

TEST_F(ModuleGuiRoutingTest, DownwardRoutingServesEachTriggerIdOnceAndOnlyShownPanels)
{
    const DWORD id = m_pGui->NewTriggerId();
    CGuiMouseEvent event(kMouseLeftDown, PointF(6, 6));
    m_pGui->L2R_MouseEvent(id, &event, 0);
    m_pGui->L2R_MouseEvent(id, &event, 0);
    EXPECT_EQ(m_pBelow->m_kinds.size(), 1u);

    m_pGui->SetShownInParent(false);
    m_pGui->L2R_MouseEvent(m_pGui->NewTriggerId(), &event, 0);
    EXPECT_EQ(m_pGui->L2R_GetMousePositionInfo(m_pGui->NewTriggerId(), PointF(6, 6), 0), nullptr);
    std::vector<CGuiItemRef> items;
    m_pGui->L2R_GetGuiItems(m_pGui->NewTriggerId(), items, 0);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(m_pBelow->m_kinds.size(), 1u);
}

TEST_F(ModuleGuiRoutingTest, PositionQueriesCountTheFarEdges)
{
    struct Case {
        PointF point;
        bool answered;
    };
    const Case cases[] = {{PointF(9, 8), true}, {PointF(5, 5), true}, {PointF(9.01f, 6), false},
                          {PointF(6, 8.5f), false}, {PointF(4.9f, 6), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.X << "," << c.point.Y);
        CMouseCursorInfo* pAnswer = m_pGui->L2R_GetMousePositionInfo(m_pGui->NewTriggerId(), c.point, 0);
        EXPECT_EQ(pAnswer, c.answered ? kPositionAnswer : nullptr);
    }
    // The module's own query starts at the GUI's output with the point it is given.
    m_pBelow->m_points.clear();
    EXPECT_EQ(m_pGui->QueryMousePositionInfo(PointF(1, 2)), kPositionAnswer);
    ASSERT_EQ(m_pBelow->m_points.size(), 1u);
    EXPECT_FLOAT_EQ(m_pBelow->m_points[0].Y, 2);
}

TEST_F(ModuleGuiRoutingTest, RedrawRequestsGoUpShiftedByTheOrigin)
{
    CPanelNode* pAbove = AddAbove();
    struct Case {
        const char* what;
        RectF area;
        bool shown;
        std::vector<RectF> expected;
    };
    const Case cases[] = {
        {"an area", RectF(1, 1, 2, 2), true, {RectF(6, 6, 2, 2)}},
        {"zero width is ignored", RectF(1, 1, 0, 2), true, {}},
        {"a panel not shown in its parent asks nothing above", RectF(1, 1, 2, 2), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pAbove->m_redraws.clear();
        m_pGui->SetShownInParent(c.shown);
        m_pGui->R2L_RedrawArea(m_pGui->NewTriggerId(), c.area, 0);
        ASSERT_EQ(pAbove->m_redraws.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(pAbove->m_redraws[i].X, c.expected[i].X);
            EXPECT_FLOAT_EQ(pAbove->m_redraws[i].Width, c.expected[i].Width);
        }
    }
    pAbove->m_redraws.clear();
    m_pGui->SetShownInParent(true);
    m_pGui->R2L_Redraw(m_pGui->NewTriggerId(), 0);
    ASSERT_EQ(pAbove->m_redraws.size(), 1u);
    EXPECT_FLOAT_EQ(pAbove->m_redraws[0].X, 5);
    EXPECT_FLOAT_EQ(pAbove->m_redraws[0].Width, 4);
    EXPECT_FLOAT_EQ(pAbove->m_redraws[0].Height, 3);
}

TEST_F(ModuleGuiRoutingTest, RedrawOfTheShownPanelIsQueuedOnItsModuleCutToThePanel)
{
    ShowWindow();
    struct Case {
        const char* what;
        RectF area;
        int bulk;
        std::vector<CRect> expected;
    };
    // Panel (2, 1, 4, 3) in the body of the module at (10, 20); the window repaints at zoom 1
    // without scrolling, where the module lies.
    const Case cases[] = {
        {"inside", RectF(1, 1, 2, 2), 0, {CRect(13, 22, 15, 24)}},
        {"cut to the panel", RectF(3, 2, 5, 5), 0, {CRect(15, 23, 16, 24)}},
        {"redraws suspended", RectF(1, 1, 2, 2), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_repaints.m_rects.clear();
        m_repaints.m_items.clear();
        m_pSynth->m_bulkDepth = c.bulk;
        m_pGui->R2L_RedrawArea(m_pGui->NewTriggerId(), c.area, 0);
        m_pSynth->m_bulkDepth = 0;
        m_pSynth->DrainRedraws();
        ASSERT_EQ(m_repaints.m_rects.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(m_repaints.m_items[i], m_pModule);
            EXPECT_TRUE(m_repaints.m_rects[i] == c.expected[i]) << m_repaints.m_rects[i].left << ","
                                                                << m_repaints.m_rects[i].top;
        }
    }
    // A GUI that is not its module's current one queues nothing.
    CInstModuleGui* pSecond = AddGui(m_pModule);
    m_repaints.m_rects.clear();
    m_pGui->R2L_RedrawArea(m_pGui->NewTriggerId(), RectF(1, 1, 2, 2), 0);
    m_pSynth->DrainRedraws();
    EXPECT_TRUE(m_repaints.m_rects.empty());
    EXPECT_EQ(m_pModule->GetCurrentGui(), pSecond);
}

TEST_F(ModuleGuiRoutingTest, WindowAreaOfTheMouseGuiComesFromItsOwnPlace)
{
    CPanelNode* pAbove = AddAbove();
    pAbove->m_answerWndArea = true;
    ShowWindow();
    SetControlParentQuery([](CSchematicWnd*) -> ISchematicControlParent* { return &g_controlParent; });
    Top()->SetZoom(2);
    m_pSynth->m_viewScrollX = 4;
    m_pSynth->m_viewScrollY = 6;
    const RectF area(1, 1, 3, 2);

    // Any other GUI asks its containing view first, shifted by its origin.
    EXPECT_EQ(m_pGui->R2L_GetWndArea(m_pGui->NewTriggerId(), area, 8, 0), &pAbove->m_area);
    ASSERT_EQ(pAbove->m_wndAsks.size(), 1u);
    EXPECT_FLOAT_EQ(pAbove->m_wndAsks[0].X, 6);

    // Without an answer above, or as the window's mouse GUI, it answers from its place in the window.
    struct Case {
        const char* what;
        bool mouseGui;
        size_t asksAbove;
    };
    const Case cases[] = {{"no answer above", false, 2}, {"the mouse GUI asks nothing above", true, 2}};
    pAbove->m_answerWndArea = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pSynth->m_pMouseSource = c.mouseGui ? m_pGui : nullptr;
        CSchematicControlArea* pArea = m_pGui->R2L_GetWndArea(m_pGui->NewTriggerId(), area, 8, 0);
        ASSERT_EQ(pArea, &m_pGui->GetControlArea());
        EXPECT_EQ(pAbove->m_wndAsks.size(), c.asksAbove);
        // ((10 + 1 + 2) * 2 - 4, (20 + 1 + 1) * 2 - 6, 3 * 2, 2 * 2)
        const RectF r = pArea->GetRect();
        EXPECT_FLOAT_EQ(r.X, 22);
        EXPECT_FLOAT_EQ(r.Y, 38);
        EXPECT_FLOAT_EQ(r.Width, 6);
        EXPECT_FLOAT_EQ(r.Height, 4);
        EXPECT_FLOAT_EQ(pArea->GetScale(), 8);
        EXPECT_EQ(pArea->GetParent(), &g_controlParent);
        EXPECT_EQ(pArea->GetOwner(), m_pGui);
    }
    m_pSynth->m_pShownModule = m_pModule;
    EXPECT_EQ(m_pGui->R2L_GetWndArea(m_pGui->NewTriggerId(), area, 8, 0), nullptr)
        << "a module outside the shown one has no place in the window";
}

TEST_F(ModuleGuiRoutingTest, GuiItemsAndTheViewReach)
{
    CInstModuleGui* pFirst = AddGui(AddModule(m_pModule));
    CInstModuleGui* pSecond = AddGui(AddModule(m_pModule));
    CInstModuleGui* pHidden = AddGui(AddModule(m_pModule));
    pFirst->SetPanelArea(false, RectF(1, 1, 4, 2));
    pSecond->SetPanelArea(false, RectF(6, 0, 2, 5));
    pHidden->SetShownInParent(false);
    for (CInstModuleGui* p : {pFirst, pSecond, pHidden})
        m_pModule->AddLink(m_pGui->GetOutput(0), p->GetInput(0));

    std::vector<CGuiItemRef> items;
    EXPECT_TRUE(m_pGui->GetGuiItems(items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].GetGui(), pFirst);
    EXPECT_EQ(items[1].GetGui(), pSecond);
    EXPECT_TRUE(items[0].GetTransforms().empty());

    struct Case {
        CInstModuleGui* pGui;
        bool reached;
    };
    for (const Case& c : {Case{pFirst, true}, Case{pSecond, true}, Case{pHidden, false}, Case{m_pGui, false},
                          Case{nullptr, false}})
        EXPECT_EQ(m_pGui->ReachesModuleGui(c.pGui), c.reached);
    const RectF bounds = m_pGui->GetGuiItemsBounds();
    EXPECT_FLOAT_EQ(bounds.X, 1);
    EXPECT_FLOAT_EQ(bounds.Y, 0);
    EXPECT_FLOAT_EQ(bounds.Width, 7);
    EXPECT_FLOAT_EQ(bounds.Height, 5);
    {
        std::vector<CGuiItemRef> none;
        EXPECT_FALSE(pFirst->GetGuiItems(none));
        const RectF empty = pFirst->GetGuiItemsBounds();
        EXPECT_FLOAT_EQ(empty.Width, 0);
    }

    // The module asks its current GUI through the installed access.
    std::vector<CGuiItemRef> viaModule;
    EXPECT_TRUE(m_pModule->GetPanelGuiItems(viaModule, false, false));
    EXPECT_EQ(viaModule.size(), 2u);
}

TEST_F(ModuleGuiRoutingTest, WirelessTargetsNeedExactlyOneSender)
{
    auto makeSender = [&]() {
        auto* pOut = new CInstWirelessOutStaticInt(401, m_pModule, nullptr);
        m_pModule->GetModuleContents().AddInst(pOut);
        pOut->SetInputType(0, kConnectorView);
        pOut->SetLabel("v");
        m_pModule->AddLink(m_pGui->GetOutput(0), pOut->GetInput(0));
        return pOut;
    };
    std::vector<CInstWirelessIn*> receivers;
    for (int i = 0; i < 2; ++i) {
        CInstCustom* pChild = AddModule(m_pModule);
        auto* pIn = new CInstWirelessInStatic(402, pChild, nullptr);
        pChild->GetModuleContents().AddInst(pIn);
        pIn->SetOutputType(0, kConnectorView);
        pIn->SetLabel("v");
        receivers.push_back(pIn);
    }
    CInstWirelessOutStaticInt* pSender = makeSender();
    pSender->ReLink();
    ASSERT_EQ(pSender->GetLinkedIns().size(), 2u);

    std::vector<CInst*> targets;
    CInstWirelessOut* pFound = nullptr;
    EXPECT_TRUE(m_pGui->GetWirelessTargets(targets, pFound));
    EXPECT_EQ(pFound, pSender);
    EXPECT_EQ(targets, (std::vector<CInst*>{receivers[0], receivers[1]}));

    makeSender();
    targets.clear();
    pFound = nullptr;
    EXPECT_FALSE(m_pGui->GetWirelessTargets(targets, pFound));
    EXPECT_EQ(pFound, nullptr);
}

TEST_F(ModuleGuiRoutingTest, TheModulePassesItsMouseToTheCurrentGui)
{
    m_pModule->SetCurrentGui(m_pGui);
    CGuiMouseEvent event(kMouseLeftDown, PointF(15, 23));
    m_pModule->OnMouseEvent(&event);
    ASSERT_EQ(m_pBelow->m_points.size(), 1u) << "a click inside the panel reaches the panel's component";
    EXPECT_FLOAT_EQ(m_pBelow->m_points[0].X, 3);
    EXPECT_FLOAT_EQ(m_pBelow->m_points[0].Y, 2);

    // Panel (2, 1, 4, 3) in the module: the far edges are outside; one pixel at zoom 8 inside is in.
    struct Case {
        PointF point;
        bool answered;
        PointF relative;
    };
    const Case cases[] = {
        {PointF(2, 1), true, PointF(0, 0)},        {PointF(5.875f, 3.875f), true, PointF(3.875f, 2.875f)},
        {PointF(6, 2), false, PointF()},           {PointF(3, 4), false, PointF()},
        {PointF(1.99f, 2), false, PointF()},       {PointF(3, 0.99f), false, PointF()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.X << "," << c.point.Y);
        m_pBelow->m_points.clear();
        EXPECT_EQ(m_pModule->HitTest(c.point), c.answered ? kPositionAnswer : nullptr);
        EXPECT_EQ(m_pModule->IsPointInGui(c.point), c.answered);
        ASSERT_EQ(m_pBelow->m_points.size(), c.answered ? 1u : 0u);
        if (c.answered) {
            EXPECT_FLOAT_EQ(m_pBelow->m_points[0].X, c.relative.X);
            EXPECT_FLOAT_EQ(m_pBelow->m_points[0].Y, c.relative.Y);
        }
    }

    // Without a current GUI nothing reaches the panel.
    m_pModule->SetCurrentGui(nullptr);
    m_pBelow->m_points.clear();
    m_pModule->OnMouseEvent(&event);
    EXPECT_EQ(m_pModule->HitTest(PointF(3, 2)), nullptr);
    EXPECT_FALSE(m_pModule->IsPointInGui(PointF(3, 2)));
    EXPECT_TRUE(m_pBelow->m_points.empty());
}
