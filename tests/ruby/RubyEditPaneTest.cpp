// The output pane's bitmap: what it shows of the error, watch, value and console texts, in which
// colours, and when it is made again.
#include <gtest/gtest.h>

#include "editor/support/StyleIds.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/ImageProbe.h"
#include "RubySchematicFixture.h"

namespace S = SchematicStyle;

namespace {

// Every content colour distinct, so that a pixel tells which text it belongs to.
constexpr DWORD kError = 0xFFC00000, kValue = 0xFF00A000, kConsole = 0xFF0000C0, kSeparator = 0xFFC0C000,
                kName = 0xFFC000C0, kEquals = 0xFF00C0C0, kWatch = 0xFF804000, kOffBackground = 0xFF404040;

class RubyEditPaneTest : public EditorStylesTest {
protected:
    void SetUp() override
    {
        EditorStylesTest::SetUp();
        const struct {
            int id;
            DWORD colour;
        } theme[] = {
            {S::ColorRubyPrimitiveEnabledErrorMessageText, kError},
            {S::ColorRubyPrimitiveEnabledEvalResultText, kValue},
            {S::ColorRubyPrimitiveEnabledConsoleText, kConsole},
            {S::ColorRubyPrimitiveEnabledMessageSeparator, kSeparator},
            {S::ColorRubyPrimitiveEnabledWatchOutputName, kName},
            {S::ColorRubyPrimitiveEnabledWatchOutputEquals, kEquals},
            {S::ColorRubyPrimitiveEnabledWatchOutputValue, kWatch},
            {S::ColorRubyPrimitiveDisabledPaneBackground, kOffBackground},
        };
        for (const auto& t : theme)
            SetTheme(t.id, CStyleValue("", t.colour));
        m_pRuby = m_schematic.Add();
    }
    Gdiplus::Bitmap* Render(float zoom = 8)
    {
        m_pRuby->RenderOutputPane(&m_graphics, zoom);
        return m_pRuby->GetPaneBitmap();
    }
    static probe::Box Ink(Gdiplus::Bitmap* p, DWORD colour) { return probe::InkBounds(*p, colour, 60); }

    CRubySchematic m_schematic;
    CInstRubyEdit* m_pRuby = nullptr;
    Gdiplus::Bitmap m_target{8, 8, PixelFormat32bppARGB};
    Gdiplus::Graphics m_graphics{&m_target};
};

}  // namespace

TEST_F(RubyEditPaneTest, AnErrorIsShownAloneOtherwiseWatchesValueAndConsoleInThatOrder)
{
    m_pRuby->SetWatch("gain", "0.5");
    m_pRuby->SetValueText("42");
    m_pRuby->AppendConsoleText("hello\n");
    m_pRuby->SetErrorText("Line 3: boom", 2);
    Gdiplus::Bitmap* p = Render();
    ASSERT_NE(p, nullptr);
    probe::WritePng(*p, probe::OutputFolder() / probe::TestFileName("-error.png"));
    EXPECT_TRUE(Ink(p, kError).found);
    for (DWORD other : {kName, kWatch, kValue, kConsole, kSeparator})
        EXPECT_FALSE(Ink(p, other).found) << std::hex << other;

    m_pRuby->ClearErrors();
    m_pRuby->SetValueText("42");
    // Large enough for the thin strokes of "=" to reach their full colour.
    p = Render(16);
    ASSERT_NE(p, nullptr);
    probe::WritePng(*p, probe::OutputFolder() / probe::TestFileName(".png"));
    EXPECT_FALSE(Ink(p, kError).found);
    EXPECT_EQ(static_cast<int>(p->GetWidth()), static_cast<int>(m_pRuby->GetInnerWidth() * 16));
    const probe::Box name = Ink(p, kName), equals = Ink(p, kEquals), watch = Ink(p, kWatch), value = Ink(p, kValue),
                     separator = Ink(p, kSeparator), console = Ink(p, kConsole);
    const char* names[] = {"name", "equals", "watch", "value", "separator", "console"};
    const probe::Box* boxes[] = {&name, &equals, &watch, &value, &separator, &console};
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(boxes[i]->found) << names[i];
    // One row for the watch: name, "= ", value from left to right.
    EXPECT_LT(name.right, equals.left + 1);
    EXPECT_LT(equals.right, watch.left + 1);
    EXPECT_LT(watch.bottom, value.top + 1);
    // A separator above the value text and another above the console text.
    EXPECT_LT(separator.top, value.top);
    EXPECT_GT(separator.bottom, value.bottom);
    EXPECT_LT(value.bottom, console.top + 1);
    EXPECT_LE(separator.left, 5);
    EXPECT_GE(separator.right, static_cast<int>(p->GetWidth()) - 5);
}

TEST_F(RubyEditPaneTest, AWatchNameWiderThanTenUnitsPutsItsValueOnTheNextLine)
{
    const struct {
        const char* name;
        bool wide;
    } cases[] = {{"x", false}, {"a_watch_name_of_many_characters", true}};
    for (const auto& c : cases) {
        m_pRuby->ClearWatches();
        m_pRuby->SetWatch(c.name, "7");
        Gdiplus::Bitmap* p = Render();
        ASSERT_NE(p, nullptr);
        const probe::Box nameInk = Ink(p, kName), valueInk = Ink(p, kWatch);
        ASSERT_TRUE(nameInk.found && valueInk.found);
        EXPECT_EQ(nameInk.Width() > 10 * 8, c.wide) << c.name;
        EXPECT_EQ(valueInk.top >= nameInk.bottom - 1, c.wide) << c.name;
        EXPECT_EQ(valueInk.left < nameInk.right, c.wide) << c.name;
    }
}

TEST_F(RubyEditPaneTest, TheBitmapIsMadeAgainOnlyWhenTextsZoomWidthOrStateChange)
{
    // Nothing reported: no bitmap, and switching the interpreter does not make one.
    EXPECT_EQ(Render(), nullptr);
    EXPECT_TRUE(m_pRuby->IsPaneEmpty());
    EXPECT_EQ(Render(16), nullptr);

    m_pRuby->AppendConsoleText("ready\n");
    Gdiplus::Bitmap* p = Render();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(m_pRuby->IsPaneEmpty());
    EXPECT_EQ(Render(), p);

    p = Render(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetWidth(), 40u * 16u);
    m_pRuby->Resize(Gdiplus::SizeF(34, 27));
    p = Render(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetWidth(), 30u * 16u);

    // Switched off, the pane keeps the console in the switched-off colours.
    m_pRuby->SetInterpreterOff(true, false);
    p = Render(16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(probe::Near(probe::At(*p, 1, 1), kOffBackground, 2));
    EXPECT_EQ(Render(16), p);
}
