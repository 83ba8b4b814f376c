// The view window on the headless screen: showing and sizing from its inputs, the visible output,
// painting of the view behind it, mouse input with capture, leave and wheel, the cursor, redraws
// and the control area.
#include <gtest/gtest.h>

#include <vector>

#include "components/gui/MouseCursors.h"
#include "components/gui/ViewBase.h"
#include "components/gui/ViewWindow.h"
#include "core/Link.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Gdi.h"
#include "plugin/Cursors.h"
#include "tests/components/gui/InteractionFixture.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

enum { kInShow, kInWidth, kInHeight, kInSizable, kInTitle };

// The view behind the window: records what arrives, takes a capture on a left press, fills its
// area on a draw and may answer the cursor question.
class CRecordingView : public CInstViewBase {
public:
    explicit CRecordingView(CInstCustom* pParent) : CInstViewBase(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorView);
    }
    void L2R_Draw(DWORD, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale, const RectF* pClip,
                  int flags, int) override
    {
        ++m_draws;
        m_step = scale;
        m_origin = origin;
        m_flags = flags;
        m_clip = pClip ? *pClip : RectF();
        Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000)};
        pGraphics->FillRectangle(&red, RectF(m_fill.X * scale, m_fill.Y * scale, m_fill.Width * scale,
                                             m_fill.Height * scale));
    }
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int) override
    {
        m_events.push_back(*pEvent);
        if (pEvent->m_kind == kMouseLeftDown && m_bCapture)
            GetInput(0)->R2L_CaptureMouse(id);
    }
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD, const PointF&, int) override
    {
        return m_cursor.m_cursorType >= 0 ? &m_cursor : nullptr;
    }
    std::vector<int> Kinds() const
    {
        std::vector<int> v;
        for (const auto& e : m_events)
            v.push_back(e.m_kind);
        return v;
    }

    RectF m_fill{1, 1, 2, 2};
    int m_draws = 0;
    float m_step = 0;
    PointF m_origin{-1, -1};
    int m_flags = 0;
    RectF m_clip;
    bool m_bCapture = true;
    std::vector<CGuiMouseEvent> m_events;
    CMouseCursorInfo m_cursor;
};

// Reads the visible output at each of its fires.
class CVisibleWatch : public CInst {
public:
    explicit CVisibleWatch(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorBoolean);
    }
    void L2R_TriggerId(DWORD id, int) override { m_read.push_back(GetInput(0)->GetBoolean(id)); }
    bool IsInputLinked(int) override { return false; }
    std::vector<bool> m_read;
};

class ViewWindowTest : public InteractionFixture {
public:
    void SetUp() override
    {
        InteractionFixture::SetUp();
        m_pWindow = static_cast<CInstViewWindow*>(Make(1189));
        ASSERT_NE(m_pWindow, nullptr);
        m_show = Feed(m_pWindow, kInShow, kConnectorBoolean);
        m_width = Feed(m_pWindow, kInWidth, kConnectorInt);
        m_height = Feed(m_pWindow, kInHeight, kConnectorInt);
        m_sizable = Feed(m_pWindow, kInSizable, kConnectorBoolean);
        m_title = Feed(m_pWindow, kInTitle, kConnectorString);
        m_pVisible = Add(new CVisibleWatch(m_pModule));
        m_pModule->AddLink(m_pWindow->GetOutput(1), m_pVisible->GetInput(0));
        m_pViewEnd = Add(new CRecordingView(m_pModule));
        m_pModule->AddLink(m_pWindow->GetOutput(0), m_pViewEnd->GetInput(0));
    }
    void Show(int w, int h, bool bSizable = true, const char* title = "Panel")
    {
        m_pValues->At(m_show).b = true;
        m_pValues->At(m_width).i = w;
        m_pValues->At(m_height).i = h;
        m_pValues->At(m_sizable).b = bSizable;
        m_pValues->At(m_title).s = title;
        m_pWindow->L2R_TriggerId(m_pWindow->NewTriggerId(), kInShow);
        Headless::RunUntilIdle();
    }
    void Hide()
    {
        m_pValues->At(m_show).b = false;
        m_pWindow->L2R_TriggerId(m_pWindow->NewTriggerId(), kInShow);
        Headless::RunUntilIdle();
    }
    HWND Wnd() { return m_pWindow->GetWindow() ? m_pWindow->GetWindow()->m_hWnd : nullptr; }
    POINT Screen(int x, int y)
    {
        POINT p{x, y};
        ::ClientToScreen(Wnd(), &p);
        return p;
    }
    void Move(int x, int y)
    {
        const POINT p = Screen(x, y);
        Headless::MouseMove(p.x, p.y);
        Headless::RunUntilIdle();
    }
    void Button(bool bDown, int x, int y)
    {
        const POINT p = Screen(x, y);
        Headless::MouseButton(Headless::Left, bDown, p.x, p.y);
        Headless::RunUntilIdle();
    }
    std::vector<bool> VisibleFires() { return m_pVisible->m_read; }

    CInstViewWindow* m_pWindow = nullptr;
    CRecordingView* m_pViewEnd = nullptr;
    int m_show = 0, m_width = 0, m_height = 0, m_sizable = 0, m_title = 0;
    CVisibleWatch* m_pVisible = nullptr;
};

TEST_F(ViewWindowTest, ShowSizesTheClientAreaCentredAndTitled)
{
    struct Case {
        int w, h;
        bool bSizable;
        LONG cw, ch;
    } cases[] = {
        {200, 100, true, 200, 100},
        {200, 100, false, 200, 100},
        {-5, 60, true, 0, 60},
        {320, -1, false, 320, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.bSizable ? " sizable" : " fixed"));
        Show(c.w, c.h, c.bSizable, "Panel");
        ASSERT_NE(Wnd(), nullptr);
        EXPECT_TRUE(::IsWindowVisible(Wnd()));
        RECT client{};
        ::GetClientRect(Wnd(), &client);
        EXPECT_EQ(client.right, c.cw);
        EXPECT_EQ(client.bottom, c.ch);
        const DWORD style = m_pWindow->GetWindow()->GetStyle();
        EXPECT_EQ((style & WS_THICKFRAME) != 0, c.bSizable);
        EXPECT_EQ((style & DS_MODALFRAME) != 0, !c.bSizable);
        CString title;
        m_pWindow->GetWindow()->GetWindowText(title);
        EXPECT_EQ(title, CString("Panel"));
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        ::GetMonitorInfo(::MonitorFromWindow(Wnd(), MONITOR_DEFAULTTOPRIMARY), &mi);
        RECT frame{};
        ::GetWindowRect(Wnd(), &frame);
        EXPECT_NEAR((frame.left + frame.right) / 2, (mi.rcWork.left + mi.rcWork.right) / 2, 1);
        EXPECT_NEAR((frame.top + frame.bottom) / 2, (mi.rcWork.top + mi.rcWork.bottom) / 2, 1);
        const RectF* pArea = m_pWindow->R2L_GetViewArea(m_pWindow->NewTriggerId(), 0);
        ASSERT_NE(pArea, nullptr);
        EXPECT_FLOAT_EQ(pArea->X, 0);
        EXPECT_FLOAT_EQ(pArea->Width, static_cast<float>(c.cw) / 8);
        EXPECT_FLOAT_EQ(pArea->Height, static_cast<float>(c.ch) / 8);
    }
    const RectF* pArea = m_pWindow->R2L_GetViewArea(m_pWindow->NewTriggerId(), 0);
    Show(200, 100);
    pArea = m_pWindow->R2L_GetViewArea(m_pWindow->NewTriggerId(), 0);
    EXPECT_FLOAT_EQ(pArea->Width, 25);
    EXPECT_FLOAT_EQ(pArea->Height, 12.5f);
    // Shown once, never hidden in between: one fire, reading true.
    EXPECT_EQ(VisibleFires(), std::vector<bool>{true});
}

TEST_F(ViewWindowTest, HidingKeepsTheWindowAndTheOutputFollowsTheShowState)
{
    struct Case {
        const char* how;
        void (*hide)(ViewWindowTest&);
    } cases[] = {
        {"input", [](ViewWindowTest& t) { t.Hide(); }},
        {"close box",
         [](ViewWindowTest& t) {
             ::PostMessage(t.Wnd(), WM_CLOSE, 0, 0);
             Headless::RunUntilIdle();
         }},
        {"escape",
         [](ViewWindowTest& t) {
             ::SetFocus(t.Wnd());
             Headless::Key(VK_ESCAPE, true);
             Headless::Key(VK_ESCAPE, false);
             Headless::RunUntilIdle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        m_pVisible->m_read.clear();
        Show(200, 100);
        const HWND hFirst = Wnd();
        c.hide(*this);
        ASSERT_TRUE(::IsWindow(hFirst));
        EXPECT_FALSE(::IsWindowVisible(hFirst));
        EXPECT_FALSE(m_pWindow->R2L_GetBoolean(m_pWindow->NewTriggerId(), 1));
        Show(200, 100);
        EXPECT_EQ(Wnd(), hFirst);
        EXPECT_TRUE(::IsWindowVisible(hFirst));
        EXPECT_EQ(VisibleFires(), (std::vector<bool>{true, false, true})) << "fires per change of the shown state";
        Hide();
    }
}

TEST_F(ViewWindowTest, PaintsTheViewAtStepEightOnWhite)
{
    Show(200, 100);
    ASSERT_GE(m_pViewEnd->m_draws, 1);
    EXPECT_FLOAT_EQ(m_pViewEnd->m_step, 8);
    EXPECT_FLOAT_EQ(m_pViewEnd->m_origin.X, 0);
    EXPECT_FLOAT_EQ(m_pViewEnd->m_origin.Y, 0);
    EXPECT_EQ(m_pViewEnd->m_flags, 5);
    EXPECT_FLOAT_EQ(m_pViewEnd->m_clip.Width, 200);
    // The view's (1, 1, 2, 2) is pixels 8 to 24; its anti-aliased edges lie on pixels 8 and 24.
    EXPECT_EQ(Headless::ClientPixel(Wnd(), 9, 9), 0xFF0000u);
    EXPECT_EQ(Headless::ClientPixel(Wnd(), 23, 23), 0xFF0000u);
    EXPECT_EQ(Headless::ClientPixel(Wnd(), 25, 25), 0xFFFFFFu);
    EXPECT_EQ(Headless::ClientPixel(Wnd(), 4, 4), 0xFFFFFFu);
    EXPECT_EQ(Headless::ClientPixel(Wnd(), 199, 99), 0xFFFFFFu);
    ASSERT_NE(m_pWindow->GetBackBuffer(), nullptr);
    EXPECT_EQ(m_pWindow->GetBackBuffer()->GetWidth(), 201u);
    EXPECT_EQ(m_pWindow->GetBackBuffer()->GetHeight(), 101u);
}

TEST_F(ViewWindowTest, RedrawsInvalidateRoundedPixelsOnlyWhileShown)
{
    Show(200, 100);
    RECT update{};
    ASSERT_FALSE(::GetUpdateRect(Wnd(), &update, FALSE));
    m_pWindow->R2L_RedrawArea(m_pWindow->NewTriggerId(), RectF(1.2f, 1.2f, 1, 1), 0);
    ASSERT_TRUE(::GetUpdateRect(Wnd(), &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 10);
    EXPECT_EQ(update.right, 18);
    EXPECT_EQ(update.bottom, 18);
    Headless::RunUntilIdle();
    m_pWindow->R2L_RedrawArea(m_pWindow->NewTriggerId(), RectF(1, 1, 0.01f, 1), 0);
    EXPECT_FALSE(::GetUpdateRect(Wnd(), &update, FALSE)) << "an area under half a pixel wide is empty";
    m_pWindow->R2L_Redraw(m_pWindow->NewTriggerId(), 0);
    ASSERT_TRUE(::GetUpdateRect(Wnd(), &update, FALSE));
    EXPECT_EQ(update.right, 200);
    Headless::RunUntilIdle();
    Hide();
    m_pWindow->R2L_Redraw(m_pWindow->NewTriggerId(), 0);
    m_pWindow->R2L_RedrawArea(m_pWindow->NewTriggerId(), RectF(1, 1, 2, 2), 0);
    EXPECT_FALSE(::GetUpdateRect(Wnd(), &update, FALSE));
}

TEST_F(ViewWindowTest, APressKeepsItsCaptureOutsideUntilTheRelease)
{
    Show(200, 100);
    Button(true, 16, 8);
    ASSERT_NE(m_pWindow->GetCaptureLink(), nullptr);
    EXPECT_EQ(m_pWindow->GetCaptureLink()->GetTo()->GetOwner(), m_pViewEnd);
    EXPECT_EQ(::GetCapture(), Wnd());
    Move(300, 150);
    Button(false, 300, 150);
    // Hover moves (kind 3) come through the held link as well; the rest is the drag.
    std::vector<CGuiMouseEvent> drag;
    for (const CGuiMouseEvent& e : m_pViewEnd->m_events)
        if (e.m_kind != kMouseMove)
            drag.push_back(e);
    ASSERT_EQ(drag.size(), 3u);
    EXPECT_EQ(drag[0].m_kind, kMouseLeftDown);
    EXPECT_EQ(drag[1].m_kind, kMouseCapturedMove);
    EXPECT_EQ(drag[2].m_kind, kMouseLeftUpCaptured);
    EXPECT_FLOAT_EQ(drag[0].m_point.X, 2);
    EXPECT_FLOAT_EQ(drag[0].m_point.Y, 1);
    EXPECT_FLOAT_EQ(drag[0].m_scale, 8);
    EXPECT_FLOAT_EQ(drag[1].m_point.X, 37.5f);
    EXPECT_EQ(m_pWindow->GetCaptureLink(), nullptr);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(m_pSynth->m_pMouseSource, m_pWindow);
    // Without a capture the release is a kind 1.
    m_pViewEnd->m_bCapture = false;
    Move(16, 8);
    Headless::Advance(1000);
    m_pViewEnd->m_events.clear();
    Button(true, 16, 8);
    Button(false, 16, 8);
    EXPECT_EQ(m_pViewEnd->Kinds(), (std::vector<int>{kMouseLeftDown, kMouseLeftUp}));
    // A second press in the double-click time is also a double click.
    m_pViewEnd->m_events.clear();
    Button(true, 16, 8);
    Button(false, 16, 8);
    EXPECT_EQ(m_pViewEnd->Kinds(), (std::vector<int>{kMouseLeftDown, kMouseLeftDoubleClick, kMouseLeftUp}));
}

TEST_F(ViewWindowTest, LeavingEndsHoverAndTheWheelCountsNotches)
{
    Show(200, 100);
    Move(40, 20);
    m_pViewEnd->m_events.clear();
    const POINT outside = Screen(-30, 20);
    Headless::MouseMove(outside.x, outside.y);
    Headless::RunUntilIdle();
    ASSERT_EQ(m_pViewEnd->Kinds(), (std::vector<int>{kMouseMove, kMouseMove}));
    EXPECT_FLOAT_EQ(m_pViewEnd->m_events[0].m_point.X, -30.0f / 8);
    EXPECT_FLOAT_EQ(m_pViewEnd->m_events[1].m_point.X, -124.875f);
    EXPECT_FLOAT_EQ(m_pViewEnd->m_events[1].m_point.Y, -124.875f);

    for (int notches : {1, -1}) {
        m_pViewEnd->m_events.clear();
        const POINT p = Screen(40, 20);
        Headless::Wheel(notches, p.x, p.y);
        Headless::RunUntilIdle();
        ASSERT_FALSE(m_pViewEnd->m_events.empty());
        const CGuiMouseEvent& wheel = m_pViewEnd->m_events.back();
        EXPECT_EQ(wheel.m_kind, kMouseWheel);
        EXPECT_FLOAT_EQ(wheel.m_value, static_cast<float>(notches));
        EXPECT_FLOAT_EQ(wheel.m_point.X, 5);
    }
}

TEST_F(ViewWindowTest, NothingReachesTheViewWhileHidden)
{
    Show(200, 100);
    const POINT p = Screen(16, 8);
    Hide();
    m_pViewEnd->m_events.clear();
    // Messages straight to the hidden window, as a late one from the queue would come.
    ::SendMessage(Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 8));
    ::SendMessage(Wnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 8));
    ::SendMessage(Wnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, 8));
    ::SendMessage(Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(p.x, p.y));
    EXPECT_TRUE(m_pViewEnd->m_events.empty());
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ViewWindowTest, TheCursorComesFromTheAnswerOrIsTheArrow)
{
    Show(200, 100);
    Move(40, 20);
    EXPECT_EQ(Headless::CurrentCursor(), ::LoadCursor(nullptr, IDC_ARROW));
    m_pViewEnd->m_cursor.m_cursorType = CursorTypeFromName("hand");
    ASSERT_GT(m_pViewEnd->m_cursor.m_cursorType, 0);
    Move(41, 20);
    EXPECT_EQ(Headless::CurrentCursor(), LoadAppCursor(CursorResourceFromType(m_pViewEnd->m_cursor.m_cursorType)));
}

TEST_F(ViewWindowTest, TheControlAreaIsInWindowPixelsOnTheWindow)
{
    CSchematicControlArea* pArea =
        m_pWindow->R2L_GetWndArea(m_pWindow->NewTriggerId(), RectF(1, 2, 3, 4), 16, 0);
    ASSERT_NE(pArea, nullptr);
    ASSERT_NE(Wnd(), nullptr) << "the question makes the window";
    EXPECT_FALSE(::IsWindowVisible(Wnd()));
    EXPECT_EQ(pArea->GetOwner(), m_pWindow);
    ASSERT_NE(pArea->GetParent(), nullptr);
    EXPECT_EQ(pArea->GetParent()->GetWnd(), m_pWindow->GetWindow());
    const RectF r = pArea->GetRect();
    EXPECT_FLOAT_EQ(r.X, 8);
    EXPECT_FLOAT_EQ(r.Y, 16);
    EXPECT_FLOAT_EQ(r.Width, 24);
    EXPECT_FLOAT_EQ(r.Height, 32);
    EXPECT_FLOAT_EQ(pArea->GetScale(), 16);
    EXPECT_FALSE(m_pWindow->IsInputLinked(kInShow));
}

TEST_F(ViewWindowTest, TheWindowGoesWithItsComponent)
{
    Show(200, 100);
    const HWND h = Wnd();
    m_pVisible->m_read.clear();
    m_pModule->GetModuleContents().RemoveInst(m_pWindow);
    delete m_pWindow;
    m_pWindow = nullptr;
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_TRUE(m_pVisible->m_read.empty());
}

} // namespace
