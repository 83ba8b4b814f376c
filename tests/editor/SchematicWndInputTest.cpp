// The schematic window's input driven through the headless screen: GUI delivery, capture loss, the
// plug-in's empty panel space, the wheel, keys to the host and the thread hooks.
#include <functional>

#include "core/Listeners.h"
#include "platform/win32/Menu.h"
#include "platform/win32/ScrollBar.h"
#include "plugin/RunMode.h"
#include "tests/editor/SchematicWndFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

LRESULT PlainProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// A front panel over the module's top-left 40 x 20 squares whose left half (x < 160 at zoom 8) is GUI.
CPanelModule* AddHalfGuiPanel(CInstCustom* pModule)
{
    auto* pPanel = new CPanelModule(pModule, RectF(0, 0, 40, 20), 0xFF808080);
    pModule->GetModuleContents().AddInst(pPanel);
    return pPanel;
}

HWND MakePlainWindow(int x, int y, int cx, int cy, DWORD style = WS_POPUP | WS_VISIBLE)
{
    WNDCLASSEX wc{};
    if (!GetClassInfoEx(nullptr, "QnPlainTestWnd", &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "QnPlainTestWnd";
        RegisterClassEx(&wc);
    }
    return CreateWindowEx(0, "QnPlainTestWnd", "", style, x, y, cx, cy, nullptr, nullptr, nullptr, nullptr);
}

// The kinds other than plain hover moves.
std::vector<int> WithoutHover(const std::vector<int>& kinds)
{
    std::vector<int> out;
    for (int k : kinds)
        if (k != kMouseMove)
            out.push_back(k);
    return out;
}

int Count(const std::vector<Headless::SLogged>& log, UINT message, WPARAM wParam)
{
    int n = 0;
    for (const auto& m : log)
        n += m.message == message && m.wParam == wParam;
    return n;
}

class CKeyTaker : public IKeyboardListener {
public:
    CKeyTaker(CSynth* pSynth, int key) : IKeyboardListener(pSynth), m_key(key) {}
    bool OnKeyDown(char, int nVirtKey, int, int) override { return nVirtKey == m_key; }
    bool OnKeyUp(char, int nVirtKey, int, int) override { return nVirtKey == m_key; }
    int m_key;
};

} // namespace

TEST_F(SchematicWndTest, PressedComponentGetsEveryMoveAndTheReleaseUnderTheViewMutex)
{
    CGuiBox* pBox = AddGuiBox(RectF(5, 5, 10, 5));   // view pixels 40..120 x 40..80
    Open();
    Headless::MouseMove(60, 60);
    Headless::RunUntilIdle();
    pBox->m_kinds.clear();
    pBox->m_underMutex.clear();
    // Input is routed when it is sent, so the loop runs between the steps.
    for (auto step : std::vector<std::function<void()>>{
             [] { Headless::MouseButton(Headless::Left, true, 60, 60); }, [] { Headless::MouseMove(500, 400); },
             [] { Headless::MouseMove(600, 450); }, [] { Headless::MouseButton(Headless::Left, false, 600, 450); }}) {
        step();
        Headless::RunUntilIdle();
    }
    ASSERT_GE(pBox->m_kinds.size(), 5u) << ::testing::PrintToString(pBox->m_kinds);
    EXPECT_EQ(std::vector<int>(pBox->m_kinds.begin(), pBox->m_kinds.begin() + 5),
              (std::vector<int>{kMouseLeftDown, kMouseCapturedMove, kMouseCapturedMove, kMouseLeftUpCaptured,
                                kMouseLeftUp}));
    for (bool held : pBox->m_underMutex)
        EXPECT_TRUE(held);
    EXPECT_TRUE(m_pWnd->GetPressedItem().IsEmpty());
}

TEST_F(SchematicWndTest, LosingTheCaptureReleasesThePressOnce)
{
    CGuiBox* pBox = AddGuiBox(RectF(5, 5, 10, 5));
    Open();
    const HWND hOther = MakePlainWindow(500, 0, 100, 100);
    Headless::MouseButton(Headless::Left, true, 60, 60);
    Headless::RunUntilIdle();
    pBox->m_kinds.clear();
    ::SetCapture(hOther);
    ::SetCapture(m_pWnd->m_hWnd);
    ::SetCapture(hOther);
    Headless::RunUntilIdle();
    EXPECT_EQ(pBox->m_kinds, std::vector<int>{kMouseLeftUpCaptured});
    EXPECT_TRUE(m_pWnd->GetPressedItem().IsEmpty());
}

TEST_F(SchematicWndTest, PluginClickOnEmptyPanelSpaceDoesNothing)
{
    SetRunMode(kRunModeVst3);
    CPanelModule* pPanel = AddHalfGuiPanel(m_pModule);
    const HWND hHost = MakePlainWindow(0, 0, 400, 300);
    Open(320, 160, hHost);
    Headless::StartLog(hHost);
    Headless::Click(Headless::Left, 240, 80);
    Headless::Click(Headless::Right, 240, 80);
    Headless::RunUntilIdle();
    EXPECT_TRUE(WithoutHover(pPanel->m_kinds).empty());
    EXPECT_TRUE(m_pWnd->GetViewport().Selection().empty());
    EXPECT_TRUE(Headless::TakeShownMenus().empty());
    for (const auto& m : Headless::TakeLog(hHost))
        EXPECT_TRUE(m.message != WM_LBUTTONDOWN && m.message != WM_RBUTTONDOWN && m.message != WM_COMMAND &&
                    m.message != WM_KEYDOWN && m.message != WM_CONTEXTMENU)
            << std::hex << m.message;
    // Over the GUI half the clicks reach the panel.
    Headless::Click(Headless::Left, 40, 80);
    Headless::RunUntilIdle();
    EXPECT_EQ(WithoutHover(pPanel->m_kinds), (std::vector<int>{kMouseLeftDown, kMouseLeftUpCaptured, kMouseLeftUp}));
}

TEST_F(SchematicWndTest, ProgramPassesAnUnhandledRightPressToTheParent)
{
    SetRunMode(kRunModeExe);
    CPanelModule* pPanel = AddHalfGuiPanel(m_pModule);
    const HWND hParent = MakePlainWindow(50, 40, 400, 300);
    Open(320, 160, hParent);
    ::MoveWindow(m_pWnd->m_hWnd, 30, 20, 320, 160, TRUE);
    Headless::RunUntilIdle();
    const auto rightPresses = [&](int x, int y) {
        Headless::StartLog(hParent);
        Headless::Click(Headless::Right, 50 + 30 + x, 40 + 20 + y);
        Headless::RunUntilIdle();
        std::vector<LPARAM> points;
        for (const auto& m : Headless::TakeLog(hParent))
            if (m.message == WM_RBUTTONDOWN)
                points.push_back(m.lParam);
        return points;
    };
    // Empty panel space: once, in the parent's client coordinates.
    EXPECT_EQ(rightPresses(240, 80), std::vector<LPARAM>{MAKELPARAM(270, 100)});
    // A component that takes the press keeps it.
    EXPECT_TRUE(rightPresses(40, 80).empty());
    EXPECT_FALSE(WithoutHover(pPanel->m_kinds).empty());
}

TEST_F(SchematicWndTest, WheelZoomsInSteps)
{
    struct {
        float zoom;
        short delta;
        float expected;
    } const cases[] = {{8, 120, 10}, {8, -120, 6}, {200, 120, 200}, {1, -120, 1}, {10, 120, 12}, {6, -120, 5}};
    for (const auto& c : cases) {
        m_pModule->SetZoom(c.zoom);
        CSchematicItem(m_pModule).SetScrollOffset(PointF(0, 0));
        Open();
        Headless::MouseMove(100, 50);
        Headless::RunUntilIdle();
        ::SendMessage(m_pWnd->m_hWnd, WM_MOUSEWHEEL, MAKELONG(0, c.delta), MAKELPARAM(100, 50));
        EXPECT_EQ(m_pModule->GetZoom(), c.expected) << c.zoom << " by " << c.delta;
    }
}

TEST_F(SchematicWndTest, WheelZoomMovesThePointUnderTheCursorToTheCentreAndSkipsQueuedTurns)
{
    CSchematicItem(m_pModule).SetScrollOffset(PointF(800, 800));
    Open(400, 300);
    Headless::MouseMove(100, 50);
    Headless::RunUntilIdle();
    for (int i = 0; i < 20; ++i)
        ::PostMessage(m_pWnd->m_hWnd, WM_MOUSEWHEEL, MAKELONG(0, 120), MAKELPARAM(100, 50));
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pModule->GetZoom(), 10.0f);
    const PointF offset = CSchematicItem(m_pModule).GetScrollOffset();
    EXPECT_EQ(offset.X, 925.0f);   // R(900 x 1.25) - 200
    EXPECT_EQ(offset.Y, 913.0f);   // R(850 x 1.25) - 150, the half rounded up
}

TEST_F(SchematicWndTest, WheelGoesToThePressedComponent)
{
    CGuiBox* pBox = AddGuiBox(RectF(5, 5, 10, 5));
    Open();
    Headless::MouseButton(Headless::Left, true, 60, 60);
    Headless::RunUntilIdle();
    pBox->m_kinds.clear();
    pBox->m_values.clear();
    ::SendMessage(m_pWnd->m_hWnd, WM_MOUSEWHEEL, MAKELONG(0, 120), MAKELPARAM(60, 60));
    EXPECT_EQ(pBox->m_kinds, std::vector<int>{kMouseWheelCaptured});
    EXPECT_EQ(pBox->m_values, std::vector<float>{1.0f});
    EXPECT_EQ(m_pModule->GetZoom(), 8.0f);
}

TEST_F(SchematicWndTest, WheelOverAnotherWindowOfOursReachesTheWindowUnderTheCursor)
{
    Open();
    const HWND hOther = MakePlainWindow(500, 0, 100, 100);
    ::SetFocus(hOther);
    Headless::MouseMove(100, 50);
    Headless::Wheel(1, 100, 50);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_pModule->GetZoom(), 10.0f);
}

class SchematicWndKeyTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        SetRunMode(kRunModeVst3);
        m_hHost = MakePlainWindow(0, 0, 500, 400);
        Open(300, 200, m_hHost);
        m_pWnd->SetFocus();
        Headless::RunUntilIdle();
        Headless::StartLog(m_hHost);
        Headless::StartLog(m_pWnd->m_hWnd);
    }
    HWND m_hHost = nullptr;
};

TEST_F(SchematicWndKeyTest, UnhandledKeysGoToTheHostOnceWithTheirFlags)
{
    CKeyTaker taker(m_pSynth.get(), 'B');
    m_pSynth->AddKeyboardListener(&taker);
    for (UINT vk : {UINT('A'), UINT('B')}) {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
    }
    Headless::RunUntilIdle();
    m_pSynth->RemoveKeyboardListener(&taker);
    const auto host = Headless::TakeLog(m_hHost);
    const auto own = Headless::TakeLog(m_pWnd->m_hWnd);
    EXPECT_EQ(Count(host, WM_KEYDOWN, 'A'), 1);
    EXPECT_EQ(Count(host, WM_KEYUP, 'A'), 1);
    EXPECT_EQ(Count(host, WM_KEYDOWN, 'B'), 0);
    EXPECT_EQ(Count(host, WM_KEYUP, 'B'), 0);
    for (const auto& m : host) {
        for (const auto& o : own) {
            if (m.message == o.message && m.wParam == o.wParam) {
                EXPECT_EQ(m.lParam, o.lParam) << "lParam = flags << 16 | repeat";
            }
        }
    }
    EXPECT_FALSE(m_pWnd->NoOwnKeyMessage());
}

TEST_F(SchematicWndKeyTest, HeldShiftGivesOneKeyDown)
{
    for (int i = 0; i < 4; ++i)
        Headless::Key(VK_SHIFT, true);
    Headless::Key(VK_SHIFT, false);
    Headless::RunUntilIdle();
    const auto own = Headless::TakeLog(m_pWnd->m_hWnd);
    EXPECT_EQ(Count(own, WM_KEYDOWN, VK_SHIFT), 1);
    EXPECT_EQ(Count(own, WM_KEYUP, VK_SHIFT), 1);
}

TEST_F(SchematicWndKeyTest, F10ArrivesAsAnOrdinaryKey)
{
    Headless::Key(VK_F10, true);
    Headless::Key(VK_F10, false);
    Headless::RunUntilIdle();
    const auto own = Headless::TakeLog(m_pWnd->m_hWnd);
    const auto host = Headless::TakeLog(m_hHost);
    EXPECT_EQ(Count(own, WM_KEYDOWN, VK_F10), 1);
    EXPECT_EQ(Count(own, WM_SYSKEYDOWN, VK_F10), 0);
    EXPECT_EQ(Count(host, WM_KEYDOWN, VK_F10), 1);
    for (const auto& m : host)
        EXPECT_TRUE(m.message != WM_SYSKEYDOWN && m.message != WM_SYSCOMMAND) << std::hex << m.message;
}

TEST_F(SchematicWndKeyTest, HostKeysGoToTheListenersOnlyWhileTheWindowTakesNoKeysItself)
{
    EXPECT_TRUE(m_pWnd->ShouldDeliverHostKey()) << "no key message of its own yet";
    Headless::Key('A', true);
    Headless::Key('A', false);
    Headless::RunUntilIdle();
    EXPECT_FALSE(m_pWnd->ShouldDeliverHostKey());
    ::SetFocus(m_hHost);
    Headless::RunUntilIdle();
    EXPECT_TRUE(m_pWnd->ShouldDeliverHostKey()) << "without the focus";
}

TEST_F(SchematicWndTest, HorizontalScrollStepsInTheEditorOnly)
{
    struct {
        UINT code;
        UINT pos;
        float expected;   // offset x from 800
    } const cases[] = {{SB_LINERIGHT, 0, 808}, {SB_LINELEFT, 0, 792}, {SB_PAGERIGHT, 0, 1200},
                       {SB_PAGELEFT, 0, 400},  {SB_THUMBTRACK, 96, 96}, {SB_ENDSCROLL, 0, 800}};
    for (int mode : {kRunModeEditor, kRunModeVst3}) {
        SetRunMode(mode);
        for (const auto& c : cases) {
            CSchematicItem(m_pModule).SetScrollOffset(PointF(800, 0));
            Open(400, 300);
            ::SetScrollRange(m_pWnd->m_hWnd, SB_HORZ, 0, 10000, FALSE);
            m_pWnd->SendMessage(WM_HSCROLL, MAKELONG(c.code, c.pos), 0);
            const float x = CSchematicItem(m_pModule).GetScrollOffset().X;
            EXPECT_EQ(x, mode == kRunModeEditor ? c.expected : 800.0f) << mode << " code " << c.code;
            if (mode == kRunModeEditor && c.code != SB_ENDSCROLL) {
                EXPECT_EQ(::GetScrollPos(m_pWnd->m_hWnd, SB_HORZ), static_cast<int>(c.expected));
            }
        }
    }
}
