// Redraw control with a test clock pumping the 10 ms ticker: deferral of outside changes, the
// editor-closed and bulk-change rules, the area redraw's union, the limiter, the suspended flag, and
// the zoom through a runtime frame, the main window's notice and the run modes. One case races the
// trigger side against the tick on two threads (run it under ThreadSanitizer to see the race).
#include <gtest/gtest.h>

#include <thread>

#include "components/gui/RedrawComponents.h"
#include "core/ModuleGuiFixture.h"
#include "engine/EngineSeams.h"
#include "engine/RuntimeFrame.h"
#include "engine/Timers.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Headless.h"
#include "plugin/AppSettings.h"
#include "tests/components/gui/ViewChainFixture.h"

using namespace viewtest;

namespace {

class RedrawComponentsTest : public EngineViewChainTest {
protected:
    void SetUp() override
    {
        EngineViewChainTest::SetUp();
        m_now = CThreadTimerTable::Get().GetNow();
        ExternalChangeActive = 0;
    }
    void TearDown() override
    {
        ExternalChangeActive = 0;
        EngineViewChainTest::TearDown();
    }
    void Run(int ms)
    {
        for (int i = 0; i < ms; ++i)
            CThreadTimerTable::Get().Pump(++m_now);
    }
    // p below a view top.
    CViewTop* Under(CInst* p)
    {
        CViewTop* pTop = Top();
        Link(pTop->GetOutput(0), p->GetInput(0));
        return pTop;
    }

    ULONGLONG m_now = 0;
};

TEST_F(RedrawComponentsTest, WholeViewRedrawsFollowTheDeferralRule)
{
    struct Case {
        const char* what;
        bool external;
        int bulkDepth;
        bool immediate;
        int runMode;
        BYTE editorShown;
        int triggers;
        int atOnce;
        int afterTick;
    };
    const Case cases[] = {
        {"own change: at once", false, 0, false, kRunModeEditor, 1, 1, 1, 1},
        {"outside change: at the next tick", true, 0, false, kRunModeEditor, 1, 1, 0, 1},
        {"outside change twice: once at the tick", true, 0, false, kRunModeEditor, 1, 2, 0, 1},
        {"plug-in editor closed: dropped at the tick", true, 0, false, kRunModeVst3, 0, 1, 0, 0},
        {"plug-in editor open: at the tick", true, 0, false, kRunModeVst3, 1, 1, 0, 1},
        {"bulk change: dropped", false, 1, false, kRunModeEditor, 1, 1, 0, 0},
        {"bulk change, immediate: sent", false, 1, true, kRunModeEditor, 1, 1, 1, 1},
        {"outside change, immediate: sent at once", true, 0, true, kRunModeEditor, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRunMode(c.runMode);
        m_pSynth->m_editorShown = c.editorShown;
        CInst* p = Make(132);
        CViewTop* pTop = Under(p);
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorBoolean, p, 2)).b = c.immediate;
        p->Init();
        m_pSynth->m_bulkDepth = c.bulkDepth;
        ExternalChangeActive = c.external ? 1 : 0;
        for (int i = 0; i < c.triggers; ++i)
            p->L2R_TriggerId(NewId(), 1);
        ExternalChangeActive = 0;
        EXPECT_EQ(pTop->m_redraws, c.atOnce);
        Run(10);
        EXPECT_EQ(pTop->m_redraws, c.afterTick);
        Run(20);
        EXPECT_EQ(pTop->m_redraws, c.afterTick);
        m_pSynth->m_bulkDepth = 0;
    }
}

TEST_F(RedrawComponentsTest, ImmediateIsReadAtInitOnItsTriggerAndWhenItsLinkChanges)
{
    CInst* p = Make(132);
    CViewTop* pTop = Under(p);
    CValueSource* pSource = Source();
    const int immediate = Feed(pSource, kConnectorBoolean, p, 2);
    pSource->V(immediate).b = true;
    m_pSynth->m_bulkDepth = 1;
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(pTop->m_redraws, 0);
    p->OnInputLinkChanged(2);
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(pTop->m_redraws, 1);
    pSource->V(immediate).b = false;
    p->L2R_TriggerId(NewId(), 2);
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(pTop->m_redraws, 1);
    m_pSynth->m_bulkDepth = 0;
}

TEST_F(RedrawComponentsTest, AnAreaRedrawDeferredAcrossAMoveSendsTheUnion)
{
    CInst* p = Make(131);
    CViewTop* pTop = Under(p);
    CValueSource* pSource = Source();
    const int area = Feed(pSource, kConnectorArea, p, 1);

    // Own change: the area now.
    pSource->V(area).area = RectF(1, 1, 2, 2);
    p->L2R_TriggerId(NewId(), 2);
    ASSERT_EQ(pTop->m_areas.size(), 1u);
    EXPECT_TRUE(pTop->m_areas[0].Equals(RectF(1, 1, 2, 2)));

    // Outside change at A, moved to B by the tick; a second trigger meanwhile adds nothing.
    ExternalChangeActive = 1;
    pSource->V(area).area = RectF(0, 0, 2, 1);
    p->L2R_TriggerId(NewId(), 2);
    pSource->V(area).area = RectF(10, 10, 1, 1);
    p->L2R_TriggerId(NewId(), 2);
    ExternalChangeActive = 0;
    pSource->V(area).area = RectF(4, 3, 2, 2);
    EXPECT_EQ(pTop->m_areas.size(), 1u);
    Run(10);
    ASSERT_EQ(pTop->m_areas.size(), 2u);
    EXPECT_TRUE(pTop->m_areas[1].Equals(RectF(0, 0, 6, 5)));

    // Without an area at the tick the stored one goes unchanged.
    ExternalChangeActive = 1;
    p->L2R_TriggerId(NewId(), 2);
    ExternalChangeActive = 0;
    pSource->V(area).area.reset();
    Run(10);
    ASSERT_EQ(pTop->m_areas.size(), 3u);
    EXPECT_TRUE(pTop->m_areas[2].Equals(RectF(4, 3, 2, 2)));
}

TEST_F(RedrawComponentsTest, LimiterPassesTheFirstTriggerAndCollapsesTheRestIntoTheTick)
{
    CInst* p = Make(478);
    CConnectorOut* pOut = p->GetOutput(0);
    ASSERT_NE(pOut, nullptr);
    Run(10);   // a tick boundary behind us
    for (int i = 0; i < 100; ++i) {
        p->L2R_TriggerId(NewId(), 0);
        if (i % 20 == 19)
            Run(1);
    }
    EXPECT_EQ(pOut->GetTriggerCount(), 1u);
    Run(10);
    EXPECT_EQ(pOut->GetTriggerCount(), 2u);
    Run(30);
    EXPECT_EQ(pOut->GetTriggerCount(), 2u);
    // After the tick the next one passes at once again.
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(pOut->GetTriggerCount(), 3u);

    struct Case {
        const char* what;
        int bulkDepth;
        BYTE programChange;
        bool external;
        ULONGLONG atOnce;
        ULONGLONG afterTick;
    };
    const Case cases[] = {
        {"during a bulk change every trigger passes", 1, 0, false, 3, 3},
        {"a program change passes every trigger", 0, 1, false, 3, 3},
        {"an outside change waits for the tick", 0, 0, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* pLimiter = Make(478);
        Run(20);
        m_pSynth->m_bulkDepth = c.bulkDepth;
        m_pSynth->m_programChangeActive = c.programChange;
        ExternalChangeActive = c.external ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            pLimiter->L2R_TriggerId(NewId(), 0);
        ExternalChangeActive = 0;
        m_pSynth->m_bulkDepth = 0;
        m_pSynth->m_programChangeActive = 0;
        EXPECT_EQ(pLimiter->GetOutput(0)->GetTriggerCount(), c.atOnce);
        Run(10);
        EXPECT_EQ(pLimiter->GetOutput(0)->GetTriggerCount(), c.afterTick);
    }

    // Without an engine never.
    auto pLone = std::unique_ptr<CInst>(CreateInstById(478, nullptr, nullptr));
    for (int i = 0; i < 5; ++i)
        pLone->L2R_TriggerId(i + 1, 0);
    Run(20);
    EXPECT_EQ(pLone->GetOutput(0)->GetTriggerCount(), 0u);
}

TEST_F(RedrawComponentsTest, TriggersFromAnotherThreadRaceTheTickWithoutLosingTheLastOne)
{
    CInst* p = Make(131);
    CViewTop* pTop = Under(p);
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorArea, p, 1)).area = RectF(1, 1, 1, 1);
    // The trigger side writes pending and the stored area while the tick reads and clears them.
    ExternalChangeActive = 1;
    std::thread audio([&] {
        for (int i = 0; i < 2000; ++i)
            p->L2R_TriggerId(static_cast<DWORD>(1000000 + i), 2);
    });
    for (int i = 0; i < 2000; ++i)
        static_cast<CInstDrawRedraw*>(p)->OnTick();
    audio.join();
    ExternalChangeActive = 0;
    static_cast<CInstDrawRedraw*>(p)->OnTick();
    EXPECT_FALSE(static_cast<CInstDrawRedraw*>(p)->IsPending());
    ASSERT_FALSE(pTop->m_areas.empty());
    for (const RectF& a : pTop->m_areas)
        EXPECT_TRUE(a.Equals(RectF(1, 1, 1, 1)));
}

TEST_F(RedrawComponentsTest, SuspendedReadsTrueOnlyInsideABulkChange)
{
    CInst* p = Make(477);
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
    m_pSynth->BeginBulkChange(false, false, false);
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
    m_pSynth->BeginBulkChange(false, false, false);
    m_pSynth->EndBulkChange(false, false, false, false);
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
    m_pSynth->EndBulkChange(false, false, false, false);
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
    CInstRedrawsSuspended lone(477, nullptr, nullptr);
    EXPECT_FALSE(lone.R2L_GetBoolean(1, 0));
}

class CTestFrame : public CRuntimeFrame {
public:
    void SetZoom(float zoom) override { m_set.push_back(zoom); }
    float GetZoom() const override { return 2.5f; }
    std::vector<float> m_set;
};

TEST_F(RedrawComponentsTest, ZoomIsSetAndReadThroughTheRuntimeFrame)
{
    CTestFrame frame;
    m_pSynth->m_pRuntimeFrame = &frame;
    CInst* p = Make(688);
    const auto& listeners = m_pSynth->GetZoomListeners();
    ASSERT_EQ(listeners.size(), 1u);
    p->Detach(nullptr);
    EXPECT_TRUE(listeners.empty());
    p->Attach(nullptr);
    EXPECT_EQ(listeners.size(), 1u);

    CValueSource* pSource = Source();
    const int zoom = Feed(pSource, kConnectorFloat, p, 0);
    for (float z : {1.5f, -3.0f, 0.0f}) {
        pSource->V(zoom).f = z;
        p->L2R_TriggerId(NewId(), 1);
    }
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(frame.m_set, (std::vector<float>{1.5f, 0.0f, 0.0f}));

    struct Case {
        int runMode;
        float expected;
    };
    for (const Case& c : {Case{kRunModeExe, 2.5f}, Case{kRunModeVst3, 0.0f}, Case{kRunModeEditor, 0.0f}}) {
        SetRunMode(c.runMode);
        EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 0), c.expected) << c.runMode;
    }
    // In the editor with the runtime view: the shown module's zoom over the default zoom.
    SetRunMode(kRunModeEditor);
    const BYTE savedFlag = GetRuntimeViewFlag();
    SetRuntimeViewFlag(1);
    m_pSynth->m_pShownModule = m_pModule;
    m_pSynth->m_viewZoom = 2 * GetAppSettings().m_fDefaultZoom;
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 0), 2.0f);
    SetRuntimeViewFlag(savedFlag);
    m_pSynth->m_pShownModule = nullptr;

    // The zoom listener fires output 0 with a new id.
    const ULONGLONG before = p->GetOutput(0)->GetTriggerCount();
    for (IZoomListener* pListener : m_pSynth->GetZoomListeners())
        pListener->OnZoomChanged();
    EXPECT_EQ(p->GetOutput(0)->GetTriggerCount(), before + 1);
    m_pSynth->m_pRuntimeFrame = nullptr;
}

// The schematic window's handle for the zoom notice.
class CHwndSeam : public IWindowSeam {
public:
    bool IsVisible(CSchematicWnd*) override { return false; }
    void RedrawItem(CSchematicWnd*, CInst*) override {}
    void RedrawItemRect(CSchematicWnd*, CInst*, const CRect&) override {}
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override {}
    void RedrawView(CSchematicWnd*, UINT) override {}
    HWND GetWindowHandle(CSchematicWnd*) override { return m_hWnd; }
    HWND m_hWnd = nullptr;
};

std::vector<SZoomNotify> g_notices;

LRESULT MainWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY && wParam == kZoomNotifyParam)
        g_notices.push_back(*reinterpret_cast<const SZoomNotify*>(lParam));
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

TEST_F(RedrawComponentsTest, InTheEditorTheZoomGoesToTheMainWindowAsANotice)
{
    Headless::Reset();
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainWndProc;
    wc.lpszClassName = "ZoomTestMain";
    RegisterClassEx(&wc);
    const HWND hMain = CreateWindowEx(0, "ZoomTestMain", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                      nullptr, nullptr);
    const HWND hSchematic = CreateWindowEx(0, "ZoomTestMain", "", WS_CHILD, 0, 0, 10, 10, hMain,
                                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
    ASSERT_TRUE(IsWindow(hMain));
    CWnd main;
    main.Attach(hMain);
    CHwndSeam seam;
    seam.m_hWnd = hSchematic;
    SetWindowSeam(&seam);
    int cell = 0;
    m_pSynth->m_pWnd = reinterpret_cast<CSchematicWnd*>(&cell);
    g_notices.clear();

    CInst* p = Make(688);
    CValueSource* pSource = Source();
    const int zoom = Feed(pSource, kConnectorFloat, p, 0);
    pSource->V(zoom).f = 1.25f;
    p->L2R_TriggerId(NewId(), 1);   // no main window yet
    AfxSetMainWnd(&main);
    pSource->V(zoom).f = -1;
    p->L2R_TriggerId(NewId(), 1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].header.hwndFrom, hSchematic);
    EXPECT_EQ(g_notices[0].header.idFrom, 7u);
    EXPECT_EQ(g_notices[0].header.code, 0u);
    EXPECT_EQ(g_notices[0].zoom, 0.0f);
    EXPECT_EQ(g_notices[0].reserved, 0);

    // The plug-in sets nothing.
    SetRunMode(kRunModeVst3);
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(g_notices.size(), 1u);

    AfxSetMainWnd(nullptr);
    m_pSynth->m_pWnd = nullptr;
    SetWindowSeam(nullptr);
    main.Detach();
    DestroyWindow(hMain);
    Headless::Reset();
}

} // namespace
