// The schematic window's frame and painting on the headless screen: grid, border, runtime panels,
// selection frames, the redraw family and the timers.
#include <chrono>
#include <condition_variable>

#include "core/Listeners.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "engine/Scheduler.h"
#include "engine/TimedEvents.h"
#include "plugin/RunMode.h"
#include "tests/editor/SchematicWndFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr DWORD kMajor = 0xFF102030, kMinor = 0xFF405060, kGridBack = 0xFFE0E0E0, kOutside = 0xFF800000,
                kGridEnd = 0xFF00FF00, kFrame = 0xFF0000FF, kFill = 0xFFFFFF00;

DWORD Rgb(DWORD argb) { return argb & 0x00FFFFFF; }

class CountingEvent : public CTimedEventBase {
public:
    explicit CountingEvent(int& fired) : CTimedEventBase(nullptr), m_fired(fired) {}
    void Fire() override { ++m_fired; }
    int& m_fired;
};

} // namespace

class SchematicWndDrawTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        SetTheme(SchematicStyle::ColorGridMajor, kMajor);
        SetTheme(SchematicStyle::ColorGridMinor, kMinor);
        SetTheme(SchematicStyle::ColorGridBackground, kGridBack);
        SetTheme(SchematicStyle::ColorNonGridBackground, kOutside);
        SetTheme(SchematicStyle::ColorGridEnd, kGridEnd);
    }
};

TEST_F(SchematicWndDrawTest, GridLinesEveryZoomWithAMajorLineEveryFifth)
{
    struct {
        float zoom;
        int tile, pattern;
    } const cases[] = {{8, 80, 40}, {7, 70, 35}};
    for (const auto& c : cases) {
        m_pModule->SetZoom(c.zoom);
        CSchematicWnd& wnd = Open();
        const int z = static_cast<int>(c.zoom);
        ASSERT_NE(wnd.GetViewport().GetGridTile(), nullptr);
        EXPECT_EQ(static_cast<int>(wnd.GetViewport().GetGridTile()->GetWidth()), c.tile);
        EXPECT_EQ(wnd.GetViewport().GetGridTileSize(), c.pattern);
        const int y = z + z / 2;   // between two horizontal lines
        for (int x = 0; x < 300; ++x) {
            const DWORD expected = x % (5 * z) == 0 ? kMajor : x % z == 0 ? kMinor : kGridBack;
            ASSERT_EQ(Pixel(x, y), Rgb(expected)) << "zoom " << c.zoom << " x " << x;
        }
        // Inside the schematic area nothing of the outside colour or the border shows.
        for (int x = 0; x < 400; x += 7)
            for (int yy = 0; yy < 300; yy += 5)
                ASSERT_NE(Pixel(x, yy), Rgb(kOutside));
    }
}

TEST_F(SchematicWndDrawTest, GridFollowsTheScrollOffsetPhase)
{
    CSchematicItem(m_pModule).SetScrollOffset(PointF(13, 0));
    Open();
    // Module pixel 40 (a major line) is view pixel 27.
    EXPECT_EQ(Pixel(27, 12), Rgb(kMajor));
    EXPECT_EQ(Pixel(40 - 13 + 8, 12), Rgb(kMinor));
}

TEST_F(SchematicWndDrawTest, BorderShowsAtTheScrollClamp)
{
    CSchematicItem(m_pModule).SetScrollOffset(PointF(1019 * 8, 1019 * 8));
    Open();
    // The area ends 5 squares in; the border (1.5 z + 4 wide) lies just outside it.
    EXPECT_EQ(Pixel(30, 30), Rgb(kGridBack));
    EXPECT_EQ(Pixel(48, 20), Rgb(kGridEnd));
    EXPECT_EQ(Pixel(20, 48), Rgb(kGridEnd));
    EXPECT_EQ(Pixel(200, 200), Rgb(kOutside));
}

TEST_F(SchematicWndDrawTest, ChangingTheMinorColourRebuildsTheTile)
{
    CSchematicWnd& wnd = Open();
    EXPECT_EQ(Pixel(8, 12), Rgb(kMinor));
    SetTheme(SchematicStyle::ColorGridMinor, 0xFF00FFFF);
    wnd.RedrawView(0);
    EXPECT_EQ(Pixel(8, 12), 0x0000FFFFu);
    EXPECT_EQ(Pixel(40, 12), Rgb(kMajor));
}

TEST_F(SchematicWndDrawTest, SingleSelectionFrameHasASquareBottomLeftCorner)
{
    SetTheme(SchematicStyle::ColorActiveSelectionBorder, kFrame);
    SetTheme(SchematicStyle::ColorActiveSelectionBackground, kFill);
    CBox* pA = AddBox(m_pModule, 0, 0, RectF(10, 10, 8, 6));
    CBox* pB = AddBox(m_pModule, 0, 0, RectF(30, 10, 8, 6));
    CSchematicWnd& wnd = Open();
    CSchematicViewport& view = wnd.GetViewport();
    // Box A spans view pixels 80..144 x 80..128.
    view.SetSelected(CSchematicItem(pA), true);
    wnd.RedrawView(0);
    EXPECT_EQ(Pixel(80, 127), Rgb(kFrame)) << "bottom-left square";
    EXPECT_NE(Pixel(80, 80), Rgb(kFrame)) << "top-left rounded";
    EXPECT_NE(Pixel(143, 127), Rgb(kFrame)) << "bottom-right rounded";
    view.SetSelected(CSchematicItem(pB), true);
    wnd.RedrawView(0);
    EXPECT_NE(Pixel(80, 127), Rgb(kFrame)) << "two selected: all rounded";
    EXPECT_NE(Pixel(240, 127), Rgb(kFrame));
}

TEST_F(SchematicWndDrawTest, PressOnAnUnselectedItemRepaintsOnlyTheOldAndTheNewSelection)
{
    SetTheme(SchematicStyle::ColorActiveSelectionBorder, kFrame);
    SetTheme(SchematicStyle::ColorActiveSelectionBackground, kFill);
    CBox* pA = AddBox(m_pModule, 0, 0, RectF(10, 10, 8, 6));   // view pixels 80..144 x 80..128
    CBox* pB = AddBox(m_pModule, 0, 0, RectF(30, 10, 8, 6));   // 240..304 x 80..128
    CSchematicWnd& wnd = Open();
    wnd.GetViewport().SetSelected(CSchematicItem(pA), true);
    wnd.RedrawView(0);
    ASSERT_EQ(Pixel(110, 100), Rgb(kFill));
    // A mark on the screen that only a whole repaint would wipe out.
    {
        CClientDC dc(&wnd);
        Gdiplus::Graphics g(dc.m_hDC);
        Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000)};
        g.FillRectangle(&red, 350, 250, 4, 4);
    }
    Headless::MouseButton(Headless::Left, true, 270, 100);
    Headless::RunUntilIdle();
    ASSERT_EQ(wnd.GetViewport().Selection().size(), 1u);
    EXPECT_EQ(wnd.GetViewport().Selection().front(), CSchematicItem(pB));
    EXPECT_EQ(Pixel(270, 100), Rgb(kFill)) << "new selection shown";
    EXPECT_EQ(Pixel(110, 100), Rgb(kGridBack)) << "old selection gone";
    EXPECT_NE(Pixel(80, 127), Rgb(kFrame)) << "old frame gone";
    EXPECT_EQ(Pixel(351, 251), 0x00FF0000u) << "the rest of the window was left alone";
    // The frame buffer holds the same picture: a repaint from it keeps the new selection.
    ::InvalidateRect(wnd.m_hWnd, nullptr, FALSE);
    Headless::RunUntilIdle();
    EXPECT_EQ(Pixel(270, 100), Rgb(kFill));
    EXPECT_EQ(Pixel(110, 100), Rgb(kGridBack));
    EXPECT_NE(Pixel(351, 251), 0x00FF0000u);
    Headless::MouseButton(Headless::Left, false, 270, 100);
    Headless::RunUntilIdle();
}

TEST_F(SchematicWndDrawTest, PressOnANameLabelLeavesTheSelectionAlone)
{
    CBox* pA = AddBox(m_pModule, 0, 0, RectF(10, 10, 8, 6));
    pA->SetLabel("gain");
    CSchematicWnd& wnd = Open();
    const RectF label = NameLabelRect(pA);
    ASSERT_GT(label.Width, 0.0f);
    const int x = static_cast<int>(label.X + label.Width / 2), y = static_cast<int>(label.Y + label.Height / 2);
    ASSERT_FALSE(CSchematicItem(pA).GetRect(8.0f).Contains(static_cast<float>(x), static_cast<float>(y)));
    Headless::Click(Headless::Left, x, y);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetPressLabel(), CSchematicViewport::kNameLabel);
    EXPECT_TRUE(wnd.GetViewport().Selection().empty());
    // The press opened the rename over the label, holding the name; Escape ends it.
    ASSERT_NE(wnd.GetNameEdit().m_hWnd, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(wnd.GetNameEdit().m_hWnd), 2);
    CString text;
    wnd.GetNameEdit().GetWindowText(text);
    EXPECT_EQ(text, "gain");
    Headless::Key(VK_ESCAPE, true);
    Headless::Key(VK_ESCAPE, false);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetNameEdit().m_hWnd, nullptr);
    // Without a name the label strip is only a label while CTRL is held.
    pA->SetLabel("");
    // Past the double-click time: a double click on empty space would go up a level.
    Headless::Advance(1000);
    Headless::Click(Headless::Left, x, y);
    Headless::RunUntilIdle();
    EXPECT_EQ(wnd.GetPressLabel(), CSchematicViewport::kNoLabel);
}

TEST_F(SchematicWndDrawTest, RuntimePaintShowsOnlyThePanelAtTheTopLeft)
{
    SetRunMode(kRunModeVst3);
    m_pSynth->m_backgroundColour = 0xFF336699;
    auto* pPanel = new CPanelModule(m_pModule, RectF(0, 0, 20, 10), 0xFFCC8844);
    m_pModule->GetModuleContents().AddInst(pPanel);
    CSchematicWnd& wnd = Open(300, 200);
    EXPECT_EQ(Pixel(50, 50), 0x00CC8844u) << "panel";
    EXPECT_EQ(Pixel(250, 150), 0x00336699u) << "beyond the panel: background colour";
    // With the panel away from the view's corner only the background colour is painted.
    CSchematicItem(m_pModule).SetScrollOffset(PointF(4, 4));
    wnd.RedrawView(0);
    for (int x = 0; x < 300; x += 10)
        ASSERT_EQ(Pixel(x, 100), 0x00336699u) << x;
}

TEST_F(SchematicWndDrawTest, RuntimeModeThreeRepaintsTheWholeClientOnEveryPaint)
{
    SetRunMode(kRunModeVst3);
    m_pSynth->m_backgroundColour = 0xFF336699;
    auto* pPanel = new CPanelModule(m_pModule, RectF(0, 0, 20, 10), 0xFFCC8844);
    m_pModule->GetModuleContents().AddInst(pPanel);
    CSchematicWnd& wnd = Open(300, 200);
    // Spoil the window's picture outside a small update rectangle, then paint that rectangle only.
    {
        CClientDC dc(&wnd);
        const RECT all{0, 0, 300, 200};
        HBRUSH hBrush = ::CreateSolidBrush(RGB(0, 0, 0));
        ::FillRect(dc.m_hDC, &all, hBrush);
        ::DeleteObject(hBrush);
    }
    const RECT small{0, 0, 4, 4};
    ::InvalidateRect(wnd.m_hWnd, &small, FALSE);
    Headless::RunUntilIdle();
    EXPECT_EQ(Pixel(100, 40), 0x00CC8844u);
    EXPECT_EQ(Pixel(250, 150), 0x00336699u);
}

// ---- the redraw family ----------------------------------------------------------------------------

TEST_F(SchematicWndTest, RedrawRectOfNoWidthOrHeightTakesNoLock)
{
    CSchematicWnd& wnd = Open();
    std::mutex gate;
    std::condition_variable cv;
    bool locked = false, release = false;
    std::thread holder([&] {
        m_pSynth->m_viewMutex.lock();
        {
            std::unique_lock<std::mutex> lk(gate);
            locked = true;
            cv.notify_all();
            cv.wait_for(lk, std::chrono::seconds(2), [&] { return release; });
        }
        m_pSynth->m_viewMutex.unlock();
    });
    {
        std::unique_lock<std::mutex> lk(gate);
        cv.wait(lk, [&] { return locked; });
    }
    const auto start = std::chrono::steady_clock::now();
    wnd.RedrawRect(CRect(10, 10, 10, 50), 0, true);
    wnd.RedrawRect(CRect(10, 10, 50, 10), 0, false);
    const auto waited = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard<std::mutex> lk(gate);
        release = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_LT(waited, std::chrono::milliseconds(500));
    EXPECT_FALSE(wnd.NeedsRebuild());
}

TEST_F(SchematicWndTest, ItemRedrawsAreDroppedWhileAGestureRuns)
{
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(5, 5, 6, 4));
    CSchematicWnd& wnd = Open();
    for (int mode = kGesturePan; mode <= kGestureResize; ++mode) {
        wnd.SetGestureMode(mode);
        wnd.RedrawItem(CSchematicItem(pBox));
        wnd.RedrawItemRect(CSchematicItem(pBox), CRect(40, 40, 60, 60));
        EXPECT_FALSE(wnd.NeedsRebuild()) << "mode " << mode;
    }
    wnd.SetGestureMode(kGestureNone);
    wnd.RedrawItem(CSchematicItem(pBox));
    EXPECT_TRUE(wnd.NeedsRebuild());
}

class CEditableBox : public CBox {
public:
    using CBox::CBox;
    int GetInputListEditMode() override { return m_editMode; }
    int m_editMode = -1;
};

TEST_F(SchematicWndTest, ItemRedrawCoversTheConnectorEditButtonsOfAnEditableList)
{
    // Grid and background in one colour, so that the redrawn area shows against a black window.
    SetTheme(SchematicStyle::ColorGridMajor, 0xFFFFFFFF);
    SetTheme(SchematicStyle::ColorGridMinor, 0xFFFFFFFF);
    SetTheme(SchematicStyle::ColorGridBackground, 0xFFFFFFFF);
    auto* pBox = new CEditableBox(m_pModule, 0, 0, RectF(10, 10, 6, 4));
    m_pModule->GetModuleContents().AddInst(pBox);
    CSchematicWnd& wnd = Open();
    const auto paintedHeight = [&] {
        CClientDC dc(&wnd);
        const RECT all{0, 0, 400, 300};
        HBRUSH hBrush = ::CreateSolidBrush(RGB(0, 0, 0));
        ::FillRect(dc.m_hDC, &all, hBrush);
        ::DeleteObject(hBrush);
        wnd.RedrawItem(CSchematicItem(pBox));
        int top = -1, bottom = -1;
        for (int y = 0; y < 300; ++y) {
            if (Pixel(79, y) == 0x00FFFFFFu) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        return std::make_pair(top, bottom - top + 1);
    };
    // Body 80..112 at zoom 8: from 78 for 32 + 4 pixels, and 34 more with an editable list.
    EXPECT_EQ(paintedHeight(), std::make_pair(78, 36));
    pBox->m_editMode = 0;
    EXPECT_EQ(paintedHeight(), std::make_pair(78, 70));
}

TEST_F(SchematicWndTest, EngineRequestsReachTheWindowThroughItsSeam)
{
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(5, 5, 6, 4));
    CSchematicWnd& wnd = Open();
    ASSERT_EQ(m_pSynth->m_pWnd, &wnd);
    m_pSynth->RedrawItem(pBox, nullptr, 0);
    EXPECT_TRUE(wnd.NeedsRebuild());
    ::ShowWindow(wnd.m_hWnd, SW_HIDE);
    EXPECT_FALSE(GetWindowSeam()->IsVisible(&wnd));
}

// ---- timers ---------------------------------------------------------------------------------------

TEST_F(SchematicWndTest, TimerHundredAndOnePumpsPostedEvents)
{
    Open();
    int fired = 0;
    m_pSynth->PostEvent(new CountingEvent(fired));
    Headless::Advance(10);
    EXPECT_EQ(fired, 1);
}

TEST_F(SchematicWndTest, AnimationPhaseStaysBelowTheLimit)
{
    CSchematicWnd& wnd = Open();
    wnd.SetLinkHover(true);
    wnd.SetLinkPhase(3599.99f);
    float highest = 0;
    for (int i = 0; i < 5; ++i) {
        Headless::Advance(20);
        highest = std::max(highest, wnd.GetLinkPhase());
    }
    EXPECT_LE(highest, 3600.02f);
    EXPECT_NEAR(wnd.GetLinkPhase(), 3599.99f + 0.1f - 1800.0f, 0.01f);
}

TEST_F(SchematicWndTest, CodeFaultTimerRunsInTheEditorOnly)
{
    const auto timerFives = [&] {
        Headless::StartLog(m_pWnd->m_hWnd);
        Headless::Advance(500);
        int n = 0;
        for (const auto& m : Headless::TakeLog(m_pWnd->m_hWnd))
            n += m.message == WM_TIMER && m.wParam == kEditorTimer;
        return n;
    };
    Open();
    EXPECT_GE(timerFives(), 4);
    m_pWnd.reset();
    SetRunMode(kRunModeVst3);
    Open();
    EXPECT_EQ(timerFives(), 0);
    const HWND hWnd = m_pWnd->m_hWnd;
    m_pWnd->DestroyWindow();
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(m_pWnd->GetEventPumpTimer(), 0u);
    Headless::Advance(100);
}

TEST_F(SchematicWndTest, FocusMakesTheWindowActiveMovesTimerFiveAndRepaintsTheToolboxList)
{
    const auto timerFives = [](HWND hWnd) {
        Headless::StartLog(hWnd);
        Headless::Advance(500);
        int n = 0;
        for (const auto& m : Headless::TakeLog(hWnd))
            n += m.message == WM_TIMER && m.wParam == kEditorTimer;
        return n;
    };
    Open();
    CSchematicWnd other;
    other.BindEngine(m_pSynth.get());
    ASSERT_TRUE(other.CreateEx(0, CSchematicWnd::WindowClass(), "", WS_POPUP | WS_VISIBLE, 0, 320, 200, 100, nullptr,
                               nullptr));
    CToolboxWnd toolbox;
    CWnd& list = toolbox.GetItemsWnd();
    ASSERT_TRUE(list.CreateEx(0, CSchematicWnd::WindowClass(), "", WS_POPUP | WS_VISIBLE, 450, 0, 200, 300, nullptr,
                              nullptr));
    toolbox.AttachSchematicWindow(m_pWnd.get());
    m_pWnd->SetFocus();
    Headless::RunUntilIdle();
    other.SetFocus();
    Headless::RunUntilIdle();
    ASSERT_EQ(CSchematicWnd::GetActiveWindow(), &other);
    EXPECT_EQ(timerFives(m_pWnd->m_hWnd), 0);

    {
        CClientDC dc(&list);
        dc.FillSolidRect(0, 0, 20, 20, RGB(255, 0, 255));
    }
    ASSERT_EQ(Rgb(Headless::ClientPixel(list.m_hWnd, 10, 10)), 0xFF00FFu);
    m_pWnd->SetFocus();
    Headless::RunUntilIdle();
    EXPECT_EQ(CSchematicWnd::GetActiveWindow(), m_pWnd.get());
    EXPECT_NE(Rgb(Headless::ClientPixel(list.m_hWnd, 10, 10)), 0xFF00FFu) << "the list was not repainted";
    EXPECT_GE(timerFives(m_pWnd->m_hWnd), 4);
    EXPECT_EQ(timerFives(other.m_hWnd), 0);
    toolbox.AttachSchematicWindow(nullptr);
}
