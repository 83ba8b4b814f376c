// The poly synthesizer's front panel in the plug-in's editor view, shown in a stand-in host window
// of the headless screen: its knobs and switch are drawn where the layout puts them, and dragging
// a knob or clicking the switch with the mouse changes the host parameter it is bound to.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "editor/SchematicWnd.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "plugin/DemoSchematics.h"
#include "tests/plugin/Vst3TestSchematic.h"

namespace {

constexpr qvst::ParamID kFirstKnobId = 1048576, kSwitchId = 1048580;
constexpr DWORD kKnobBody = 0x20262C, kTrack = 0x505A64, kLit = 0x40C0FF;
constexpr int kHostX = 100, kHostY = 50;

class SynthPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headless::Reset();
        const std::string failure = BuildSynthDemo(m_schematic.Module());
        ASSERT_EQ(failure, "");
        m_pPlugin = vst3_test::LoadPlugin(m_schematic.Module());
        ASSERT_NE(m_pPlugin, nullptr);
        m_host.m_pPlugin = m_pPlugin.get();
        ASSERT_EQ(m_pPlugin->setComponentHandler(&m_host), qvst::kResultOk);
        m_zoom = m_pPlugin->GetHeader().m_zoom;
        m_pView = m_pPlugin->createView(qvst::kEditor);
        ASSERT_NE(m_pView, nullptr);
        ASSERT_EQ(m_pView->setFrame(&m_frame), qvst::kResultOk);
        const unsigned long hostId = Headless::CreateHostWindow(kHostX, kHostY, 800, 400);
        ASSERT_EQ(m_pView->attached(reinterpret_cast<void*>(hostId), "X11EmbedWindowID"), qvst::kResultOk);
        Headless::RunUntilIdle();
    }
    // The host for a while: blocks processed (the plug-in serves its redraws after each) and its
    // run loop, in which the plug-in's timers run.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(vst3_test::ProcessBlock(*m_pPlugin, nullptr, m_left, m_right));
            AdvanceFakeClock(10);
            m_frame.RunFor(std::chrono::milliseconds(15));
        }
        Headless::RunUntilIdle();
    }
    void TearDown() override
    {
        if (m_pView)
            m_pView->release();
        if (m_pPlugin)
            m_pPlugin->terminate();
        m_pPlugin.reset();
        Headless::Reset();
    }
    HWND Wnd() const { return m_pPlugin->GetWindow()->m_hWnd; }
    // A grid point of the panel on the screen, and its pixel in the view.
    POINT At(float gx, float gy) const
    {
        return POINT{kHostX + static_cast<int>(std::lround(gx * m_zoom)), kHostY + static_cast<int>(std::lround(gy * m_zoom))};
    }
    DWORD Pixel(float gx, float gy) const
    {
        return Headless::ClientPixel(Wnd(), static_cast<int>(std::lround(gx * m_zoom)), static_cast<int>(std::lround(gy * m_zoom)));
    }
    // The point of knob n's ring at an angle in degrees (clockwise from the right, as drawn).
    static Gdiplus::PointF OnRing(int n, double degrees)
    {
        const Gdiplus::RectF r = SynthKnobRect(n);
        const double a = degrees * std::acos(-1.0) / 180.0, radius = r.Width / 2 - 1;
        return Gdiplus::PointF(r.X + r.Width / 2 + static_cast<float>(radius * std::cos(a)),
                               r.Y + r.Height / 2 + static_cast<float>(radius * std::sin(a)));
    }
    double Value(qvst::ParamID id) { return m_pPlugin->getParamNormalized(id); }
    // The value of the host's last edit of the parameter; -1 for none.
    double LastEdit(qvst::ParamID id) const
    {
        double last = -1.0;
        for (const auto& [edited, value] : m_host.Edits())
            if (edited == id)
                last = value;
        return last;
    }

    vst3_test::CRunModeScope m_mode;
    vst3_test::CRampSchematic m_schematic;
    std::unique_ptr<CVst3Plugin> m_pPlugin;
    vst3_test::CHostRecorder m_host;
    qvst::CHostRunLoopFrame m_frame;
    std::vector<float> m_left, m_right;
    qvst::IPlugView* m_pView = nullptr;
    float m_zoom = 0;
};

// Each knob: the disc, its value arc lit from the start of its travel up to its value and the
// track after it; the switch's thumb in its upper half (saw).
TEST_F(SynthPanelTest, KnobsShowTheirValuesAndTheSwitchItsPosition)
{
    RECT rc{};
    ::GetWindowRect(Wnd(), &rc);
    EXPECT_EQ(rc.right - rc.left, static_cast<int>(kSynthPanelWidth * m_zoom));
    EXPECT_EQ(rc.bottom - rc.top, static_cast<int>(kSynthPanelHeight * m_zoom));
    for (int n = 0; n < kSynthKnobCount; ++n) {
        SCOPED_TRACE(n);
        const Gdiplus::RectF r = SynthKnobRect(n);
        const double end = 135.0 + 270.0 * Value(kFirstKnobId + n);
        EXPECT_EQ(Pixel(r.X + r.Width / 2, r.Y + r.Height / 2), kKnobBody);
        const Gdiplus::PointF lit = OnRing(n, end - 12), dark = OnRing(n, end + 12), start = OnRing(n, 140);
        EXPECT_EQ(Pixel(start.X, start.Y), kLit);
        EXPECT_EQ(Pixel(lit.X, lit.Y), kLit);
        EXPECT_EQ(Pixel(dark.X, dark.Y), kTrack);
    }
    const Gdiplus::RectF s = SynthSwitchRect();
    EXPECT_EQ(Pixel(s.X + s.Width / 2, s.Y + s.Height / 4), kLit);
    EXPECT_EQ(Pixel(s.X + s.Width / 2, s.Y + s.Height * 3 / 4), kKnobBody);
}

// A drag upwards turns a knob up by a tenth of its travel per grid unit, a drag downwards turns it
// down, and the end of its travel holds; the host hears of the changes as edits (its published
// value follows when the host sets it, as hosts do after an edit).
TEST_F(SynthPanelTest, DraggingAKnobChangesItsHostParameter)
{
    struct SCase {
        int knob;
        float gridsUp;
        double expected;
    };
    // As made: cutoff 0.6, resonance 0.3, release 0.25, volume 0.8.
    const SCase cases[] = {{0, 2.0f, 0.8}, {1, -2.0f, 0.1}, {2, 1.0f, 0.35}, {3, 5.0f, 1.0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.knob);
        const Gdiplus::RectF r = SynthKnobRect(c.knob);
        const POINT from = At(r.X + r.Width / 2, r.Y + r.Height / 2);
        const POINT to = At(r.X + r.Width / 2, r.Y + r.Height / 2 - c.gridsUp);
        m_host.Clear();
        Headless::MouseMove(from.x, from.y);
        Headless::MouseButton(Headless::Left, true, from.x, from.y);
        Headless::RunUntilIdle();
        for (int step = 1; step <= 4; ++step) {
            Headless::MouseMove(from.x, from.y + (to.y - from.y) * step / 4);
            Headless::RunUntilIdle();
        }
        Headless::MouseButton(Headless::Left, false, to.x, to.y);
        Settle();
        EXPECT_NEAR(LastEdit(kFirstKnobId + c.knob), c.expected, 0.02) << "the host is told";
        // The knob is redrawn at its new value.
        const Gdiplus::PointF lit = OnRing(c.knob, 135.0 + 270.0 * c.expected - 12);
        EXPECT_EQ(Pixel(lit.X, lit.Y), kLit);
    }
}

TEST_F(SynthPanelTest, ClickingTheSwitchChangesTheWave)
{
    const Gdiplus::RectF s = SynthSwitchRect();
    const POINT lower = At(s.X + s.Width / 2, s.Y + s.Height * 3 / 4), upper = At(s.X + s.Width / 2, s.Y + s.Height / 4);
    ASSERT_EQ(Value(kSwitchId), 0.0);
    Headless::Click(Headless::Left, lower.x, lower.y);
    Settle();
    EXPECT_EQ(LastEdit(kSwitchId), 1.0) << "square";
    EXPECT_EQ(Pixel(s.X + s.Width / 2, s.Y + s.Height * 3 / 4), kLit);
    EXPECT_EQ(Pixel(s.X + s.Width / 2, s.Y + s.Height / 4), kKnobBody);
    Headless::Click(Headless::Left, upper.x, upper.y);
    Settle();
    EXPECT_EQ(LastEdit(kSwitchId), 0.0) << "saw";
}

} // namespace
