#include <gtest/gtest.h>

#include <memory>

#include "core/ConnectorTypes.h"
#include "editor/support/Styles.h"
#include "editor/support/graphics/IOModifierButtons.h"
#include "platform/gdiplus/Graphics.h"
#include "support/ImageProbe.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr ARGB kPage = 0xFFFFFFFF;
constexpr ARGB kBackground = 0xFF203040;
constexpr ARGB kBorder = 0xFFFF0000;
constexpr ARGB kIcon = 0xFF00FF00;

void SetUi(int id, ARGB colour) { GetUiThemeStyles().SetValue(id, CStyleValue(CString(), DWORD(colour))); }
void SetUiFloat(int id, float v) { GetUiThemeStyles().SetValue(id, CStyleValue(CString(), v)); }

class IOModifierButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSchematicStyles();
        LoadUiStyles();
        // Every state in its own colours so that a probe tells which row was taken.
        for (int i = 0; i < 5; ++i) {
            SetUi(UiStyle::ColorIOModifierModifierBtnBackground + i, 0xFF000010u + static_cast<ARGB>(i));
            SetUi(UiStyle::ColorIOModifierModifierBtnBorder + i, 0xFF001000u + static_cast<ARGB>(i << 8));
        }
        for (int i = 0; i < 3; ++i)
            SetUi(UiStyle::ColorIOModifierModifierBtnIcon + i, 0xFF100000u + static_cast<ARGB>(i << 16));
        for (int i = 0; i < 5; ++i) {
            SetUiFloat(UiStyle::ColorIOModifierModifierTypeSelAlpha + i, 0.1f * static_cast<float>(i + 1));
            SetUiFloat(UiStyle::ColorIOModifierModifierTypeSelDesat + i, 0.05f * static_cast<float>(i + 1));
        }
    }
    void TearDown() override { ResetStylesForTest(); }

    // One frame in plain colours for the pixel probes.
    void PlainColours(ARGB border)
    {
        for (int i = 0; i < 5; ++i) {
            SetUi(UiStyle::ColorIOModifierModifierBtnBackground + i, kBackground);
            SetUi(UiStyle::ColorIOModifierModifierBtnBorder + i, border);
        }
        for (int i = 0; i < 3; ++i)
            SetUi(UiStyle::ColorIOModifierModifierBtnIcon + i, kIcon);
    }

    Gdiplus::Bitmap m_page{100, 100, PixelFormat32bppARGB};
    Gdiplus::Graphics m_graphics{&m_page};
};

// How many pixels of the colour run down the column from the top.
int ColumnRun(const Gdiplus::Bitmap& page, INT x, ARGB colour)
{
    int run = 0;
    for (INT y = 0; y < static_cast<INT>(page.GetHeight()); ++y)
        run += probe::At(page, x, y) == colour;
    return run;
}

TEST_F(IOModifierButtonsTest, IconsArePlacedByTheTableRoundingHalvesAwayFromZero)
{
    struct Case {
        const char* name;
        std::unique_ptr<CGOIOModifierBtn> pButton;
        int kind;
        RectF icon;
    };
    const RectF square(0, 0, 22, 22);
    Case cases[] = {
        {"add", std::make_unique<CGOIOModifierAddBtn>(square, true), 801, RectF(5, 5, 11, 11)},
        // 0.5 x 22 - 2 = 9, (22 - 9) / 2 = 6.5
        {"remove", std::make_unique<CGOIOModifierRemoveBtn>(square, true), 802, RectF(7, 7, 9, 9)},
        // s = 0.6 x min(30, 15) - 2 = 7 wide, 9.33 high
        {"rename", std::make_unique<CGOIOModifierRenameBtn>(RectF(10, 20, 30, 20), true), 803,
         RectF(22, 25, 7, 9)},
        // s = 0.6 x 18 - 2 = 8.8 wide, 9.78 high
        {"up", std::make_unique<CGOIOModifierMoveUpBtn>(RectF(-10, 0, 20, 20), true), 804, RectF(-4, 5, 9, 10)},
        {"down", std::make_unique<CGOIOModifierMoveDownBtn>(RectF(-10, 0, 20, 20), true), 805, RectF(-4, 5, 9, 10)},
        {"type", std::make_unique<CGOIOModifierConnectorBtn>(kConnectorFloat, RectF(3, 4, 22, 22), true), 800,
         RectF(4, 5, 20, 20)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pButton->GetKind(), c.kind);
        const CGraphicsObj* pIcon = nullptr;
        if (auto* p = dynamic_cast<CGOIOModifierAddBtn*>(c.pButton.get()))
            pIcon = &p->GetIcon();
        else if (auto* p = dynamic_cast<CGOIOModifierRemoveBtn*>(c.pButton.get()))
            pIcon = &p->GetIcon();
        else if (auto* p = dynamic_cast<CGOIOModifierRenameBtn*>(c.pButton.get()))
            pIcon = &p->GetIcon();
        else if (auto* p = dynamic_cast<CGOIOModifierMoveUpBtn*>(c.pButton.get()))
            pIcon = &p->GetIcon();
        else if (auto* p = dynamic_cast<CGOIOModifierMoveDownBtn*>(c.pButton.get()))
            pIcon = &p->GetIcon();
        else if (auto* p = dynamic_cast<CGOIOModifierConnectorBtn*>(c.pButton.get()))
            pIcon = &p->GetIcon();
        ASSERT_NE(pIcon, nullptr);
        const RectF r = pIcon->GetRect();
        EXPECT_EQ(r.X, c.icon.X);
        EXPECT_EQ(r.Y, c.icon.Y);
        EXPECT_EQ(r.Width, c.icon.Width);
        EXPECT_EQ(r.Height, c.icon.Height);
        // Placing again moves the icon with the button and always answers true.
        EXPECT_TRUE(c.pButton->SetRect(c.pButton->GetRect()));
        EXPECT_TRUE(RectsEqual(pIcon->GetRect(), r));
    }
    CGOIOModifierMoveDownBtn down(square, true);
    EXPECT_EQ(down.GetIcon().GetDirection(), 1);
    EXPECT_EQ(CGOIOModifierMoveUpBtn(square, true).GetIcon().GetDirection(), 0);
    EXPECT_EQ(CGOIOModifierConnectorBtn(kConnectorFloat, square, true).GetConnectorType(), kConnectorFloat);
}

TEST_F(IOModifierButtonsTest, StateColoursAndTypeFadingTakeTheirOwnOrder)
{
    using namespace UiStyle;
    struct Case {
        bool selected, hover, down;
        int background, border, icon;
        int alpha, desat;
    } cases[] = {
        {false, false, false, ColorIOModifierModifierBtnBackground, ColorIOModifierModifierBtnBorder,
         ColorIOModifierModifierBtnIcon, ColorIOModifierModifierTypeAlpha, ColorIOModifierModifierTypeDesat},
        {false, true, false, ColorIOModifierModifierBtnHovBackground, ColorIOModifierModifierBtnHovBorder,
         ColorIOModifierModifierBtnHovIcon, ColorIOModifierModifierTypeHovAlpha, ColorIOModifierModifierTypeHovDesat},
        {false, true, true, ColorIOModifierModifierBtnDownBackground, ColorIOModifierModifierBtnDownBorder,
         ColorIOModifierModifierBtnDownIcon, ColorIOModifierModifierTypeDownAlpha,
         ColorIOModifierModifierTypeDownDesat},
        {true, false, false, ColorIOModifierModifierBtnSelBackground, ColorIOModifierModifierBtnSelBorder,
         ColorIOModifierModifierBtnIcon, ColorIOModifierModifierTypeSelAlpha, ColorIOModifierModifierTypeSelDesat},
        {true, true, false, ColorIOModifierModifierBtnSelHovBackground, ColorIOModifierModifierBtnSelHovBorder,
         ColorIOModifierModifierBtnIcon, ColorIOModifierModifierTypeSelHovAlpha,
         ColorIOModifierModifierTypeSelHovDesat},
        // Selected and pressed: the selected frame, the pressed fading.
        {true, false, true, ColorIOModifierModifierBtnSelBackground, ColorIOModifierModifierBtnSelBorder,
         ColorIOModifierModifierBtnIcon, ColorIOModifierModifierTypeDownAlpha, ColorIOModifierModifierTypeDownDesat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.hover << c.down);
        CGOIOModifierConnectorBtn button(kConnectorFloat, RectF(10, 10, 22, 22), true);
        button.SetSelected(c.selected);
        button.SetHover(c.hover);
        button.SetDown(c.down);
        const CGOIOModifierBtn::StateColours colours = button.GetStateColours();
        EXPECT_EQ(colours.background, GetUiStyle(c.background).m_color);
        EXPECT_EQ(colours.border, GetUiStyle(c.border).m_color);
        EXPECT_EQ(colours.icon, GetUiStyle(c.icon).m_color);
        m_graphics.Clear(Gdiplus::Color(kPage));
        button.Draw(&m_graphics, 1, PointF());
        EXPECT_EQ(probe::At(m_page, 12, 12), GetUiStyle(c.background).m_color);
        EXPECT_FLOAT_EQ(button.GetIcon().GetOpacity(), GetUiStyle(c.alpha).m_float);
        EXPECT_FLOAT_EQ(button.GetIcon().GetDesaturation(), GetUiStyle(c.desat).m_float);
    }
}

TEST_F(IOModifierButtonsTest, FrameBorderWidthFollowsTheHeightAndATransparentColourDrawsNone)
{
    struct Case {
        float height;
        ARGB border;
        int run;   // border pixels down a column away from the icon
    } cases[] = {{10, kBorder, 2}, {60, kBorder, 6}, {60, 0x00FF0000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        PlainColours(c.border);
        CGOIOModifierRemoveBtn button(RectF(10, 10, 80, c.height), true);
        m_graphics.Clear(Gdiplus::Color(kPage));
        button.Draw(&m_graphics, 1, PointF());
        // A pen of max(1, h / 20) centred on the top and bottom edges.
        EXPECT_EQ(ColumnRun(m_page, 13, kBorder), c.run);
        EXPECT_EQ(probe::At(m_page, 14, 10 + static_cast<INT>(c.height) / 2), kBackground);
    }
    // A transparent background leaves the page.
    PlainColours(kBorder);
    for (int i = 0; i < 5; ++i)
        SetUi(UiStyle::ColorIOModifierModifierBtnBackground + i, 0x00203040);
    CGOIOModifierAddBtn add(RectF(10, 10, 40, 40), true);
    m_graphics.Clear(Gdiplus::Color(kPage));
    add.Draw(&m_graphics, 1, PointF());
    EXPECT_EQ(probe::At(m_page, 14, 14), kPage);
}

TEST_F(IOModifierButtonsTest, CommandIconsDrawTheirSymbolsInTheIconColour)
{
    PlainColours(0);
    // Probes relative to the icon rectangle: (fx, fy) fractions with the ink expected there.
    struct Probe {
        float fx, fy;
        bool ink;
    };
    struct Case {
        const char* name;
        std::unique_ptr<CGOIOModifierBtn> pButton;
        std::vector<Probe> probes;
    };
    const RectF r(0, 0, 60, 60);
    Case cases[] = {
        {"add", std::make_unique<CGOIOModifierAddBtn>(r, true), {{0.5f, 0.5f, true}, {0.1f, 0.1f, false}, {0.5f, 0.05f, true}}},
        {"remove", std::make_unique<CGOIOModifierRemoveBtn>(r, true), {{0.5f, 0.5f, true}, {0.5f, 0.05f, false}, {0.1f, 0.1f, true}}},
        {"up", std::make_unique<CGOIOModifierMoveUpBtn>(r, true), {{0.5f, 0.02f, true}, {0.5f, 0.98f, true}, {0.5f, 0.5f, false}, {0.05f, 0.1f, false}}},
        {"down", std::make_unique<CGOIOModifierMoveDownBtn>(r, true), {{0.5f, 0.98f, true}, {0.5f, 0.02f, true}, {0.5f, 0.5f, false}, {0.05f, 0.9f, false}}},
        {"rename", std::make_unique<CGOIOModifierRenameBtn>(r, true), {{0.02f, 0.5f, true}, {0.98f, 0.5f, true}, {0.5f, 0.5f, true}, {0.5f, 0.1f, false}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_graphics.Clear(Gdiplus::Color(kPage));
        c.pButton->Draw(&m_graphics, 1, PointF());
        const probe::Box ink = probe::InkBounds(m_page, kIcon, 60);
        ASSERT_TRUE(ink.found);
        for (const Probe& p : c.probes) {
            const INT x = ink.left + static_cast<INT>(p.fx * static_cast<float>(ink.Width() - 1) + 0.5f);
            const INT y = ink.top + static_cast<INT>(p.fy * static_cast<float>(ink.Height() - 1) + 0.5f);
            SCOPED_TRACE(testing::Message() << x << "," << y);
            bool near = false;   // within a pixel, for the strokes' rounding
            for (INT dy = -1; dy <= 1; ++dy)
                for (INT dx = -1; dx <= 1; ++dx)
                    near = near || probe::Near(probe::At(m_page, x + dx, y + dy), kIcon, 60);
            EXPECT_EQ(near, p.ink);
        }
    }
    // The cross is unsmoothed: only the page and the icon colour, nothing between.
    CGOIOModifierRemoveBtn remove(r, true);
    m_graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    m_graphics.Clear(Gdiplus::Color(kPage));
    remove.DrawIcon(&m_graphics, 1, PointF());
    for (INT y = 0; y < 60; ++y)
        for (INT x = 0; x < 60; ++x) {
            const ARGB v = probe::At(m_page, x, y);
            ASSERT_TRUE(v == kPage || v == kIcon) << x << "," << y << std::hex << " " << v;
        }
    EXPECT_EQ(m_graphics.GetSmoothingMode(), Gdiplus::SmoothingModeHighQuality);
}

} // namespace
