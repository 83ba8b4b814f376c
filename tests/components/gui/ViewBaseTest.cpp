#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/gui/ViewBase.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleGuiFixture.h"
#include "core/PlaceholderInsts.h"
#include "editor/SchematicItem.h"
#include "engine/Synth.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

using Log = std::vector<std::string>;

void AddViewConnectors(CInst* pInst, std::vector<CConnectorIn*>& inputs, std::vector<CConnectorOut*>& outputs,
                       bool bInput)
{
    if (bInput) {
        inputs.push_back(new CConnectorIn(pInst, 0, 0, 0));
        inputs.back()->SetType(kConnectorView);
    }
    outputs.push_back(new CConnectorOut(pInst, 0, 0, 0));
    outputs.back()->SetType(kConnectorView);
}

// A control area that names the source it came from.
class CTestControlArea : public CSchematicControlArea {
public:
    explicit CTestControlArea(CInst* pSource) : CSchematicControlArea(nullptr), m_pSource(pSource) {}
    CInst* m_pSource;
};

// The top of a view: a View output, answers to every upstream question, and a log of what arrives.
class CViewSource : public CInst {
public:
    CViewSource(CInstCustom* pParent, const char* pszName, Log* pLog, float width)
        : CInst(0, pParent, nullptr), m_name(pszName), m_pLog(pLog), m_area(0, 0, width, 3), m_control(this)
    {
        AddViewConnectors(this, m_inputs, m_outputs, false);
    }
    void R2L_Redraw(DWORD, int) override { Note("redraw"); }
    void R2L_RedrawArea(DWORD, const RectF&, int) override { Note("redraw area"); }
    RectF* R2L_GetViewArea(DWORD, int) override { return &m_area; }
    CSchematicControlArea* R2L_GetWndArea(DWORD, const RectF&, float, int) override { return &m_control; }
    void R2L_CaptureMouse(DWORD, CLink*, int) override { Note("capture"); }
    void R2L_ReleaseMouse(DWORD, CLink*, int) override { Note("release"); }
    CInstModuleGui* R2L_GetModuleGui(DWORD, int) override { return reinterpret_cast<CInstModuleGui*>(this); }

    CConnectorOut* Out() { return GetOutput(0); }
    void Note(const char* pszWhat) { m_pLog->push_back(m_name + " " + pszWhat); }

    std::string m_name;
    Log* m_pLog;
    RectF m_area;
    CTestControlArea m_control;
};

// A view component that logs each request and then does what the base does, unless it is set to
// handle mouse events or to answer the cursor question itself.
class CRecordingView : public CInstViewBase {
public:
    CRecordingView(CInstCustom* pParent, const char* pszName, Log* pLog)
        : CInstViewBase(0, pParent, nullptr), m_name(pszName), m_pLog(pLog)
    {
        AddViewConnectors(this, m_inputs, m_outputs, true);
    }
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale, const RectF* pClip,
                  int flags, int index) override
    {
        Note("draw");
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
    }
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override
    {
        Note(("mouse " + std::to_string(pEvent->m_kind)).c_str());
        m_events.push_back(*pEvent);
        if (m_bAccepts)
            pEvent->m_accepted = 1;
        if (m_bHandles)
            pEvent->m_handled = true;
        else
            CInstViewBase::L2R_MouseEvent(id, pEvent, index);
    }
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index) override
    {
        Note("cursor");
        return m_bAnswers ? reinterpret_cast<CMouseCursorInfo*>(this)
                          : CInstViewBase::L2R_GetMousePositionInfo(id, point, index);
    }
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override
    {
        Note("items");
        CInstViewBase::L2R_GetGuiItems(id, items, index);
    }
    void L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index) override
    {
        Note("wireless");
        CInstViewBase::L2R_GetWirelessOuts(id, outs, index);
    }
    void L2R_ViewAreaChanged(DWORD id, int index) override
    {
        Note("area changed");
        CInstViewBase::L2R_ViewAreaChanged(id, index);
    }

    CConnectorIn* In() { return GetInput(0); }
    CConnectorOut* Out() { return GetOutput(0); }
    void Note(const char* pszWhat) { m_pLog->push_back(m_name + " " + pszWhat); }

    std::string m_name;
    Log* m_pLog;
    bool m_bHandles = false;
    bool m_bAnswers = false;
    bool m_bAccepts = false;
    std::vector<CGuiMouseEvent> m_events;
};

class ViewBaseTest : public ModuleGuiFixture {
protected:
    void SetUp() override
    {
        ModuleGuiFixture::SetUp();
        GetGuiRecordAccess().pfnGetControlAreaOwner = [](CSchematicControlArea* p) -> CInst* {
            return static_cast<CTestControlArea*>(p)->m_pSource;
        };
    }

    template <class T, class... Args> T* Add(Args... args)
    {
        T* p = new T(m_pModule, args...);
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }
    CRecordingView* View(const char* pszName) { return Add<CRecordingView>(pszName, &m_log); }
    CViewSource* Source(const char* pszName, float width) { return Add<CViewSource>(pszName, &m_log, width); }
    void Link(CConnectorOut* pOut, CConnectorIn* pIn) { m_pModule->AddLink(pOut, pIn); }
    DWORD Id() { return m_pModule->NewTriggerId(); }
    void Draw(CConnectorOut* pOut) { pOut->L2R_Draw(Id(), nullptr, PointF(0, 0), 8.0f, nullptr, 0); }
    void Mouse(CConnectorOut* pOut, int kind)
    {
        CGuiMouseEvent event(kind, PointF(1, 1));
        pOut->L2R_MouseEvent(Id(), &event);
    }

    Log m_log;
};

} // namespace

TEST_F(ViewBaseTest, DownstreamRequestsVisitTheLinksOfTheViewOutputInOrder)
{
    // S feeds A; A's View output has two links, to B (first) and C (second).
    struct Case {
        const char* what;
        bool cHandles;
        bool bAnswers;
        bool cAnswers;
        bool bCaptures;
        std::vector<int> kinds;   // empty: a draw, or with cursor set, a cursor question
        bool cursor;
        Log log;
        const char* answer;       // the view whose cursor answer comes back, or null
    };
    const Case cases[] = {
        {"draws go first to last", false, false, false, false, {}, false, {"A draw", "B draw", "C draw"}, nullptr},
        {"a click asks the later link first", false, false, false, false, {kMouseLeftDown}, false,
         {"A mouse 0", "C mouse 0", "B mouse 0"}, nullptr},
        {"a click the later one handles never reaches the earlier", true, false, false, false, {kMouseLeftDown},
         false, {"A mouse 0", "C mouse 0"}, nullptr},
        {"the cursor question takes the first answer from the last link on", false, true, true, false, {}, true,
         {"A cursor", "C cursor", "B cursor"}, "C"},
        {"no answer anywhere is none", false, false, false, false, {}, true, {"A cursor", "C cursor", "B cursor"},
         nullptr},
        {"the capturing link's answer wins", false, true, true, true, {}, true, {"A cursor", "C cursor", "B cursor"},
         "B"},
        {"during a capture a captured move reaches only the capturing chain", false, false, false, true,
         {kMouseCapturedMove}, false, {"A mouse 4", "B mouse 4"}, nullptr},
        {"without a capture a captured move reaches nobody", false, false, false, false, {kMouseCapturedMove}, false,
         {}, nullptr},
        {"a left press clears the marks on the way", false, false, false, true, {kMouseLeftDown, kMouseCapturedMove},
         false, {"A mouse 0", "C mouse 0", "B mouse 0"}, nullptr},
        {"other kinds pass every link during a capture", false, false, false, true, {kMouseWheel}, false,
         {"A mouse 9", "C mouse 9", "B mouse 9"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CViewSource* pS = Source("S", 4);
        CRecordingView* pA = View("A");
        CRecordingView* pB = View("B");
        CRecordingView* pC = View("C");
        Link(pS->Out(), pA->In());
        Link(pA->Out(), pB->In());
        Link(pA->Out(), pC->In());
        pC->m_bHandles = c.cHandles;
        pB->m_bAnswers = c.bAnswers;
        pC->m_bAnswers = c.cAnswers;
        if (c.bCaptures) {
            pB->In()->R2L_CaptureMouse(Id());
            EXPECT_EQ(m_log, Log({"S capture"}));
        }
        m_log.clear();
        CMouseCursorInfo* pAnswer = nullptr;
        if (c.cursor)
            pAnswer = pS->Out()->L2R_GetMousePositionInfo(Id(), PointF(1, 1));
        else if (c.kinds.empty())
            Draw(pS->Out());
        for (int kind : c.kinds)
            Mouse(pS->Out(), kind);
        EXPECT_EQ(m_log, c.log);
        CRecordingView* pExpected = !c.answer ? nullptr : std::string(c.answer) == "B" ? pB : pC;
        EXPECT_EQ(pAnswer, reinterpret_cast<CMouseCursorInfo*>(pExpected));
        m_log.clear();
    }
}

TEST_F(ViewBaseTest, UpstreamRequestsLeaveByTheViewInput)
{
    // S1 and S2 both feed A (S1's link first); A feeds B. U has no link at its View input.
    enum Ask { kRedraw, kRedrawArea, kCapture, kRelease, kViewArea, kWndArea, kModuleGui };
    struct Case {
        const char* what;
        bool fromUnlinked;
        Ask ask;
        bool s2IsMouseSource;
        Log log;
        int answeredBy;   // 0 none, 1 S1, 2 S2
    };
    const Case cases[] = {
        {"a redraw reaches both views", false, kRedraw, false, {"S1 redraw", "S2 redraw"}, 0},
        {"an area redraw reaches both views", false, kRedrawArea, false, {"S1 redraw area", "S2 redraw area"}, 0},
        {"a capture reaches both views", false, kCapture, false, {"S1 capture", "S2 capture"}, 0},
        {"a release reaches both views", false, kRelease, false, {"S1 release", "S2 release"}, 0},
        {"the view area is the first link's", false, kViewArea, false, {}, 1},
        {"the module GUI is the first link's", false, kModuleGui, false, {}, 1},
        {"the window area is the first answer", false, kWndArea, false, {}, 1},
        {"the window area of the latest mouse source wins", false, kWndArea, true, {}, 2},
        {"unlinked: a redraw goes nowhere", true, kRedraw, false, {}, 0},
        {"unlinked: an area redraw goes nowhere", true, kRedrawArea, false, {}, 0},
        {"unlinked: a capture goes nowhere", true, kCapture, false, {}, 0},
        {"unlinked: no view area", true, kViewArea, false, {}, 0},
        {"unlinked: no window area", true, kWndArea, false, {}, 0},
        {"unlinked: no module GUI", true, kModuleGui, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CViewSource* pS1 = Source("S1", 4);
        CViewSource* pS2 = Source("S2", 9);
        CRecordingView* pA = View("A");
        CRecordingView* pB = View("B");
        CRecordingView* pU = View("U");
        Link(pS1->Out(), pA->In());
        Link(pS2->Out(), pA->In());
        Link(pA->Out(), pB->In());
        Link(pU->Out(), pB->In());
        m_pSynth->m_pMouseSource = c.s2IsMouseSource ? pS2 : nullptr;
        CConnectorIn* pIn = (c.fromUnlinked ? pU : pB)->In();
        const void* pAnswer = nullptr;
        const void* expected[] = {nullptr, nullptr, nullptr};
        switch (c.ask) {
        case kRedraw: pIn->R2L_Redraw(Id()); break;
        case kRedrawArea: pIn->R2L_RedrawArea(Id(), RectF(0, 0, 1, 1)); break;
        case kCapture: pIn->R2L_CaptureMouse(Id()); break;
        case kRelease: pIn->R2L_ReleaseMouse(Id()); break;
        case kViewArea:
            pAnswer = pIn->R2L_GetViewArea(Id());
            expected[1] = &pS1->m_area;
            break;
        case kWndArea:
            pAnswer = pIn->R2L_GetWndArea(Id(), RectF(0, 0, 1, 1), 8);
            expected[1] = &pS1->m_control;
            expected[2] = &pS2->m_control;
            break;
        case kModuleGui:
            pAnswer = pIn->R2L_GetModuleGui(Id());
            expected[1] = pS1;
            break;
        }
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(pAnswer, expected[c.answeredBy]);
        m_log.clear();
    }
}

TEST_F(ViewBaseTest, AViewBelowTwoViewsIsDrawnOnceInEach)
{
    CViewSource* pS1 = Source("S1", 4);
    CViewSource* pS2 = Source("S2", 9);
    CRecordingView* pA = View("A");
    Link(pS1->Out(), pA->In());
    Link(pS2->Out(), pA->In());
    Draw(pS1->Out());
    Draw(pS2->Out());
    EXPECT_EQ(m_log, Log({"A draw", "A draw"}));
    RectF* pArea = pA->In()->R2L_GetViewArea(Id());
    ASSERT_NE(pArea, nullptr);
    EXPECT_FLOAT_EQ(pArea->Width, 4) << "the size of the view on the first link";
}

TEST_F(ViewBaseTest, TheRendererPassesEveryRequestToTheComponentBehindIt)
{
    CViewSource* pS = Source("S", 4);
    CInst* pRenderer = CreateInstById(900, m_pModule, nullptr);
    ASSERT_TRUE(dynamic_cast<CInstOpenGLRenderer*>(pRenderer));
    m_pModule->GetModuleContents().AddInst(pRenderer);
    ASSERT_TRUE(pRenderer->GetInput(0) && pRenderer->GetOutput(0));
    ASSERT_EQ(pRenderer->GetInput(0)->GetType(), kConnectorView);
    ASSERT_EQ(pRenderer->GetOutput(0)->GetType(), kConnectorView);
    CRecordingView* pB = View("B");
    Link(pS->Out(), pRenderer->GetInput(0));
    Link(pRenderer->GetOutput(0), pB->In());

    std::vector<CGuiItemRef> items;
    std::vector<CInstWirelessOut*> outs;
    Draw(pS->Out());
    Mouse(pS->Out(), kMouseLeftDown);
    pB->m_bAnswers = true;
    EXPECT_EQ(pS->Out()->L2R_GetMousePositionInfo(Id(), PointF(1, 1)), reinterpret_cast<CMouseCursorInfo*>(pB));
    pS->Out()->L2R_GetGuiItems(Id(), items);
    pS->Out()->L2R_GetWirelessOuts(Id(), outs);
    pS->Out()->L2R_ViewAreaChanged(Id());
    pB->In()->R2L_Redraw(Id());
    pB->In()->R2L_RedrawArea(Id(), RectF(0, 0, 1, 1));
    pB->In()->R2L_CaptureMouse(Id());
    pB->In()->R2L_ReleaseMouse(Id());
    EXPECT_EQ(m_log, Log({"B draw", "B mouse 0", "B cursor", "B items", "B wireless", "B area changed", "S redraw",
                          "S redraw area", "S capture", "S release"}));
    EXPECT_EQ(pB->In()->R2L_GetViewArea(Id()), &pS->m_area);
    EXPECT_EQ(pB->In()->R2L_GetWndArea(Id(), RectF(0, 0, 1, 1), 8), &pS->m_control);
    EXPECT_EQ(pB->In()->R2L_GetModuleGui(Id()), reinterpret_cast<CInstModuleGui*>(pS));
}

TEST_F(ViewBaseTest, TheMouseRecordPassesAModuleGuiAndTwoViewsUnchanged)
{
    const float at[2] = {10, 20};
    auto* pPanelModule = new CInstCustom(kModuleTypeId, m_pModule, at);
    m_pModule->GetModuleContents().AddInst(pPanelModule);
    auto* pGui = new CInstModuleGui(kFrontPanelGuiTypeId, pPanelModule, nullptr, true);
    pPanelModule->GetModuleContents().AddInst(pGui);
    pGui->SetSize(Gdiplus::SizeF(10, 6));
    pGui->SetPanelRect(RectF(2, 1, 4, 3), true);
    pGui->SetOrigin(PointF(5, 5));
    auto* pA = new CRecordingView(pPanelModule, "A", &m_log);
    auto* pB = new CRecordingView(pPanelModule, "B", &m_log);
    pPanelModule->GetModuleContents().AddInst(pA);
    pPanelModule->GetModuleContents().AddInst(pB);
    pPanelModule->AddLink(pGui->GetOutput(0), pA->In());
    pPanelModule->AddLink(pA->Out(), pB->In());

    // One notch toward the user, from the window's wheel delta.
    CSchematicItem(pGui).SendMouseEvent(kMouseWheel, PointF(15 * 8, 23 * 8), 8, -120);
    ASSERT_EQ(pB->m_events.size(), 1u);
    EXPECT_FLOAT_EQ(pB->m_events[0].m_value, -1.0f);

    pB->m_bAccepts = true;
    CGuiMouseEvent drop(kMouseDrop, PointF(15, 23));
    drop.m_files = {"/tmp/one.png", "/tmp/two words.wav"};
    pGui->OnMouseEvent(&drop);
    ASSERT_EQ(pB->m_events.size(), 2u);
    EXPECT_EQ(pB->m_events[1].m_files, drop.m_files);
    EXPECT_FALSE(pA->m_events[1].m_accepted) << "A saw it before B answered";
    EXPECT_TRUE(drop.m_accepted) << "the answer comes back to the window";
}
