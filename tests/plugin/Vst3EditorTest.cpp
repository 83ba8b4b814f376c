// The editor view's offscreen picture: the root module's front panel at the header's zoom, drawn
// over the schematic's background colour.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleGui.h"
#include "components/gui/MouseCursors.h"
#include "core/Listeners.h"
#include "core/ModuleGuiRecords.h"
#include "editor/SchematicWnd.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/Vst3Keys.h"
#include "plugin/Vst3Plugin.h"
#include "plugin/ZipContainer.h"
#include "tests/support/ArchiveBytes.h"
#include "engine/Timers.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/Vst3TimerThread.h"

// Xlib last: its macros would clash with the names above.
#include "tests/support/Xvfb.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef None
#undef Status

namespace {

// A type id without a class, taken by the test's drawing component while a test runs.
constexpr WORD kFillTypeId = 21;

struct SClick {
    int kind;
    Gdiplus::PointF point;
    float value;
};

// Fills a rectangle of the panel (grid units 2..5 x 1..3) in red, as a view component draws, and
// takes the mouse there. The plug-in makes its own copy from the archive, so the events it gets
// are kept for the class.
class CFillView : public CInst {
public:
    CFillView(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorView);
    }
    void L2R_Draw(DWORD, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF*, int, int) override
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(0xFFFF0000)};
        pGraphics->FillRectangle(&brush, 2 * scale - origin.X, 1 * scale - origin.Y, 3 * scale, 2 * scale);
    }
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD, const Gdiplus::PointF& p, int) override
    {
        return Inside(p) ? &m_info : nullptr;
    }
    void L2R_MouseEvent(DWORD, CGuiMouseEvent* pEvent, int) override
    {
        if (!Inside(pEvent->m_point) && pEvent->m_kind != kMouseLeftUpCaptured && pEvent->m_kind != kMouseCapturedMove)
            return;
        s_clicks.push_back({pEvent->m_kind, pEvent->m_point, pEvent->m_value});
        pEvent->m_handled = true;
    }
    static bool Inside(const Gdiplus::PointF& p) { return p.X >= 2 && p.X < 5 && p.Y >= 1 && p.Y < 3; }
    static inline std::vector<SClick> s_clicks;
    CMouseCursorInfo m_info;
};

class Vst3EditorTest : public ::testing::Test {
protected:
    // The plug-in's run mode on a fresh headless screen.
    void SetUp() override
    {
        m_runMode = GetRunMode();
        SetRunMode(kRunModeVst3);
        Headless::Reset();
        CFillView::s_clicks.clear();
        InstallModuleSeams();
        InstallVstPluginSeams();
        m_previous = GetInstCreatorTable()[kFillTypeId];
        GetInstCreatorTable()[kFillTypeId] = [](WORD typeId, CInstCustom* pParent, const float* pPosition) -> CInst* {
            return new CFillView(typeId, pParent, pPosition);
        };
        m_pModule.reset(static_cast<CInstCustom*>(CreateInstById(1, &m_top, nullptr)));
    }
    void TearDown() override
    {
        m_pModule.reset();
        GetInstCreatorTable()[kFillTypeId] = m_previous;
        Headless::Reset();
        ClearFakeClock();
        SetRunMode(m_runMode);
    }

    CInst* Place(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, m_pModule.get(), nullptr);
        p->SetContentsIndex(static_cast<short>(m_pModule->GetContents().size()));
        m_pModule->GetContents().push_back(p);
        return p;
    }
    // A front panel of 8 x 5 grid squares with the fill view on it, over a background colour.
    void PlacePanel()
    {
        auto* pGui = static_cast<CInstModuleGui*>(Place(kFrontPanelGuiTypeId));
        pGui->SetSize(Gdiplus::SizeF(8, 5));
        pGui->SetPanelRect(Gdiplus::RectF(0, 0, 8, 5), true);
        CInst* pFill = Place(kFillTypeId);
        m_pModule->AddLink(pGui->GetOutput(0), pFill->GetInput(0))->NotifyEnds();
        Read(Bytes{0x10, 0x80, 0x20}, [&](CArchive& ar) { Place(1055)->LoadData(ar, 171); });
    }
    std::vector<BYTE> Schematic()
    {
        CMemFile file;
        CZippedArchive zip(&file, CArchive::store);
        WriteVst3Archive(m_pModule.get(), zip.GetArchive(), CExportVst3Settings(), true);
        EXPECT_TRUE(zip.Close());
        return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
    }

    int m_runMode = kRunModeUnset;
    InstCreatorFn m_previous;
    CSynth m_synth;
    CInstCustom m_top{0, nullptr, nullptr, &m_synth};
    std::unique_ptr<CInstCustom> m_pModule;
};

TEST_F(Vst3EditorTest, PictureIsThePanelOverTheBackgroundColour)
{
    PlacePanel();

    CVst3Plugin plugin(Schematic());
    const float zoom = plugin.GetHeader().m_zoom;
    ASSERT_GT(zoom, 0.0f);
    qvst::IPlugView* pView = plugin.createView("editor");
    ASSERT_NE(pView, nullptr);
    qvst::ViewRect rect{};
    ASSERT_EQ(pView->getSize(&rect), qvst::kResultOk);
    const int width = rect.right, height = rect.bottom;
    ASSERT_EQ(width, static_cast<int>(8 * zoom));
    ASSERT_EQ(height, static_cast<int>(5 * zoom));

    qvst::IOffscreenView* pOffscreen = qvst::QueryInterface<qvst::IOffscreenView>(pView);
    ASSERT_NE(pOffscreen, nullptr);
    // Rows a few words wider than the picture: the stride is kept and the margin untouched.
    const int stride = width + 3;
    std::vector<uint32_t> pixels(static_cast<size_t>(stride) * height, 0x12345678u);
    ASSERT_EQ(pOffscreen->renderOffscreen(pixels.data(), width, height, stride * 4), qvst::kResultOk);
    const auto at = [&](float gx, float gy) {
        return pixels[static_cast<size_t>(gy * zoom) * stride + static_cast<size_t>(gx * zoom)];
    };
    EXPECT_EQ(at(3.5f, 2.0f), 0xFFFF0000u);   // inside the filled rectangle
    EXPECT_EQ(at(0.5f, 0.5f), 0xFF108020u);   // the panel is clear there: the background shows
    EXPECT_EQ(at(7.5f, 4.5f), 0xFF108020u);
    EXPECT_EQ(pixels[width], 0x12345678u);

    EXPECT_EQ(pOffscreen->renderOffscreen(nullptr, width, height, width * 4), qvst::kInvalidArgument);
    EXPECT_EQ(pOffscreen->renderOffscreen(pixels.data(), 0, height, width * 4), qvst::kInvalidArgument);
    EXPECT_EQ(pOffscreen->renderOffscreen(pixels.data(), width, height, width * 4 - 1), qvst::kInvalidArgument);
    pOffscreen->release();
    pView->release();
}

// The view's slots before it is attached: a fixed panel that takes no input and refuses ids that
// name no window; the frame's run loop gets the plug-in's 10 ms timer until the view goes.
TEST_F(Vst3EditorTest, ViewAnswersAsAFixedPanelBeforeItIsAttached)
{
    auto* pGui = static_cast<CInstModuleGui*>(Place(kFrontPanelGuiTypeId));
    pGui->SetSize(Gdiplus::SizeF(8, 5));
    pGui->SetPanelRect(Gdiplus::RectF(0, 0, 8, 5), true);
    CVst3Plugin plugin(Schematic());
    qvst::IPlugView* pView = plugin.createView(qvst::kEditor);
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(plugin.createView("other"), nullptr);
    qvst::ViewRect size{};
    ASSERT_EQ(pView->getSize(&size), qvst::kResultOk);
    ASSERT_GT(size.right, 0);

    struct Case {
        const char* pszWhat;
        qvst::tresult result;
        qvst::tresult expected;
    };
    const Case cases[] = {
        {"X11 window id", pView->isPlatformTypeSupported("X11EmbedWindowID"), qvst::kResultTrue},
        {"other platform", pView->isPlatformTypeSupported("HWND"), qvst::kResultFalse},
        {"no platform", pView->isPlatformTypeSupported(nullptr), qvst::kResultFalse},
        {"attached to an id of no window", pView->attached(reinterpret_cast<void*>(0x400001), "X11EmbedWindowID"),
         qvst::kResultFalse},
        {"attached to nothing", pView->attached(nullptr, "X11EmbedWindowID"), qvst::kResultFalse},
        {"wheel", pView->onWheel(1.0f), qvst::kResultFalse},
        {"key down nobody takes", pView->onKeyDown(u'a', 0, 0), qvst::kResultFalse},
        {"key up nobody takes", pView->onKeyUp(u'a', 0, 0), qvst::kResultFalse},
        {"focus", pView->onFocus(1), qvst::kResultFalse},
        {"resize", pView->canResize(), qvst::kResultFalse},
        {"removed", pView->removed(), qvst::kResultFalse},
        {"size of null", pView->getSize(nullptr), qvst::kInvalidArgument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.pszWhat;

    qvst::ViewRect wish{10, 20, 1000, 900};
    ASSERT_EQ(pView->checkSizeConstraint(&wish), qvst::kResultOk);
    EXPECT_EQ(wish.left, 10);
    EXPECT_EQ(wish.right - wish.left, size.right);
    EXPECT_EQ(wish.bottom - wish.top, size.bottom);

    qvst::CHostRunLoopFrame frame;
    EXPECT_EQ(plugin.GetHostRunLoop(), nullptr);
    ASSERT_EQ(pView->setFrame(&frame), qvst::kResultOk);
    EXPECT_EQ(plugin.GetHostRunLoop(), static_cast<qvst::IRunLoop*>(&frame));
    EXPECT_EQ(frame.GetTimerCount(), 1u);
    EXPECT_EQ(frame.GetHandlerCount(), 0u) << "no X connection to watch";
    // Giving the same frame again registers nothing twice.
    ASSERT_EQ(pView->setFrame(&frame), qvst::kResultOk);
    EXPECT_EQ(frame.GetTimerCount(), 1u);
    pView->release();
    EXPECT_EQ(frame.GetTimerCount(), 0u);
    EXPECT_EQ(plugin.GetHostRunLoop(), nullptr);
}


// The plug-in's window shown in a stand-in host window of the headless screen, in run mode 3.
class Vst3EditorWindowTest : public Vst3EditorTest {
protected:
    void SetUp() override
    {
        Vst3EditorTest::SetUp();
        PlacePanel();
        m_pPlugin = std::make_unique<CVst3Plugin>(Schematic());
        m_zoom = m_pPlugin->GetHeader().m_zoom;
        m_pView = m_pPlugin->createView(qvst::kEditor);
        m_hostId = Headless::CreateHostWindow(100, 50, 400, 300);
        m_hHost = AttachForeignWindow(m_hostId);
    }
    void TearDown() override
    {
        if (m_pView)
            m_pView->release();
        m_pPlugin.reset();
        Vst3EditorTest::TearDown();
    }
    void Attach() { ASSERT_EQ(m_pView->attached(reinterpret_cast<void*>(m_hostId), "X11EmbedWindowID"), qvst::kResultOk); }
    HWND Wnd() const { return m_pPlugin->GetWindow()->m_hWnd; }
    // A grid point of the panel on the screen.
    POINT At(float gx, float gy) const
    {
        return POINT{100 + static_cast<int>(gx * m_zoom), 50 + static_cast<int>(gy * m_zoom)};
    }

    std::unique_ptr<CVst3Plugin> m_pPlugin;
    qvst::IPlugView* m_pView = nullptr;
    float m_zoom = 0;
    unsigned long m_hostId = 0;
    HWND m_hHost = nullptr;
};

TEST_F(Vst3EditorWindowTest, AttachedViewShowsThePanelInTheHostWindowAndTakesClicks)
{
    ASSERT_NE(m_hHost, nullptr);
    const HWND hWnd = Wnd();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(hWnd)) << "hidden until the host asks for the editor";
    Attach();
    EXPECT_EQ(m_pView->attached(reinterpret_cast<void*>(m_hostId), "X11EmbedWindowID"), qvst::kResultFalse)
        << "a second attach";
    EXPECT_EQ(GetParent(hWnd), m_hHost);
    EXPECT_EQ(GetAncestor(hWnd, GA_ROOT), m_hHost);
    EXPECT_TRUE(IsWindowVisible(hWnd));
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 50);
    EXPECT_EQ(rc.right - rc.left, static_cast<int>(8 * m_zoom));
    EXPECT_EQ(rc.bottom - rc.top, static_cast<int>(5 * m_zoom));
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::ClientPixel(hWnd, static_cast<int>(3.5f * m_zoom), static_cast<int>(2 * m_zoom)), 0xFF0000u);
    EXPECT_EQ(Headless::ClientPixel(hWnd, static_cast<int>(0.5f * m_zoom), static_cast<int>(0.5f * m_zoom)), 0x108020u);

    const POINT p = At(3.5f, 2.0f);
    Headless::Click(Headless::Left, p.x, p.y);
    Headless::RunUntilIdle();
    ASSERT_FALSE(CFillView::s_clicks.empty());
    EXPECT_EQ(CFillView::s_clicks.front().kind, kMouseLeftDown);
    EXPECT_NEAR(CFillView::s_clicks.front().point.X, 3.5f, 0.2f);
    EXPECT_NEAR(CFillView::s_clicks.front().point.Y, 2.0f, 0.2f);

    ASSERT_EQ(m_pView->removed(), qvst::kResultOk);
    EXPECT_FALSE(IsWindowVisible(hWnd));
    EXPECT_EQ(GetAncestor(hWnd, GA_ROOT), hWnd) << "back on the root window";
    EXPECT_FALSE(IsWindow(m_hHost)) << "our stand-in for the host's window is gone";
    EXPECT_EQ(m_pView->removed(), qvst::kResultFalse);
    // The host opens the editor again in a new window.
    m_hostId = Headless::CreateHostWindow(100, 50, 400, 300);
    Attach();
    EXPECT_EQ(GetParent(hWnd), AttachForeignWindow(m_hostId));
}

// Two views in one host window: removing one leaves the other's window where it is.
TEST_F(Vst3EditorWindowTest, RemovingOneOfTwoViewsInAHostWindowKeepsTheOther)
{
    CVst3Plugin second(Schematic());
    qvst::IPlugView* pSecond = second.createView(qvst::kEditor);
    Attach();
    ASSERT_EQ(pSecond->attached(reinterpret_cast<void*>(m_hostId), "X11EmbedWindowID"), qvst::kResultOk);
    ASSERT_EQ(m_pView->removed(), qvst::kResultOk);
    EXPECT_TRUE(IsWindow(m_hHost));
    EXPECT_TRUE(IsWindowVisible(second.GetWindow()->m_hWnd));
    EXPECT_EQ(GetParent(second.GetWindow()->m_hWnd), m_hHost);
    ASSERT_EQ(pSecond->removed(), qvst::kResultOk);
    EXPECT_FALSE(IsWindow(m_hHost));
    pSecond->release();
}

TEST_F(Vst3EditorWindowTest, WheelFocusAndSizeReachTheWindow)
{
    Attach();
    Headless::RunUntilIdle();
    const POINT p = At(3.0f, 1.5f);
    Headless::MouseMove(p.x, p.y);
    Headless::RunUntilIdle();
    CFillView::s_clicks.clear();
    ASSERT_EQ(m_pView->onWheel(1.0f), qvst::kResultTrue);
    Headless::RunUntilIdle();
    ASSERT_FALSE(CFillView::s_clicks.empty());
    EXPECT_EQ(CFillView::s_clicks.back().kind, kMouseWheel);
    EXPECT_EQ(CFillView::s_clicks.back().value, 1.0f);

    ASSERT_EQ(m_pView->onFocus(1), qvst::kResultTrue);
    EXPECT_EQ(GetFocus(), Wnd());
    ASSERT_EQ(m_pView->onFocus(0), qvst::kResultTrue);
    EXPECT_EQ(GetFocus(), nullptr);

    qvst::ViewRect size{0, 0, 200, 120};
    ASSERT_EQ(m_pView->onSize(&size), qvst::kResultOk);
    RECT rc{};
    GetClientRect(Wnd(), &rc);
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 120);
}

// Takes every key but Z and notes the key with the modifiers held while it was delivered.
class CKeyRecorder : public IKeyboardListener {
public:
    using IKeyboardListener::IKeyboardListener;
    bool OnKeyDown(char, int nVirtKey, int, int) override { return Note(nVirtKey); }
    bool OnKeyUp(char, int nVirtKey, int, int) override { return Note(nVirtKey); }
    bool Note(int vk)
    {
        m_keys.push_back({static_cast<UINT>(vk), (GetKeyState(VK_SHIFT) & 0x8000) != 0,
                          (GetKeyState(VK_CONTROL) & 0x8000) != 0, (GetKeyState(VK_MENU) & 0x8000) != 0});
        return vk != 'Z';
    }
    std::vector<SVst3Key> m_keys;
};

TEST_F(Vst3EditorWindowTest, HostKeysMapToVirtualKeysAndAnswerWhetherAListenerTookThem)
{
    Attach();
    CKeyRecorder recorder(m_pPlugin->GetSynth());
    m_pPlugin->GetSynth()->AddKeyboardListener(&recorder);
    struct Case {
        qvst::char16 key;
        qvst::int16 code, modifiers;
        qvst::tresult result;
        UINT vk;
        bool bShift, bCtrl, bAlt;
    };
    const Case cases[] = {
        {0, 1, 0, qvst::kResultTrue, VK_BACK, false, false, false},
        {0, 2, kVst3ShiftKey, qvst::kResultTrue, VK_TAB, true, false, false},
        {0, 4, 0, qvst::kResultTrue, VK_RETURN, false, false, false},
        {0, 19, 0, qvst::kResultTrue, VK_RETURN, false, false, false},   // Enter
        {0, 6, 0, qvst::kResultTrue, VK_ESCAPE, false, false, false},
        {0, 11, kVst3CommandKey, qvst::kResultTrue, VK_LEFT, false, true, false},
        {0, 15, 0, qvst::kResultTrue, VK_PRIOR, false, false, false},
        {0, 16, 0, qvst::kResultTrue, VK_NEXT, false, false, false},
        {0, 22, 0, qvst::kResultTrue, VK_DELETE, false, false, false},
        {0, 24, 0, qvst::kResultTrue, VK_NUMPAD0, false, false, false},
        {0, 39, 0, qvst::kResultTrue, VK_DIVIDE, false, false, false},
        {0, 40, kVst3AlternateKey, qvst::kResultTrue, VK_F1, false, false, true},
        {0, 51, 0, qvst::kResultTrue, VK_F12, false, false, false},
        {0, 54, 0, qvst::kResultTrue, VK_SHIFT, true, false, false},
        {0, 71, 0, qvst::kResultTrue, VK_F19, false, false, false},
        {u'a', 0, 0, qvst::kResultTrue, 'A', false, false, false},
        {u'A', 0, 0, qvst::kResultTrue, 'A', true, false, false},
        {u'!', 0, 0, qvst::kResultTrue, '1', true, false, false},
        {u'a', 0, kVst3CommandKey, qvst::kResultTrue, 'A', false, true, false},
        {u'a', 0, kVst3ControlKey, qvst::kResultTrue, 'A', false, false, false},
        {u' ', 0, 0, qvst::kResultTrue, VK_SPACE, false, false, false},
        {u'z', 0, 0, qvst::kResultFalse, 'Z', false, false, false},   // the listener leaves it
        {0, 72, 0, qvst::kResultFalse, 0, false, false, false},       // past the table
        {0x4E2D, 0, 0, qvst::kResultFalse, 0, false, false, false},   // no key types it
        {0, 0, 0, qvst::kResultFalse, 0, false, false, false},
    };
    for (const Case& c : cases) {
        recorder.m_keys.clear();
        EXPECT_EQ(m_pView->onKeyDown(c.key, c.code, c.modifiers), c.result) << c.code << " " << int(c.key);
        if (c.vk == 0) {
            EXPECT_TRUE(recorder.m_keys.empty()) << c.code << " " << int(c.key);
            continue;
        }
        ASSERT_EQ(recorder.m_keys.size(), 1u) << c.code << " " << int(c.key);
        const SVst3Key& k = recorder.m_keys[0];
        EXPECT_EQ(k.vk, c.vk) << c.code << " " << int(c.key);
        EXPECT_EQ(k.bShift, c.bShift) << c.code << " " << int(c.key);
        EXPECT_EQ(k.bCtrl, c.bCtrl) << c.code << " " << int(c.key);
        EXPECT_EQ(k.bAlt, c.bAlt) << c.code << " " << int(c.key);
    }
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000) << "the modifiers held for one key only";
    EXPECT_EQ(m_pView->onKeyUp(u'b', 0, 0), qvst::kResultTrue);

    // Keys of the window's own: what nobody takes goes back to the host's window once.
    SetFocus(Wnd());
    Headless::RunUntilIdle();
    Headless::StartLog(m_hHost);
    for (UINT vk : {UINT('Z'), UINT('B')}) {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
    }
    Headless::RunUntilIdle();
    int zDown = 0, zUp = 0, bAny = 0;
    for (const Headless::SLogged& m : Headless::TakeLog(m_hHost)) {
        zDown += m.message == WM_KEYDOWN && m.wParam == 'Z';
        zUp += m.message == WM_KEYUP && m.wParam == 'Z';
        bAny += (m.message == WM_KEYDOWN || m.message == WM_KEYUP) && m.wParam == 'B';
    }
    EXPECT_EQ(zDown, 1);
    EXPECT_EQ(zUp, 1);
    EXPECT_EQ(bAny, 0);
    // The window holds the focus and took keys itself: the host's copy of a key is not delivered again.
    recorder.m_keys.clear();
    EXPECT_EQ(m_pView->onKeyDown(u'b', 0, 0), qvst::kResultFalse);
    EXPECT_TRUE(recorder.m_keys.empty());
    SetFocus(nullptr);
    EXPECT_EQ(m_pView->onKeyDown(u'b', 0, 0), qvst::kResultTrue) << "without the focus";
    m_pPlugin->GetSynth()->RemoveKeyboardListener(&recorder);
}

// The host's run loop alone drives the window: its 10 ms timer runs the layer's pump, so the
// window's timer 101 fires with nothing else pumping.
TEST_F(Vst3EditorWindowTest, HostRunLoopDrivesTheWindowTimers)
{
    qvst::CHostRunLoopFrame frame;
    ASSERT_EQ(m_pView->setFrame(&frame), qvst::kResultOk);
    Attach();
    Headless::StartLog(Wnd());
    for (int i = 0; i < 5; ++i) {
        AdvanceFakeClock(10);
        frame.RunFor(std::chrono::milliseconds(15));
    }
    int pumps = 0;
    for (const Headless::SLogged& m : Headless::TakeLog(Wnd()))
        pumps += m.message == WM_TIMER && m.wParam == kEventPumpTimer;
    EXPECT_GE(pumps, 3);
    ASSERT_EQ(m_pView->removed(), qvst::kResultOk);
    EXPECT_EQ(frame.GetTimerCount(), 0u) << "the frame's run loop is let go with the window";
    EXPECT_EQ(m_pPlugin->GetRunLoopLinkCount(), 0u);
}


// Errors the X server reports to the test's own connection (the host's).
int g_hostXErrors = 0;
Display* g_pHostDisplay = nullptr;
int (*g_pfnPreviousXHandler)(Display*, XErrorEvent*) = nullptr;

int CountHostXError(Display* d, XErrorEvent* e)
{
    if (d == g_pHostDisplay)
        ++g_hostXErrors;
    return g_pfnPreviousXHandler ? g_pfnPreviousXHandler(d, e) : 0;
}

// An in-process host on a private X server: its own X window, the view attached with that
// window's id, a frame whose run loop is the only pump.
class Vst3EditorX11Test : public Vst3EditorTest {
protected:
    void SetUp() override
    {
        Vst3EditorTest::SetUp();
        ClearFakeClock();
        ClearDebugOutput();
        if (const char* p = std::getenv("DISPLAY"))
            m_display = p, m_bHadDisplay = true;
    }
    void TearDown() override
    {
        if (m_bHadDisplay)
            setenv("DISPLAY", m_display.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (g_pHostDisplay) {
            XSetErrorHandler(g_pfnPreviousXHandler);
            g_pHostDisplay = nullptr;
        }
        TakeDebugOutput();
        Vst3EditorTest::TearDown();
    }
    // Runs a program to its end while the run loop keeps going; its exit code.
    int RunWhilePumping(qvst::CHostRunLoopFrame& frame, std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        frame.RunFor(std::chrono::seconds(10), [&] { return waitpid(pid, &status, WNOHANG) == pid; });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_display;
    bool m_bHadDisplay = false;
};

TEST_F(Vst3EditorX11Test, HostWindowHoldsThePanelAndItsRunLoopDrivesIt)
{
    CXvfb xvfb;
    if (!xvfb.Get())
        GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
    Display* d = xvfb.Get();
    g_pHostDisplay = d;
    g_hostXErrors = 0;
    g_pfnPreviousXHandler = XSetErrorHandler(CountHostXError);
    const Window host = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 30, 400, 300, 0, 0, 0x404040);
    XSelectInput(d, host, KeyPressMask);
    XMapWindow(d, host);
    XSync(d, False);

    PlacePanel();
    auto pPlugin = std::make_unique<CVst3Plugin>(Schematic());
    const float zoom = pPlugin->GetHeader().m_zoom;
    qvst::IPlugView* pView = pPlugin->createView(qvst::kEditor);
    qvst::CHostRunLoopFrame frame;
    ASSERT_EQ(pView->setFrame(&frame), qvst::kResultOk);
    ASSERT_EQ(pView->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID"), qvst::kResultOk);
    ASSERT_NE(X11Display(), nullptr) << "the view opened the X connection";
    EXPECT_TRUE(frame.HasDescriptor(X11ConnectionFd())) << "the connection is watched by the host's loop";
    frame.RunFor(std::chrono::milliseconds(300));

    // Our window is the host window's child and shows the panel there.
    const Window ours = X11WindowOf(pPlugin->GetWindow()->m_hWnd);
    ASSERT_NE(ours, 0u);
    Window root = 0, parent = 0, *pChildren = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &pChildren, &n));
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(pChildren[0], ours);
    XFree(pChildren);
    XImage* img = XGetImage(d, host, 0, 0, static_cast<unsigned>(8 * zoom), static_cast<unsigned>(5 * zoom), AllPlanes,
                            ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, static_cast<int>(3.5f * zoom), static_cast<int>(2 * zoom)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(XGetPixel(img, static_cast<int>(0.5f * zoom), static_cast<int>(0.5f * zoom)) & 0xFFFFFF, 0x108020u);
    XDestroyImage(img);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* pInfo = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, ours, XInternAtom(d, "_XEMBED_INFO", False), 0, 2, False, AnyPropertyType, &type,
                                 &format, &items, &after, &pInfo),
              Success);
    ASSERT_EQ(items, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(pInfo)[0], 0) << "version";
    EXPECT_EQ(reinterpret_cast<long*>(pInfo)[1], 1) << "mapped";
    XFree(pInfo);

    // A thread timer of the plug-in fires on the host's loop, nothing else pumping.
    static std::atomic<int> s_ticks{0};
    static std::atomic<bool> s_onThisThread{true};
    static std::thread::id s_thread;
    s_thread = std::this_thread::get_id();
    s_ticks = 0;
    const UINT_PTR timer = CThreadTimerTable::Get().SetTimer(10, [](UINT_PTR, ULONGLONG) {
        s_onThisThread = s_onThisThread && std::this_thread::get_id() == s_thread;
        ++s_ticks;
    });
    frame.RunFor(std::chrono::milliseconds(100));
    CThreadTimerTable::Get().KillTimer(timer);
    EXPECT_GT(s_ticks.load(), 0);
    EXPECT_TRUE(s_onThisThread.load());

    // The embedder's messages: activation and focus in and out.
    const HWND hWnd = pPlugin->GetWindow()->m_hWnd;
    const auto embedderSays = [&](long opcode) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = ours;
        e.xclient.message_type = XInternAtom(d, "_XEMBED", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = opcode;
        XSendEvent(d, ours, False, NoEventMask, &e);
        XSync(d, False);
        frame.RunFor(std::chrono::milliseconds(50));
    };
    Headless::StartLog(hWnd);
    embedderSays(1);   // window activate
    embedderSays(4);   // focus in
    EXPECT_EQ(GetFocus(), hWnd);
    embedderSays(5);   // focus out
    EXPECT_EQ(GetFocus(), nullptr);
    embedderSays(2);   // window deactivate
    std::vector<WPARAM> activations;
    for (const Headless::SLogged& m : Headless::TakeLog(hWnd))
        if (m.message == WM_ACTIVATE)
            activations.push_back(m.wParam);
    EXPECT_EQ(activations, (std::vector<WPARAM>{WA_ACTIVE, WA_INACTIVE}));

    // A click through the X server reaches the component at its grid point.
    if (std::filesystem::exists("/usr/bin/xdotool")) {
        const int x = 20 + static_cast<int>(3.5f * zoom), y = 30 + static_cast<int>(2 * zoom);
        EXPECT_EQ(RunWhilePumping(frame, {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y),
                                          "click", "1"}),
                  0);
        frame.RunFor(std::chrono::milliseconds(200));
        ASSERT_FALSE(CFillView::s_clicks.empty());
        EXPECT_EQ(CFillView::s_clicks.front().kind, kMouseLeftDown);
        EXPECT_NEAR(CFillView::s_clicks.front().point.X, 3.5f, 0.2f);
        EXPECT_NEAR(CFillView::s_clicks.front().point.Y, 2.0f, 0.2f);
        // The click took the keyboard; a key nobody takes goes on to the host's window as a key event.
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        EXPECT_EQ(focus, ours);
        EXPECT_EQ(RunWhilePumping(frame, {"xdotool", "key", "z"}), 0);
        frame.RunFor(std::chrono::milliseconds(200));
        int presses = 0;
        XEvent e;
        while (XCheckTypedWindowEvent(d, host, KeyPress, &e))
            presses += e.xkey.send_event && e.xkey.keycode == XKeysymToKeycode(d, XK_z);
        EXPECT_EQ(presses, 1);
    } else {
        ADD_FAILURE() << "xdotool is missing (setup.sh installs it)";
    }

    // Removed, then the host destroys its window: no X error on either side.
    ASSERT_EQ(pView->removed(), qvst::kResultOk);
    frame.RunFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &pChildren, &n));
    EXPECT_EQ(n, 0u) << "nothing of ours is left in the host's window";
    if (pChildren)
        XFree(pChildren);
    XDestroyWindow(d, host);
    XSync(d, False);
    frame.RunFor(std::chrono::milliseconds(50));
    EXPECT_EQ(g_hostXErrors, 0);
    for (const CString& line : TakeDebugOutput())
        EXPECT_EQ(std::string(line.GetString()).find("X11 error"), std::string::npos) << line.GetString();
    pView->release();
    pPlugin.reset();
    EXPECT_EQ(X11Display(), nullptr) << "the connection the plug-in opened closes with it";
}

} // namespace
